// The chop kit: slice variants to slicer slots from a root key up, notes
// re-keyed to their slot, reversed copies mapped back to the vocal, the
// overflow of rare variants, transposition, triggers and the loop cut.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "daw/chops/chop_kit.h"

namespace tovu::daw::chops {
namespace {

Note kit_note(std::string lyric, std::uint8_t key = 60, double len = 1) {
    Note n;
    n.lyric = std::move(lyric);
    n.key = key;
    n.len = len;
    return n;
}

ChopSliceMap kit_map() {
    ChopSliceMap m;
    m.chops = {{100, 400}, {400, 900}};
    m.frames = 1000;
    m.reversed = {{1100, 1400, 100, 400}};
    return m;
}

TEST(ChopKit, VariantsBecomeSlotsOnConsecutiveKeys) {
    const std::vector<std::pair<double, Note>> notes = {
        {0, kit_note("@100:400:0", 60)}, {1, kit_note("@100:400:0", 61)}, {2, kit_note("@100:400:0", 60)},
        {3, kit_note("not a ref")},      {4, kit_note("@100:200:0", 60)}, {5, kit_note("@950:1200:0", 60)}};
    const ChopKit kit = build_chop_kit(notes, kit_map(), {}, 44100, {}, 0, 36);
    // (100, 400) at 0 and +1 semitone, plus (950, 1000): three variants.
    ASSERT_EQ(kit.slots.size(), 3u);
    ASSERT_EQ(kit.note_keys.size(), 6u);
    EXPECT_EQ(kit.note_keys[0], (std::pair<std::uint8_t, std::uint8_t>{1, 36}));
    EXPECT_EQ(kit.note_keys[1], (std::pair<std::uint8_t, std::uint8_t>{1, 37}));
    EXPECT_EQ(kit.note_keys[2], kit.note_keys[0]);
    EXPECT_EQ(kit.note_keys[3].first, 0);
    EXPECT_EQ(kit.note_keys[4], kit.note_keys[0]);  // the head of a chop plays the whole chop
    EXPECT_EQ(kit.note_keys[5], (std::pair<std::uint8_t, std::uint8_t>{1, 38}));
    EXPECT_EQ(kit.slots[2].start, 950u);
    EXPECT_EQ(kit.slots[2].end, 1000u);  // cut at the vocal's own end
    EXPECT_EQ(kit.slots[1].semis, 1.0f);
    EXPECT_EQ(kit.slots[0].fade_in, 3.0f);
    EXPECT_EQ(kit.slots[0].fade_out, 25.0f);
    EXPECT_EQ(kit.remapped, 0u);
    EXPECT_EQ(kit.tuned, 0u);
}

TEST(ChopKit, ReversedCopiesMapBackToTheVocal) {
    const std::vector<std::pair<double, Note>> notes = {{0, kit_note("@1100:1400:0")},
                                                        {0, kit_note("@1100:1400:0:r")},
                                                        {0, kit_note("@1200:1400:0")},
                                                        {0, kit_note("@1500:1600:0")}};
    const ChopKit kit = build_chop_kit(notes, kit_map(), {}, 44100, {}, 0, 36);
    ASSERT_EQ(kit.slots.size(), 3u);
    // Slot order: (100, 300) backwards, (100, 400) forwards, (100, 400) backwards.
    EXPECT_EQ(kit.slots[0].start, 100u);
    EXPECT_EQ(kit.slots[0].end, 300u);
    EXPECT_TRUE(kit.slots[0].reverse);
    EXPECT_FALSE(kit.slots[1].reverse);
    EXPECT_TRUE(kit.slots[2].reverse);
    EXPECT_EQ(kit.note_keys[0].second, 38);
    EXPECT_EQ(kit.note_keys[1].second, 37);
    EXPECT_EQ(kit.note_keys[3].first, 0);  // outside every reversed copy
}

TEST(ChopKit, TranspositionTriggersAndFlags) {
    const std::vector<std::pair<double, Note>> notes = {{0, kit_note("@100:400:70", 66)},
                                                        {0, kit_note("@400:900:0", 60, 0.26)},
                                                        {0, kit_note("@400:900:0", 60, 0.27)},
                                                        {0, kit_note("@400:900:0:xo", 60, 1)}};
    const ChopKit kit = build_chop_kit(notes, kit_map(), {}, 44100, {}, 0, 36);
    ASSERT_EQ(kit.keys.size(), 4u);
    EXPECT_EQ(kit.keys[0].semis, 7);
    EXPECT_EQ(kit.keys[0].cents, -30);
    // (400, 900): trigger 0 (0.27 beat), 2 (0.26 beat), 3 ("x", one-shot).
    EXPECT_EQ(kit.keys[1].trigger, 0);
    EXPECT_EQ(kit.keys[2].trigger, 2);
    EXPECT_EQ(kit.keys[3].trigger, 3);
    EXPECT_EQ(kit.keys[3].hold, 2);
    EXPECT_FALSE(kit.slots[3].gate);
    EXPECT_TRUE(kit.slots[2].gate);
    EXPECT_EQ(sample_ref_flags("@1:2:3:lr"), "lr");
    EXPECT_EQ(sample_ref_flags("@1:2:3"), "");
    EXPECT_EQ(sample_ref_flags("1:2:3:l"), "");
}

TEST(ChopKit, RareVariantsShareTheNearestSlot) {
    std::vector<std::pair<double, Note>> notes;
    // 93 variants of one chop: cents 0..92, the first played twice.
    for (int c = 0; c <= 92; ++c) notes.push_back({0, kit_note("@100:400:" + std::to_string(c - 46))});
    notes.push_back({0, kit_note("@100:400:-46")});
    const ChopKit kit = build_chop_kit(notes, kit_map(), {}, 44100, {}, 0, 36);
    EXPECT_EQ(kit.slots.size(), 92u);
    EXPECT_EQ(kit.remapped, 1u);
    for (const auto& [mapped, key] : kit.note_keys) {
        EXPECT_EQ(mapped, 1);
        EXPECT_GE(key, 36);
        EXPECT_LE(key, 127);
    }
}

TEST(ChopKit, KeyRegionsTuneVoicedSlices) {
    // A 220 Hz tone (A, key 57) played 1.3 semitones up is moved by whole
    // semitones only, toward B (A# is out of C major and snaps on to B when
    // the measured pitch is a little sharp).
    std::vector<float> mono(44100);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / 44100));
    ChopSliceMap m;
    m.chops = {{0, 22050}};
    m.frames = 44100;
    const std::vector<SnapRegion> regions = {{0, 16, music::MusicKey{0, 0}, {}}};
    const ChopKit kit = build_chop_kit({{1, kit_note("@0:22050:30", 61)}}, m, mono, 44100, regions, 1, 36);
    ASSERT_EQ(kit.keys.size(), 1u);
    EXPECT_EQ(kit.tuned, 1u);
    EXPECT_TRUE(kit.keys[0].semis == 1 || kit.keys[0].semis == 2) << kit.keys[0].semis;
    EXPECT_EQ(kit.keys[0].cents, 0);
    EXPECT_NEAR(scale_snap_offset(regions, 1, 1, 61.4f, 2), 0.6f, 1e-5);
    EXPECT_EQ(scale_snap_offset(regions, 0, 1, 61.4f, 2), 0.0f);
    EXPECT_EQ(scale_snap_offset(regions, 1, 1, 61.4f, 16), 0.0f);
    EXPECT_NEAR(scale_snap_offset(regions, 1, 0.5f, 61.4f, 2), 0.3f, 1e-5);
    // A held slice loops on whole periods; a tiny one keeps its frames.
    const auto [ls, le] = kit_loop_region(mono, 0, 22050, 44100);
    EXPECT_GT(ls, 0u);
    EXPECT_LE(le, 22050u);
    const double periods = (le - ls) / (44100.0 / 220.0);
    EXPECT_NEAR(periods, std::round(periods), 0.25);  // as exact as the detected pitch
    EXPECT_EQ(kit_loop_region(mono, 100, 150, 44100), (std::pair<std::uint32_t, std::uint32_t>{100, 150}));
    EXPECT_EQ(chop_kit_params(2)[4], (std::pair<std::string, float>{"tune", 1.0f}));
}

}  // namespace
}  // namespace tovu::daw::chops
