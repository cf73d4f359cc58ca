/*
 * Gives each span its own list of notes, empty when none fall inside, so lists and spans stay in
 * step.
 */
#include "seqhelp/phrase_note_steps.h"

namespace tovu::seqhelp {

void phrase_notes_in_spans(std::span<const PhraseSpan> spans, std::vector<std::vector<TimedKey>>& out) {
    for (const PhraseSpan& s : spans) {
        std::vector<TimedKey> taken;
        // A note taken up to 1e-6 early gets a slightly negative start.
        for (const PhraseNote& n : s.notes)
            if (s.start - 1e-6 <= n.start && n.start < s.end)
                taken.push_back({n.start - s.start, n.length, n.key, n.velocity});
        out.push_back(std::move(taken));
    }
}

}  // namespace tovu::seqhelp
