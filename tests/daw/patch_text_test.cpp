/*
 * Checks the text form of patches in both directions: parse_patch_text reads lines of settings and
 * effects, write_patch_text produces them, and the bank splitters cut a longer text at its
 * bracketed headings. Much of the file is tables of input and wanted result, compared as whole
 * values. The round-trip tests write first and then parse the result, so they tie the writer to
 * the reader's rules: whatever the reader would take for something else, the writer has to change
 * or leave out.
 */
#include "daw/patch/patch_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tovu::daw {
namespace {

using Params = std::vector<std::pair<std::string, float>>;

TEST(PatchText, ReadsTheCanonicalExample) {
    PatchText p = parse_patch_text(
        "# Tovu Rodiv E patch \xE2\x80\x94 edit freely; load from the Instrument tab\n"
        "name = \"Electric Grand Piano\"\n"
        "type = synth\n"
        "wave=0.670 sub=0.150 add=1.000 fm=0.350 cutoff=0.877 reso=0.050 filt_env=0.000\n"
        "fx Chorus mix=0.350 rate=0.200 depth=0.500\n");
    EXPECT_EQ(p.name, "Electric Grand Piano");
    EXPECT_EQ(p.type, "synth");
    ASSERT_EQ(p.params.size(), 7u);
    // Exact float equality works because the parsed decimal and the literal round to the same
    // nearest float. Settings keep the order of the text.
    EXPECT_EQ(p.params.front(), (std::pair<std::string, float>{"wave", 0.67f}));
    // The underscore in a plain key reads as a space, so this is "filt env".
    EXPECT_EQ(p.params.back(), (std::pair<std::string, float>{"filt env", 0.0f}));
    ASSERT_EQ(p.fx.size(), 1u);
    EXPECT_EQ(p.fx[0], (PatchFx{"Chorus", {{"mix", 0.35f}, {"rate", 0.2f}, {"depth", 0.5f}}}));
}

TEST(PatchText, LineRules) {
    struct Case {
        const char* text;
        PatchText want;
    };
    // Builds the wanted result with the type first, since "synth" is what a text without a type
    // line gives.
    auto with = [](std::string type, std::string name, Params params, std::vector<PatchFx> fx = {},
                   std::string file = "") {
        PatchText p;
        p.type = std::move(type);
        p.name = std::move(name);
        p.params = std::move(params);
        p.fx = std::move(fx);
        p.file = std::move(file);
        return p;
    };
    // Blanks around '=' are forgiven only in part: one on either side is dropped, but two after it
    // lose the setting and two before it leave an empty key. A key with a dot keeps its
    // underscores. Repeated settings stay as separate entries in order, while a later type
    // replaces an earlier one. On an effect line the name is a single word, further loose words
    // are skipped, and neither a spaced '=' nor a quoted number gives a setting. The lower-case
    // "fx" is required: "FX" makes the line an ordinary settings line.
    const Case cases[] = {
        {"", with("synth", "", {})},
        {"cutoff = 0.5", with("synth", "", {{"cutoff", 0.5f}})},
        {"cutoff =0.5", with("synth", "", {{"cutoff", 0.5f}})},
        {"cutoff= 0.5", with("synth", "", {{"cutoff", 0.5f}})},
        {"cutoff  =  0.5", with("synth", "", {{"cutoff", 0.5f}})},
        {"cutoff=  0.5", with("synth", "", {})},
        {"cutoff  =0.5", with("synth", "", {{"", 0.5f}})},
        {"cutoff\t=\t0.5", with("synth", "", {})},
        {"filt_env=0.4 a.b_c=1 odd/even=0.500", with("synth", "", {{"filt env", 0.4f}, {"a.b_c", 1.0f}, {"odd/even", 0.5f}})},
        {"type = growl  wave=0.3", with("growl", "", {{"wave", 0.3f}})},
        {"type=\"razuv\"\ntype=voice", with("voice", "", {})},
        // A '#' inside double quotes belongs to the name; outside it is a comment.
        {"name = \"Lead # 2\"", with("synth", "Lead # 2", {})},
        {"name = \"Lead # 2\" # comment \"x", with("synth", "Lead # 2", {})},
        {"a=1 # \"b=2\"", with("synth", "", {{"a", 1.0f}})},
        {"name=Solo", with("synth", "Solo", {})},
        {"names=0.5", with("synth", "", {{"names", 0.5f}})},
        {"names=word", with("synth", "", {})},
        {"file = \"\"/s/a.wav\"\" ", with("synth", "", {}, {}, "/s/a.wav")},
        {"fx Reverb mix = 0.2", with("synth", "", {}, {PatchFx{"Reverb", {}}})},
        {"fx Reverb", with("synth", "", {}, {PatchFx{"Reverb", {}}})},
        {"fx", with("synth", "", {})},
        {"FX Reverb mix=0.2", with("synth", "", {{"mix", 0.2f}})},
        {"fx Split Drive drive=0.5", with("synth", "", {}, {PatchFx{"Split", {{"drive", 0.5f}}}})},
        // Underscores in effect words read as spaces only where that gives a
        // factory effect name, or one of that effect's parameter names.
        {"fx Split_Drive mono_low=1 drive=0.5 odd_key=2",
         with("synth", "", {}, {PatchFx{"Split Drive", {{"mono low", 1.0f}, {"drive", 0.5f}, {"odd_key", 2.0f}}}})},
        {"fx Tovu_Master b1_ratio=0.5", with("synth", "", {}, {PatchFx{"Tovu Master", {{"b1 ratio", 0.5f}}}})},
        {"fx My_Effect a_b=1", with("synth", "", {}, {PatchFx{"My_Effect", {{"a_b", 1.0f}}}})},
        {"fx Delay time=\"0.5\"", with("synth", "", {}, {PatchFx{"Delay", {}}})},
        {"gain=\"0.5\" x= y=abc z", with("synth", "", {{"gain", 0.5f}})},
        {"a=1e-2 b=-.5 c=5. d=+2", with("synth", "", {{"a", 0.01f}, {"b", -0.5f}, {"c", 5.0f}, {"d", 2.0f}})},
        {"a=1\r\nb=2\r\n", with("synth", "", {{"a", 1.0f}, {"b", 2.0f}})},
        {"a=1\nb=2\na=3", with("synth", "", {{"a", 1.0f}, {"b", 2.0f}, {"a", 3.0f}})},
        {"\xE3\x80\x80 a=1 \xC2\xA0", with("synth", "", {{"a", 1.0f}})},
        {"[3]\nloose words", with("synth", "", {})},
    };
    // The whole struct is compared, so a field the case does not mention must still have its
    // default.
    for (const Case& c : cases) EXPECT_EQ(parse_patch_text(c.text), c.want) << c.text;
}

TEST(PatchText, SpacedEffectNamesAndKeysSurviveAWriteAndARead) {
    const std::vector<PatchFx> fx = {
        PatchFx{"Split Drive", {{"mono low", 1.0f}, {"drive", 0.4f}}},
        PatchFx{"Shimmer Verb", {{"mix", 0.3f}}},
        PatchFx{"Tovu Master", {{"lim rel", 0.5f}, {"b4 width", 0.75f}}},
        PatchFx{"Reverb", {{"mix", 0.25f}}},
    };
    // The effect values have at most two decimals, so writing them with three loses nothing and
    // the lists can be compared exactly afterwards.
    const std::string text = write_patch_text("synth", "Keys # 1", {{"filt env", 0.25f}}, fx);
    // Effect names and keys are written with underscores because a blank would end the word when
    // the line is read.
    EXPECT_NE(text.find("\nfx Split_Drive mono_low=1.000 drive=0.400\n"), std::string::npos) << text;
    const PatchText back = parse_patch_text(text);
    EXPECT_EQ(back.name, "Keys # 1");
    EXPECT_EQ(back.fx, fx);
}

TEST(PatchText, SpecialNumbers) {
    PatchText p = parse_patch_text("a=nan b=INF c=-Infinity d=1e999 e=0x10 f=inf2");
    // Four of six remain: the hexadecimal form and "inf2" are not accepted as numbers. 1e999 is
    // too large for a float but is kept as infinity, not dropped.
    ASSERT_EQ(p.params.size(), 4u);
    EXPECT_TRUE(std::isnan(p.params[0].second));
    EXPECT_EQ(p.params[1].second, INFINITY);
    EXPECT_EQ(p.params[2].second, -INFINITY);
    EXPECT_EQ(p.params[3].second, INFINITY);
}

TEST(PatchText, WriterLinesAndRoundTrip) {
    Params params;
    // Enough settings to force several line breaks, with values such as 1 / 44 = 0.0227 that three
    // decimals cannot hold.
    for (int i = 0; i < 44; ++i) params.emplace_back("param " + std::to_string(i), i / 44.0f);
    params.emplace_back("k.with_dot", 0.67f);
    std::string text = write_patch_text("growl", "Wob", params, {PatchFx{"OTT", {{"depth", 0.5f}}}});
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // without scanning the text.
    EXPECT_EQ(text.rfind("# Tovu Zarad patch \xE2\x80\x94 edit freely; load from the Instrument tab\n"
                         "name = \"Wob\"\ntype = growl\nparam_0=0.000 param_1=0.023 ", 0), 0u)
        << text;
    std::size_t start = 0;
    // Walks the text line by line. Each line has to end in a line feed, stay within 88 bytes and
    // carry no blank at its end, which a wrap after a separator could leave behind.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        ASSERT_NE(nl, std::string::npos);
        std::string line = text.substr(start, nl - start);
        EXPECT_LE(line.size(), 88u) << line;
        EXPECT_NE(line.back(), ' ') << line;
        start = nl + 1;
    }
    EXPECT_NE(text.find("\nfx OTT depth=0.500\n"), std::string::npos);
    PatchText back = parse_patch_text(text);
    EXPECT_EQ(back.type, "growl");
    EXPECT_EQ(back.name, "Wob");
    ASSERT_EQ(back.params.size(), params.size());
    EXPECT_EQ(back.params[1].first, "param 1");
    // The value comes back as written, rounded to 0.023, not as the 1 / 44 that went in.
    EXPECT_FLOAT_EQ(back.params[1].second, 0.023f);
    EXPECT_EQ(back.params.back().first, "k.with_dot");
    // A piece longer than a line stands alone.
    std::string longkey(100, 'k');
    // With "=0.500" the long key takes 106 bytes. It is neither split nor dropped, and the short
    // settings before and after it move to lines of their own.
    std::string t2 = write_patch_text("synth", "n", {{"a", 1}, {longkey, 0.5f}, {"b", 0}}, {});
    EXPECT_NE(t2.find("\na=1.000\n" + longkey + "=0.500\nb=0.000\n"), std::string::npos) << t2;
    EXPECT_EQ(patch_type_label("nova"), "Tovu Zori");
    // A type without its own label gets the one seen in the heading of the synth example above.
    EXPECT_EQ(patch_type_label("sf2"), "Tovu Rodiv E");
}

// What the writer writes reads back as the same name and settings; what the
// line format cannot hold is changed or listed visibly, never cut silently
// (nor read back as another line).
TEST(PatchText, WrittenNamesAndSettingsReadBack) {
    struct Case {
        const char* label;
        std::string name;
        Params params;
        std::string want_name;
        Params want_params;
        std::string left_out;  // the comment listing what was not written
    };
    Params full;  // four pieces "aa...a0=0.500 " of 22 bytes fill a line
    for (int i = 0; i < 4; ++i) full.emplace_back(std::string(14, 'a') + char('0' + i), 0.5f);
    // The four pieces take 4 * 22 - 1 = 87 bytes without the last blank, so "name=0.250" would
    // begin the next line, where it reads as the patch's name.
    Params full_then_name = full;
    full_then_name.emplace_back("name", 0.25f);
    // A '#' belongs to the name only while a quote is open. Written in quotes, a "b #c would have
    // two quotes before the '#', closing the string too early, so the inner quote becomes an
    // apostrophe; Say "hi" #1 has three and stays as it is. Quotes at both ends would be stripped
    // on reading, so they change too. Control characters turn into blanks. The keys "name" and
    // "file" are lost only where they would start a line, but "type" is left out even after
    // another setting.
    const Case cases[] = {
        {"hash in name", "Bass #2", {{"a", 1}}, "Bass #2", {{"a", 1}}, ""},
        {"quote in name", "a\"b", {}, "a\"b", {}, ""},
        {"quotes around hash", "Say \"hi\" #1", {}, "Say \"hi\" #1", {}, ""},
        {"quote before hash", "a \"b #c", {}, "a 'b #c", {}, ""},
        {"quoted name", "\"Lead\"", {}, "'Lead'", {}, ""},
        {"line feed in name", "two\nlines", {{"a", 1}}, "two lines", {{"a", 1}}, ""},
        {"forged lines in name", "x\"\rtype = slicer\nfx Bad\x7f", {{"a", 1}}, "x\" type = slicer fx Bad ", {{"a", 1}}, ""},
        {"carriage return in key", "n", {{"a\rb", 1}, {"c", 2}}, "n", {{"c", 2}}, "a b=1.000"},
        {"blanks around name", "  pad  ", {}, "  pad  ", {}, ""},
        {"name key first", "n", {{"name", 0.5f}, {"b", 2}}, "n", {{"b", 2}}, "name=0.500"},
        {"file key first", "n", {{"file", 0.5f}}, "n", {}, "file=0.500"},
        {"name and file keys after another", "n", {{"a", 1}, {"name", 0.5f}, {"file", 0.25f}}, "n",
         {{"a", 1}, {"name", 0.5f}, {"file", 0.25f}}, ""},
        {"name key starting a new line", "n", full_then_name, "n", full, "name=0.250"},
        {"type key", "n", {{"a", 1}, {"type", 0.5f}}, "n", {{"a", 1}}, "type=0.500"},
        {"hash in key", "n", {{"a#b", 1}, {"c", 2}}, "n", {{"c", 2}}, "a#b=1.000"},
        {"equals in key", "n", {{"a=b", 1}}, "n", {}, "a=b=1.000"},
        {"tab in key", "n", {{"a\tb", 1}, {"c", 2}}, "n", {{"c", 2}}, "a b=1.000"},
        {"blank in dotted key", "n", {{"a.b c", 1}}, "n", {}, "a.b c=1.000"},
        {"line feed in key", "n", {{"a\nb", 1}}, "n", {}, "a b=1.000"},
    };
    for (const Case& c : cases) {
        // The one effect is there so that an "fx" line forged by a name would raise the count
        // above 1.
        const std::string text = write_patch_text("growl", c.name, c.params, {PatchFx{"OTT", {{"depth", 0.5f}}}});
        const PatchText back = parse_patch_text(text);
        EXPECT_EQ(back.name, c.want_name) << c.label;
        EXPECT_EQ(back.type, "growl") << c.label;
        EXPECT_EQ(back.params, c.want_params) << c.label;
        EXPECT_EQ(back.fx.size(), 1u) << c.label;
        // Every line is one of the writer's own: no name starts a line.
        std::size_t type_lines = 0, fx_lines = 0;
        // Visits the start of each line, and each comparison adds 0 or 1. A match in the middle of
        // a line, as in the flattened "type = slicer" name, is not counted.
        for (std::size_t at = 0; at < text.size();) {
            type_lines += text.compare(at, 7, "type = ") == 0;
            fx_lines += text.compare(at, 3, "fx ") == 0;
            const std::size_t nl = text.find('\n', at);
            at = nl == std::string::npos ? text.size() : nl + 1;
        }
        EXPECT_EQ(type_lines, 1u) << c.label << "\n" << text;
        EXPECT_EQ(fx_lines, 1u) << c.label << "\n" << text;
        EXPECT_EQ(text.find('\r'), std::string::npos) << c.label;
        const std::string comment = "\n# not written, the text has no form for: " + c.left_out + "\n";
        // Both sides are booleans: a case with left_out text needs exactly this listing line, with
        // line breaks and tabs in keys shown as blanks.
        EXPECT_EQ(text.find(comment) != std::string::npos, !c.left_out.empty()) << c.label << "\n" << text;
    }
}

TEST(PatchText, Banks) {
    auto bank = split_patch_bank("[0]\nname = \"A\"\n[1]\n\n[2]\nname=\"C\"\ntype=growl\n");
    ASSERT_EQ(bank.size(), 3u);
    EXPECT_EQ(bank[0].name, "A");
    // A heading with nothing below it still yields an entry, so the later patches keep their
    // positions.
    EXPECT_EQ(bank[1], PatchText{});
    EXPECT_EQ(bank[2].type, "growl");
    // Settings before the first heading belong to no patch and are dropped, as is the section with
    // an empty heading. "riser" has no settings but stays.
    auto named = split_named_patch_bank("x=1\n[wobble]\npos=0.150\n[]\na=1\n[riser]\n");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].first, "wobble");
    EXPECT_EQ(named[0].second.params, (Params{{"pos", 0.15f}}));
    EXPECT_EQ(named[1].first, "riser");
}

}  // namespace
}  // namespace tovu::daw
