/*
 * Checks the small steps that the arranging, fixing and analysis tools are built from. Each helper
 * is called directly with tiny inputs, many of them placed on a boundary, so that tolerances,
 * dropped remainders and fallback values are fixed. Some helpers edit the vector they are given
 * and others return a new one, and the tests read the result accordingly.
 */
#include <gtest/gtest.h>

#include "feel/analysis_steps.h"
#include "feel/arrange_steps.h"
#include "feel_fixtures.h"

namespace tovu::feel {
namespace {

using testing::note_at;
using testing::track_with;
using testing::tracks_of;

TEST(ArrangeSteps, SectionsClipsAndNotesByPosition) {
    // A section must have a finite end and last longer than 1e-6 beats; only c does.
    std::vector<SectionSpan> s = {{"a", 0, 1e-6}, {"b", 0, INFINITY}, {"c", 0, 2e-6}};
    keep_valid_sections(s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name, "c");

    std::vector<daw::Clip> clips = {daw::clip_new("in", 16, 16), daw::clip_new("out", 15.9, 4)};
    // A clip's start decides, not its overlap: "out" runs from 15.9 to 19.9 and stays.
    clear_clips_in_span(clips, 16, 32);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].name, "out");

    std::vector<daw::Note> n = {note_at(7.9999, 1), note_at(7.9999995, 1)};
    // A note 5e-7 before the limit counts as being on it and is dropped.
    keep_notes_before(n, 8);
    EXPECT_EQ(n.size(), 1u);
    // The copying variant has no such tolerance, so the same note is kept.
    EXPECT_EQ(copy_notes_before({note_at(7.9999995, 1)}, 8).size(), 1u);

    std::vector<daw::Note> d = {note_at(0, 1, 38), note_at(0, 1, 36), note_at(4, 1, 35), note_at(2, 1, 35)};
    // The limit is 1 bar of 4 beats. The kicks at 0 and 2 go, the snare at 0 stays because of its
    // key, and the kick at exactly 4 is not before the limit.
    drop_kicks_before(d, 1, 4);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].key, 38);
    EXPECT_EQ(d[1].key, 35);
    drop_notes_before(d, 1, 4);
    EXPECT_EQ(d.size(), 1u);

    // The point at 2 is shifted to beat 0 of the window, and the one 1e-7 before the end counts as
    // outside.
    const auto pts = lane_points_in_window({{1, 0.1f}, {2, 0.2f}, {4 - 1e-7, 0.3f}}, 2, 4, 2);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_DOUBLE_EQ(pts[0].beat, 0);
}

TEST(ArrangeSteps, FixToolSteps) {
    std::vector<daw::Note> n = {note_at(0, 1, 1), note_at(0, 1, 2), note_at(0, 1, 3), note_at(0, 1, 4),
                                note_at(0, 1, 5)};
    // Any flag other than 0 keeps its note, and notes beyond the end of the flags are kept too, so
    // only key 2 goes.
    keep_flagged_notes(n, {1, 0, 2});
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[1].key, 3);

    std::vector<SpanRow> rows(2);
    rows[1].first_bar = 4;
    rows[1].bars = 8;
    rows[1].name = "verse";
    rows[1].counts = {1, 2, 3, 4, 5, 6};
    const auto v = span_rows_as_values(rows);
    // The row without bars adds nothing; the other gives its first bar, bar count, name and six
    // counts, nine values in all.
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(std::get<std::string>(v[2]), "verse");
    EXPECT_DOUBLE_EQ(std::get<double>(v[8]), 6);

    music::SongSection chorus{"chorus", 1, 4}, big{"Chorus", 1, 4};
    // The name is compared with its case, so "Chorus" yields no span. The lowercase one starts at
    // bar 8, which is beat 32, and lasts 4 bars, or 16 beats.
    EXPECT_TRUE(chorus_spans({big}, {8}).empty());
    EXPECT_EQ(chorus_spans({chorus}, {8}), (std::vector<std::pair<double, double>>{{32, 16}}));

    EXPECT_EQ(theory_notes_cut_at({{0, 10, 1, 60}, {5, 1, 1, 60}}, 5, 4)[0].length, 4);
}

TEST(ArrangeSteps, ChopsLanesAndWording) {
    std::vector<daw::Track> t = tracks_of(track_with("Chops 2", {note_at(1, 1), note_at(4, 1)}, 4, 8),
                              track_with("Vocal Chops Lead", {note_at(0, 1)}), track_with("My Chops", {note_at(0, 1)}));
    // Onsets follow track order and are not sorted, so 9 comes before 0. The note at 4 lies on the
    // clip end and is left out.
    EXPECT_EQ(chop_track_onsets(t), (std::vector<double>{9, 0}));

    std::vector<daw::AutoLane> lanes = {{"vol", {}}, {"volume", {}}, {"Vol", {}}, {"vol", {}}};
    // Every lane named exactly "vol" goes, duplicates included; "volume" and "Vol" are other names
    // and stay.
    drop_vol_lanes(lanes);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[1].param, "Vol");

    EXPECT_EQ(name_value_lines({"tempo"}, {97.5}), (std::vector<std::string>{"tempo 97.5"}));
    EXPECT_EQ(key_value_lines({{"a", "b"}, {"c", "d"}}, 1), (std::vector<std::string>{"a = b"}));
    EXPECT_EQ(join_index_groups({{0, 1}, {2}}, {"hel", "lo", "you"}), (std::vector<std::string>{"hello", "you"}));
    // The flags begin at section 1, so b takes true and c takes false; a lies before them and is
    // not listed.
    EXPECT_EQ(names_not_flagged({{0, 4, "a"}, {4, 4, "b"}, {8, 4, "c"}}, 1, {true, false}),
              (std::vector<std::string>{"c"}));
    const auto moods = emotion_rows_of_words({"love", "table"});
    EXPECT_TRUE(moods[0].has_value());
}

TEST(AnalysisSteps, ReductionsAndBins) {
    // The last chunk may be short and is averaged over what it has, here just 5.
    EXPECT_EQ(chunk_means({1, 2, 3, 4, 5}, 2), (std::vector<float>{1.5f, 3.5f, 5}));
    EXPECT_TRUE(chunk_means({}, 2).empty());
    // The fifth sample has no partner in the other channel, so it is dropped.
    const auto mono = analysis_downmix({0.2f, 0.4f, 1, 0, 0.7f}, 2);
    ASSERT_EQ(mono.size(), 2u);
    EXPECT_NEAR(mono[0], 0.3f, 1e-7);
    EXPECT_NEAR(mono[1], 0.5f, 1e-7);
    const auto edges = log_band_edges(5500, 0, 12);
    ASSERT_EQ(edges.size(), 13u);
    EXPECT_DOUBLE_EQ(edges[0], 40);
    // Edges are evenly spaced on a log scale, so the middle one is the geometric mean, sqrt(40 *
    // 5500).
    EXPECT_NEAR(edges[6], 469.04, 0.01);
    EXPECT_NEAR(edges[12], 5500, 1e-9);
    EXPECT_TRUE(log_band_edges(5500, 1, 0).empty());
    // Bin 0 is 0 Hz, below the lowest edge, and so belongs to no band.
    EXPECT_EQ(bin_band_index(11025, edges, 0, 1)[0], -1);
    EXPECT_EQ(bin_band_index(11025, {}, 5, 6)[0], -1);
    // A bin exactly on an edge belongs to the band above it.
    const std::vector<double> e2 = {0, 11025.0 / 1024.0 * 4, 20000};
    EXPECT_EQ(bin_band_index(11025, e2, 4, 5)[0], 1);
    // Bins are 11025 / 1024 Hz wide, so bin 40 is about 430.7 Hz, nearest to A, which is 9
    // counting from C. Bins 7 and 186, about 75 Hz and 2003 Hz, fall outside the range used and
    // give -1.
    EXPECT_EQ(bin_pitch_class(11025, 40, 41)[0], 9);
    EXPECT_EQ(bin_pitch_class(11025, 7, 8)[0], -1);
    EXPECT_EQ(bin_pitch_class(11025, 186, 187)[0], -1);
}

TEST(AnalysisSteps, SpansFlagsNotesSectionsAndClips) {
    const auto spans = fixed_spans<char>(4, 10, {'a', 'b', 'c'}, 0, 3);
    ASSERT_EQ(spans.size(), 3u);
    // Spans of 4 over 10 items leave 2 for the last one.
    EXPECT_EQ(spans[2], std::make_tuple(std::size_t{8}, std::size_t{2}, 'c'));

    const std::vector<AnalysisBarRow> bars = {{3, false}, {1, false}, {1, false}, {3, true}};
    // With 3 wanted, bar 0 passes by its number despite a level of 0.1, and bar 2 by its level of
    // 0.99. Without it, 0.95 is already enough. Bar 3 is out both times because its own flag is
    // set.
    EXPECT_EQ(peak_bar_flags(bars, {0.1, 0.95, 0.99, 1}, 3, 0, 4), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(peak_bar_flags(bars, {0.1, 0.95, 0.99, 1}, std::nullopt, 0, 4),
              (std::vector<bool>{false, true, true, false}));

    const auto placed = place_and_transpose_notes({{0, 1, 1, 125}, {1, 1, 1, 60}}, 4, 5);
    // 125 + 5 would be 130, so the key is held at 127; going down it stops at 0.
    EXPECT_EQ(placed[0].key, 127);
    EXPECT_DOUBLE_EQ(placed[0].start, 4);
    EXPECT_EQ(place_and_transpose_notes({{0, 1, 1, 60}}, 0, -70)[0].key, 0);

    // Beats become whole bars of 4, so 6 beats give 2 bars. Zero and NaN lengths still give 1.
    const auto arc = arc_sections_at_level({{"a", 0, 2}, {"b", 0, 6}, {"c", 0, 0}, {"d", 0, NAN}});
    EXPECT_EQ(arc[0].bars, 1u);
    EXPECT_EQ(arc[1].bars, 2u);
    EXPECT_EQ(arc[2].bars, 1u);
    EXPECT_EQ(arc[3].bars, 1u);
    EXPECT_DOUBLE_EQ(arc[0].level, 0.6);

    std::vector<daw::Clip> clips = {daw::clip_new("", 8, 1), daw::clip_new("", 0, 1), daw::clip_new("", 8, 1),
                                    daw::clip_new("", 4, 1)};
    // The result lists indices, and the two clips at beat 8 keep their original order.
    EXPECT_EQ(clips_by_start(clips), (std::vector<std::size_t>{1, 3, 0, 2}));
}

}  // namespace
}  // namespace tovu::feel
