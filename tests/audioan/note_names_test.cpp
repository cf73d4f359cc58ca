/*
 * Checks conversions between note names, note numbers and frequencies, plus the scale tables.
 * Numbers follow MIDI, with C4 at 60 and A4 at 69, but are not confined to 0 to 127. Text that
 * cannot be read gives an empty optional, and a frequency without a pitch gives an empty name.
 */
#include "audioan/note_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::audioan {
namespace {

TEST(NoteNames, ParsesNamesWithAccidentalsAndOctaves) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> note;
    };
    // An accidental moves the number without changing the written octave, so "Cb4" is 59 and "B#3"
    // is 60. A flat is a lower-case b, hence "CB4" fails. A blank may follow the accidental but
    // not precede it.
    const Case cases[] = {
        {"C4", 60},   {"A4", 69},      {"c#4", 61},      {"Cs4", 61},     {"Db4", 61},  {"Bb3", 58},
        {"B#3", 60},  {"Cb4", 59},     {"C-1", 0},       {"C# 4", 61},    {"c 4", 60},  {"E#4", 65},
        {" G9 ", 127}, {"C10", 132},   {"C+4", 60},      {"C#b4", 60},    {"C", std::nullopt},
        {"C #4", std::nullopt},        {"Cb#4", std::nullopt},            {"H4", std::nullopt},
        {"", std::nullopt},            {"C4.5", std::nullopt},            {"CB4", std::nullopt},
        {"C99999999999", std::nullopt}, {"C-", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(music_note_parse(c.text), c.note) << c.text;
}

TEST(NoteNames, NoteArgumentsAcceptNamesThenRoundedNumbers) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> note;
    };
    // Halves round away from zero: 60.5 gives 61 and -0.5 gives -1. Infinity saturates, since
    // converting it directly to an integer is undefined.
    const Case cases[] = {
        {"A4", 69}, {"60.5", 61}, {"-0.5", -1}, {"1e3", 1000}, {" 62 ", 62}, {"nan", 0},
        {"inf", std::numeric_limits<std::int32_t>::max()}, {"word", std::nullopt}, {"0x10", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(note_arg_parse(c.text), c.note) << c.text;
}

TEST(NoteNames, NamesTheNearestNoteWithSharps) {
    struct Case {
        float hz;
        const char* name;
    };
    const Case cases[] = {{440.0f, "A4"}, {261.63f, "C4"}, {277.2f, "C#4"}, {8.18f, "C-1"}, {4.0f, "C-2"},
                          {3.9f, "B-3"},  {466.16f, "A#4"}, {0.0f, ""},      {-5.0f, ""},  {std::nanf(""), ""}};
    for (const Case& c : cases) EXPECT_EQ(music_note_name(c.hz), c.name) << c.hz;
}

TEST(NoteNames, FrequenciesAndScales) {
    EXPECT_FLOAT_EQ(note_hz(69), 440.0f);
    EXPECT_NEAR(note_hz(60), 261.626f, 1e-3);
    EXPECT_NEAR(*note_hz_from_name("A5"), 880.0f, 1e-3);
    EXPECT_FALSE(note_hz_from_name("nope"));
    // Octaves need floor division: -13 / 12 floors to -2, less 1 is -3. Truncation would name
    // octave -2.
    EXPECT_EQ(note_name_from_number(-13), "B-3");
    EXPECT_EQ(scale_intervals("PENT"), (std::vector<int>{0, 2, 4, 7, 9}));
    EXPECT_EQ(scale_intervals("Blues"), (std::vector<int>{0, 3, 5, 6, 7, 10}));
    // An unknown scale name falls back to the major scale.
    EXPECT_EQ(scale_intervals("anything"), (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(scale_intervals("chromatic").size(), 12u);
}

}  // namespace
}  // namespace tovu::audioan
