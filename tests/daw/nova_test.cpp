/*
 * Checks a wavetable synthesizer from its parameter layout up to its sound: name lookup, value and
 * preset text, generated files, voice handling, filters, effects and the command interface.
 * Parameters live in one flat list of values from 0 to 1, and the tests turn a name into its
 * position there, which serves the defaults, the presets and a running instrument alike. Sound
 * tests build an instrument, set parameters, send notes and render, then read voice state or
 * measure the interleaved stereo output; the order matters, since envelopes, ramps and fades move
 * on with rendered frames. Tests that need Python skip themselves where it is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>

#include "audio_check.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/nova.h"
#include "daw/inst/nova_fx.h"
#include "daw/inst/nova_layout.h"
#include "daw/inst/nova_presets.h"
#include "daw/patch/patch_text.h"
#include "daw/wavetable/nova_bank.h"
#include "signal_check.h"
#include "test_files.h"

using namespace tovu::daw;
namespace fs = std::filesystem;

namespace {

// Frame counts in the tests are worked out for this rate: 2400 frames are 50 ms, 4800 are 100 ms.
// Changing it also shifts expected values such as the 4096 sample filter line and the LFO phase.
constexpr float kZoriRate = 48000.0f;

// An unknown name records a failure and then yields 0, which is the index of "a on". The test runs
// on from there, so later mismatches can be mere consequences of a misspelt name.
std::size_t zp(std::string_view name) {
    const auto i = nova_layout().find(name);
    EXPECT_TRUE(i.has_value()) << name;
    return i.value_or(0);
}

// Lengths are in frames while the buffer holds two floats per frame, hence the factors of 2. The
// last block is cut to what is left: 4800 frames in blocks of 256 give 18 full blocks and one of
// 192. A block of 0 would never end.
std::vector<float> zori_render(TovuNova& z, std::size_t frames, std::size_t block = 256) {
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t at = 0; at < frames; at += block) {
        const std::size_t n = std::min(block, frames - at);
        z.render(std::span<float>(out.data() + 2 * at, 2 * n));
    }
    return out;
}

// Walks the whole voice pool and not just the playable count, so a stolen voice still counts while
// it fades out.
int zori_active(const TovuNova& z) {
    int n = 0;
    for (int i = 0; i < TovuNova::kVoices; ++i) n += z.voice(i).active ? 1 : 0;
    return n;
}

}  // namespace

TEST(ZoriLayout, CountsNamesAndDestinations) {
    const NovaLayout& L = nova_layout();
    // The size checks are fatal because the lines below index up to parameter 507 and destination
    // 120 without any bounds check.
    ASSERT_EQ(L.params.size(), 508u);
    ASSERT_EQ(L.dest_names.size(), 121u);
    EXPECT_EQ(L.params[0].name, "a on");
    EXPECT_EQ(L.params[507].name, "x32 aux");
    // param_dest leads from a parameter's index to its number as a modulation destination.
    // kNovaNone marks a parameter that has no such number, like "a semi" and the matrix's own "x3
    // amt".
    EXPECT_EQ(L.param_dest[zp("a pos")], 5u);
    EXPECT_EQ(L.param_dest[zp("dist mix")], 75u);
    EXPECT_EQ(L.param_dest[zp("img width")], 120u);
    EXPECT_EQ(L.param_dest[zp("a semi")], kNovaNone);
    EXPECT_EQ(L.param_dest[zp("dly lo")], kNovaNone);
    EXPECT_EQ(L.dest_fx[L.param_dest[zp("dly hi")]], 1);
    EXPECT_EQ(L.param_dest[zp("x3 amt")], kNovaNone);
    // Destinations are ordered so that those of the effects come last: "dist mix" at 75 is the
    // first and "img width" at 120 the last.
    for (std::size_t d = 0; d < 121; ++d) EXPECT_EQ(L.dest_fx[d], d >= 75 ? 1 : 0) << d;
    // Lookup is exact: another case, a doubled space or a trailing blank must all miss.
    EXPECT_FALSE(L.find("A POS"));
    EXPECT_FALSE(L.find("a  pos"));
    EXPECT_FALSE(L.find("a pos "));
    EXPECT_EQ(L.fx[0].slots[6], zp("dist filt"));
    EXPECT_EQ(L.fx[1].slots[3], zp("flt type"));
    // A module with fewer than eight controls leaves its remaining slots at kNovaNone: module 6
    // fills all eight, module 11 uses none beyond the first two.
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NE(L.fx[6].slots[k], kNovaNone);
    for (std::size_t k = 2; k < 8; ++k) EXPECT_EQ(L.fx[11].slots[k], kNovaNone);
    // There is one choice per destination, so destination number d is stored as d / 120; "a pos",
    // number 5, becomes 5 / 120.
    EXPECT_EQ(L.params[zp("x1 dst")].choices.size(), 121u);
}

// The index is searched by the name's view: every name finds its own
// position through a view into a longer text, and its neighbours in that
// text (a prefix, the name with the next character) find nothing unless
// they are names of their own.
TEST(ZoriLayout, NamesFoundByTheirViews) {
    const NovaLayout& L = nova_layout();
    for (std::size_t i = 0; i < L.params.size(); ++i) {
        // The added character means the view is not followed by a terminating zero, so a lookup
        // that ignored the view's length would read on into the "#" and miss.
        const std::string text = L.params[i].name + "#";
        const std::string_view name(text.data(), L.params[i].name.size());
        ASSERT_EQ(L.find(name), std::optional<std::size_t>(i)) << L.params[i].name;
        EXPECT_FALSE(L.find(std::string_view(text))) << text;
        const std::string_view prefix = name.substr(0, name.size() - 1);
        // A shortened name may be a parameter in its own right, so a plain search decides which of
        // the two results is right for this prefix.
        const auto own = std::find_if(L.params.begin(), L.params.end(),
                                      [&](const NovaParamDef& p) { return p.name == prefix; });
        if (own == L.params.end()) EXPECT_FALSE(L.find(prefix)) << prefix;
        else EXPECT_EQ(L.find(prefix), std::optional<std::size_t>(own - L.params.begin())) << prefix;
    }
    EXPECT_FALSE(L.find(""));
}

TEST(ZoriLayout, Defaults) {
    struct Row {
        const char* name;
        float value;
    };
    // A choice is stored as its index divided by the number of choices less one. "voices" at 7 /
    // 15 is thus entry 7 of 16, which gives the eight voices that the stealing test counts on; "c
    // table" at 4 / 48 is entry 4 of 49.
    const Row rows[] = {{"a on", 1},           {"f1 on", 1},         {"b on", 0},           {"c on", 0},
                        {"f2 on", 0},          {"sub on", 0},        {"noise on", 0},       {"rev on", 0},
                        {"a table", 0},        {"b table", 1 / 48.f}, {"c table", 4 / 48.f}, {"a fm src", 0.25f},
                        {"b fm src", 0},       {"sub route", 1},     {"f1 type", 1 / 13.f}, {"voices", 7 / 15.f},
                        {"bend range", 1 / 24.f}, {"dly sync", 1},   {"dly pp", 1},         {"rev plate", 0},
                        {"dly div", 10 / 17.f}, {"r1 div", 13 / 17.f}, {"img pos", 1},      {"x5 amt", 0.5f},
                        {"l2 p5", 1},          {"e1 s", 1},          {"e3 s", 0},           {"level", 0.7f}};
    const auto d = nova_default_values();
    for (const Row& r : rows) EXPECT_FLOAT_EQ(d[zp(r.name)], r.value) << r.name;
    // With three choices the value is doubled and rounded: 0.97 gives 1.94 and so 2, 0.24 gives
    // 0.48 and so 0, and 0.25 lands on 0.5 exactly and goes up to 1.
    EXPECT_EQ(nova_choice_index(0.97f, 3), 2u);
    EXPECT_EQ(nova_choice_index(0.24f, 3), 0u);
    EXPECT_EQ(nova_choice_index(0.25f, 3), 1u);
}

// The inline choice index is the library's rounding of the clamped value,
// halves away from zero: every count a layout uses and more, values on,
// beside and a few steps off each entry and each half-way point, random
// values, and the edges (zeros, negatives, NaN, infinities, past 1).
TEST(ZoriLayout, ChoiceIndexIsTheLibraryRoundingOfEveryValue) {
    auto plain = [](float v, std::size_t n) -> std::size_t {
        // The test is written as a negated "greater" so that NaN, for which every comparison is
        // false, ends up at 0 together with zeros and negatives. Counts below 2 leave first, as n
        // - 1 would wrap around for an unsigned 0.
        if (n < 2 || !(v > 0.0f)) return 0;
        const float c = std::min(v, 1.0f);
        const auto i = static_cast<std::size_t>(std::lround(c * static_cast<float>(n - 1)));
        return std::min(i, n - 1);
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The last entry is the largest float below 1. It must still reach the last choice for the
    // small counts, though it is not clamped.
    std::vector<float> edges{0.0f, -0.0f, -0.5f, -inf, inf, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.5f,
                             3e38f, std::numeric_limits<float>::denorm_min(), 1e-30f, 0.99999994f};
    // The fixed seed repeats the same values in every run, so a failure can be reproduced. The
    // generator is shared by all counts, which therefore get different random values.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 9u, 13u, 14u, 15u, 16u, 18u, 24u, 25u, 49u, 64u, 1000u, 100000u}) {
        std::vector<float> vs = edges;
        // Written as k + 1 < n because n - 1 would wrap for a count of 0. The cap of 2000 keeps
        // the count of 100000 affordable, and the top entry, value 1, comes from the edge list.
        for (std::size_t k = 0; k + 1 < n && k < 2000; ++k)
            for (const float at : {static_cast<float>(k) / static_cast<float>(n - 1),
                                   (static_cast<float>(k) + 0.5f) / static_cast<float>(n - 1)}) {
                float lo = at, hi = at;
                vs.push_back(at);
                for (int step = 0; step < 3; ++step) {
                    // Next to a half-way point the product with n - 1 can round to exactly one
                    // half in float, which is where two ways of rounding would part.
                    lo = std::nextafter(lo, 0.0f);
                    hi = std::nextafter(hi, 2.0f);
                    vs.push_back(lo);
                    vs.push_back(hi);
                }
            }
        for (int i = 0; i < 3000; ++i) vs.push_back(unit(rng));
        for (const float v : vs) EXPECT_EQ(nova_choice_index(v, n), plain(v, n)) << v << " of " << n;
    }
}

TEST(ZoriLayout, ValueOfText) {
    struct Row {
        const char* param;
        const char* text;
        std::optional<float> want;
    };
    // Choice names match without regard to case or outer blanks and go before numbers: "+1" for "a
    // oct" is entry 5 of 9, giving 5 / 8, where the number 1 would give 1. A plain number is kept
    // as it is, so 0.25 is not moved onto a choice, and one outside the range is held at its end,
    // as 7 becomes 1 and -3 becomes 0.
    const Row rows[] = {
        {"voice mode", " Mono ", 0.5f}, {"voice mode", "LEGATO", 1.0f}, {"voice mode", "0.25", 0.25f},
        {"voice mode", "fast", std::nullopt}, {"sub on", "on", 1.0f},   {"sub on", "Off", std::nullopt},
        {"sub on", "1", 1.0f},          {"sub on", "7", 1.0f},          {"sub on", "-3", 0.0f},
        {"sub on", "false", 0.0f},      {"a pos", "0.5", 0.5f},         {"a pos", "half", std::nullopt},
        {"a oct", "+1", 5 / 8.f},       {"f1 type", "comb +", 9 / 13.f}, {"x1 dst", "a pos", 5 / 120.f},
        {"a pos", "nan", std::nullopt},
    };
    for (const Row& r : rows) {
        const auto got = nova_value_of_text(zp(r.param), r.text);
        // Fatal, so that past this line either both sides hold a value or neither does; testing
        // got alone then covers both dereferences below.
        ASSERT_EQ(got.has_value(), r.want.has_value()) << r.param << " " << r.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *r.want) << r.param << " " << r.text;
        }
    }
}

TEST(ZoriPresets, ParserWarningsAndInheritance) {
    // Section _t supplies what P inherits, and P holds the broken lines. Line numbers in the
    // warnings count from 1 over the whole text, comments included, so adding a line here shifts
    // every number expected below.
    const std::string text =
        "# comment\r\nstray line without equals\r\n"
        "[_t]\r\ncat = Bass\r\nrole = bass\r\nfamily = growl\r\nrange = E1-E2\r\ngenres = a, , b\r\n"
        "macros = Open | | Grit\r\nauto = m1 rise/high/low; m9 a/b/c; m2 x/y; m3 low/mid/high\r\n"
        "voice mode = mono\r\nmod = m1 > f1 cut: 0.5 bi crv=0.7 aux=vel\r\n"
        "[P]\r\nbase = _t\r\ndesc = one\r\nno equals here\r\nbase = _missing\r\nwhat = 1\r\na pos = loud\r\n"
        "mod = m1 > nowhere: 1\r\nmod = m1 f1 cut\r\nrange = Q1-C2\r\nlevel = 0.5\r\n";
    std::vector<std::string> warnings;
    const auto ps = nova_factory_presets(text, warnings);
    // A section whose name starts with an underscore is returned too, so the template is entry 0
    // and P is entry 1.
    ASSERT_EQ(ps.size(), 2u);
    // Only these five lines are reported. The stray line ahead of the first section, the mod line
    // without ">" and the range Q1-C2 are dropped silently, and so are the auto entries for m9 and
    // for m2, which has only two parts.
    const std::vector<std::string> want = {
        "nova_presets.txt:16: no '=' in no equals here", "nova_presets.txt:17: no template _missing",
        "nova_presets.txt:18: unknown parameter what", "nova_presets.txt:19: bad value loud for a pos",
        "nova_presets.txt:20: unknown source or destination in m1 > nowhere: 1"};
    EXPECT_EQ(warnings, want);
    const NovaPreset& p = ps[1];
    EXPECT_EQ(p.cat, "Bass");
    EXPECT_EQ(p.desc, "one");
    EXPECT_EQ(p.genres, (std::vector<std::string>{"a", "b"}));
    // An empty macro name keeps its place, since the position says which macro is meant, while the
    // empty genre between the two commas is left out.
    EXPECT_EQ(p.macros, (std::vector<std::string>{"Open", "", "Grit"}));
    ASSERT_EQ(p.autos.size(), 2u);
    // Macros are counted from 0 here, so m3 is 2. It is the second entry left because m9 and m2
    // were dropped.
    EXPECT_EQ(p.autos[1].macro, 2);
    // The unreadable range in P leaves the inherited E1-E2 in place: E1 is (1 + 1) * 12 + 4 = 28,
    // and E2 lies an octave above.
    EXPECT_EQ(p.range_low, 28);
    EXPECT_EQ(p.range_high, 40);
    EXPECT_EQ(nova_voice_mode_name(p), "mono");
    const NovaModSlotIndex& x = nova_layout().mod_slot[0];
    EXPECT_FLOAT_EQ(p.values[x.src], 17 / 24.f);
    EXPECT_FLOAT_EQ(p.values[x.dst], static_cast<float>(nova_layout().param_dest[zp("f1 cut")]) / 120.f);
    // Amounts run from -1 to 1 and are stored as (amount + 1) / 2, so 0.5 becomes 0.75 and the
    // middle, 0.5, means no modulation.
    EXPECT_FLOAT_EQ(p.values[x.amt], 0.75f);
    EXPECT_FLOAT_EQ(p.values[x.bi], 1.0f);
    EXPECT_FLOAT_EQ(p.values[x.crv], 0.7f);
    EXPECT_FLOAT_EQ(p.values[x.aux], 11 / 24.f);
    EXPECT_FLOAT_EQ(p.values[zp("level")], 0.5f);

    std::string full = "[F]\n";
    for (int i = 0; i < 33; ++i) full += "mod = vel > amp: 0.5\n";
    warnings.clear();
    (void)nova_factory_presets(full, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{"nova_presets.txt:34: the matrix is full"});
}

TEST(ZoriPresets, FactoryList) {
    std::vector<std::string> warnings;
    const auto all = nova_factory_presets(nova_presets_text(), warnings);
    // The message is only built when the check fails, that is when there is a first warning, so
    // front() is not called on an empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // The parse gives 112 entries and the list below 100, so twelve parsed sections are held back
    // from the list.
    EXPECT_EQ(all.size(), 112u);
    EXPECT_NE(nova_presets_text().find("\r\n"), std::string_view::npos);
    const auto list = nova_factory_preset_list();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().name, "Yoi Talker");
    EXPECT_EQ(list.back().name, "Glitch Burst");
    // Names match in any case but only as a whole; a name with one letter too many gives a null
    // pointer instead of the nearest preset.
    EXPECT_EQ(nova_preset_named("crystal pluck")->name, "Crystal Pluck");
    EXPECT_EQ(nova_preset_named("crystal plucks"), nullptr);
    const NovaPreset& mm = *nova_preset_named("Metal Mouth");
    EXPECT_TRUE(nova_preset_summary(mm).starts_with("Role: bass (growl). Genres: "));
    EXPECT_FLOAT_EQ(mm.values[zp("level")], 0.654f);
    EXPECT_FLOAT_EQ(mm.values[zp("a w1 type")], 1.0f);
    // Every family word the patch chooser asks for has presets.
    for (const char* fam : {"pluck", "stab", "keys", "chord", "brass", "sub", "mid", "reese", "neuro", "colour",
                            "fm", "riddim", "growl", "talk", "wobble", "screech", "supersaw", "lead",
                            "pluck lead", "chip", "pad"}) {
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const NovaPreset& p) { return p.family == fam; }))
            << fam;
    }
    for (const NovaPreset& p : list) {
        EXPECT_FALSE(p.desc.empty()) << p.name;
        EXPECT_FALSE(p.genres.empty()) << p.name;
        EXPECT_LE(p.range_low, p.range_high) << p.name;
        EXPECT_EQ(p.values.size(), 508u);
    }
    const std::string guide = nova_presets_guide();
    EXPECT_TRUE(guide.starts_with("# Tovu Zori presets\n\n"));
    EXPECT_NE(guide.find("\n## Bass\n\n### Yoi Talker\n"), std::string::npos);
    EXPECT_NE(guide.find("- **Voices:** mono (mono voice: one note at a time"), std::string::npos);
    EXPECT_NE(guide.find("- **Switch with:** "), std::string::npos);
}

// The generator writes one patch file per preset; loaded into a fresh Zori
// each gives the preset's own sound.
TEST(ZoriPresets, PatchFilesMatchThePresets) {
    const fs::path folder = fs::path(TOVU_SOURCE_DIR) / "instruments" / "Zori";
    // One instrument takes all the presets in turn. A value left over from the preset before would
    // show up below as a mismatch, so set_params has to replace the whole state and not merely add
    // the given pairs.
    TovuNova z(kZoriRate);
    for (const NovaPreset& p : nova_factory_preset_list()) {
        std::string stem = p.name;
        std::replace(stem.begin(), stem.end(), ' ', '_');
        const PatchText pt = parse_patch_text(test::slurp(folder / ("Zori_" + stem + ".tovu")));
        ASSERT_EQ(pt.type, "nova") << p.name;
        EXPECT_EQ(pt.name, p.name);
        OwnedParams pairs;
        for (const auto& [k, v] : pt.params) pairs.push_back({k, v});
        z.set_params(pairs);
        // The tolerance lets through a value rounded to four decimals in the patch text, which is
        // off by at most 0.00005.
        for (std::size_t i = 0; i < 508; ++i) ASSERT_NEAR(z.values()[i], p.values[i], 6e-5f) << p.name << " " << i;
    }
}

// The values of a preset go to the instrument as they are: a curve that
// reads as NaN or infinity would reach the voices and make the output
// non-finite, so it keeps the middle.
TEST(ZoriPresets, ModCurvesThatAreNotFiniteKeepTheMiddle) {
    std::vector<std::string> warnings;
    // 1e39 is a well formed number but lies beyond the largest float, about 3.4e38, so it turns
    // into infinity only on conversion. The third entry shows that a normal curve still gets
    // through. None of the three raises a warning.
    const auto ps = nova_factory_presets(
        "[P]\nmod = m1 > f1 cut: 0.5 crv=nan\nmod = m1 > f1 cut: 0.5 crv=1e39\nmod = m1 > f1 cut: 0.5 crv=0.25\n",
        warnings);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    for (std::size_t i = 0; i < ps[0].values.size(); ++i) EXPECT_TRUE(std::isfinite(ps[0].values[i])) << i;
    const auto& slots = nova_layout().mod_slot;
    EXPECT_EQ(ps[0].values[slots[0].crv], 0.5f);
    EXPECT_EQ(ps[0].values[slots[1].crv], 0.5f);
    EXPECT_EQ(ps[0].values[slots[2].crv], 0.25f);
}

TEST(ZoriPresets, NoteNames) {
    EXPECT_EQ(nova_note_name(28), "E1");
    // The number is (octave + 1) * 12 plus the step within the octave: 127 is 10 * 12 + 7, thus G
    // of octave 9, and 0 is C of octave -1.
    EXPECT_EQ(nova_note_name(127), "G9");
    EXPECT_EQ(nova_note_name(0), "C-1");
    EXPECT_EQ(note_name_to_key("C4"), 60);
    EXPECT_EQ(note_name_to_key(" e1 "), 28);
    EXPECT_EQ(note_name_to_key("Eb1"), 27);
    EXPECT_EQ(note_name_to_key("F#2"), 42);
    EXPECT_EQ(note_name_to_key("C-1"), 0);
    EXPECT_FALSE(note_name_to_key("H2"));
    EXPECT_FALSE(note_name_to_key("C"));
    EXPECT_FALSE(note_name_to_key("C-"));
    // The note letter may be in either case, as " e1 " shows, but the flat sign is a small b only.
    EXPECT_FALSE(note_name_to_key("EB1"));
    // Long octave numbers still read, held at the ends of the key range.
    EXPECT_EQ(note_name_to_key("C0000005"), 72);
    EXPECT_EQ(note_name_to_key("G99999999999"), 127);
    EXPECT_EQ(note_name_to_key("C-99999999999"), 0);
    NovaPreset p;
    p.values.assign(nova_default_values().begin(), nova_default_values().end());
    // Either side of the switching point for three modes: 0.74 doubled is 1.48 and rounds to entry
    // 1, while 0.75 gives 1.5 and goes up to entry 2.
    p.values[zp("voice mode")] = 0.74f;
    EXPECT_EQ(nova_voice_mode_name(p), "mono");
    p.values[zp("voice mode")] = 0.75f;
    EXPECT_EQ(nova_voice_mode_name(p), "legato");
}

TEST(Zori, NewStateTempoAndParameters) {
    auto inst = make_instrument("nova", kZoriRate);
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->name(), "Tovu Zori");
    TovuNova z(kZoriRate);
    EXPECT_EQ(zori_active(z), 0);
    EXPECT_TRUE(z.preset_name().empty());
    EXPECT_EQ(z.last_key(), -1.0f);
    EXPECT_EQ(z.tempo(), 120.0f);
    EXPECT_TRUE(z.params_owned().empty());
    // Refused tempos leave the old one standing. The lower limit itself is out, since 20 is
    // ignored while 20.5 below is taken.
    for (double bad : {20.0, double(test::kNaN), double(INFINITY)}) z.set_tempo(bad);
    EXPECT_EQ(z.tempo(), 120.0f);
    z.set_tempo(20.5);
    EXPECT_EQ(z.tempo(), 20.5f);
    z.set_param("voices", 1.7f);
    EXPECT_EQ(*z.get_param("voices"), 1.0f);
    z.set_param("voices", -3.0f);
    EXPECT_EQ(*z.get_param("voices"), 0.0f);
    z.set_param("voices", test::kNaN);
    EXPECT_EQ(*z.get_param("voices"), 0.0f);
    EXPECT_FALSE(z.get_param("Voices"));
    // params_owned lists only what differs from the defaults, so writing the default values back
    // must leave it empty.
    z.set_param("level", 0.7f);
    z.set_param("voices", 7.0f / 15.0f);
    EXPECT_TRUE(z.params_owned().empty());
    z.set_param("a pos", 0.3f);
    z.set_param("a table", 1.0f);  // the user table, none loaded: table 0
    // Compares addresses, so the oscillator must use the bank's own shared table and not an equal
    // copy.
    EXPECT_EQ(&z.osc_table(0), nova_bank_table(0).get());
    // A full round trip: take the changed values, reset with an empty list, then put them back and
    // expect the same list.
    const OwnedParams owned = z.params_owned();
    z.set_params({});
    EXPECT_TRUE(z.params_owned().empty());
    z.set_params(owned);
    EXPECT_EQ(z.params_owned(), owned);
    z.load_preset("METAL MOUTH");
    // The name kept is the preset's own spelling, not the one typed in the call.
    EXPECT_EQ(z.preset_name(), "Metal Mouth");
    EXPECT_EQ(z.query("preset"), nova_preset_named("Metal Mouth")->desc);
    TovuNova a(kZoriRate), b(kZoriRate);
    // The same seed on two separate instruments must give the same values, so the result may not
    // depend on any state outside the instrument.
    a.randomize(99);
    b.randomize(99);
    EXPECT_TRUE(std::equal(a.values().begin(), a.values().end(), b.values().begin()));
    EXPECT_FALSE(a.preset_name().empty());
}

TEST(Zori, SyncedLfoPhaseAdvancesAtTheTempo) {
    TovuNova z(kZoriRate);
    z.set_param("l1 sync", 1.0f);
    z.set_param("l1 div", 10.0f / 17.0f);  // 1/8 at 120 BPM: 4 Hz
    // An eighth at 120 BPM lasts 0.25 s, so these 0.0625 s are a quarter of a cycle. No audio is
    // rendered: the LFOs run on while the instrument idles.
    z.advance_idle(3000);                   // 1/16 s
    EXPECT_NEAR(z.lfo_phases()[0], 0.25f, 1e-5f);
}

TEST(Zori, PolyStealingAndRetrigger) {
    TovuNova z(kZoriRate);
    // Eight notes fill the default voice count exactly, so the next one has to steal.
    for (int k = 0; k < 8; ++k) z.note_on(static_cast<std::uint8_t>(60 + k), 0.8f);
    EXPECT_EQ(zori_active(z), 8);
    z.note_on(70, 0.8f);  // the ninth steals the oldest held note
    int stolen = 0;
    for (int i = 0; i < 20; ++i) {
        // A stolen voice stays active while it fades, so for a while more voices sound than the
        // voice count allows, and the new note needs a slot of its own.
        if (z.voice(i).active && z.voice(i).stolen) {
            ++stolen;
            EXPECT_EQ(z.voice(i).key, 60);
        }
    }
    EXPECT_EQ(stolen, 1);
    // Key 65 still sounds in its release. It must go before 61, which is older but held.
    z.note_off(65);
    z.note_on(71, 0.8f);  // a released key goes before any held one
    for (int i = 0; i < 20; ++i) {
        if (z.voice(i).active && z.voice(i).key == 65) {
            EXPECT_TRUE(z.voice(i).stolen);
        }
    }
    TovuNova r(kZoriRate);
    r.note_on(60, 0.9f);
    // The same key struck again gets a new voice and the old one is faded out, so one key can own
    // two active voices for a moment. Events by key then act on the newer one, voice 1.
    r.note_on(60, 0.9f);
    EXPECT_TRUE(r.voice(0).stolen);
    EXPECT_TRUE(r.voice(1).active && !r.voice(1).stolen);
    r.note_on(60, 0.0f);  // velocity 0 releases
    EXPECT_EQ(r.voice(1).held, 0);
    r.note_bend(60, 2.0f);  // before any render the bend jumps
    EXPECT_EQ(r.voice(1).bend, 2.0f);
    // A stolen voice fades out in about 28 ms.
    auto out = zori_render(r, 2400);
    EXPECT_FALSE(r.voice(0).active);
}

// One expression value that is not a number, between good ones, must not
// end the note: a bend, pressure or timbre ramp that took it in would stay
// not a number however many good values follow, and the note would fall
// silent until it is released.
TEST(Zori, ExpressionThatIsNotANumberLeavesTheNoteSounding) {
    using Send = void (TovuNova::*)(std::uint8_t, float);
    // The second of each pair is the good value sent after the NaN. Timbre needs one above 0
    // because in this test it opens the amplifier, and 0 would leave nothing of that to hear.
    const std::pair<Send, float> cases[] = {
        {&TovuNova::note_bend, 0.0f}, {&TovuNova::note_pressure, 0.0f}, {&TovuNova::note_timbre, 0.5f}};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const auto [send, good] = cases[c];
        TovuNova z(kZoriRate);
        // Timbre reaches the sound through the matrix: it opens the amplifier.
        z.set_param("x1 src", nova_value_of_text(zp("x1 src"), "timbre").value_or(0.0f));
        z.set_param("x1 dst", nova_value_of_text(zp("x1 dst"), "amp").value_or(0.0f));
        // Stored 0.75 is an amount of +0.5. The routing is set in all three cases, not only the
        // one for timbre.
        z.set_param("x1 amt", 0.75f);
        z.note_on(60, 0.9f);
        zori_render(z, 4800);
        (z.*send)(60, test::kNaN);
        // One block is rendered with the bad value in force, so it has the chance to enter the
        // running ramp before the good value replaces it.
        zori_render(z, 256);
        (z.*send)(60, good);
        const std::vector<float> out = zori_render(z, 4800);
        double sq = 0;
        // The index counts samples, so this skips the first 2400 frames, half of the render, and
        // gives the ramp time to reach the good value before the level is taken.
        for (std::size_t i = 4800; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i]));
            sq += static_cast<double>(out[i]) * out[i];
        }
        EXPECT_GT(std::sqrt(sq / static_cast<double>(out.size() - 4800)), 0.01) << "case " << c;
    }
}

// The voice takes its offset out after the amplifier with a slow tracker,
// m += (out - m) x 0.0004, which leaves a note of 8 Hz nearly whole; the
// output stage's own two-stage 10 Hz blocker follows. A sine sub routed
// dry at two keys shows both: the level of the low note against a note far
// above both cut-offs is the product of the blockers' gains.
TEST(Zori, VoiceOffsetTrackerLeavesLowNotesWhole) {
    const auto level_of = [](std::uint8_t key) {
        TovuNova z(kZoriRate);
        z.set_param("a on", 0.0f);
        z.set_param("sub on", 1.0f);
        z.set_param("sub oct", 1.0f);  // on the key
        z.note_on(key, 1.0f);
        const std::vector<float> out = zori_render(z, 3 * 48000);
        // The offset counts samples of both channels: 96000 samples are the first second, leaving
        // two seconds to measure. The tracker settles in about 1 / 0.0004 = 2500 frames, and even
        // the 8 Hz note has some 16 periods in that stretch.
        return test::rms(std::span<const float>(out).subspan(2 * 48000));
    };
    // Both constants repeat values used inside the instrument and have to follow any change there.
    const double k = 0.0004, out_pole = 1.0 - 2.0 * 3.14159265358979 * 10.0 / kZoriRate;
    const auto gain = [&](double hz) {
        // Subtracting the tracked offset gives the response (1 - k)(1 - 1/z) / (1 - (1 - k)/z), so
        // 1 - k is both the pole and the scale. The output blocker has two equal stages, hence the
        // square.
        return test::dc_blocker_gain(hz, 1.0 - k, 1.0 - k, kZoriRate) *
               std::pow(test::dc_blocker_gain(hz, out_pole, 1.0, kZoriRate), 2.0);
    };
    // Keys 0 and 36 are about 8.18 Hz and 65.4 Hz. Dividing one level by the other cancels the
    // oscillator's own loudness and leaves the ratio of the gains, about 0.38.
    const double hz0 = 440.0 * std::exp2(-69.0 / 12.0), hz36 = 440.0 * std::exp2((36.0 - 69.0) / 12.0);
    EXPECT_NEAR(level_of(0) / level_of(36), gain(hz0) / gain(hz36), 0.02);
}

TEST(Zori, MonoAndLegato) {
    // With three modes, 0.5 is mono and 1.0 is legato.
    for (const float mode : {0.5f, 1.0f}) {
        TovuNova z(kZoriRate);
        z.set_param("voice mode", mode);
        z.set_param("porta", 0.3f);
        z.note_on(60, 0.8f);
        EXPECT_EQ(z.voice(0).glide_progress, 1.0f);  // the first note never glides
        zori_render(z, 4800);
        z.note_on(64, 0.8f);
        EXPECT_EQ(z.voice(0).key, 64);
        EXPECT_EQ(z.voice(0).glide_target, 64.0f);
        // mono restarts the envelopes, legato does not
        EXPECT_EQ(z.voice(0).env[0].stage == 1, mode == 0.5f) << mode;
        zori_render(z, 4800);
        z.note_off(64);
        // Key 60 was never let go, so it is still in the list of held keys and sounds again when
        // 64 is released. In both modes the return leaves the envelopes running and does not start
        // a new attack.
        EXPECT_EQ(z.voice(0).key, 60);  // back to the held key, gliding
        EXPECT_EQ(z.voice(0).glide_target, 60.0f);
        EXPECT_NE(z.voice(0).env[0].stage, 1);
        z.note_off(60);
        EXPECT_EQ(z.voice(0).env[0].stage, 5);
        // Keys 40 to 56 are one more than the held list takes. It stays at 16, yet the newest key,
        // 40 + 16, must still be the one that sounds.
        for (int k = 0; k < 17; ++k) z.note_on(static_cast<std::uint8_t>(40 + k), 0.8f);
        EXPECT_EQ(z.held_count(), 16u);
        EXPECT_EQ(z.voice(0).key, 56);
    }
}

TEST(Zori, FilterKernel) {
    NovaFilterState st = nova_filter_state_new(kZoriRate);
    // The four finite lengths fit one twelfth of the rate raised to a power of two: 48000 gives
    // 4000 and so 4096, 96000 gives 8192, 36 gives 3 and so 4, and 12 gives 1.
    EXPECT_EQ(st.line1.size(), 4096u);
    EXPECT_EQ(nova_filter_state_new(12.0f).line1.size(), 1u);
    EXPECT_EQ(nova_filter_state_new(36.0f).line1.size(), 4u);
    EXPECT_EQ(nova_filter_state_new(96000.0f).line1.size(), 8192u);
    // A rate with no power of two above it gives the longest line, not a
    // length that cannot be allocated.
    EXPECT_EQ(nova_filter_state_new(INFINITY).line1.size(), std::size_t{1} << 24);
    EXPECT_EQ(nova_voice_new(kZoriRate, 121, 0).rng, 1u);
    for (std::uint64_t type = 0; type < 14; ++type) {
        NovaFilterSettings s;
        s.type = type;
        // At a mix of 0 the input must come back bit for bit for every type, even with a strong
        // drive, so neither drive nor delay may touch the dry path.
        s.mix = 0.0f;
        s.drive = 3.0f;
        s.g = 0.2f;
        s.delay = 20.0f;
        // A new state for each type keeps one filter's memory out of the next. Inside this loop
        // the name hides the filesystem alias fs.
        NovaFilterState fs = nova_filter_state_new(kZoriRate);
        for (int i = 0; i < 50; ++i) {
            float l = std::sin(0.1f * i), r = -l;
            const float l0 = l, r0 = r;
            nova_filter_process(s, fs, l, r);
            ASSERT_EQ(l, l0) << type;
            ASSERT_EQ(r, r0) << type;
        }
    }
    // A drive of 2 on a unit input through a fully open all-pass-like mix.
    NovaFilterSettings d;
    d.type = 0;
    d.g = 100.0f;
    d.k = 1.4f;
    d.drive = 2.0f;
    NovaFilterState ds = nova_filter_state_new(kZoriRate);
    float l = 1.0f, r = 1.0f;
    d.mix = 1.0f;
    // the low-pass at a very high g passes the driven value through its state
    for (int i = 0; i < 200; ++i) {
        // The filter writes its result over its input, so the constant has to be put back before
        // each call. The 200 repeats let the state settle to the steady value, about 0.925.
        l = r = 1.0f;
        nova_filter_process(d, ds, l, r);
    }
    EXPECT_NEAR(l, std::tanh(2.0f) * 0.8f * 1.2f, 1e-3f);
    // Switching from ladder to lp 12 keeps the state-variable state.
    NovaFilterSettings s;
    s.type = 0;
    s.g = 0.05f;
    NovaFilterState ks = nova_filter_state_new(kZoriRate);
    // These samples make the state differ from zero; with an untouched state the comparison below
    // would prove nothing.
    for (int i = 0; i < 20; ++i) {
        float a = 0.5f, b = 0.5f;
        nova_filter_process(s, ks, a, b);
    }
    // The state is copied before the change of type. One sample of the other type must leave every
    // value of it exactly as it was.
    const auto svf = ks.svf;
    s.type = 7;
    float a = 0.5f, b = 0.5f;
    nova_filter_process(s, ks, a, b);
    EXPECT_EQ(ks.svf, svf);
}

// The trapezoidal state-variable stages are the bilinear transforms of the
// analogue sections; scipy gives their responses independently.
TEST(Zori, FilterPlotAgreesWithScipy) {
    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python) || !tovu::daw::testing::run_capture({python.string(), "-c", "import scipy.signal"}))
        GTEST_SKIP() << "python3 with scipy is not installed";
    TovuNova z(kZoriRate);
    // A cutoff of 0.5 is 20 * 1000^0.5, about 632 Hz, and a resonance of 0.3 gives k of about
    // 0.93. The script has both written in, so the settings here and there must change together.
    z.set_param("f1 cut", 0.5f);
    z.set_param("f1 res", 0.3f);
    // The order has to match the rows in the script, as the curves are compared by position only.
    const char* types[] = {"lp 12", "lp 24", "hp 12", "bp 12", "notch"};
    std::vector<std::vector<float>> curves;
    for (const char* t : types) {
        z.set_param("f1 type", *nova_value_of_text(zp("f1 type"), t));
        curves.push_back(z.plot("filter", 40));
    }
    // The cutoff is warped with the tangent first, so that the bilinear transform puts it back on
    // fc exactly. The 24 dB type is the product of a fixed section with k = 1.414 and the resonant
    // one. Levels are mapped as (dB + 24) / 48 and clipped, so 0 dB is 0.5 and the plot ends at
    // -24 and +24 dB.
    const std::string script =
        "import numpy as np, scipy.signal as s\n"
        "fs = 48000.0; fc = 20 * 1000 ** 0.5; k = 2 - 1.96 * np.sqrt(0.3)\n"
        "f = 20 * 1000 ** (np.arange(40) / 39.0)\n"
        "wc = 2 * fs * np.tan(np.pi * fc / fs)\n"
        "def resp(num, den):\n"
        "    b, a = s.bilinear([n / wc ** (2 - i) for i, n in enumerate(num)], [1 / wc ** 2, den[1] / wc, 1], fs)\n"
        "    _, h = s.freqz(b, a, worN=f, fs=fs); return abs(h)\n"
        "bw = resp([0, 0, 1], [1, 1.414, 1])\n"
        "rows = [resp([0, 0, 1], [1, k, 1]), bw * resp([0, 0, 1], [1, k, 1]), resp([1, 0, 0], [1, k, 1]),\n"
        "        resp([0, k, 0], [1, k, 1]), resp([1, 0, 1], [1, max(k, 0.3), 1])]\n"
        "for m in rows: print(' '.join('%.6f' % v for v in np.clip((20 * np.log10(np.maximum(m, 1e-6)) + 24) / 48, 0, 1)))\n";
    const auto out = tovu::daw::testing::run_capture({python.string(), "-c", script});
    ASSERT_TRUE(out.has_value());
    std::istringstream in(*out);
    for (std::size_t t = 0; t < curves.size(); ++t)
        for (std::size_t i = 0; i < 40; ++i) {
            // The plot lies between 0 and 1, so if the output ends early the untouched -1 makes
            // the check fail.
            float v = -1.0f;
            in >> v;
            const float f = 20.0f * std::pow(1000.0f, static_cast<float>(i) / 39.0f);
            // The skip comes after the read, so that the stream stays in step with the curve. It
            // drops points 0 to 11 of each curve, the last at about 140 Hz, and compares the 28
            // from about 168 Hz up.
            if (f < 150.0f) continue;  // below, the probe is shorter than two periods
            EXPECT_NEAR(curves[t][i], v, 0.01f) << types[t] << " " << f << " Hz";
        }
}

TEST(Zori, CommandsAndQueries) {
    TovuNova z(kZoriRate);
    // Slots are counted from 0 in the answers although the parameter names start at x1; -1 means
    // that no slot is free.
    EXPECT_EQ(z.command("free_slot", {}, ""), std::vector<double>{0});
    EXPECT_EQ(z.command("slot", {}, "3").size(), 5u);
    z.set_param("x32 src", 1.0f);
    z.set_param("x32 amt", 1.0f);
    // The slot number may come as text or as a number, and one past the end is held at the last
    // slot. The source stored as 1.0 there reads back as entry 24 of 25.
    EXPECT_EQ(z.command("slot", std::vector<double>{40}, "")[0], 24.0);
    for (std::size_t s = 1; s <= 32; ++s) {
        z.set_param("x" + std::to_string(s) + " src", 0.5f);
        z.set_param("x" + std::to_string(s) + " amt", 0.9f);
    }
    EXPECT_EQ(z.command("free_slot", {}, ""), std::vector<double>{-1});
    z.set_param("x7 amt", 0.5015f);  // within 0.002 of the middle counts as free
    EXPECT_EQ(z.command("free_slot", {}, ""), std::vector<double>{6});
    const auto order = z.command("fx_order", {}, "");
    EXPECT_EQ(order.front(), 0.0);
    // Moving the first module further forward is accepted but changes nothing. A call with an
    // argument missing gives an empty list instead, which tells it apart from an answer of 0.
    EXPECT_EQ(z.command("fx_move", {}, "0 -1"), std::vector<double>{1});
    EXPECT_EQ(z.command("fx_order", {}, ""), order);
    EXPECT_EQ(z.command("fx_move", {}, "0"), std::vector<double>{});
    z.set_param("img pos", 0.0f);
    // A module moved to position 0 lands behind module 0, which keeps the front place.
    EXPECT_EQ(z.command("fx_order", {}, "")[1], 11.0);
    EXPECT_EQ(z.command("named", {}, "kawaii chords"), std::vector<double>{1});
    EXPECT_EQ(z.command("named", {}, "nope"), std::vector<double>{0});
    // The name that was not found above leaves the loaded preset alone, so the text still
    // describes the chord preset.
    EXPECT_TRUE(z.query("usage").starts_with("Role: chord (chord)"));
    EXPECT_EQ(z.query("nothing"), "");
    EXPECT_EQ(z.command("unknown", {}, ""), std::vector<double>{});
    // Requested lengths are held within limits that depend on the plot: 16 to 96 for the stack, 2
    // to 4096 for the wave. The position plot gives a single value whatever is asked for.
    EXPECT_EQ(z.plot("stack", 100).size(), 96u);
    EXPECT_EQ(z.plot("stack", 10).size(), 16u);
    EXPECT_EQ(z.plot("wave", 1).size(), 2u);
    EXPECT_EQ(z.plot("wave", 9000).size(), 4096u);
    EXPECT_EQ(z.plot("env+9", 50), z.plot("env4", 50));
    EXPECT_EQ(z.plot("lfo", 64).size(), 64u);
    EXPECT_EQ(z.plot("pos", 64).size(), 1u);
    EXPECT_TRUE(z.plot("zzz", 64).empty());
    z.set_param("f1 mix", 0.0f);
    // With no wet signal the response is flat at 0 dB, the middle of the plot's scale.
    for (float v : z.plot("filter", 20)) EXPECT_NEAR(v, 0.5f, 1e-3f);
    const std::vector<float> stretched = stretch_plot(std::vector<float>(40, 0.0f), 79);
    EXPECT_EQ(stretched.size(), 79u);

    test::TempDir dir;
    const std::string path = dir.file("spec.wav");
    const std::vector<double> amps = {1, 0, 0.5, 0, 0.2, 1, 0.5, 0.3};
    const auto r = z.command("wt_spectral", amps, path);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], 16.0);
    EXPECT_EQ(z.query("frames"), "16");
    // Loading a user table also points the first oscillator at it, through the top entry of its
    // table choice.
    EXPECT_EQ(*z.get_param("a table"), 1.0f);
    EXPECT_EQ(&z.osc_table(0), z.user_table().get());
    // The second oscillator uses the user table as well, so unloading has to reset both to table
    // 0, while the third, still on its default table, keeps its choice.
    z.set_param("b table", 1.0f);
    EXPECT_EQ(z.command("unload", {}, ""), std::vector<double>{1});
    EXPECT_EQ(*z.get_param("a table"), 0.0f);
    EXPECT_EQ(*z.get_param("b table"), 0.0f);
    EXPECT_EQ(*z.get_param("c table"), 4.0f / 48.0f);
    EXPECT_EQ(z.command("wt_spectral", std::vector<double>{1}, path), std::vector<double>{0});
}

TEST(Zori, EffectOrderAndPassThrough) {
    std::vector<float> values(nova_default_values().begin(), nova_default_values().end());
    auto order = nova_fx_order(values);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(order[i], i);
    values[zp("rev pos")] = 0.0f;
    order = nova_fx_order(values);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[1], 10u);
    NovaFx fx(kZoriRate);
    std::vector<float> run(512), copy;
    for (std::size_t i = 0; i < run.size(); ++i) run[i] = std::sin(0.01f * static_cast<float>(i));
    copy = run;
    // One entry per modulation destination, all zero, so the effects run on the plain parameter
    // values.
    std::vector<float> mod(121, 0.0f);
    fx.process(run, values, mod, 120.0f);
    // Exact equality: a chain with every module off may not alter even the last bit.
    EXPECT_EQ(run, copy);  // every module off
    values[zp("dist on")] = 1.0f;
    values[zp("dist mode")] = *nova_value_of_text(zp("dist mode"), "crush");
    values[zp("dist drive")] = 1.0f;
    values[zp("dist out")] = 0.5f;
    fx.process(run, values, mod, 120.0f);
    // NaN also fails this bound, since no comparison with it is true.
    for (float v : run) EXPECT_TRUE(std::abs(std::abs(v * 1.0f)) < 1.6f);
}

// An oscillator's frame pair is taken with each control update: a pad
// whose voice LFO moves the table position (and one whose position is
// also warped at twice the rate) renders the same bits in blocks of any
// length as in blocks of the update's 16 frames, where every block starts
// with an update. The effects are off: they run once a block.
TEST(Zori, TablePositionMovesWithEveryControlUpdateWhateverTheBlock) {
    for (const bool warped : {false, true}) {
        auto make = [&] {
            auto z = std::make_unique<TovuNova>(kZoriRate);
            z->load_preset("Aurora Pad");
            for (const NovaFxIndex& fx : nova_layout().fx) z->set_param(nova_layout().params[fx.on].name, 0.0f);
            z->set_param("l1 rate", 0.8f);
            if (warped) {
                z->set_param("a w1 type", *nova_value_of_text(zp("a w1 type"), "sync"));
                z->set_param("a w1 amt", 0.3f);
            }
            return z;
        };
        auto play = [&](std::size_t block) {
            // Each run starts from a new instrument, so the block length is the only thing that
            // differs between two results.
            auto z = make();
            z->note_on(60, 0.9f);
            z->note_on(64, 0.8f);
            std::vector<float> out = zori_render(*z, 4800, block);
            z->note_off(60);
            // The key is released at frame 4800 in every run. The tested blocks, and the shorter
            // ones left at the end, are multiples of 16, so the updates fall on the same frames as
            // in the reference.
            const std::vector<float> tail = zori_render(*z, 1600, block);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        };
        const std::vector<float> updates = play(16);
        // Two silent renders would also be equal, so the reference must be audible before the
        // comparison means anything.
        ASSERT_GT(test::rms(updates), 0.001) << warped;
        for (std::size_t block : {256u, 400u, 800u}) {
            const std::vector<float> out = play(block);
            ASSERT_EQ(out.size(), updates.size());
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(updates[i]))
                    << warped << " " << block << " " << i;
        }
    }
}

TEST(Zori, PresetsRenderSound) {
    for (const char* name : {"Metal Mouth", "Neon Supersaw", "Aurora Pad", "Crystal Pluck", "Clean Sub",
                             "Neuro Grinder", "Impact Drop", "Formant Pluck", "Square Stomp"}) {
        TovuNova z(kZoriRate);
        z.load_preset(name);
        const NovaPreset& p = *nova_preset_named(name);
        // Plays the middle of the preset's own range, for example key 34 for a range from 28 to
        // 40, so a bass and a lead are both heard where they are meant to be used.
        z.note_on(static_cast<std::uint8_t>((p.range_low + p.range_high) / 2), 0.9f);
        // Blocks of 600 frames are not a multiple of the 16 frame control update, so here updates
        // also fall inside a block.
        auto out = zori_render(z, 9600, 600);
        const double level = test::rms(out);
        EXPECT_GT(level, 0.003) << name;
        EXPECT_LE(test::peak(out), 1.0f) << name;
        for (float v : out) ASSERT_TRUE(std::isfinite(v)) << name;
    }
}

TEST(Zori, SilentRenderStillRunsTheEffects) {
    TovuNova z(kZoriRate);
    z.set_param("dly on", 1.0f);
    z.note_on(60, 1.0f);
    zori_render(z, 2400);
    z.note_off(60);
    // One second is enough for the released voice to end, so whatever is heard afterwards can only
    // come from the effects.
    zori_render(z, 48000);
    EXPECT_EQ(zori_active(z), 0);
    const auto tail = zori_render(z, 4800);
    EXPECT_GT(test::rms(tail), 1e-5);  // the delay still rings
    // Stopping all notes must also empty the delay's memory; letting go of the voices alone would
    // leave the echoes running.
    z.all_notes_off();
    EXPECT_LT(test::rms(zori_render(z, 4800)), 1e-9);
}

// The committed preset text, its built-in copy and the patch files are what
// the generator writes today, byte for byte.
TEST(ZoriPresets, GeneratorOutputIsCommitted) {
    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python)) GTEST_SKIP() << "python3 is not installed";
    const fs::path root = TOVU_SOURCE_DIR;
    test::TempDir dir;
    // The generator writes under the folder it is given, using the same relative paths as the
    // source tree, so the committed files are only read.
    ASSERT_TRUE(tovu::daw::testing::run_capture(
        {python.string(), (root / "scripts" / "gen_zori_presets.py").string(), dir.path.string()}));
    for (const char* f : {"src/daw/inst/nova_presets.txt", "src/daw/inst/nova_presets_text.cpp"})
        EXPECT_EQ(test::slurp(dir.path / f), test::slurp(root / f)) << f;
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path / "instruments" / "Zori")) {
        ++files;
        EXPECT_EQ(test::slurp(e.path()), test::slurp(root / "instruments" / "Zori" / e.path().filename())) << e.path();
    }
    // The loop goes over what was generated, so the count makes sure that an empty or short folder
    // does not pass.
    EXPECT_EQ(files, 100u);
    EXPECT_EQ(test::slurp(root / "src/daw/inst/nova_presets.txt"), std::string(nova_presets_text()));
}
