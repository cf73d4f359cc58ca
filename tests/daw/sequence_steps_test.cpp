/*
 * Calls small helper functions with literal inputs and compares the results with values worked out
 * by hand. Many cases sit on an edge: the last index and the one after it, an excluded bound, NaN,
 * a change of letter case, equal values at different addresses. The last test builds an effect
 * slot from a saved document and checks which of its fields are taken over. Each test makes its
 * own inputs, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "daw/engine/engine_load.h"
#include "daw/util/sequence_steps.h"

namespace tovu::daw {
namespace {

TEST(SequenceSteps, ListSteps) {
    auto p = pick_64_positions(128, 0, 64);
    ASSERT_EQ(p.size(), 64u);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[1], 2u);
    // The picks fit i * 127 / 63 rounded down: 62 gives 124.98, hence 124, and 63 lands on the
    // last index. A plain stride of 2 would end at 126.
    EXPECT_EQ(p[62], 124u);
    EXPECT_EQ(p[63], 127u);
    EXPECT_EQ(pick_by_sixths_positions(12, 0, 3), (std::vector<std::size_t>{0, 2, 4}));
    const std::vector<float> v = {1, 3, 5, 7};
    EXPECT_EQ(halve_by_pairs(v, 0, 2), (std::vector<float>{2, 6}));
    // The last position, 3.5, has no right neighbour and holds the final value.
    EXPECT_EQ(resample_linear(v, 4, 0.5f, 0, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 7}));
    std::array<float, 12> off{};
    off[1] = -10.0f;
    EXPECT_EQ(degree_cents(off, 0, 3), (std::vector<float>{0, 90, 200}));
    const std::vector<std::string> names = {"intro", "drop"};
    const std::vector<double> starts = {0.0, 16.0, 99.0};
    // The end is 16 + 8 * 4, not the third start, which has no name; index 2 therefore gives
    // nothing.
    EXPECT_EQ(section_span_at(names, starts, 8, 1), std::make_tuple(16.0, 48.0, std::string("drop")));
    EXPECT_EQ(section_span_at(names, starts, 8, 2), std::nullopt);
    auto h = hann_fill(4, 0, 4);
    // These are sin² of 22.5 and 67.5 degrees: the window is sampled half a step in, so neither
    // end is zero.
    EXPECT_NEAR(h[0], 0.146f, 1e-3f);
    EXPECT_NEAR(h[1], 0.854f, 1e-3f);
    EXPECT_NEAR(h[3], 0.146f, 1e-3f);
    auto sh = sqrt_hann_2048(0, 2049);
    EXPECT_EQ(sh[0], 0.0f);
    EXPECT_NEAR(sh[1024], 1.0f, 1e-6f);
}

TEST(SequenceSteps, Tests) {
    const std::vector<double> args = {0, 0, 0, 5.0, 4294967296.0, -3.0};
    // Mask words begin at args[3], 32 bits each; 5 has bits 0 and 2 set.
    EXPECT_TRUE(mask_arg_bit(args, 0, 0));
    EXPECT_FALSE(mask_arg_bit(args, 0, 1));
    EXPECT_TRUE(mask_arg_bit(args, 0, 34));  // bit 2
    EXPECT_TRUE(mask_arg_bit(args, 1, 31));  // saturated
    EXPECT_FALSE(mask_arg_bit(args, 2, 0));  // negative is 0
    EXPECT_FALSE(mask_arg_bit(args, 3, 0));  // past the end
    // 3.9 is cut to 3, which has bit 1 set; rounding to 4 would clear it.
    EXPECT_TRUE(value_bit_set(3.9f, 1));
    EXPECT_FALSE(value_bit_set(NAN, 0));
    EXPECT_TRUE(is_chops_name("Vocal Chops 2"));
    EXPECT_FALSE(is_chops_name("chops"));
    EXPECT_TRUE(is_rise_word("buildup"));
    EXPECT_FALSE(is_rise_word("Rise"));
    EXPECT_TRUE(within_32(40.0, 9.0));
    EXPECT_FALSE(within_32(41.0, 9.0));
    EXPECT_TRUE(non_negative_and_finite(-0.0, 1.0));
    EXPECT_FALSE(non_negative_and_finite(1.0, INFINITY));
    EXPECT_FALSE(both_finite(NAN, 1.0f));
    const std::vector<double> st = {4.0};
    // The lower bound tolerates a start slightly before it, while the upper bound is exclusive.
    EXPECT_TRUE(starts_in_range(st, 0, 4.0000005, 5.0));
    EXPECT_FALSE(starts_in_range(st, 0, 0.0, 4.0));
    EXPECT_TRUE(flag_is_clear({3, false}));
    EXPECT_FALSE(flag_is_clear({3, true}));
    EXPECT_TRUE(text_equals("a", "a"));
    EXPECT_FALSE(text_equals("a", "A"));
    EXPECT_TRUE(is_non_empty(std::string("x")));
    EXPECT_FALSE(is_non_empty(std::vector<int>{}));
    int one = 1, same = 1;
    EXPECT_TRUE(differs_from(&one, &same));
    EXPECT_FALSE(differs_from(&one, &one));
    EXPECT_TRUE(is_tovu_source_path("dir/main.tovu"));
    EXPECT_FALSE(is_tovu_source_path("main.TOVU"));
    // 50 and 200 each lie one octave from 100, so they tie; a NaN candidate counts as farther.
    EXPECT_EQ(cmp_log_distance(100.0, 50.0, 200.0), std::partial_ordering::equivalent);
    EXPECT_EQ(cmp_log_distance(100.0, 90.0, 200.0), std::partial_ordering::less);
    EXPECT_EQ(cmp_log_distance(100.0, NAN, 200.0), std::partial_ordering::greater);
    const std::vector<OwnedParam> none = {{"x", 1.0f}}, half = {{"output", 0.5f}};
    EXPECT_EQ(output_gain_of(none), 1.0f);
    EXPECT_NEAR(output_gain_of(half), 0.501f, 1e-3f);
}

TEST(SequenceSteps, SongPathsHexCodesAndTakenItems) {
    for (const char* p : {"music/Song.MID", "a.midi", "x.xm", "b.S3M"}) EXPECT_TRUE(is_song_file_path(p)) << p;
    // A bare extension is no name, and a dot in a directory does not count.
    for (const char* p : {".xm", "a.mptm", "README", "dir.mid/file", ".."}) EXPECT_FALSE(is_song_file_path(p)) << p;
    const std::vector<std::uint32_t> codes = {0x123456, 0xFF00FF00u};
    // Only the low 24 bits are compared, as six lowercase digits.
    EXPECT_EQ(find_by_hex_code(codes, "00ff00"), 1u);
    EXPECT_EQ(find_by_hex_code(codes, "ff00"), std::nullopt);
    EXPECT_EQ(find_by_hex_code(codes, "00FF00"), std::nullopt);
    EXPECT_EQ(find_by_hex_code({}, "000000"), std::nullopt);
    int a = 1, b = 1, c = 1;
    const std::vector<const int*> taken = {&a};
    // Only the first of a pair counts as taken.
    const std::vector<std::pair<const int*, const int*>> pairs = {{&b, &c}};
    EXPECT_FALSE(not_yet_taken<int>(taken, pairs, &a));
    EXPECT_FALSE(not_yet_taken<int>(taken, pairs, &b));
    EXPECT_TRUE(not_yet_taken<int>(taken, pairs, &c));  // equal content, other object
}

TEST(SequenceSteps, SavedEffectParametersOnly) {
    FxDoc d;
    d.name = "Delay";
    d.wet = 0.2f;
    d.bypass = true;
    d.params = {{"mix", 1.7f}, {"feedback", NAN}, {"nonexistent", 0.3f}};
    auto slot = fx_slot_from_doc(d, 48000.0f);
    ASSERT_TRUE(slot);
    // The saved wet and bypass are not taken over; the mix of 1.7 is clamped to 1.
    EXPECT_EQ(slot->wet, 1.0f);
    EXPECT_FALSE(slot->bypass);
    for (const auto& p : slot->params) {
        if (p.name == "mix") {
            EXPECT_EQ(p.value, 1.0f);
        }
        if (p.name == "feedback") {
            EXPECT_EQ(p.value, 0.4f);  // NaN left the default
        }
    }
    d.name = "No Such Effect";
    EXPECT_FALSE(fx_slot_from_doc(d, 48000.0f));
}

}  // namespace
}  // namespace tovu::daw
