/*
 * Checks how one automation row from a reply, or no row at all, becomes a concrete pattern with a
 * name, a rate and a range. A row is accepted if its pattern suits the parameter class and the
 * request; otherwise a seeded random choice is made from the defaults. Rate and range are judged
 * apart from the name, so a bad number costs only itself. The generator is passed by reference and
 * advances, so tests of the random path use many seeds or compare the generator's state
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assist/pattern_resolver.h"

using namespace tovu::assist;

namespace {

// Arguments left out stay empty, just as when a reply lacks the field, and the resolver then picks
// its own value.
ArticReplyRow row(const char* pattern, std::optional<double> rate = std::nullopt, std::optional<float> lo = std::nullopt,
                  std::optional<float> hi = std::nullopt) {
    ArticReplyRow r;
    r.pattern = pattern;
    r.rate = rate;
    r.lo = lo;
    r.hi = hi;
    return r;
}

XorShift64 rng(std::uint64_t s = 0x1234567) { return XorShift64{s}; }

}  // namespace

// Spoken forms are trimmed, lowercased and mapped from synonyms, but only as whole words: "wobbly"
// is not "wobble". The exact lookup does none of this, so "Hold" fails there.
TEST(Resolver, CanonicalWords) {
    EXPECT_EQ(canonical_pattern_word(" Wobble "), "wobble");
    EXPECT_EQ(canonical_pattern_word("DUCK"), "pump");
    EXPECT_EQ(canonical_pattern_word("call and response"), "answer");
    EXPECT_EQ(canonical_pattern_word("s&h"), "random");
    EXPECT_FALSE(canonical_pattern_word(""));
    EXPECT_FALSE(canonical_pattern_word("wobbly"));
    EXPECT_EQ(pattern_name_exact("hold"), "hold");
    EXPECT_FALSE(pattern_name_exact("Hold"));
}

TEST(Resolver, AcceptsSuitableRows) {
    RequestReading none;
    auto s = rng();
    auto r = row("Wobble ", 3.0);
    // The requested rate of 3 is not used as it stands; the wobble gets 4. With no range in the
    // row, the result must match default_pattern_range for the same class and value.
    auto p = resolve_artic_pattern(0, 0.5f, 0.5f, none, &r, s, true);
    EXPECT_EQ(p.name, "wobble");
    EXPECT_EQ(p.rate, 4);
    auto range = default_pattern_range("wobble", 0.5f, 0.5f, 0);
    EXPECT_EQ(p.lo, range.first);
    EXPECT_EQ(p.hi, range.second);

    // The synonym is resolved to "pump" first, and a rate of 8 comes back as 1.
    auto duck = row("duck", 8.0);
    EXPECT_EQ(resolve_artic_pattern(4, 0.5f, 0.5f, none, &duck, s, true).rate, 1);
    EXPECT_EQ(resolve_artic_pattern(4, 0.5f, 0.5f, none, &duck, s, true).name, "pump");

    // "none" is a valid answer meaning no movement, not a refusal.
    auto hold = row("none");
    EXPECT_EQ(resolve_artic_pattern(3, 0.5f, 0.5f, none, &hold, s, false).name, "hold");

    auto gate = row("gate", 2.0);
    EXPECT_EQ(resolve_artic_pattern(0, 0.5f, 0.5f, none, &gate, s, true).name, "gate");
    // Bad rates keep the pattern with its default rate.
    for (double bad : {0.0, -2.0, double(INFINITY), double(NAN)}) {
        auto b = row("arc", bad);
        auto got = resolve_artic_pattern(0, 0.5f, 0.5f, none, &b, s, true);
        EXPECT_EQ(got.name, "arc");
        EXPECT_EQ(got.rate, 16);
    }
}

TEST(Resolver, RefusedRowsFallBackToTheDefaultChoice) {
    RequestReading none;
    auto wob = row("wobble", 1.0);
    // Space parameters do not wobble unless the request asks for it.
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        auto s = rng(seed);
        auto got = resolve_artic_pattern(5, 0.5f, 0.5f, none, &wob, s, true);
        const auto& list = class_pattern_list(5);
        EXPECT_NE(std::find(list.begin(), list.end(), got.name), list.end());
    }
    RequestReading wants = read_request_words("wobble");
    auto s = rng();
    EXPECT_EQ(resolve_artic_pattern(5, 0.5f, 0.5f, wants, &wob, s, true).name, "wobble");

    // For class 3 the request must name the riser before a row may use it. The default choice
    // stays stricter and does not pick it even then.
    auto riser = row("riser");
    RequestReading wants_riser = read_request_words("riser");
    EXPECT_EQ(resolve_artic_pattern(3, 0.5f, 0.5f, wants_riser, &riser, s, true).name, "riser");
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        auto s2 = rng(seed);
        EXPECT_NE(resolve_artic_pattern(3, 0.5f, 0.5f, none, &riser, s2, true).name, "riser");
        auto s3 = rng(seed);
        // A wanted riser never suits pitch in the default choice.
        EXPECT_NE(default_pattern_for(3, wants_riser, s3, true), "riser");
    }
    // With the last argument false, the gate row is refused, and the fallback must avoid "open",
    // "pluck" and "swell" as well.
    auto gate = row("gate");
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        auto s4 = rng(seed);
        const auto name = resolve_artic_pattern(0, 0.5f, 0.5f, none, &gate, s4, false).name;
        EXPECT_TRUE(name != "gate" && name != "open" && name != "pluck" && name != "swell") << name;
    }
}

TEST(Resolver, ReplyRangesAreCapped) {
    RequestReading none;
    auto s = rng();
    auto full = row("sweep", 8.0, 0.0f, 1.0f);
    auto p = resolve_artic_pattern(0, 0.5f, 1.0f, none, &full, s, true);
    EXPECT_FLOAT_EQ(p.lo, 0.0f);
    EXPECT_FLOAT_EQ(p.hi, 1.0f);
    // With the third argument at 0 the full range shrinks to 0.155 to 0.845, a width of 0.69
    // around the middle; at 1 above it was kept whole.
    p = resolve_artic_pattern(0, 0.5f, 0.0f, none, &full, s, true);
    EXPECT_NEAR(p.lo, 0.155f, 1e-6);
    EXPECT_NEAR(p.hi, 0.845f, 1e-6);
    // Far from the current value: the default range stays.
    auto far = row("sweep", 8.0, 0.1f, 0.3f);
    p = resolve_artic_pattern(0, 0.9f, 0.5f, none, &far, s, true);
    auto def = default_pattern_range("sweep", 0.9f, 0.5f, 0);
    EXPECT_EQ(p.lo, def.first);
    EXPECT_EQ(p.hi, def.second);
    // A width of 0.02 is too narrow to count as a range, so the default replaces it.
    auto narrow = row("sweep", 8.0, 0.5f, 0.52f);
    p = resolve_artic_pattern(0, 0.5f, 0.5f, none, &narrow, s, true);
    EXPECT_EQ(p.lo, default_pattern_range("sweep", 0.5f, 0.5f, 0).first);
}

TEST(Resolver, DefaultRangesAndFit) {
    auto r = default_pattern_range("riser", 0.9f, 1.0f, 0);
    EXPECT_FLOAT_EQ(r.first, 0.0f);
    EXPECT_FLOAT_EQ(r.second, 1.0f);
    // The drift spans 0.024 to either side of the current value, 0.2. A NaN value is replaced by
    // 0.5, hence 0.476 below.
    r = default_pattern_range("drift", 0.2f, 0.0f, 3);
    EXPECT_NEAR(r.first, 0.176f, 1e-6);
    EXPECT_NEAR(r.second, 0.224f, 1e-6);
    r = default_pattern_range("drift", NAN, 0.0f, 3);
    EXPECT_NEAR(r.first, 0.476f, 1e-6);
    // A range that sticks out is shifted, not cut: -0.1 to 0.2 moves up by 0.1 and keeps its width
    // of 0.3. Only a range wider than 1, like the last one, loses width.
    EXPECT_EQ(fit_range_unit(-0.1f, 0.2f), (std::pair<float, float>{0.0f, 0.3f}));
    EXPECT_FLOAT_EQ(fit_range_unit(0.9f, 1.2f).first, 0.7f);
    EXPECT_EQ(fit_range_unit(0.5f, 0.51f), (std::pair<float, float>{0.5f, 0.51f}));
    EXPECT_EQ(fit_range_unit(-1.0f, 2.0f), (std::pair<float, float>{0.0f, 1.0f}));
}

TEST(Resolver, DefaultChoiceFavoursTheFirstEntries) {
    RequestReading none;
    std::size_t first = 0, last = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // Multiplying by an odd constant modulo 2^64 gives a different non-zero state for each i.
        XorShift64 s{0x9E3779B97F4A7C15ULL * (i + 1)};
        const auto p = default_pattern_for(0, none, s, true);
        if (p == "arc") ++first;
        if (p == "gate") ++last;
    }
    // The expected share is the chance that the product of two uniform draws falls below 1/12, (1
    // + ln 12) / 12, about 0.29; an even draw from twelve would give 0.083. Over 20000 draws the
    // random error is about 0.003, well inside the 0.02 allowed.
    EXPECT_NEAR(static_cast<double>(first) / n, (1 + std::log(12.0)) / 12, 0.02);
    EXPECT_LT(static_cast<double>(last) / n, 0.01);
}

TEST(Resolver, SameSeedSameChoice) {
    RequestReading r = read_request_words("glitchy wild");
    for (int c = 0; c < 12; ++c) {
        XorShift64 a{77}, b{77};
        auto pa = resolve_artic_pattern(static_cast<ParamClass>(c), 0.3f, 0.5f, r, nullptr, a, c % 2 == 0);
        auto pb = resolve_artic_pattern(static_cast<ParamClass>(c), 0.3f, 0.5f, r, nullptr, b, c % 2 == 0);
        EXPECT_EQ(pa.name, pb.name);
        EXPECT_EQ(pa.rate, pb.rate);
        // Equal states show that both runs also consumed the same number of draws, so later
        // choices from the generator stay in step.
        EXPECT_EQ(a.state, b.state);
    }
}
