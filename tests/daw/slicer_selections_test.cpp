// The slicer's small selections: mask bits, slice starts, the parameter
// pairs, (beat, key) pairs, and the two in-place removals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "daw/slicer/slicer_selections.h"

namespace tovu::daw {
namespace {

using Bits = std::vector<std::uint8_t>;

// Each row gives a mask, the range lo..hi and the positions expected, lowest first. For example
// 0b100010010001 is 1 + 16 + 128 + 2048, so bits 0, 4, 7 and 11 are set.
TEST(SlicerSelections, MaskBitIndicesReadTheMaskAsUnsigned32) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // What a mask too large for 32 bits must give over 0..12. The value saturates and does not
    // wrap: 5e9 modulo 2^32 is 0x2A05F200, whose low twelve bits hold just bit 9, so wrapping
    // would answer {9}.
    const Bits all12 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const struct {
        double mask;
        unsigned lo, hi;
        Bits want;
    } cases[] = {
        {2048.7, 0, 12, {11}},            // truncated toward zero: 2048
        {-3, 0, 12, {}},                  // negative reads 0
        {-0.5, 0, 12, {}},
        {nan, 0, 12, {}},
        {0b100010010001, 0, 12, {0, 4, 7, 11}},
        {4096 + 1, 0, 12, {0}},           // bit 12 lies outside 0..12
        {4095, 3, 6, {3, 4, 5}},          // only lo..hi-1
        {4095, 6, 3, {}},
        {5e9, 0, 12, all12},              // past the top: all ones
        {inf, 0, 12, all12},
        {4294967295.0, 30, 40, {30, 31}}, // no position from 32 up
        {2147483648.0, 0, 32, {31}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mask_bit_indices(c.mask, c.lo, c.hi), c.want) << c.mask << " over " << c.lo << ".." << c.hi;
}

TEST(SlicerSelections, SliceStartsInOrderWithOrWithoutOne) {
    std::vector<SlicerSlice> slices(3);
    slices[0].start = 0;
    slices[1].start = 4410;
    slices[2].start = 900;  // starts are copied as they stand, not sorted
    EXPECT_EQ(slice_starts(slices), (std::vector<std::uint32_t>{0, 4410, 900}));
    EXPECT_TRUE(slice_starts({}).empty());
    // The slice to leave out is named by its index, not by its start: skipping 1 drops 4410 and
    // joins the two neighbours.
    const struct {
        std::size_t skip;
        std::vector<std::uint32_t> want;
    } cases[] = {{0, {4410, 900}}, {1, {0, 900}}, {2, {0, 4410}}};
    for (const auto& c : cases) EXPECT_EQ(slice_starts_except(slices, c.skip), c.want) << c.skip;
    EXPECT_TRUE(slice_starts_except(std::span(slices).first(1), 0).empty());
}

TEST(SlicerSelections, ParamListPairsEachNameWithItsValue) {
    std::array<float, kSlcParamCount> values{};
    // Each parameter gets a value of its own (index 3 gets 0.03), so a value paired with the wrong
    // name shows up. The exact comparison below holds because the same float is carried through.
    for (std::size_t i = 0; i < kSlcParamCount; ++i) values[i] = static_cast<float>(i) / 100.0f;
    const ParamViews list = slicer_param_list(kSlicerParams, values);
    ASSERT_EQ(list.size(), kSlcParamCount);
    for (std::size_t i = 0; i < kSlcParamCount; ++i) {
        EXPECT_EQ(list[i].name, kSlicerParams[i].name);
        EXPECT_EQ(list[i].value, values[i]) << list[i].name;
    }
    // The loop above compares against kSlicerParams itself and would pass for a table in another
    // order. These two literal names pin both ends of it.
    EXPECT_EQ(list.front().name, "mode");
    EXPECT_EQ(list.back().name, "keeplen");
}

// A chunk is `stride` values long: the first is the beat, the second the key, and the rest are
// skipped. With stride 3, {1, 2, 9, 4, 5} holds one whole chunk and gives (1, 2). Keys are cut to
// whole numbers within 0..127, so 60.9 gives 60, while -5 and NaN give 0.
TEST(SlicerSelections, PositionKeyPairsFromWholeChunks) {
    using Pairs = std::vector<std::pair<double, std::uint8_t>>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> values;
        std::size_t stride;
        Pairs want;
    } cases[] = {
        {{1.5, 200, 3.0}, 2, {{1.5, 127}}},  // the unpaired 3.0 is left out
        {{0, -5, 2, nan, 4, 60.9, 8, 127.99}, 2, {{0, 0}, {2, 0}, {4, 60}, {8, 127}}},
        {{1, 2, 9, 4, 5}, 3, {{1, 2}}},
        {{1}, 2, {}},
        {{}, 2, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(position_key_pairs(c.values, c.stride), c.want) << c.values.size();
    // A position is passed on as it is, NaN included.
    const double odd[] = {nan, 64};
    // This case stands outside the table because NaN is not equal to itself, so comparing whole
    // vectors would fail even for the right answer.
    const Pairs got = position_key_pairs(odd, 2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::isnan(got[0].first));
    EXPECT_EQ(got[0].second, 64);
}

TEST(SlicerSelections, DropFinishedVoicesKeepsTheOthersInOrder) {
    // One buffer is shared by all voices of a row, so its use count tells how many still hold it.
    // In the first row it is 5 with four voices and must fall to 3 once two are dropped: the two
    // survivors and this variable.
    const auto audio = std::make_shared<const std::vector<float>>(8, 0.0f);
    const struct {
        std::vector<bool> done;
        std::vector<std::uint8_t> kept;
    } cases[] = {
        {{false, true, false, true}, {0, 2}},
        {{true, true}, {}},
        {{false, false, false}, {0, 1, 2}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<SlicerVoice> voices(c.done.size());
        for (std::size_t i = 0; i < voices.size(); ++i) {
            // The key records the voice's first place in the list, so the keys left afterwards
            // show both which voices stayed and in what order.
            voices[i].key = static_cast<std::uint8_t>(i);
            voices[i].done = c.done[i];
            voices[i].buffer = audio;
        }
        drop_finished_voices(voices);
        std::vector<std::uint8_t> keys;
        for (const SlicerVoice& v : voices) keys.push_back(v.key);
        EXPECT_EQ(keys, c.kept);
        // A dropped voice lets go of its share of the audio.
        EXPECT_EQ(audio.use_count(), static_cast<long>(1 + c.kept.size()));
    }
}

// An entry leaves when its path equals the given one byte for byte, and all duplicates leave
// together: both "a.wav" entries go in the first row. The path with a zero byte is built with its
// length, since a plain literal would end at that byte.
TEST(SlicerSelections, EvictCachedPathMatchesBytesAndKeepsOrder) {
    const struct {
        std::vector<std::string> paths;
        std::string evict;
        std::vector<std::string> kept;
    } cases[] = {
        {{"a.wav", "b.wav", "a.wav", "c.wav"}, "a.wav", {"b.wav", "c.wav"}},
        {{"/x/A.wav", "/x/a.wav", "/x/a.wav/"}, "/x/a.wav", {"/x/A.wav", "/x/a.wav/"}},  // case and tail count
        {{std::string("a\0b", 3), "a"}, "a", {std::string("a\0b", 3)}},                   // no stop at a zero byte
        {{"a.wav"}, "", {"a.wav"}},
        {{}, "a.wav", {}},
    };
    for (const auto& c : cases) {
        std::vector<SlicerCacheEntry> cache;
        // Just the path is filled in, because the match must not depend on the other fields.
        for (const std::string& p : c.paths) cache.push_back({p, 0, 0, {}});
        evict_cached_path(cache, c.evict);
        std::vector<std::string> left;
        for (const SlicerCacheEntry& e : cache) left.push_back(e.path);
        EXPECT_EQ(left, c.kept) << c.evict;
    }
}

}  // namespace
}  // namespace tovu::daw
