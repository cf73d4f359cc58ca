/*
 * Checks five generators that turn a range of step indices into notes of a caller-chosen type. One
 * table lists the step, length, velocity and first five keys for each part, and one loop compares
 * every field of the notes against it. Later checks cover key patterns that wrap and ranges that
 * start above 0.
 */
#include "seqhelp/example_notes.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

// The -1 and 0 defaults differ from the expected start, length, key, velocity and controls, so a
// field that a generator leaves unset fails the test.
struct SongNote {
    double start = -1;
    double len = -1;
    std::uint8_t key = 0;
    float vel = -1;
    float pan = -1, cutoff = -1, reso = -1;
    std::string lyric;
    std::vector<int> bend, press, timbre;
};

using Maker = std::vector<SongNote> (*)(std::int32_t, std::int32_t);

TEST(ExampleNotes, CountingRules) {
    struct Case {
        const char* part;
        Maker make;
        double beats_per_step, length;
        float velocity;
        std::vector<std::uint8_t> keys;  // over 0..5
    };
    // Keys climb by a fixed interval and then wrap: Seq adds 3 per step and returns to 64 at index
    // 4, while Lead has five keys and does not wrap within this range.
    const Case cases[] = {
        {"Lead", example_lead_notes<SongNote>, 2.0, 1.0, 0.85f, {74, 75, 76, 77, 78}},
        {"Seq", example_seq_notes<SongNote>, 0.5, 0.2, 0.7f, {64, 67, 70, 73, 64}},
        {"Bass", example_bass_notes<SongNote>, 0.5, 0.3, 0.9f, {36, 38, 40, 42, 36}},
        {"Melody", example_melody_notes<SongNote>, 1.0, 0.5, 0.85f, {72, 73, 74, 75, 76}},
        {"Part 5", example_arp_notes<SongNote>, 0.25, 0.15, 0.7f, {60, 64, 68, 72, 60}},
    };
    for (const Case& c : cases) {
        const std::vector<SongNote> notes = c.make(0, 5);
        ASSERT_EQ(notes.size(), 5u) << c.part;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const SongNote& n = notes[i];
            // Exact comparison works because the steps are powers of two, so the products carry no
            // rounding.
            EXPECT_EQ(n.start, c.beats_per_step * static_cast<double>(i)) << c.part;
            EXPECT_EQ(n.len, c.length) << c.part;
            EXPECT_EQ(n.vel, c.velocity) << c.part;
            EXPECT_EQ(n.key, c.keys[i]) << c.part << " " << i;
            EXPECT_EQ(n.pan, 0.0f);
            EXPECT_EQ(n.cutoff, 0.5f);
            EXPECT_EQ(n.reso, 0.5f);
            EXPECT_TRUE(n.lyric.empty() && n.bend.empty() && n.press.empty() && n.timbre.empty());
        }
        EXPECT_TRUE(c.make(0, 0).empty()) << c.part;
        EXPECT_TRUE(c.make(7, 3).empty()) << c.part;
    }
    // Index 5 wraps the lead key back to 74, but the start keeps growing: 5 * 2.0 is 10.
    const auto lead = example_lead_notes<SongNote>(0, 6);
    EXPECT_EQ(lead[5].key, 74);
    EXPECT_EQ(lead[5].start, 10.0);
    EXPECT_EQ(example_arp_notes<SongNote>(0, 128).size(), 128u);
    // The pattern follows the absolute index: 6 mod 4 is 2, and 64 + 2 * 3 is 70.
    EXPECT_EQ(example_seq_notes<SongNote>(6, 7)[0].key, 70);  // a range need not start at 0
}

}  // namespace
}  // namespace tovu::seqhelp
