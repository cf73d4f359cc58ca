#include "seqhelp/phrase_note_steps.h"

namespace tovu::seqhelp {

void chord_tones_without_fifth(std::span<const std::uint32_t> intervals, std::int32_t root,
                               std::vector<std::int32_t>& out) {
    for (const std::uint32_t i : intervals)
        if (i != 7)
            out.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(root) + i + 12u));
}

void phrase_notes_in_spans(std::span<const PhraseSpan> spans, std::vector<std::vector<TimedKey>>& out) {
    for (const PhraseSpan& s : spans) {
        std::vector<TimedKey> taken;
        for (const PhraseNote& n : s.notes)
            if (s.start - 1e-6 <= n.start && n.start < s.end)
                taken.push_back({n.start - s.start, n.length, n.key, n.velocity});
        out.push_back(std::move(taken));
    }
}

}  // namespace tovu::seqhelp
