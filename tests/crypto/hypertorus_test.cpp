// The memory-hard proof of work: digests independent of the table's past
// and of tracing, the trace intervals, and the difficulty test.
#include <gtest/gtest.h>

#include "crypto/hypertorus.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

namespace {

// A view, not a copy: the text must outlive the span. The callers pass literals, whose terminating
// zero is not counted.
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST(Hypertorus, DigestIgnoresTracingAndTablePast) {
    HypertorusTable table = hypertorus_table_new();
    const auto d1 = hypertorus_mix(table, bytes("block header"));
    std::vector<HypertorusTrace> trace;
    // Runs on the table that the call above has already used, so equal digests show that no old
    // contents leak into the result.
    const auto d2 = hypertorus_pow(table, bytes("block header"), 100000, trace);
    EXPECT_EQ(d1, d2);
    ASSERT_EQ(trace.size(), 2u);
    const std::uint8_t zero = 0;
    const auto d00 = hypertorus_pow(table, std::span(&zero, 1), 100000, trace);
    EXPECT_EQ(testvec::hex(d00.data(), 32), "1428776355a9f520260248e56965fa45aae645b1394c74671619fe577fbbcdf4");
    // Still two entries although the vector already held two: each call replaces the trace instead
    // of appending to it.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], (HypertorusTrace{223454238, 2815818287, 2542252408, 467737113, 3}));
    EXPECT_EQ(trace[1], (HypertorusTrace{1504583310, 1055326749, 4210396064, 2045573694, 0}));

    const auto empty = hypertorus_mix(table, {});
    EXPECT_NE(empty, d1);
    // The inputs now run in the opposite order on a new table, and both digests must still match.
    HypertorusTable fresh = hypertorus_table_new();
    EXPECT_EQ(hypertorus_mix(fresh, {}), empty);
    EXPECT_EQ(hypertorus_mix(fresh, bytes("block header")), d1);
    EXPECT_NE(hypertorus_mix(fresh, bytes("block headeR")), d1);
    // Frozen: the constants and labels are shared by every party. Digests and
    // states from an independent Python construction
    // (tests/crypto/vectors/hypertorus_py.py).
    EXPECT_EQ(testvec::hex(empty.data(), 32), "57e001c05ea64eb2a349a7213a0d3fec38bbea5b9dd5a2969b9d4819a95570ea");
}

TEST(Hypertorus, TraceIntervals) {
    HypertorusTable table = hypertorus_table_new();
    std::vector<HypertorusTrace> every, last, none;
    const auto d = hypertorus_pow(table, bytes("x"), 1, every);
    ASSERT_EQ(every.size(), kHypertorusSteps);
    EXPECT_EQ(hypertorus_pow(table, bytes("x"), kHypertorusSteps, last), d);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], every.back());
    // Entries are taken after a step is done, so index 99999, the 100000th step, is the first
    // entry at interval 100000.
    EXPECT_EQ(every[99999], [&] {
        std::vector<HypertorusTrace> t;
        hypertorus_pow(table, bytes("x"), 100000, t);
        return t.at(0);
    }());
    // An interval longer than the run never comes due, so the trace stays empty while the digest
    // is unchanged.
    EXPECT_EQ(hypertorus_pow(table, bytes("x"), kHypertorusSteps + 1, none), d);
    EXPECT_TRUE(none.empty());
    // A planted entry shows that interval 0, which turns tracing off, still clears the vector.
    none.push_back({1, 2, 3, 4, 5});
    hypertorus_pow(table, bytes("x"), 0, none);
    EXPECT_TRUE(none.empty());
    // The carry accumulator holds two bits.
    for (const auto& r : every) ASSERT_LT(r[4], 4u);
}

// The digest is read as a little-endian 256-bit number and passes when digest * d is below 2^256;
// d = 0 never passes.
TEST(Hypertorus, DifficultyTest) {
    std::array<std::uint8_t, 32> zero{}, top{}, ones{};
    // Byte 31 is the most significant, so top is 2^255 and just_below is 2^255 - 1. Doubled, the
    // first gives exactly 2^256 and fails, while the second gives 2^256 - 2 and passes.
    top[31] = 0x80;
    ones.fill(0xFF);
    std::array<std::uint8_t, 32> just_below = ones;
    just_below[31] = 0x7F;
    const unsigned __int128 max128 = ~static_cast<unsigned __int128>(0);
    const struct {
        const std::array<std::uint8_t, 32>* digest;
        unsigned __int128 d;
        bool want;
    } cases[] = {
        {&zero, 0, false},       {&ones, 0, false},       {&ones, 1, true},        {&zero, max128, true},
        {&top, 2, false},        {&just_below, 2, true},  {&ones, 2, false},       {&top, 1, true},
        {&just_below, 3, false}, {&ones, max128, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meets_difficulty(*c.digest, c.d), c.want)
            << testvec::hex(c.digest->data(), 32) << " x " << static_cast<std::uint64_t>(c.d);
    // digest = 2^128 - 1 (low half ones): fits with D = 2^128 - 1 (product < 2^256).
    std::array<std::uint8_t, 32> low{};
    for (int i = 0; i < 16; ++i) low[i] = 0xFF;
    // (2^128 - 1)^2 is 2^256 - 2^129 + 1, just under the limit, so the product needs its full
    // width and must not be rounded.
    EXPECT_TRUE(meets_difficulty(low, max128));
    low[16] = 1;  // 2^128 + (2^128 - 1) = 2^129 - 1: x (2^128 - 1) is below 2^257 but not 2^256
    EXPECT_FALSE(meets_difficulty(low, max128));
}
