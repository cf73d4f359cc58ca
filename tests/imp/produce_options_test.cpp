/*
 * Checks how the semicolon-separated option text is read into settings, and the small texts and
 * lookups used alongside it. Reading does not fail: an unknown or malformed value falls back to a
 * default or to no value, which is what most cases here pin down. The part presets build on the
 * parsed options, taking a part's own word first and the song's preset otherwise.
 */
#include <gtest/gtest.h>

#include "imp/produce_options.h"

namespace tovu::imp {
namespace {

// Values are matched in lowercase exactly, after spaces around the key and the value are trimmed.
// A key without "=" does not switch its flag on.
TEST(ProduceOptions, FlagsAreExactWordsAndBareKeysAreIgnored) {
    struct Case {
        const char* text;
        bool analyse;
    };
    const Case cases[] = {
        {"analyse=1", true},     {"analyse=on", true},   {"analyse=yes", true}, {"analyse=true", true},
        {" analyse = on ", true}, {"analyse=ON", false}, {"analyse=Yes", false}, {"analyse=2", false},
        {"analyse", false},      {"", false},            {"x=1;analyse=on", true},
    };
    for (const Case& c : cases) EXPECT_EQ(read_produce_options(c.text).analyse, c.analyse) << c.text;
}

// The seed drops its sign and a huge value stops at the largest 64-bit number instead of wrapping.
// The amount is held between 0 and 1, so 3 becomes 1, while unreadable text gives 0.6. The
// loudness choice has no default, and a negative one counts as not given.
TEST(ProduceOptions, NumbersAndTheirFallbacks) {
    EXPECT_EQ(read_produce_options("").seed, 1u);
    EXPECT_EQ(read_produce_options("seed=-42").seed, 42u);
    EXPECT_EQ(read_produce_options("seed=abc").seed, 1u);
    EXPECT_EQ(read_produce_options("seed=1e30").seed, UINT64_MAX);
    EXPECT_DOUBLE_EQ(read_produce_options("").amount, 0.6);
    EXPECT_DOUBLE_EQ(read_produce_options("amt=3").amount, 1.0);
    EXPECT_DOUBLE_EQ(read_produce_options("amt=x").amount, 0.6);
    EXPECT_DOUBLE_EQ(read_produce_options("amt=-2").amount, 0.0);
    EXPECT_EQ(read_produce_options("loud=3").loud, 3u);
    EXPECT_EQ(read_produce_options("loud=-7").loud, std::nullopt);
    EXPECT_EQ(read_produce_options("loud=+").loud, std::nullopt);
}

TEST(ProduceOptions, OnlyStagesThatMixOrReadTheSongRecordTheGenre) {
    EXPECT_FALSE(read_produce_options("").records_genre());
    EXPECT_TRUE(read_produce_options("mix=1").records_genre());
    EXPECT_TRUE(read_produce_options("master=on").records_genre());
    EXPECT_FALSE(read_produce_options("perf=tight").records_genre());
}

// The word "song", a blank piece and an index past the list all defer to the song's preset, and an
// unknown song preset becomes "off". A blank piece still holds its place: dropping it would give
// the second part's "live" to the first part.
TEST(ProduceOptions, PartPresetsFallBackToTheSongPreset) {
    const ProduceOptions o = read_produce_options("perf=natural;parts=song|tight");
    EXPECT_EQ(o.perf, "natural");
    EXPECT_EQ(part_preset(o, 0), "natural");
    EXPECT_EQ(part_preset(o, 1), "tight");
    EXPECT_EQ(part_preset(o, 2), "natural");
    EXPECT_EQ(part_preset(read_produce_options("perf=zzz;parts= |live"), 0), "off");
    EXPECT_EQ(part_preset(read_produce_options("parts= |live"), 1), "live player");
}

// The first argument is 0 for major and 1 for minor. The same black key is spelt with a flat in
// major and a sharp in minor, as with pitch class 6.
TEST(ProduceOptions, KeyTexts) {
    EXPECT_EQ(song_key_text(0, 6), "Gb major");
    EXPECT_EQ(song_key_text(1, 6), "F# minor");
    EXPECT_EQ(song_key_text(0, 1), "Db major");
    EXPECT_EQ(song_key_text(1, 1), "C# minor");
    EXPECT_EQ(song_key_text(0, 8), "Ab major");
    EXPECT_EQ(song_key_text(1, 8), "G# minor");
    EXPECT_EQ(song_key_text(1, 9), "A minor");
}

TEST(ProduceOptions, UnsignedTextReader) {
    EXPECT_EQ(parse_unsigned_trimmed(" +7 "), 7u);
    // A minus sign is refused even before zero, where the value itself would fit.
    EXPECT_EQ(parse_unsigned_trimmed("-0"), std::nullopt);
    EXPECT_EQ(parse_unsigned_trimmed("+"), std::nullopt);
    EXPECT_EQ(parse_unsigned_trimmed(""), std::nullopt);
    EXPECT_EQ(parse_unsigned_trimmed("   "), std::nullopt);
    EXPECT_EQ(parse_unsigned_trimmed("18446744073709551615"), UINT64_MAX);
    // One more than the 64-bit maximum must give no value; wrapping would return 0, which looks
    // like a real answer.
    EXPECT_EQ(parse_unsigned_trimmed("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parse_unsigned_trimmed("12a"), std::nullopt);
}

TEST(ProduceOptions, ReportPieces) {
    // Beats become sixteenths, so 8 and 12.5 are written as 32 and 50.
    EXPECT_EQ(section_meta_items({{"drop", 8, 12.5}}), std::vector<std::string>{"32:50:drop"});
    EXPECT_EQ(role_count_texts({{"bass", 2}, {"lead", 1}}), (std::vector<std::string>{"2 bass", "1 lead"}));
    std::vector<feel::SectionSpan> ten;
    // Ten sections exceed the eight names the line shows, so the rest become an ellipsis.
    for (int i = 0; i < 10; ++i) ten.push_back({"s" + std::to_string(i), i * 16.0, i * 16.0 + 16});
    EXPECT_EQ(section_names_line(ten), "s0 > s1 > s2 > s3 > s4 > s5 > s6 > s7 > ...");
    // For role 3 the text picks the word, while role 1 gives "bass" without any text. Roles 0 and
    // 7 have no word here.
    EXPECT_EQ(duck_word_of_role(3, "arp"), "pluck");
    EXPECT_EQ(duck_word_of_role(3, "supersaw lead"), "lead");
    EXPECT_EQ(duck_word_of_role(1, ""), "bass");
    EXPECT_EQ(duck_word_of_role(0, ""), std::nullopt);
    EXPECT_EQ(duck_word_of_role(7, ""), std::nullopt);
}

}  // namespace
}  // namespace tovu::imp
