/*
 * Calls the list conversion helpers directly on C++ vectors and arrays, without an interpreter.
 * Results made of Values are mostly compared through their display text, while typed vectors are
 * compared element by element. The cases share no state and can run in any order. Between them
 * they fix how ranges end, what becomes of values of the wrong kind, and which out-of-range input
 * is refused instead of adjusted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "builtins/core/list_convert.h"
#include "runtime/test_support.h"

namespace tovu::runtime {
namespace {

using testing::L;
using testing::N;
using testing::S;

// Wraps the items in a list Value and prints it, so one string checks the count, the order and the
// contents together.
std::string shown(const std::vector<Value>& v) { return value_to_string(Value::list(v)); }

TEST(ListConvert, Ranges) {
    EXPECT_EQ(shown(list_iota_collect(5, 5)), "[]");
    EXPECT_EQ(shown(list_iota_collect(7, 3)), "[]");
    EXPECT_EQ(shown(list_iota_collect(0, 3)), "[0, 1, 2]");
    // The end is excluded: 1 to 3 has two steps, giving 3 and 6. Likewise 2 to 5 below has three
    // steps, each giving 3.
    EXPECT_EQ(shown(collect_range_values_a(1, 3)), "[3, 6]");
    EXPECT_EQ(shown(collect_range_values_b(2, 5)), "[3, 3, 3]");
    EXPECT_EQ(shown(collect_signed_range_values(-2, 1)), "[-2, -1, 0]");
    EXPECT_EQ(shown(collect_signed_range_values(1, -2)), "[]");
}

TEST(ListConvert, NumbersFromValues) {
    std::vector<Value> mixed{N(1.5), S("2"), Value::boolean(true)};
    // Only real Numbers count here, so the text "2" becomes 0. The next helper does read numeric
    // text and gives 2, but it too turns a boolean into 0.
    EXPECT_EQ(values_to_f32s(mixed), (std::vector<float>{1.5f, 0.0f, 0.0f}));
    EXPECT_EQ(collect_u32_from_values(mixed), (std::vector<float>{1.5f, 2.0f, 0.0f}));
    std::vector<Value> bytes{N(-1), N(12.7), N(300), N(std::nan("")), S("7"), N(255.9)};
    // Fractions are cut off and the range is clamped: 12.7 gives 12, 300 gives 255 and -1 gives 0.
    // NaN and text both give 0.
    EXPECT_EQ(collect_bytes_from_values(bytes), (std::vector<std::uint8_t>{0, 12, 255, 0, 0, 255}));
    auto words = collect_words_from_values({N(1.0), S("x")});
    // The word is the bit pattern of the double: 1.0 has the biased exponent 0x3FF and an empty
    // fraction. Text yields an all-zero word.
    EXPECT_EQ(words[0], 0x3FF0000000000000ull);
    EXPECT_EQ(words[1], 0u);
}

TEST(ListConvert, TextsFromNumbers) {
    const float xs[] = {3.0f, 0.25f, -7.0f, 12345678.0f, 10000000.0f, NAN, INFINITY, -INFINITY};
    // Small whole numbers get a trailing ".0", while the two large ones print as bare digits.
    EXPECT_EQ(convert_collect_numbers(xs), (std::vector<std::string>{"3.0", "0.25", "-7.0", "12345678", "10000000",
                                                                     "NaN", "inf", "-inf"}));
    const std::int32_t is[] = {-5, 0, 2147483647};
    EXPECT_EQ(convert_collect_numbers_2(is), (std::vector<std::string>{"-5", "0", "2147483647"}));
    const std::uint8_t digits[] = {1, 2, 3, 4, 5};
    // Digits are joined in groups of two, 12 and 34, and the leftover 5 forms a shorter last
    // group. A group size of 0 acts like 1.
    EXPECT_EQ(shown(collect_key_argument_bytes(digits, 2)), "[12, 34, 5]");
    EXPECT_EQ(shown(collect_key_argument_bytes(digits, 0)), "[1, 2, 3, 4, 5]");
    EXPECT_EQ(shown(collect_key_argument_bytes({}, 3)), "[]");
}

TEST(ListConvert, ValueCopiesAndPairs) {
    // Pairing stops at the shorter input, so "c", which has no value, is dropped.
    auto fields = zip_collect_records104({"a", "b", "c"}, {N(1), N(2)});
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].first, "b");
    std::vector<Value> args{N(1), L({N(2)})};
    EXPECT_TRUE(collect_values_skip_n(args, 2).empty());
    auto rest = collect_values_skip_n(args, 1);
    ASSERT_EQ(rest.size(), 1u);
    // The element is copied but its list is not: both Values still lead to one object.
    EXPECT_TRUE(rest[0].as_list().same(args[1].as_list()));
    EXPECT_EQ(print_color_collect_texts({N(0xff), S("a"), N(2)}, 1), (std::vector<std::string>{"a", "2"}));
    EXPECT_TRUE(print_color_collect_texts({N(1)}, 3).empty());
    std::pair<std::string, std::vector<std::uint8_t>> rec[] = {{"k", {0xab, 0x01}}};
    EXPECT_EQ(shown(collect_triples_from_pairs(rec)), "[[k, ab01]]");
    std::array<std::uint32_t, 5> five[] = {{1, 2, 3, 4, 5}};
    EXPECT_EQ(shown(collect_u32_from_bytes(five)), "[[1, 2, 3, 4, 5]]");
}

TEST(ListConvert, Geometry) {
    EXPECT_TRUE(tex_voronoi_collect(7, 3, 3).empty());
    auto p = tex_voronoi_collect(7, 0, 2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p, tex_voronoi_collect(7, 0, 2));
    for (const auto& q : p) EXPECT_TRUE(q[0] >= 0 && q[0] <= 1 && q[1] >= 0 && q[1] <= 1);
    const std::uint8_t px[] = {10, 20, 30, 128};
    // The fourth byte, 128, lands in the top byte as 0x80 and the rest is filled with FF; the
    // first three bytes do not show in the result.
    EXPECT_EQ(collect_i32_from_bytes(px), (std::vector<std::uint32_t>{0x80FFFFFFu}));
    const float flat[] = {1, 2, 9, 3, 4, 9, 5};
    // Each step of three gives its first two numbers as a point. The lone 5 at the end has no
    // partner and is dropped.
    EXPECT_EQ(convert_svg_collect_coords(flat, 3), (std::vector<Point2>{{1, 2}, {3, 4}}));
    auto b = body_collect_vec3_2(flat, 3, 1, 0);
    EXPECT_EQ(b, (std::vector<Point3>{{1, -2, 9}, {3, -4, 9}}));
}

TEST(ListConvert, IndexesFromProgramDataAreChecked) {
    const double indices[] = {0, 1, -3, 7};
    const double values[] = {2, 4};
    auto ok = collect_f32_range(0, 3, 0, indices, values);
    ASSERT_TRUE(ok);
    // Each result is the reciprocal of the value picked: index 0 picks 2 and gives 0.5, index 1
    // picks 4 and gives 0.25.
    EXPECT_EQ(*ok, (std::vector<float>{0.5f, 0.25f, 0.5f}));  // -3 reads as index 0
    EXPECT_FALSE(collect_f32_range(0, 4, 0, indices, values));  // index 7 is past the values
    EXPECT_FALSE(collect_f32_range(2, 4, 1, indices, values));  // position 4 is past the indices
    EXPECT_FALSE(collect_f32_range(0, 1, 9, indices, values));
    // An empty range reads nothing, so even an offset of 99 yields a present, empty result and not
    // a refusal.
    EXPECT_TRUE(collect_f32_range(3, 3, 99, indices, values)->empty());
}

}  // namespace
}  // namespace tovu::runtime
