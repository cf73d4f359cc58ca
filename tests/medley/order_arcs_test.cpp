/*
 * Checks the order in which phrases play and the energy and mood curves that can steer it. A text
 * key yields a repeatable permutation of phrase indices, and the same kind of key can hide a text
 * in the order and read it back. Phrase selection is tested for each of its methods by number. The
 * arc tests cover the other side: choosing an arc word, evaluating its curve, and sampling it per
 * section.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "medley/phrase_order.h"
#include "medley/story_arcs.h"

using namespace tovu::medley;

namespace {

// All phrases begin on key 60 and end on 67, so the joins between them are alike in pitch. They
// differ in density, rising by 0.25 each, in fingerprint, and in one of three source names.
std::vector<Phrase> phrases_of(std::size_t n) {
    std::vector<Phrase> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].source = "f" + std::to_string(i % 3);
        out[i].fingerprint = 1000 + i;
        out[i].density = static_cast<float>(0.5 + 0.25 * static_cast<double>(i));
        out[i].first_key = 60;
        out[i].last_key = 67;
    }
    return out;
}

}  // namespace

TEST(PhraseOrder, PermutationsAreKeyedAndComplete) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 40u}) {
        auto p = seeded_permutation(n, "k");
        auto sorted = p;
        std::sort(sorted.begin(), sorted.end());
        // A sorted permutation must read 0, 1, 2 and so on, which rules out both repeated and
        // missing indices. For n = 0 there is nothing to compare.
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i);
    }
    EXPECT_NE(seeded_permutation(40, "a"), seeded_permutation(40, "b"));
    EXPECT_EQ(seeded_permutation(40, "a"), seeded_permutation(40, "a"));
}

// With two phrases each one carries a bit. "abc" takes 32 of them, one byte more than its three
// letters, and the empty text takes 8, that extra byte alone. A digits value of 0 means the length
// is not checked.
TEST(PhraseOrder, HiddenTextRoundTrips) {
    struct Case {
        std::string text;
        std::size_t n;
        std::size_t digits;
    };
    for (const Case& c : {Case{"abc", 2, 32}, Case{"", 2, 8}, Case{"héllo wörld", 7, 0}, Case{"x", 300, 0}}) {
        const auto order = encode_text_as_phrases(c.text, c.n, "k");
        if (c.digits) { EXPECT_EQ(order.size(), c.digits) << c.text; }
        for (std::size_t x : order) EXPECT_LT(x, c.n);
        EXPECT_EQ(decode_text_from_phrases(order, c.n, "k"), c.text) << c.text;
    }
    const auto order = encode_text_as_phrases("abc", 2, "k");
    const auto five = encode_text_as_phrases("abc", 5, "k");
    // A wrong key may decode to nothing or to some other text; both count, as long as the hidden
    // text does not come out.
    EXPECT_NE(decode_text_from_phrases(five, 5, "other"), std::optional<std::string>("abc"));
    // A single phrase offers no choice and so can carry no text. The decoder likewise refuses an
    // empty order and an index outside the phrase count.
    EXPECT_TRUE(encode_text_as_phrases("abc", 1, "k").empty());
    EXPECT_FALSE(decode_text_from_phrases({}, 2, "k"));
    EXPECT_FALSE(decode_text_from_phrases({0, 5}, 2, "k"));
    // An empty text is perm[0] repeated.
    const auto empty = encode_text_as_phrases("", 4, "k");
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [&](std::size_t x) { return x == empty[0]; }));
    // A cut inside a UTF-8 sequence decodes to nothing.
    std::string long_text(254, 'a');
    // The text is 254 + 2 = 256 bytes, one more than a single length byte can count. Cut at 255,
    // it ends on the first half of the two-byte letter.
    long_text += "\xC3\xA9";
    EXPECT_FALSE(decode_text_from_phrases(encode_text_as_phrases(long_text, 5, "k"), 5, "k"));
}

TEST(PhraseOrder, MethodsAndSmartChoices) {
    const auto ph = phrases_of(5);
    const auto random = select_phrases(ph, 12, 1, 4, "", 0, false, nullptr);
    ASSERT_EQ(random.size(), 12u);
    // With five phrases and twelve slots the whole order repeats, so slot i matches slot i - 5.
    for (std::size_t i = 5; i < 12; ++i) EXPECT_EQ(random[i], random[i - 5]);  // cyclic
    // Method 2 ignores the fourth argument, 0 or 99, and follows the key text instead.
    EXPECT_EQ(select_phrases(ph, 6, 2, 0, "", 0, false, nullptr), select_phrases(ph, 6, 2, 99, "", 0, false, nullptr));
    EXPECT_NE(select_phrases(ph, 6, 2, 0, "", 0, false, nullptr), select_phrases(ph, 6, 2, 0, "key", 0, false, nullptr));
    const auto one = select_phrases(phrases_of(1), 4, 0, 3, "", 0, false, nullptr);
    EXPECT_EQ(one, (std::vector<std::size_t>{0, 0, 0, 0}));
    EXPECT_TRUE(select_phrases({}, 4, 0, 3, "", 0, false, nullptr).empty());
    // The smart order spreads phrases: no phrase plays twice in a row.
    const auto smart = select_phrases(ph, 10, 0, 5, "", 0, false, nullptr);
    for (std::size_t i = 1; i < smart.size(); ++i) EXPECT_NE(smart[i], smart[i - 1]);
    // Dense phrases follow high energy targets.
    const std::vector<double> loud(3, 1.0);
    auto dense = ph;
    // Phrase 4 now has density 5.0 against at most 1.25 for the others, so a target energy of 1.0
    // must put it first.
    dense[4].density = 5.0f;
    const auto picks = select_phrases(dense, 3, 0, 1, "", 0, false, &loud);
    EXPECT_EQ(picks[0], 4u);
}

TEST(StoryArcs, CurveValues) {
    struct Case {
        const char* word;
        double x, e, v;
    };
    // For "hero" at 0.45 the energy has left its low of 0.3 at 0.4 and climbs 0.7 over the
    // remaining 0.6: 0.3 + 0.05 / 0.6 * 0.7 is about 0.358. "Rise" with a capital is not the known
    // word here and gets 0.3 at the start instead of 0.2.
    const Case cases[] = {
        {"rise", 0, 0.2, 0},      {"rise", 1, 1.0, 0.3},        {"fall", 1, 0.2, -0.6},
        {"hero", 0.4, 0.3, -0.4}, {"hero", 0.45, 0.3 + 0.05 / 0.6 * 0.7, -0.4},
        {"bittersweet", 1, 0.45, -0.35}, {"bittersweet", 0, 0.45, 0.35}, {"Rise", 0, 0.3, 0},
        {"dream", 0, 0.4, 0.3},   {"triumph", 1, 1.0, 0.8},
    };
    for (const Case& c : cases) {
        const auto [e, v] = story_arc_curve(c.word, c.x);
        EXPECT_NEAR(e, c.e, 1e-9) << c.word << " " << c.x;
        EXPECT_NEAR(v, c.v, 1e-9) << c.word << " " << c.x;
    }
    const auto moods = arc_section_moods("fall", 3, -0.5);
    // The fall ends at mood -0.6; shifted by -0.5 it would reach -1.1, so the value is held at -1.
    EXPECT_DOUBLE_EQ(moods.back().second, -1.0);
    // One section has no start and end to spread over, so it takes the middle of the curve.
    EXPECT_DOUBLE_EQ(arc_section_moods("rise", 1, 0).front().first, story_arc_curve("rise", 0.5).first);
}

// Arc words are trimmed and put in lower case here, before they reach the case-sensitive curve.
// "none" is not returned as an arc; with seed 0 it yields "release".
TEST(StoryArcs, ResolveWordStoryMoodAndSeed) {
    EXPECT_EQ(resolve_story_arc("  Rise ", "", 0), "rise");
    EXPECT_EQ(resolve_story_arc("slow burn", "", 0), "slow burn");
    EXPECT_EQ(resolve_story_arc("", "", 9), "bittersweet");
    EXPECT_EQ(resolve_story_arc("none", "", 0), "release");
    EXPECT_FALSE(resolve_story_arc("", "a hero rises against the dark lord", 0).empty());
}
