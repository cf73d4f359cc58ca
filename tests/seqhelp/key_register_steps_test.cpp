/*
 * Checks steps on keys, pitch classes and chord tokens. Pitch classes are key numbers reduced
 * modulo 12, and negative keys must reduce to 0..11 too. The nearest-key searches share one
 * pattern: a seed pair of distance and key goes in, a candidate replaces it when strictly nearer,
 * and the seed comes back when nothing beats it. The last test picks the first chord-like token
 * from a list of texts.
 */
#include "seqhelp/key_register_steps.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

TEST(KeyRegisterSteps, TriadsOffsetsAndMovedKeys) {
    const std::vector<std::uint8_t> degrees{0, 4, 7};
    // The key is written as mode, then tonic, so {0, 2} is D major. Degrees count from 0 and notes
    // are wrapped at 12 without sorting: on A, 9 + 4 gives 13, which becomes 1, so the triad reads
    // 9, 1, 4.
    const auto triads = degree_triads(degrees, music::MusicKey{0, 2});
    ASSERT_EQ(triads.size(), 3u);
    EXPECT_EQ(triads[0], (std::array<std::uint8_t, 3>{2, 6, 9}));    // D major
    EXPECT_EQ(triads[1], (std::array<std::uint8_t, 3>{9, 1, 4}));    // A major on the fifth
    EXPECT_EQ(triads[2], (std::array<std::uint8_t, 3>{9, 1, 4}));    // degree 7: the major fifth
    EXPECT_EQ(degree_triads(std::vector<std::uint8_t>{4}, music::MusicKey{1, 9})[0],
              (std::array<std::uint8_t, 3>{4, 7, 11}));  // E minor in A minor

    // The lowest int32 is written as a subtraction because 2147483648 does not fit in a 32-bit
    // int. Its text must come out without negating the value, which would overflow.
    const std::vector<std::int32_t> offsets{3, -2, 0, -2147483647 - 1};
    EXPECT_EQ(signed_offset_texts(offsets), (std::vector<std::string>{"+3", "-2", "+0", "-2147483648"}));

    struct Case {
        std::vector<std::int32_t> keys;
        std::uint8_t from;
        std::int32_t to;
        std::vector<std::int32_t> want;
    };
    // Keys move by to - from, with no detour through the nearest octave: 60 + (9 - 2) is 67, and 3
    // + (2 - 9) is -4.
    const Case cases[] = {
        {{60}, 2, 9, {67}},
        {{3}, 9, 2, {-4}},  // never clamped
        {{}, 0, 5, {}},
        {{2147483647}, 0, 1, {-2147483647 - 1}},  // wraps
    };
    for (const Case& c : cases) EXPECT_EQ(moved_keys(c.keys, c.from, c.to), c.want);
    const std::vector<std::int32_t> keys{0, 60, -5};
    EXPECT_EQ(keys_minus(keys, 12), (std::vector<std::int32_t>{-12, 48, -17}));
    EXPECT_EQ(keys_plus(keys, 12), (std::vector<std::int32_t>{12, 72, 7}));
}

TEST(KeyRegisterSteps, PitchClassTests) {
    struct Case {
        std::vector<std::int32_t> keys;
        std::int32_t root;
        bool off;
    };
    const Case cases[] = {
        {{48, 60, 72}, 0, false},
        {{48, 60, 72, 61}, 0, true},
        {{-11}, 1, false},  // pitch class of -11 is 1
        {{-1}, 11, false},
        {{}, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(any_off_pitch_class(c.keys, c.root), c.off) << c.keys.size();

    // 100 + 27 is 127 and fits, 101 + 27 is 128 and does not. With the largest offset, a 32-bit
    // sum would wrap 1 to 0 and wrongly fit.
    EXPECT_TRUE(any_fits_below_128(std::vector<std::uint32_t>{130, 100}, 27));
    EXPECT_FALSE(any_fits_below_128(std::vector<std::uint32_t>{130, 101}, 27));
    EXPECT_FALSE(any_fits_below_128(std::vector<std::uint32_t>{1}, 0xFFFFFFFFu));  // no wrap-around

    const std::vector<std::uint8_t> c_major{0, 2, 4, 5, 7, 9, 11};
    // -1 reduces to 11, which is in the set; the plain % operator would leave -1 and miss it.
    EXPECT_TRUE(pitch_class_in_set(-1, c_major));
    EXPECT_FALSE(pitch_class_in_set(61, c_major));
    // List order decides: 61 and 63 reduce to 1 and 3, which are not in C major, so 64 is the
    // first match.
    EXPECT_EQ(first_key_with_pitch_class_in(std::vector<std::int32_t>{61, 63, 64, 65}, c_major), 64);
    EXPECT_EQ(first_key_with_pitch_class_in(std::vector<std::int32_t>{61}, c_major), std::nullopt);
}

TEST(KeyRegisterSteps, NearestKeySearches) {
    struct Case {
        std::vector<std::uint8_t> candidates;
        std::uint8_t target;
        KeyDistance initial, want;
    };
    const Case folds[] = {
        {{58, 62}, 60, {255, 0}, {2, 58}},  // the first of equally near wins
        {{58, 62}, 60, {2, 7}, {2, 7}},     // the seed wins ties
        {{}, 60, {9, 1}, {9, 1}},
        {{0, 255}, 200, {255, 0}, {55, 255}},
    };
    for (const Case& c : folds) EXPECT_EQ(nearest_key_fold(c.candidates, c.target, c.initial), c.want);

    const std::vector<std::uint8_t> candidates{40, 55, 65};
    // The centre is (48 + 61) / 2 in whole numbers. Key 55 is 1 away, against 14 for 40 and 11 for
    // 65.
    EXPECT_EQ(nearest_key_to_register_centre(candidates, 48, 61, {255, 0}), (KeyDistance{1, 55}));  // centre 54

    const std::vector<std::uint8_t> set{60, 64, 67};
    // A key's distance is to its nearest set member: 50 is 10 from 60, 62 is 2 from 60, and 66 is
    // 1 from 67.
    EXPECT_EQ(key_nearest_to_set(std::vector<std::uint8_t>{50, 66, 62}, set, {255, 0}), (KeyDistance{1, 66}));
    // Against an empty set every key counts as 99 away, so the first key wins over a seed of 120,
    // but a seed of 50 stays.
    EXPECT_EQ(key_nearest_to_set(candidates, {}, {120, 0}), (KeyDistance{99, 40}));
    EXPECT_EQ(key_nearest_to_set(candidates, {}, {50, 7}), (KeyDistance{50, 7}));

    const std::vector<std::int64_t> indices{-3, 1, 9, 4, 6, 2};
    // Allowed 1 <= i < 6: 1, 4, 2; nearest to 5 is 4.
    EXPECT_EQ(nearest_index_in_range(indices, 1, 6, 5, {100, -1}), (IndexDistance{1, 4}));
    // The upper bound is exclusive, so 0..0 admits no index and the seed is returned.
    EXPECT_EQ(nearest_index_in_range(indices, 0, 0, 5, {100, -1}), (IndexDistance{100, -1}));
}

TEST(KeyRegisterSteps, FirstChordTokenSkipsMarkersAndSettingWords) {
    struct Case {
        std::vector<std::string> items;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {{"m1 C", "x 2", "tempo", "Am"}, "Am"},
        {{"t120", "t", "G"}, "t"},  // a lone t is a chord-like token
        {{"m1", "x", "F"}, "m1"},   // too short for the marker tests
        {{"", "C"}, ""},
        {{"whl", "out", "bpm", "vol", "pan", "root", "gain", "scale", "level", "volume", "stretch"}, std::nullopt},
        {{"x 4", "m9 Dm", "Tempo"}, "Tempo"},  // exact, case-sensitive words
    };
    // The failure message reads the first item, so each row needs at least one.
    for (const Case& c : cases) EXPECT_EQ(first_chord_token(c.items), c.want) << c.items.front();
    // A t followed by digits alone is a setting word; one trailing letter, as in t1a, makes it an
    // ordinary token.
    EXPECT_FALSE(is_not_setting_word("t0"));
    EXPECT_TRUE(is_not_setting_word("t1a"));
}

}  // namespace
}  // namespace tovu::seqhelp
