/*
 * Checks the composer's part description, a text of key=value pairs separated by semicolons that
 * is read into a ComposeSpec. The caller supplies mode, tonic and kind as starting values, the
 * pairs override them, and numbers are held to their ranges. The tests also cover the way back to
 * text, the short summary, the pairs meant for one role and the generator's starting state. Most
 * cases go through spec_of.
 */
#include "compose/part_spec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::compose {
namespace {

// The order differs from parse_spec_text: kind comes first here, since most tests change only
// that, and mode and tonic follow.
ComposeSpec spec_of(std::string_view text, PartRole kind = music::kRoleLead, std::uint8_t mode = 0,
                    std::uint8_t tonic = 0) {
    return parse_spec_text(text, mode, tonic, kind);
}

TEST(PartSpec, DefaultsCarryTheCallersKeyKindAndRegister) {
    const ComposeSpec s = spec_of("", music::kRoleBass, 1, 14);
    // Tonic 14 wraps round the twelve pitch classes: 14 - 12 = 2.
    EXPECT_EQ(s.key, (music::MusicKey{1, 2}));
    EXPECT_EQ(s.kind, music::kRoleBass);
    // The register follows the kind: a bass gets 28 to 52, where the melody default is 60 to 84.
    EXPECT_EQ(s.range_low, 28);
    EXPECT_EQ(s.range_high, 52);
    EXPECT_EQ(s.bars, 8u);
    EXPECT_EQ(s.seed, 1u);
    EXPECT_DOUBLE_EQ(s.density, 0.5);
}

TEST(PartSpec, NumberFieldsReadClampAndFallBack) {
    struct Case {
        // The two fields treat bad input differently. Bars that can't be read become the minimum
        // 1, not the default 8, while a density of NaN returns to 0.5. Numbers out of range move
        // to the nearest limit, and 3.9 bars are cut to 3.
        const char* text;
        std::uint32_t bars;
        double density;
    } cases[] = {
        {"bars=0", 1, 0.5},          {"bars=abc", 1, 0.5},         {"bars=500", 64, 0.5},
        {"bars=3.9", 3, 0.5},        {"bars=-2", 1, 0.5},          {"density=busy", 8, 0.8},
        {"density= busy", 8, 0.8},   {"density=2", 8, 1.0},        {"density=very busy", 8, 0.95},
        {"density=nan", 8, 0.5},     {"density=inf", 8, 1.0},      {"density=Sparse", 8, 0.2},
        {"bars=+12;density=-1", 12, 0.0}, {"bars=inf", 64, 0.5},     {"bars=-inf", 1, 0.5},
        {"bars=nan;density=-inf", 1, 0.0},
    };
    for (const Case& c : cases) {
        const ComposeSpec s = spec_of(c.text);
        EXPECT_EQ(s.bars, c.bars) << c.text;
        EXPECT_DOUBLE_EQ(s.density, c.density) << c.text;
    }
    // A density word arriving with a blank in front (a reply reader keeps
    // values as they are) is not a word the composer knows.
    const SpecPairs padded{{"density", " busy"}};
    EXPECT_DOUBLE_EQ(parse_compose_spec({&padded}, 0, 0, music::kRoleLead).density, 0.5);
    const SpecPairs plain{{"density", "busy"}};
    EXPECT_DOUBLE_EQ(parse_compose_spec({&plain}, 0, 0, music::kRoleLead).density, 0.8);
}

TEST(PartSpec, NanNeverReachesTheFieldsAndInfinitiesClamp) {
    // Clamping alone doesn't remove NaN, because its comparisons are all false. Each field must
    // therefore catch it separately and keep its default.
    const ComposeSpec s = spec_of("cpb=nan;gate=nan;rate=nan;swing=nan;fills=nan;motif=nan;octaves=nan");
    EXPECT_DOUBLE_EQ(s.cpb, 1.0);
    EXPECT_DOUBLE_EQ(s.gate, 0.9);
    EXPECT_DOUBLE_EQ(s.rate, 0.0);
    EXPECT_DOUBLE_EQ(s.swing, 0.0);
    EXPECT_DOUBLE_EQ(s.fills, 0.5);
    EXPECT_EQ(s.motif, 2u);
    EXPECT_EQ(s.octaves, 2u);
    const ComposeSpec high = spec_of("cpb=inf;gate=inf;swing=inf;fills=inf;motif=inf;octaves=inf");
    EXPECT_DOUBLE_EQ(high.cpb, 4.0);
    EXPECT_DOUBLE_EQ(high.gate, 1.5);
    EXPECT_DOUBLE_EQ(high.swing, 1.0);
    EXPECT_DOUBLE_EQ(high.fills, 1.0);
    // Converting an infinite double to an integer is undefined in C++, so the value has to be held
    // to its limit before the conversion.
    EXPECT_EQ(high.motif, 8u);
    EXPECT_EQ(high.octaves, 4u);
    const ComposeSpec low = spec_of("cpb=-inf;gate=-inf;swing=-inf;fills=-inf");
    EXPECT_DOUBLE_EQ(low.cpb, 0.25);
    EXPECT_DOUBLE_EQ(low.gate, 0.05);
    EXPECT_DOUBLE_EQ(low.swing, 0.0);
    EXPECT_DOUBLE_EQ(low.fills, 0.0);
}

TEST(PartSpec, KeyWinsOverModeAndModeKeepsTheTonic) {
    EXPECT_EQ(spec_of("key=E minor;mode=major").key, (music::MusicKey{1, 4}));
    // An unreadable key counts as absent, so mode applies and the caller's tonic 7 stays.
    EXPECT_EQ(spec_of("key=zzz;mode=minor", 0, 0, 7).key, (music::MusicKey{1, 7}));
    EXPECT_EQ(spec_of("mode=Minor", 0, 1, 7).key, (music::MusicKey{0, 7}));
    // Only the exact word "minor" gives minor; other text gives major, even when the caller's mode
    // was minor.
    EXPECT_EQ(spec_of("mode=mi", 0, 1, 7).key, (music::MusicKey{0, 7}));
}

TEST(PartSpec, StyleSetsPatternForChordsAndBassOnlyAndPairsOverrideIt) {
    const ComposeSpec bass = spec_of("style=techno", music::kRoleBass);
    const ComposeSpec lead = spec_of("style=techno", music::kRoleLead);
    EXPECT_FALSE(bass.pattern.empty());
    EXPECT_TRUE(lead.pattern.empty());
    // An explicit pattern wins over the one the style brings, and is stored in lower case.
    EXPECT_EQ(spec_of("style=techno;pattern=Walking", music::kRoleBass).pattern, "walking");
    // The kind in the text decides the register even though the caller said lead: chords start at
    // 50.
    EXPECT_EQ(spec_of("pattern=walking;kind=chords;style=techno").range_low, 50);
}

TEST(PartSpec, RegisterWords) {
    // A range needs at least 8 semitones: 50-58 is taken, while 50-57 falls back to 60-84. That
    // width is judged on the numbers as written. 118-250 passes, its top is then held to 120, and
    // its bottom moves down to 113 to keep some room.
    struct Case {
        const char* value;
        int low, high;
    } cases[] = {{"low", 48, 72}, {"high", 72, 96}, {"40-45", 60, 84}, {"40-200", 40, 120},
                 {"+40 - 60", 40, 60}, {"50-57", 60, 84}, {"50-58", 50, 58}, {"x-90", 60, 84},
                 {"118-250", 113, 120}};
    for (const Case& c : cases) {
        const ComposeSpec s = spec_of(std::string("range=") + c.value);
        EXPECT_EQ(s.range_low, c.low) << c.value;
        EXPECT_EQ(s.range_high, c.high) << c.value;
    }
}

TEST(PartSpec, ProgressionIsReadInTheSettledKey) {
    const ComposeSpec s = spec_of("key=A minor;prog=i, VI - III>VII | nonsense");
    // Commas, blanks, dashes, '>' and '|' all separate chords, and "nonsense" is skipped, which
    // leaves four.
    ASSERT_EQ(s.prog_chords.size(), 4u);
    // The first member is the root as a pitch class: in A minor, i is A (9) and VI is F (5).
    EXPECT_EQ(s.prog_chords[0].first, 9);
    EXPECT_EQ(s.prog_chords[1].first, 5);
    EXPECT_EQ(s.prog_chords[2].first, 0);
    EXPECT_EQ(s.prog_chords[3].first, 7);
    // The text is kept exactly as written, including the part that gave no chord.
    EXPECT_EQ(s.prog, "i, VI - III>VII | nonsense");
}

TEST(PartSpec, LastSeedWinsAndBuildPartSpecOverridesTheText) {
    EXPECT_EQ(spec_of("seed=5;seed=9").seed, 9u);
    // The seed is unsigned, so a negative one becomes 0 instead of wrapping to a huge number.
    EXPECT_EQ(spec_of("seed=-3").seed, 0u);
    // The arguments for kind, bars and seed beat the pairs in the text, while "lead.contour"
    // reaches the plain contour field because the part is a lead.
    const ComposeSpec s = build_part_spec("seed=5;bars=2;kind=drums;lead.contour=rise", music::kRoleLead, 16, 0, 0, 77);
    EXPECT_EQ(s.seed, 77u);
    EXPECT_EQ(s.bars, 16u);
    EXPECT_EQ(s.kind, music::kRoleLead);
    EXPECT_EQ(s.contour, "rise");
}

TEST(PartSpec, RateTexts) {
    struct Case {
        const char* text;
        // A fraction is a part of a whole note of 4 beats, so 1/16 is 4 / 16 = 0.25, while a plain
        // number is already in beats. Results stay within 0.0625 to 4, so "16" gives 4; 0 stands
        // for text that gives no rate.
        double beats;
    } cases[] = {{"1/16", 0.25}, {" 1/8 ", 0.5}, {"0.3", 0.3}, {"1/0", 0.0}, {"1/128", 0.0625},
                 {"16", 4.0},    {"fast", 0.0},  {"3/4", 3.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(parse_rate_text(c.text), c.beats) << c.text;
}

TEST(PartSpec, RoleWords) {
    EXPECT_EQ(part_role_of_word(" Bassline "), music::kRoleBass);
    EXPECT_EQ(part_role_of_word("strings"), music::kRolePad);
    EXPECT_EQ(part_role_of_word("pluck"), music::kRoleArp);
    EXPECT_EQ(part_role_of_word("percussion"), music::kRoleDrums);
    // An unknown word gives an empty result, so the caller has to choose the role itself.
    EXPECT_FALSE(part_role_of_word("vocals"));
}

TEST(PartSpec, SpecTextOfTheDefaultsAndItsRoundTrip) {
    const ComposeSpec s = spec_of("", music::kRoleLead, 1, 0);
    EXPECT_EQ(format_spec_text(s),
              "key=C minor;bars=8;kind=melody;prog=;density=0.50;contour=arch;feel=straight;pattern=;range=60-84;"
              "seed=1;style=;cpb=1;motif=2;rate=0;rhythm=;order=;gate=0.90;octaves=2;swing=0.00;fills=0.50");
    const ComposeSpec t = spec_of("key=F# major;bars=4;kind=arp;prog=I IV;rate=1/16;cpb=0.5;gate=0.5;order=down");
    EXPECT_NE(format_spec_text(t).find("cpb=0.5;motif=2;rate=0.25;"), std::string::npos);
    // The text is read back with another kind as the starting value, so the match proves that the
    // kind travels in the text.
    const ComposeSpec back = spec_of(format_spec_text(t), 0, 0, music::kRoleLead);
    // Comparing texts, not fields, keeps the check fair: density, gate, swing and fills are
    // printed with two decimals, so finer digits would be lost on the first pass.
    EXPECT_EQ(format_spec_text(back), format_spec_text(t));
    EXPECT_EQ(back.prog_chords, t.prog_chords);
}

TEST(PartSpec, Summaries) {
    EXPECT_EQ(spec_summary(spec_of("key=E minor;bars=4;kind=bass;density=busy")), "E minor | 4 bars | bass | busy");
    // Style appears only when set. Contour is shown for the melody but left out for bass and
    // drums.
    EXPECT_EQ(spec_summary(spec_of("key=A minor;style=pop;density=0.5")), "A minor | 8 bars | melody | pop | medium | arch");
    EXPECT_EQ(spec_summary(spec_of("kind=drums;density=0.29;contour=rise")), "C major | 8 bars | drums | sparse");
}

TEST(PartSpec, RolePairs) {
    const std::string text = "key=D;style=;lead.contour=rise;chords.pattern=pump;bass.pattern=walking;arp.order=down";
    const SpecPairs pad = role_spec_pairs(text, music::kRolePad);
    // The empty style pair is dropped, and "chords.pattern" reaches the pad as plain "pattern";
    // the pairs for lead, bass and arp stay out.
    ASSERT_EQ(pad.size(), 2u);
    EXPECT_EQ(pad[0], (std::pair<std::string, std::string>{"key", "D"}));
    EXPECT_EQ(pad[1], (std::pair<std::string, std::string>{"pattern", "pump"}));
    const SpecPairs arp = role_spec_pairs(text, music::kRoleArp);
    // An arp also takes the lead's contour when it has none of its own.
    EXPECT_EQ(arp.back(), (std::pair<std::string, std::string>{"contour", "rise"}));
    const SpecPairs own = role_spec_pairs(text + ";arp.contour=fall", music::kRoleArp);
    EXPECT_EQ(own.back(), (std::pair<std::string, std::string>{"contour", "fall"}));
    // The arp's own contour replaces the lead's instead of joining it, which leaves key, order and
    // contour.
    EXPECT_EQ(own.size(), 3u);
}

TEST(PartSpec, GeneratorSeeding) {
    const ComposeRng a = compose_rng_of_seed(0), b = compose_rng_of_seed(1);
    EXPECT_NE(a.state, b.state);
    // A set lowest bit means the state can't be zero, even for seed 0.
    EXPECT_EQ(a.state & 1, 1u);
    // The exact state is pinned, so a change in how seeds are mixed shows up here.
    EXPECT_EQ(a.state, 0xD1B54A32D192ED03ULL);
}

}  // namespace
}  // namespace tovu::compose
