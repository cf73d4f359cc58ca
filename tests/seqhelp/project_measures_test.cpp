/*
 * Checks read-only measures over tracks, clips, segments and bars. Most of them fold a list into a
 * maximum, minimum or count that begins at a value given by the caller, so an empty list returns
 * that value. The local structs supply only the fields the templates read, and clip events reach
 * the window tests through a callback. Bar scoring takes maxima computed by earlier calls, so
 * those have to run first.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "seqhelp/arrangement_measures.h"
#include "seqhelp/clip_measures.h"

namespace tovu::seqhelp {
namespace {

using music::TheoryNote;

struct PmClip {
    double start = 0;
    double len = 0;
    std::vector<TheoryNote> events;  // what the clip sounds on the timeline
};
struct PmTrack {
    std::vector<PmClip> clips;
    bool muted = false;
    bool solo = false;
};
struct PmNote {
    double start = 0, len = 0;
};
struct PmGroup {
    std::vector<PmNote> notes;
};

const auto kPmEventsOf = [](const PmClip& c) { return c.events; };

TEST(ClipMeasures, EndsOfTheSong) {
    const std::vector<PmTrack> empty_tracks(3);
    EXPECT_EQ(tracks_latest_clip_end(empty_tracks, 0.0), 0.0);
    const std::vector<PmTrack> tracks = {{{{4, 8, {}}, {0, 2, {}}}}, {}, {{{10, std::nan(""), {}}, {1, 13, {}}}}};
    // The latest end is 1 + 13 = 14, not the 12 of the first track. The clip with a NaN length is
    // passed over, and so is a NaN starting value two lines below.
    EXPECT_EQ(tracks_latest_clip_end(tracks, 0.0), 14.0);
    EXPECT_EQ(tracks_latest_clip_end(tracks, 20.0), 20.0);
    EXPECT_EQ(tracks_latest_clip_end(tracks, std::nan("")), 14.0);
    std::vector<std::pair<double, double>> sl;
    clip_starts_lengths(tracks[0].clips, sl);
    EXPECT_EQ(sl, (std::vector<std::pair<double, double>>{{4, 8}, {0, 2}}));
    const std::vector<PmGroup> groups = {{{{0, 4}, {2, 3}}}, {}};
    // The largest end wins rather than the last start's base: 2 + 3 = 5 against 0 + 4.
    EXPECT_EQ(latest_note_end_in_groups(groups, 0.0), 5.0);
    EXPECT_EQ(latest_note_end_in_groups(std::vector<PmGroup>{}, 2.0), 2.0);
}

TEST(ClipMeasures, AudibleTracks) {
    struct Case {
        bool muted, solo, any_solo, audible;
    } cases[] = {
        {false, false, false, true}, {true, false, false, false}, {true, true, true, false},
        {false, true, true, true},   {false, false, true, false},
    };
    std::vector<PmTrack> tracks;
    for (const Case& c : cases) tracks.push_back({{}, c.muted, c.solo});
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::vector<std::uint8_t> flags;
        // The solo state is passed in, not derived from the list. The last case relies on this:
        // its only track is not soloed, yet any_solo silences it.
        track_audible_flags(std::vector<PmTrack>{tracks[i]}, cases[i].any_solo, flags);
        EXPECT_EQ(flags, std::vector<std::uint8_t>{cases[i].audible ? std::uint8_t{1} : std::uint8_t{0}}) << i;
    }
}

TEST(ClipMeasures, EventsInAWindow) {
    struct Case {
        double start, length;
        bool inside;
    } cases[] = {{3, 2, true}, {7.5, 1.5, true}, {2, 2, false}, {8, 1, false}, {5, 1, true}, {0, 20, true}};
    for (const Case& c : cases) {
        const std::vector<PmClip> clips = {{0, 20, {{c.start, c.length, 1, 60}}}};
        // The count is added to the 10 passed in, so several clip lists can share one running
        // total.
        EXPECT_EQ(clip_events_in_window(clips, 4.0, 8.0, 10, kPmEventsOf), c.inside ? 11u : 10u) << c.start;
        EXPECT_EQ(clips_touch_window(clips, 4.0, 8.0, kPmEventsOf), c.inside) << c.start;
    }
    // A looped note comes as one event per repetition; an audio clip as none.
    const std::vector<PmClip> looped = {{0, 16, {{1, 1, 1, 60}, {5, 1, 1, 60}, {9, 1, 1, 60}}}, {0, 16, {}}};
    // The repetitions at 5 and 9 fall inside 4..12, while the one at 1 ends at 2.
    EXPECT_EQ(clip_events_in_window(looped, 4.0, 12.0, 0, kPmEventsOf), 2u);
    EXPECT_FALSE(clips_touch_window(std::vector<PmClip>{{0, 16, {}}}, 0.0, 16.0, kPmEventsOf));
}

struct PmSegment {
    std::uint64_t start = 0, frames = 0, label = 0;
    double level = 0, second = 0, third = 0, fourth = 0;
    bool flag = false;
};

TEST(ArrangementMeasures, Segments) {
    const std::vector<PmSegment> segs = {{441, 10, 2, 0.25, 0, 3}, {0, 5, 7, 0.5, 0, std::nan("")},
                                       {10, 5, 1, 0.75, 0, -1}, {20, 5, 0, -0.5, 0, 2}};
    std::vector<double> levels, times;
    segment_levels_normalised(segs, 0.5, levels);
    // Levels are divided by 0.5 and held to 0..1: 0.75 gives 1.5 and stops at 1, and -0.5 stops at
    // 0.
    EXPECT_EQ(levels, (std::vector<double>{0.5, 1, 1, 0}));
    segment_start_times(segs, 512.0, 0.0, 44100.0, times);
    // Frame index times hop over sample rate: 441 * 512 / 44100 = 5.12 seconds.
    EXPECT_DOUBLE_EQ(times[0], 5.12);
    EXPECT_EQ(segment_highest_label(segs, 0), 7u);
    EXPECT_EQ(segment_highest_label(std::vector<PmSegment>{}, 3), 3u);
    // The minimum is over the third measure. Its NaN in the second segment is skipped, and a NaN
    // starting value on the next line is replaced too.
    EXPECT_EQ(segment_lowest_third_measure(segs, 10.0), -1.0);
    EXPECT_EQ(segment_lowest_third_measure(segs, std::nan("")), -1.0);
    levels.clear();
    segment_levels_normalised(std::vector<PmSegment>{{0, 1, 0, std::nan("")}}, 1e-9, levels);
    // Clamping does not hide a NaN level; it passes through to the result.
    EXPECT_TRUE(std::isnan(levels[0]));
}

TEST(ArrangementMeasures, BarScores) {
    const std::vector<music::BarFeatures> bars = {{4, 10, 8, 2, true}, {0, 0, 0, 0, false}, {0, 0, 4, 1, false},
                                                  {2, 5, 0, 0, false}};
    const double A = static_cast<double>(bar_most_active_tracks(bars, 0));
    const double N = static_cast<double>(bar_most_notes(bars, 0));
    const double D = static_cast<double>(bar_most_drum_hits(bars, 0));
    EXPECT_EQ(A, 4);
    EXPECT_EQ(N, 10);
    EXPECT_EQ(D, 8);
    EXPECT_EQ(bar_most_notes({}, 6), 6u);
    std::vector<double> scores;
    bar_energy_scores(bars, A, N, D, scores);
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_DOUBLE_EQ(scores[0], 1.0);
    EXPECT_EQ(scores[1], 0.0);
    // The weights are 0.35 for tracks, 0.25 for notes, 0.25 for drum hits and a flat 0.15. The
    // flat part follows the fourth field being nonzero, not its size: 1 here earns as much as 2 in
    // the first bar.
    EXPECT_DOUBLE_EQ(scores[2], 0.15 + 0.25 * 4 / 8);
    EXPECT_DOUBLE_EQ(scores[3], 0.35 * 2 / 4 + 0.25 * 5 / 10);
    // No drum tracks: the drum maximum of 0 reads as 1, every drum share 0.
    scores.clear();
    bar_energy_scores(std::vector<music::BarFeatures>{{1, 1, 0, 0, false}}, 1.0, 1.0, 1.0, scores);
    EXPECT_DOUBLE_EQ(scores[0], 0.6);
}

}  // namespace
}  // namespace tovu::seqhelp
