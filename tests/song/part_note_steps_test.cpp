/*
 * Runs hand-built note lists through the steps that filter, thin or collect notes and compares the
 * keys or start times that come out. Expected lists are written in order, so a step that reordered
 * its notes would fail just like one that dropped the wrong ones. The filters and thinning steps
 * edit the list they are given, while the collectors return a new one.
 */
#include "song/part_note_steps.h"

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;
using tovu::music::TheoryNote;

std::vector<double> starts(const NoteList& v) {
    std::vector<double> out;
    for (const TheoryNote& n : v) out.push_back(n.start);
    return out;
}
std::vector<std::uint8_t> keys(const NoteList& v) {
    std::vector<std::uint8_t> out;
    for (const TheoryNote& n : v) out.push_back(n.key);
    return out;
}
NoteList at(std::initializer_list<std::pair<double, std::uint8_t>> hits) {
    NoteList out;
    for (const auto& [s, k] : hits) out.push_back({s, 0.5, 0.8, k});
    return out;
}

TEST(PartNoteSteps, FiltersByTime) {
    NoteList a = at({{0, 60}, {9.999998, 61}, {10, 62}, {11, 63}});
    keep_notes_before(a, 10);
    EXPECT_EQ(keys(a), (std::vector<std::uint8_t>{60, 61}));
    NoteList b = at({{0, 60}, {3.9, 61}, {4, 62}});
    drop_notes_in_bar(b, 0);
    EXPECT_EQ(keys(b), (std::vector<std::uint8_t>{62}));
    // Both edges reach slightly early: 1.9999995 counts as 2 and is dropped, and 5.9999995 counts
    // as 6 and stays.
    NoteList c = at({{1.9999995, 60}, {2, 61}, {5.9999995, 62}, {6, 63}});
    drop_notes_in_window(c, 2, 6);
    EXPECT_EQ(keys(c), (std::vector<std::uint8_t>{62, 63}));
    // The unary plus turns each lambda into a plain function pointer, since the braced list needs
    // one common type.
    for (auto step : {+[](NoteList& v) { keep_notes_before(v, 1); }, +[](NoteList& v) { drop_notes_in_bar(v, 2); },
                      +[](NoteList& v) { drop_opening_crash(v); }, +[](NoteList& v) { drop_kick_snare_clap(v); }}) {
        NoteList empty;
        step(empty);
        EXPECT_TRUE(empty.empty());
    }
}

TEST(PartNoteSteps, DrumClearing) {
    NoteList crash = at({{0, 49}, {0.04, 36}, {0.06, 49}, {0.01, 49}});
    drop_opening_crash(crash);
    EXPECT_EQ(starts(crash), (std::vector<double>{0.04, 0.06}));
    NoteList snares = at({{3, 38}, {4, 37}, {4, 36}, {5, 39}, {6, 40}});
    drop_snare_hits_from(snares, 4);
    EXPECT_EQ(keys(snares), (std::vector<std::uint8_t>{38, 36, 40}));
    NoteList core = at({{0, 36}, {0, 38}, {0, 39}, {0, 42}, {0, 37}});
    drop_kick_snare_clap(core);
    EXPECT_EQ(keys(core), (std::vector<std::uint8_t>{42, 37}));
    // A stop at 12 in a span ending at 16.
    NoteList stop = at({{12.5, 36}, {13, 36}, {12, 38}, {11, 38}, {14, 42}, {15, 42}, {13, 45}, {12, 49}, {13, 51}});
    // The kick at 12.5 outlives the stop but the one at 13 does not, and the hat at 14 stays while
    // the one at 15, in the span's last beat, goes.
    clear_drums_for_stop(stop, 12, kStopToms, 16);
    EXPECT_EQ(starts(stop), (std::vector<double>{12.5, 11, 14, 13}));
    EXPECT_EQ(keys(stop), (std::vector<std::uint8_t>{36, 38, 42, 51}));
}

TEST(PartNoteSteps, FlagsAreSharedAcrossLists) {
    const bool flags[] = {true, false, false, true, true};
    // The position counts dropped and kept notes alike across calls: the first list uses flags 0
    // and 1, the second 2 to 4.
    std::size_t position = 0;
    NoteList first = at({{0, 1}, {1, 2}}), second = at({{0, 3}, {1, 4}, {2, 5}});
    drop_flagged_notes(first, flags, position);
    drop_flagged_notes(second, flags, position);
    EXPECT_EQ(keys(first), (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(keys(second), (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(position, 5u);
}

TEST(PartNoteSteps, Thinning) {
    // Each time is measured against the last one kept: 0.03 goes, so 0.06 is compared with 0.0 and
    // stays.
    struct TimeCase {
        std::vector<double> in, want;
    } times[] = {{{0.0, 0.03, 0.06, 0.09}, {0.0, 0.06}}, {{}, {}}, {{1, 1, 1}, {1}}, {{2, 1}, {2, 1}}};
    for (TimeCase& c : times) {
        dedup_times(c.in);
        EXPECT_EQ(c.in, c.want);
    }
    // A distance of 7 is too close and 8 is enough, upwards (10, 17, 18) or downwards (20, 13,
    // 12).
    struct ValueCase {
        std::vector<std::uint32_t> in, want;
    } values[] = {{{10, 17, 18, 26}, {10, 18, 26}}, {{20, 13, 12}, {20, 12}}, {{}, {}}};
    for (ValueCase& c : values) {
        dedup_close_values(c.in);
        EXPECT_EQ(c.in, c.want);
    }
}

TEST(PartNoteSteps, Collections) {
    const NoteList drums = at({{0, 36}, {1, 38}, {2.5, 36}, {4, 36}});
    EXPECT_EQ(starts(notes_in_first_bar(drums)), (std::vector<double>{0, 1, 2.5}));
    EXPECT_EQ(kick_times(drums), (std::vector<double>{0, 2.5, 4}));
    const NoteList held = {{0, 2, 0.5, 60}, {1, 1, 0.5, 64}, {1, 3, 0.5, 60}};
    EXPECT_EQ(keys_sounding_at(held, 1.5), (std::vector<std::uint8_t>{60, 64, 60}));
    EXPECT_EQ(keys_sounding_at(held, 2), (std::vector<std::uint8_t>{60}));  // a note's end is not sounding

    const NoteList line = {{0, 4, 0.5, 50}, {4, 4, 0.5, 52}, {8, 4, 0.5, 55}};
    // A time just ahead of a note takes that note: 3.96 gives the 52 that starts at 4, but 3.9
    // still gives 50. The -1, before the line begins, takes its first note.
    const double t[] = {3.96, 3.9, 9, -1};
    const NoteList placed = notes_on_times(t, line, 40);
    EXPECT_EQ(keys(placed), (std::vector<std::uint8_t>{52, 50, 55, 50}));
    EXPECT_EQ(placed[0].length, 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(placed[0].weight), 0.92f);
    EXPECT_EQ(keys(notes_on_times(t, {}, 40)), (std::vector<std::uint8_t>{40, 40, 40, 40}));

    std::vector<tovu::daw::Note> project(3);
    project[0].start = 8;
    project[0].key = 40;
    project[0].vel = 0.25f;
    project[1].start = 39.9;
    project[2].start = 40;
    // Eight bars are 32 beats counted from 8, so 39.9 is in and 40 is out; starts are shifted to
    // make 8 the new 0.
    const NoteList eight = notes_of_first_eight_bars(project, 8);
    ASSERT_EQ(eight.size(), 2u);
    EXPECT_EQ(eight[0].start, 0);
    EXPECT_EQ(eight[0].key, 40);
    EXPECT_FLOAT_EQ(static_cast<float>(eight[0].weight), 0.25f);
    EXPECT_EQ(notes_as_theory_notes(project).size(), 3u);
}

}  // namespace
