/*
 * Follows an imported song part on its way to an instrument. Free text is reduced to a known role
 * word, or the word is guessed from the part's name and notes; style, role, part number and tempo
 * then pick an entry from a palette. choose_import_instruments joins these steps for a whole song
 * and a parsed reply, and overrides reply words that don't fit the part. The catalogue passed
 * along can veto entries, which changes what the palettes offer.
 */
#include <gtest/gtest.h>

#include "aitools/import_choice.h"
#include "aitools/part_palette.h"
#include "aitools/role_palette.h"
#include "recipes/recipe_types.h"

using namespace tovu;
using namespace tovu::aitools;

namespace {

// A catalogue that refuses every Zori patch, so the palettes decide.
ImportCatalogue no_nova() {
    ImportCatalogue c;
    // Refuses by kind alone; style and name play no part.
    c.suits = [](std::string_view, std::string_view kind, std::string_view) { return kind != "nova"; };
    return c;
}

// Each tuple is start, length and key. A negative program means the part has none: has_program is
// false and the number is stored as 0. The default is program 0, which does count as set.
assist::ImportPart part(std::string name, std::vector<std::tuple<double, double, int>> notes, int program = 0) {
    assist::ImportPart p;
    p.name = std::move(name);
    for (auto [s, l, k] : notes) p.notes.push_back({s, l, static_cast<std::uint8_t>(k), 0.8f});
    p.has_program = program >= 0;
    p.program = static_cast<std::uint8_t>(program < 0 ? 0 : program);
    return p;
}

std::vector<std::tuple<double, double, int>> line(int key, double len = 0.5, int count = 8) {
    std::vector<std::tuple<double, double, int>> out;
    // One note per beat whatever the length, with keys cycling over three semitones: line(36)
    // plays 36, 37, 38, 36 and so on. Lengths up to 1 therefore don't overlap, and the part reads
    // as a single voice.
    for (int i = 0; i < count; ++i) out.emplace_back(i, len, key + (i % 3));
    return out;
}

// Four major triads, one every 4 beats: root 60 gives keys 60, 64 and 67, twelve notes in all.
std::vector<std::tuple<double, double, int>> chords(int root, double len) {
    std::vector<std::tuple<double, double, int>> out;
    for (int i = 0; i < 4; ++i)
        for (int k : {0, 4, 7}) out.emplace_back(i * 4.0, len, root + k);
    return out;
}

}  // namespace

TEST(ImportPalette, Picks) {
    // No suits function is set, which counts as accepting every entry.
    const ImportCatalogue plain;
    struct Case {
        const char* style;
        const char* role;
        std::uint64_t part;
        double tempo;
        PaletteEntry want;
    };
    // The part number moves through a role's palette, so two sub basses in one song differ: part 0
    // gets "Warm Sub" and part 1 "Void Sub". "Dubstep" with a capital finds the same style, and an
    // unknown role falls back to a lead.
    const Case cases[] = {
        {"dubstep", "wobble bass", 10, 140, {"growl", "neuro"}},
        {"techno", "sub bass", 0, 130, {"razuv", "Warm Sub"}},
        {"techno", "sub bass", 1, 130, {"razuv", "Void Sub"}},
        {"orchestral", "strings", 3, 90, {"auto", ""}},
        {"jazz", "supersaw lead", 2, 90, {"razuv", "Supersaw Lead"}},
        {"Dubstep", "growl bass", 0, 140, {"growl", "growl"}},
        {"pop", "no such role", 5, 120, {"razuv", "Supersaw Lead"}},
        {"house", "drums", 0, 100, {"drums", "Kit Electro 808"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pick_palette_entry(plain, c.style, c.role, c.part, c.tempo), c.want) << c.style << " / " << c.role;
    // A catalogue that refuses the Zori entries shortens the dubstep palette to seven.
    EXPECT_EQ(pick_palette_entry(no_nova(), "dubstep", "wobble bass", 10, 140), (PaletteEntry{"growl", "comb growl"}));
    EXPECT_EQ(pick_role_default("drums", 0, 100).second, "Kit Electro 808");
    // Tempo picks the house kit: 100 gives the 808 and 112 the 909. A tempo of 0 gives the 909 as
    // well, so it isn't treated as a slow song.
    EXPECT_EQ(pick_role_default("drums", 0, 0).second, "Kit House 909");
    EXPECT_EQ(pick_role_default("drums", 0, 112).second, "Kit House 909");
    // The acoustic styles never take a Zori patch.
    EXPECT_FALSE(nova_patch_for_part(ImportCatalogue{}, "orchestral", "warm pad", 0, 1, PartVoice::Poly));
    // Drums get no such patch even in a style that takes them for other roles.
    EXPECT_FALSE(nova_patch_for_part(ImportCatalogue{}, "dubstep", "drums", 0, 1, PartVoice::Mono));
}

TEST(ImportWordTests, Predicates) {
    recipes::Recipe r;
    r.tags = {"sub", "xy"};
    // Holds a pointer to r, so r has to outlive it.
    const recipes::RankedRecipe ranked{1.0, &r};
    // The text is padded with spaces so that whole words can be matched: "sub" is found here but
    // not inside "subby". The tag "xy" is refused though it stands in the text, being too short.
    EXPECT_TRUE(recipe_matches_words(" deep sub line ", ranked));
    EXPECT_FALSE(recipe_matches_words(" deep subby line ", ranked));
    EXPECT_FALSE(recipe_matches_words(" xy ", ranked));
    // The comparison is case-sensitive, so a capitalised word doesn't match lower-case text.
    EXPECT_FALSE(word_in_text(" sub ", "Sub"));
    EXPECT_FALSE(word_not_in_name("wobble bass", "bass"));
    EXPECT_TRUE(word_not_in_name("wobble bass", "basses"));
    EXPECT_FALSE(word_not_in_name("wobble bass", "ba"));
    EXPECT_FALSE(word_not_in_name("a  b", ""));
    ImportCatalogue refuse;
    refuse.suits = [](std::string_view, std::string_view, std::string_view) { return false; };
    EXPECT_FALSE(nova_preset_fits(refuse, "warm pad", false, "anything"));
    EXPECT_TRUE(nova_preset_fits(ImportCatalogue{}, "warm pad", false, "anything"));
}

TEST(ImportWords, CanonicalWords) {
    struct Case {
        const char* text;
        const char* want;  // "" for none
    };
    // Spacing, quotes and extra words fall away, and word order doesn't matter: "lead synth" gives
    // "synth lead". In the last row the accented letter stays in its word, so that word isn't
    // "bass" and only "piano" is recognised.
    const Case cases[] = {
        {"  Wobble   Bass ", "wobble bass"}, {"big wobble bass line", "wobble bass"}, {"pluck bass", "pluck bass"},
        {"lead synth", "synth lead"},       {"\"piano\".", "piano"},                  {"", ""},
        {"zz", ""},                         {"kazoo", ""},
        // Words are cut at every character that is not a letter or digit,
        // a dash outside ASCII too; letters outside ASCII stay in the word.
        {"growl\u2014reese", "growl bass"}, {"\u00abstrings\u00bb", "strings"}, {"b\u00e4ss piano", "piano"},
    };
    for (const Case& c : cases) EXPECT_EQ(canonical_instrument_word(c.text).value_or(""), c.want) << c.text;
}

TEST(ImportWords, NameAndNoteGuesses) {
    struct Case {
        assist::ImportPart p;
        const char* want;
    };
    // A telling name wins; "Untitled" leaves it to the notes. Low lines split by length, 1.0 for
    // "sub bass" and 0.25 for "rolling bass"; chords split the same way, 2.0 for a pad and 1.0 for
    // a stab. A line around 72 is a lead, while one around 60 is a pluck or, with shorter notes,
    // an arp.
    const Case cases[] = {
        {part("Reese", {}), "growl bass"},
        {part("Kick", {}, -1), "drums"},
        {part("Untitled", {}), "arp"},
        {part("Untitled", line(36, 1.0)), "sub bass"},
        {part("Untitled", line(36, 0.25)), "rolling bass"},
        {part("Untitled", chords(60, 2.0)), "warm pad"},
        {part("Untitled", chords(60, 1.0)), "stab chord"},
        {part("Untitled", line(72, 0.5)), "supersaw lead"},
        {part("Untitled", line(60, 0.5)), "pluck"},
        {part("Untitled", line(60, 0.25)), "arp"},
    };
    for (const Case& c : cases) EXPECT_EQ(instrument_for_part_words(c.p), c.want) << c.p.name;
    // With an even count the upper of the two middle keys is taken: 40 and 50 give 50, not 45. No
    // notes give 0.
    EXPECT_EQ(median_part_key(part("x", {{0, 1, 40}, {1, 1, 50}})), 50);
    EXPECT_EQ(median_part_key(part("x", {})), 0);
}

TEST(ImportChoice, RecordedReplyChoosesPerPart) {
    assist::ImportSong song;
    song.tempo = 140;
    song.parts.push_back(part("Drums", line(36, 0.25), -1));
    song.parts.push_back(part("Bass", line(36, 0.5)));
    song.parts.push_back(part("Chords", chords(60, 1.0)));
    song.parts.push_back(part("High", line(76, 0.5)));
    assist::ImportPart audio = part("Loop", {});
    // Marks the part as placed audio, which needs no instrument and so gets no choice.
    audio.audio_placements = 2;
    song.parts.push_back(audio);
    assist::ImportPart hat = part("Hat 01", {{0, 0.1, 42}}, -1);
    hat.sample_slot = 3;
    hat.drum_sample = true;
    song.parts.push_back(hat);
    const assist::ImportReply reply = assist::parse_import_reply(
        R"(<think>the bass wobbles</think>{"style": "dubstep", "parts": [{"part": 0, "role": "warm pad"},)"
        R"({"part": 1, "role": "Sub Bass"}, {"part": 2, "role": "supersaw lead"}, {"part": 3, "role": "sub bass"},)"
        R"({"part": 5, "role": "drums", "sample": "Closed Hat!"}]})");
    const auto choices = choose_import_instruments(song, reply, "dubstep", 7, no_nova());
    // Six parts give five choices, because the audio part is left out. From there on the position
    // in the list and the part number differ: choices[4] is part 5.
    ASSERT_EQ(choices.size(), 5u);
    // A drum channel is drums whatever the reply says.
    EXPECT_EQ(choices[0].word, "drums");
    EXPECT_EQ(choices[0].kind, "drums");
    EXPECT_EQ(choices[0].line.find("guessed"), std::string::npos);
    EXPECT_EQ(choices[1].word, "sub bass");
    // Chords with a lead word are guessed, then turned into chords.
    EXPECT_EQ(choices[2].word, "stab chord");
    EXPECT_NE(choices[2].line.find(" (guessed from name and range)"), std::string::npos);
    // A bass word on a high part is replaced by the guess.
    EXPECT_EQ(choices[3].word, "supersaw lead");
    EXPECT_EQ(choices[3].part, 3u);
    EXPECT_EQ(choices[4].part, 5u);
    EXPECT_EQ(choices[4].kind, "lib");
    // The sample name "Closed Hat!" is lower-cased and loses its punctuation before it becomes a
    // library search.
    EXPECT_EQ(choices[4].name, "closed hat");
    EXPECT_EQ(choices[4].line, "drum sample: \"closed hat\" from the library, else its own sample");
    // The same inputs give the same choice.
    const auto again = choose_import_instruments(song, reply, "dubstep", 7, no_nova());
    for (std::size_t i = 0; i < choices.size(); ++i) EXPECT_EQ(again[i].line, choices[i].line);
    // Acoustic styles drop a reply word for programs below 80 and give drums General MIDI.
    const auto orch = choose_import_instruments(song, reply, "orchestral", 0, no_nova());
    EXPECT_EQ(orch[0].kind, "auto");
    EXPECT_EQ(orch[0].line, "drums - General MIDI (soundfont or built-in)");
    // The bass part has program 0, below 80, so in this style its "Sub Bass" from the reply is
    // dropped and the word is guessed.
    EXPECT_NE(orch[1].line.find("guessed"), std::string::npos);
}

TEST(ImportChoice, UsageCapAndRecipeGates) {
    assist::ImportSong song;
    for (int i = 0; i < 5; ++i) song.parts.push_back(part("Part", chords(60, 2.0)));
    assist::ImportReply reply;
    // All five parts ask for the same word, which is what brings the cap into play.
    for (std::uint64_t i = 0; i < 5; ++i) reply.roles.emplace_back(i, "strings");
    const auto choices = choose_import_instruments(song, reply, "pop", 0, no_nova());
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0].word, "strings");
    EXPECT_EQ(choices[1].word, "strings");
    // The cap is 2 for five melodic parts.
    EXPECT_EQ(choices[2].word, "warm pad");
    // No recipe comes back for the jazz style, for strings in dubstep or for a blank style.
    EXPECT_FALSE(pick_import_recipe("jazz", "warm pad", 0, 0, "pad", {}, PartVoice::Unknown));
    EXPECT_FALSE(pick_import_recipe("dubstep", "strings", 0, 0, "pad", {}, PartVoice::Unknown));
    EXPECT_FALSE(pick_import_recipe("  ", "warm pad", 0, 0, "pad", {}, PartVoice::Unknown));
    // A name the catalogue doesn't list still gives a usable choice, with a reference built from
    // kind and name. For an unknown kind, below, the reference holds the kind alone.
    const InstrumentChoice fallback = instrument_choice_for(ImportCatalogue{}, "recipe", "abc");
    EXPECT_EQ(fallback.sound_ref, "recipe:abc");
    EXPECT_EQ(fallback.label, "recipe: abc");
    const InstrumentChoice unknown = instrument_choice_for(ImportCatalogue{}, "nosuchkind", "x");
    EXPECT_EQ(unknown.sound_ref, "kind:nosuchkind");
    ImportCatalogue cat;
    cat.entries.push_back({"razuv", "Warm Sub", "Warm Sub", "", "instruments/Razuv/Warm Sub.tovu", "bass"});
    // The search ignores case and outer spaces. A hit takes the entry's path as its reference, and
    // its label starts with the entry's last field, "bass", not with the kind.
    const InstrumentChoice found = instrument_choice_for(cat, "razuv", " warm sub ");
    EXPECT_EQ(found.sound_ref, "instruments/Razuv/Warm Sub.tovu");
    EXPECT_EQ(found.label, "bass: Warm Sub");
}

TEST(RolePalette, OneLinePerRole) {
    ImportCatalogue c = no_nova();
    const std::string text = describe_song_roles("orchestral", c);
    EXPECT_NE(text.find("Roles: drums = a drum kit;"), std::string::npos);
    // The line breaks on both sides pin the whole line, so nothing may follow the soundfont text.
    // It agrees with the "auto" entry that orchestral strings get in the Picks test.
    EXPECT_NE(text.find("\n- strings: General MIDI soundfont (real sampled instruments)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n- hyper lead: "), std::string::npos);
    std::size_t lines = 0;
    // Stepping on by one character from each hit is enough, since the next match needs a new line
    // break.
    for (std::size_t at = text.find("\n- "); at != std::string::npos; at = text.find("\n- ", at + 1)) ++lines;
    // The instrument guide's ten and the sound recipes and drum kits lines, then 30 roles.
    EXPECT_GE(lines, 30u);
    EXPECT_TRUE(text.ends_with("\n"));
}
