// Repeating sections of a part (bar signatures, loops, the most typical
// block), phrase placement of a lead part and the loop fill of a block.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "music/theory_types.h"

namespace tovu::assist {

using TheoryNote = music::TheoryNote;

// Bars a structure search looks at, and repetitions a loop fill makes.
inline constexpr std::uint32_t kMaxStructureBars = 4096;
inline constexpr std::uint64_t kMaxFillRepeats = 4096;

using BarSignature = std::vector<std::pair<std::uint8_t, std::int32_t>>;
// Sorted pairs of key and quarter-beat step within the bar, without duplicates; bar_similarity
// relies on that order.
BarSignature bar_signature(const std::vector<TheoryNote>& notes, std::uint32_t bar);
// Covers bars from up to but not including to; entry 0 belongs to bar from.
std::vector<BarSignature> bar_signatures(const std::vector<TheoryNote>& notes, std::uint32_t from, std::uint32_t to);
double bar_similarity(const BarSignature& a, const BarSignature& b);

// start and period count bars. repeats is 1 for a stretch in which no loop was found, and spans
// with the same group number hold matching material.
struct LoopSpan {
    std::uint32_t start = 0;
    std::uint32_t period = 0;
    std::uint32_t repeats = 0;
    std::uint32_t group = 0;
    bool operator==(const LoopSpan&) const = default;
};
struct StructureGuess {
    std::uint32_t period = 0;
    std::uint32_t start = 0;
    double score = 0;
};

// Spans come in song order without overlapping; silent bars between them may belong to none.
std::vector<LoopSpan> find_loops(const std::vector<TheoryNote>& notes, std::uint32_t bars);
std::optional<StructureGuess> detect_structure(const std::vector<TheoryNote>& notes, std::uint32_t bars);

struct PhraseCandidate {
    double start = 0;
    double end = 0;
    double score = 0;
};
// A placed candidate sets source, a second appearance sets repeat_of; both are indexes into the
// candidate list. start is in beats, bars in bars.
struct PhrasePlacement {
    std::optional<std::size_t> source;
    std::optional<std::size_t> repeat_of;
    double start = 0;
    std::uint32_t bars = 0;
};

PhrasePlacement placement_of_candidate(const PhraseCandidate& c, std::size_t index);
// Of each mark only the first value is read, as a position in beats.
std::vector<PhrasePlacement> plan_phrase_placements(const std::vector<PhraseCandidate>& candidates,
                                                    double song_beats,
                                                    const std::vector<std::pair<double, double>>& marks);

std::vector<TheoryNote> pattern_notes_of_span(const std::vector<TheoryNote>& notes, std::uint32_t period,
                                              std::uint32_t start_bar);
// length is in beats, period and start_bar in bars.
std::vector<TheoryNote> loop_fill_notes(const std::vector<TheoryNote>& notes, double length, std::uint32_t period,
                                        std::uint32_t start_bar, std::uint32_t seed);

}  // namespace tovu::assist
