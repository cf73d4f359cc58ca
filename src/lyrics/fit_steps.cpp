/*
 * Scores melody onsets as phrase starts, deals syllables out to notes, and reads lyric lines into
 * syllables. The dealing functions return one slot per note, where nullopt means the note was
 * given nothing and an empty list means it was given a share of zero syllables. The line readers
 * all split text through respell_lyric_word and treat a syllable with empty phonemes as a hold.
 */
#include "lyrics/fit_steps.h"

#include "lyrics/lyric_chars.h"
#include "platform/total_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tovu::lyrics {

namespace {

using platform::total_order_key;

// Rounding half away from zero; a comparison with NaN is false.
bool on_grid(double x) { return std::fabs(x - std::round(x)) < 0.02; }

// Needs from <= to <= s.size(); nothing is checked here, so the callers clamp or derive their
// bounds accordingly.
std::vector<std::string> slice(const std::vector<std::string>& s, std::size_t from, std::size_t to) {
    return {s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace

double phrase_start_score(const NoteGroup& g, const NoteGroup* prev) {
    const double s = g.start;
    // The coarsest grid is tested first, since a bar start also lies on the beat and the eighth.
    // The tolerance applies to the scaled value: 0.02 of a bar is 0.08 beat, but for eighths it is
    // only 0.01 beat.
    double score = on_grid(s / 4) ? 2.5 : on_grid(s) ? 1.5 : on_grid(2 * s) ? 0.6 : 0.0;
    // Example: a one-beat note at 4, after a one-beat note ending at 3.5, scores 2.5 + 3 + 0.8 +
    // 0.8 = 7.1. Overlapping notes have a negative gap and earn no rest points.
    if (prev) {
        const double gap = s - prev->end;
        if (gap >= 0.5) score += 3;
        else if (gap >= 0.2) score += 1;
        if (prev->len >= 1) score += 0.8;
    }
    if (g.len >= 0.75) score += 0.8;
    if (g.len < 0.2) score -= 2;
    return score;
}

std::vector<double> onset_break_scores(const std::vector<MelodyOnset>& onsets, const std::vector<std::size_t>& order) {
    std::vector<double> out(order.size(), 0.0);
    for (std::size_t i = 1; i < order.size(); ++i) out[i] = phrase_start_score(onsets[order[i]], &onsets[order[i - 1]]);
    return out;
}

NoteSyllables syllables_one_per_note(const std::vector<std::string>& syllables, std::size_t n) {
    NoteSyllables out(n);
    for (std::size_t i = 0; i < n && i < syllables.size(); ++i) out[i] = slice(syllables, i, i + 1);
    return out;
}

NoteSyllables syllables_cycled(const std::vector<std::string>& syllables, std::size_t n) {
    NoteSyllables out(n);
    if (syllables.empty()) return out;
    for (std::size_t i = 0; i < n; ++i) out[i] = slice(syllables, i % syllables.size(), i % syllables.size() + 1);
    return out;
}

NoteSyllables syllables_spread_in_groups(const std::vector<std::string>& syllables, std::size_t n) {
    NoteSyllables out(n);
    const std::size_t m = syllables.size();
    // Neighbouring notes share a bound, so no syllable is lost or doubled: 5 syllables on 2 notes
    // give [0, 2) and [2, 5). With fewer syllables than notes, some notes get an empty list.
    for (std::size_t a = 0; a < n; ++a) out[a] = slice(syllables, a * m / n, (a + 1) * m / n);
    return out;
}

NoteSyllables syllables_by_counts(const std::vector<std::string>& syllables, const std::vector<std::size_t>& counts) {
    NoteSyllables out(counts.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < counts.size() && next < syllables.size(); ++k) {
        // The clamp lets the last served note take a short share; syllables left over after the
        // last count are dropped.
        const std::size_t to = std::min(syllables.size(), next + counts[k]);
        out[k] = slice(syllables, next, to);
        next = to;
    }
    return out;
}

std::vector<std::size_t> order_notes_by_onset(const std::vector<LyricNote>& notes) {
    std::vector<std::size_t> order(notes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto ka = total_order_key(notes[a].start), kb = total_order_key(notes[b].start);
        if (ka != kb) return ka < kb;
        return notes[a].key < notes[b].key;
    });
    return order;
}

std::vector<std::vector<std::string>> line_sung_syllables(const std::vector<std::string>& lines,
                                                          const LyricFitOptions& opt) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines) {
        std::vector<std::string> texts;
        for (LyricSyllable& s : respell_lyric_word(line, opt.language)) texts.push_back(std::move(s.phonemes));
        if (!texts.empty()) out.push_back(std::move(texts));
    }
    return out;
}

// A line made only of holds is left out here but kept by line_sung_syllables, so an index into one
// result need not fit the other.
std::vector<std::size_t> line_syllable_counts(const std::vector<std::string>& lines, const LyricFitOptions& opt) {
    std::vector<std::size_t> out;
    for (const std::string& line : lines) {
        std::size_t n = 0;
        for (const LyricSyllable& s : respell_lyric_word(line, opt.language)) n += !s.phonemes.empty();
        if (n > 0) out.push_back(n);
    }
    return out;
}

std::vector<std::vector<std::string>> line_syllable_tokens(const std::vector<std::string>& lines,
                                                           const LyricFitOptions& opt) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines) {
        std::vector<std::string> tokens;
        bool line_started = false;
        // Words are respelled one at a time because the leading space depends on knowing where a
        // word starts.
        for (const std::string& word : split_words(line)) {
            bool first_of_word = true;
            for (const LyricSyllable& s : respell_lyric_word(word, opt.language)) {
                // A hold uses up the word start, so a syllable after it in the same word gets no
                // space. It does not start the line, so the "\n" waits for the first sung
                // syllable.
                if (s.phonemes.empty()) {
                    tokens.emplace_back();
                    first_of_word = false;
                    continue;
                }
                std::string t = (first_of_word ? " " : "") + s.text;
                if (!line_started) t = "\n" + t;
                line_started = true;
                first_of_word = false;
                tokens.push_back(std::move(t));
            }
        }
        if (!tokens.empty()) out.push_back(std::move(tokens));
    }
    return out;
}

}  // namespace tovu::lyrics
