/*
 * Checks functions that turn spans, beat grids, chord rhythms and notes into lists of times,
 * lengths and ticks. Most results are plain pairs or structs compared exactly, which works because
 * the chosen inputs come out exact. The inputs favour halves, negative values, NaN and huge
 * numbers, where rounding and conversion are easiest to break.
 */
#include "seqhelp/timing_steps.h"

#include <limits>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct TimedNote {
    double start = 0;
    double len = 1;
};

TEST(TimingSteps, LaidOutSpansAndGrids) {
    // The position is read and then moved on. The spans' own starts, 99 and -5, are ignored: 10 +
    // 2 * 3 gives 16, and 16 + 0.5 * 4 gives 18.
    double position = 10.0;
    const std::vector<RepeatSpan> spans{{99.0, 2.0, 3}, {-5.0, 0.5, 4}};
    const auto laid = laid_out_spans(spans, position);
    EXPECT_EQ(laid, (std::vector<RepeatSpan>{{10.0, 2.0, 3}, {16.0, 0.5, 4}}));
    EXPECT_EQ(position, 18.0);

    EXPECT_EQ(half_beat_grid_spans(0, 3), (std::vector<std::pair<double, double>>{{0, 0.5}, {0.5, 0.5}, {1.0, 0.5}}));
    // Grid indices may be negative, and the end index is left out.
    EXPECT_EQ(quarter_beat_grid_spans(-1, 1), (std::vector<std::pair<double, double>>{{-0.25, 0.25}, {0, 0.25}}));
    EXPECT_TRUE(half_beat_grid_spans(3, 1).empty());
}

TEST(TimingSteps, ChordRhythmHits) {
    EXPECT_EQ(pump_rhythm_hits(0, 4), (std::vector<RhythmHit>{{0, 0.85, 0.85f}, {1, 0.85, 0.7f}, {2, 0.85, 0.85f},
                                                              {3, 0.85, 0.7f}}));
    EXPECT_EQ(stab_rhythm_hits(0, 2), (std::vector<RhythmHit>{{0.5, 0.4, 0.8f}, {1.5, 0.4, 0.8f}}));
    EXPECT_TRUE(stab_rhythm_hits(4, 4).empty());
}

TEST(TimingSteps, RoundingSteps) {
    // In eighths 0.0625 is 0.5, and halves round away from zero on both sides. 1.3 is 10.4
    // eighths, which goes to 10.
    const std::vector<music::TheoryNote> theory{{0.0625, 1, 1, 60}, {-0.0625, 1, 1, 60}, {1.3, 1, 1, 60}};
    EXPECT_EQ(eighth_beat_starts(theory), (std::vector<double>{0.125, -0.125, 1.25}));

    // The third number minus its nearest whole gives the deviation, 3.5 - 4 = -0.5; the second
    // minus the first gives the duration.
    const std::vector<std::array<double, 4>> quads{{1.0, 4.0, 3.5, 0}, {0, 0.5, -2.25, 9}};
    EXPECT_EQ(grid_deviation_and_duration(quads), (std::vector<std::pair<double, double>>{{-0.5, 3.0}, {-0.25, 0.5}}));

    // Lengths 3 and 0.25 scale the level by 1.5 and 0.75; a NaN end counts like the long span.
    const std::vector<WeightedSpan> weighted{{2.0, 5.0, 0.5f}, {2.0, 2.25, 0.5f}, {1.0, std::nan(""), 0.5f}};
    EXPECT_EQ(length_weighted_levels(weighted),
              (std::vector<std::pair<double, double>>{{2.0, 0.75}, {2.0, 0.375}, {1.0, 0.75}}));

    // 0.03125 * 48 is 1.5, which rounds to 2. NaN becomes 0 and huge values stop at the integer
    // limits, since converting them directly is undefined behaviour.
    const std::vector<TimedNote> notes{
        {0.03125}, {std::nan("")}, {-0.03125}, {1e300}, {-1e300}, {2.0, 0.5}};
    EXPECT_EQ(note_ticks_48(std::span<const TimedNote>(notes)),
              (std::vector<std::int64_t>{2, 0, -2, std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::min(), 96}));
    const std::vector<TimedNote> two{{1.0, 0.5}, {2.0, 0.25}};
    EXPECT_EQ(note_start_length_pairs(std::span<const TimedNote>(two)),
              (std::vector<std::pair<double, double>>{{1.0, 0.5}, {2.0, 0.25}}));
    EXPECT_EQ(note_starts(std::span<const TimedNote>(two)), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(note_lengths(std::span<const TimedNote>(two)), (std::vector<double>{0.5, 0.25}));
}

}  // namespace
}  // namespace tovu::seqhelp
