/*
 * Rebuilds a melody so that each lyric line gets about one note per syllable. The notes are
 * reduced to one voice, split until they suffice for the whole text, and divided into a span per
 * line. Within its span a line's notes are split or merged to its count, and the last one is held.
 * Splitting stops once no note reaches half a beat, so a line can still end up with fewer notes
 * than syllables.
 */
#include "lyrics/melody_shape.h"

#include "lyrics/fit_steps.h"
#include "lyrics/lyric_text.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovu::lyrics {

namespace {

// Just under 0.5, so a half-beat note with a small rounding error still qualifies.
constexpr double kSplittable = 0.499999999;

// Splits the longest note of at least half a beat (the later one on equal
// lengths) on a quarter-beat grid; false when none qualifies.
bool split_longest(std::vector<LyricNote>& notes) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!(notes[i].len >= kSplittable)) continue;
        if (!best || notes[i].len >= notes[*best].len) best = i;
    }
    if (!best) return false;
    LyricNote& n = notes[*best];
    // A 0.75-beat note becomes 0.5 and 0.25; a 0.5-beat note becomes 0.25 twice.
    const double first = std::max(std::round(2 * n.len) / 4, 0.25);
    // Must be built before n.len changes. The insert below may move the storage, so n is not
    // usable after it.
    const LyricNote second{n.start + first, n.len - first, n.key};
    n.len = first;
    notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(*best) + 1, second);
    return true;
}

}  // namespace

std::vector<std::size_t> lyric_line_syllable_counts(std::string_view lyric_text, LyricLanguage lang) {
    LyricFitOptions opt;
    opt.language = lang;
    return line_syllable_counts(lyric_text_lines(lyric_text), opt);
}

std::vector<LyricNote> shape_melody_to_lyrics(const std::vector<LyricNote>& notes, std::string_view lyric_text,
                                              const LyricFitOptions& opt) {
    std::vector<std::size_t> counts = lyric_line_syllable_counts(lyric_text, opt.language);
    std::vector<LyricNote> melody;
    for (const NoteGroup& g : group_note_onsets(notes)) melody.push_back({g.start, g.len, notes[g.top].key});
    for (std::size_t i = 0; i + 1 < melody.size(); ++i) {
        if (melody[i + 1].start < melody[i].start + melody[i].len)
            melody[i].len = std::max(melody[i + 1].start - melody[i].start, 0.05);
    }
    if (counts.empty() || melody.empty()) return melody;
    const std::size_t total = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
    // The lines repeat as often as the notes allow, up to 16 times: 100 notes for 20 syllables
    // give 5 copies. The separate vector is needed because a vector cannot insert a range of
    // itself.
    if (opt.cycle && melody.size() >= 2 * total) {
        const std::size_t copies = std::min<std::size_t>(16, melody.size() / total);
        const std::vector<std::size_t> one = counts;
        for (std::size_t c = 1; c < copies; ++c) counts.insert(counts.end(), one.begin(), one.end());
    }
    const std::size_t wanted = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
    while (wanted > melody.size() && split_longest(melody)) {}
    const std::size_t N = melody.size(), Z = counts.size();
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (Z >= 2) {
        const std::vector<NoteGroup> groups = group_note_onsets(melody);
        std::vector<std::size_t> sung(groups.size());
        std::iota(sung.begin(), sung.end(), std::size_t{0});
        if (auto s = align_lines_to_groups(groups, sung, counts)) spans = *s;
    } else {
        spans.push_back({0, N});
    }
    // Without an alignment the notes are shared out evenly: 10 notes over 4 lines give 0-2, 2-5,
    // 5-7 and 7-10, ends excluded.
    if (spans.empty()) {
        for (std::size_t i = 0; i < Z; ++i) {
            const std::size_t a = i * N / Z;
            spans.push_back({a, std::min(std::max((i + 1) * N / Z, a + 1), N)});
        }
    }
    std::vector<LyricNote> out;
    for (std::size_t li = 0; li < Z && li < spans.size(); ++li) {
        const auto [a, b] = spans[li];
        if (a >= b || b > N) continue;
        std::vector<LyricNote> seg(melody.begin() + static_cast<std::ptrdiff_t>(a),
                                   melody.begin() + static_cast<std::ptrdiff_t>(b));
        const std::size_t c = counts[li];
        while (seg.size() < c && split_longest(seg)) {}
        while (seg.size() > c && seg.size() > 1) {
            // Picks the shortest inner note, the earliest on ties, so the line's outer notes stay
            // until only two remain. The note before it then grows to cover the gap.
            std::size_t pick = 1;
            if (seg.size() > 2) {
                for (std::size_t i = 1; i + 1 < seg.size(); ++i) if (seg[i].len < seg[pick].len) pick = i;
            }
            const double removed_end = seg[pick].start + seg[pick].len;
            LyricNote& before = seg[pick - 1];
            if (removed_end > before.start + before.len) before.len = removed_end - before.start;
            seg.erase(seg.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        LyricNote& last = seg.back();
        // A last note of 1 beat is raised to 1.5. If the next line starts 2 beats after it, that
        // fits and leaves half a beat to breathe; if it starts 1 beat after, the note is cut to
        // 0.75.
        double held = std::clamp(last.len, 1.5, 4.0);
        if (li + 1 < spans.size() && li + 1 < Z && spans[li + 1].first < spans[li + 1].second &&
            spans[li + 1].first < N) {
            const double d = melody[spans[li + 1].first].start - last.start;
            held = std::min(held, d >= 2 ? d - 0.5 : d - 0.25);
        }
        last.len = std::max(held, 0.25);
        out.insert(out.end(), seg.begin(), seg.end());
    }
    return out;
}

}  // namespace tovu::lyrics
