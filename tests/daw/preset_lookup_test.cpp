/*
 * Checks how a preset file is found from an instrument kind and a wanted name. The plain tests
 * feed text straight to the helpers that read type and name lines and turn file stems into display
 * names. The fixture tests write small files into a fresh folder tree and search it, first for an
 * equal name and then for a matching ending. The expected path shows which file and which pass
 * won.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "daw/patch/preset_lookup.h"

namespace fs = std::filesystem;
using tovu::daw::find_instrument_preset;

namespace {

// Gives each test its own tree, named after the seed and the test, with the bank folders already
// made.
class PresetLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tovu_preset_lookup_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears a tree left by an earlier run with the same seed and test name, since a stray
        // file could win a search.
        fs::remove_all(root);
        fs::create_directories(root / "instruments" / "Zarad");
        fs::create_directories(root / "instruments" / "GM");
        fs::create_directories(root / "instruments" / "Electronic GM");
        fs::create_directories(root / "instruments" / "Zori");
    }
    void TearDown() override { fs::remove_all(root); }
    // The folder must exist already: an output stream creates no directories and would fail here
    // without a word.
    void write(const fs::path& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    std::optional<std::string> find(std::string_view kind, std::string_view name) {
        return find_instrument_preset(kind, name, root.string());
    }
    std::string path(const fs::path& rel) { return (root / rel).string(); }
    fs::path root;
};

}  // namespace

TEST(PresetLookupLines, TypeNameAndStem) {
    // Leading blanks and a run of equals signs and blanks are skipped, then one word is taken. The
    // key is matched as a bare prefix, which is why "typed" yields "d".
    EXPECT_EQ(tovu::daw::preset_type_line("# c\n  type = = synth extra\nname = \"A\"\n"), "synth");
    EXPECT_EQ(tovu::daw::preset_type_line("name=\"x\"\n"), "");
    EXPECT_EQ(tovu::daw::preset_type_line("typed\n"), "d");
    // A name line without quotes is passed over and the search goes on to the next one.
    EXPECT_EQ(tovu::daw::preset_name_line("name = broken\nname = \"Big One\"\n"), std::optional<std::string>("Big One"));
    EXPECT_EQ(tovu::daw::preset_name_line("title = \"x\""), std::nullopt);
    // A leading number goes first, then "Zarad", then "Zori", each at most once and in that order.
    // So 12_Zarad_Zori_Wet shrinks to "Wet", while Zori_Zarad_X keeps "Zarad". Blanks before the
    // digits keep the number in the name.
    const std::pair<const char*, const char*> stems[] = {
        {"07_Growl_Big_Bass", "Growl Big Bass"}, {"Zori_Hungry_Zarad", "Hungry Zarad"},
        {"12_Zarad_Zori_Wet", "Wet"},            {"Zori_Zarad_X", "Zarad X"},
        {"  3_Chip_Lead", "3 Chip Lead"},        {"99", ""}};
    for (const auto& [stem, want] : stems) EXPECT_EQ(tovu::daw::preset_stem_name(stem), want) << stem;
}

TEST_F(PresetLookupTest, ExactThenSuffixPass) {
    write("instruments/Zarad/07_Growl_Big_Bass.tovu", "type = growl\n");
    write("instruments/Zarad/08_Clean_Bass.tovu", "type = growl\n");
    EXPECT_EQ(find("growl", "growl big bass"), path("instruments/Zarad/07_Growl_Big_Bass.tovu"));
    EXPECT_EQ(find("growl", "CLEAN BASS"), path("instruments/Zarad/08_Clean_Bass.tovu"));
    // "bass": both end with it; the first listed wins.
    EXPECT_EQ(find("growl", "bass"), path("instruments/Zarad/07_Growl_Big_Bass.tovu"));
    // The wanted name may end with the display name.
    EXPECT_EQ(find("growl", "very clean bass"), path("instruments/Zarad/08_Clean_Bass.tovu"));
    // Every display name ends with the empty string, so the first listed file is the answer.
    EXPECT_EQ(find("growl", ""), path("instruments/Zarad/07_Growl_Big_Bass.tovu"));
    EXPECT_EQ(find("growl", "piano"), std::nullopt);
    EXPECT_EQ(find("Growl", "bass"), std::nullopt);  // unknown kinds look in the GM folders
}

TEST_F(PresetLookupTest, NameLineGivesASecondEntry) {
    write("instruments/Zori/Zori_Hungry_Zarad.tovu", "name = \"Hungry Zarad\"\ntype = nova\n");
    // The stem gives the name "x1" and the name line gives "Crystal Pluck"; the file has no type
    // line and is still found under nova.
    write("instruments/Zori/x1.tovu", "name = \"Crystal Pluck\"\n");
    write("instruments/Zori/readme.txt", "name = \"Readme\"\n");
    EXPECT_EQ(find("nova", "hungry zarad"), path("instruments/Zori/Zori_Hungry_Zarad.tovu"));
    EXPECT_EQ(find("nova", "Crystal Pluck"), path("instruments/Zori/x1.tovu"));
    EXPECT_EQ(find("nova", "readme"), std::nullopt);
}

TEST_F(PresetLookupTest, DrumsAndSynthFolders) {
    write("instruments/kit.tovu", "type = drums\nname = \"Warm Pad\"\n");
    write("instruments/lead.tovu", "type = synth\nname = \"Warm Pad\"\n");
    // Marked as drums, yet found below as a synth preset: in the GM folder the type line does not
    // decide.
    write("instruments/GM/warm_pad.tovu", "type = drums\n");
    write("instruments/Electronic GM/warm_pad.tovu", "anything\n");
    EXPECT_EQ(find("drums", "warm pad"), path("instruments/kit.tovu"));
    EXPECT_EQ(find("drums", "lead"), std::nullopt);  // synth files are not drum kits
    // Entries from the two GM folders carry the prefix "GM: " or "Electronic: " in their display
    // names, so a prefixed name picks one folder exactly.
    EXPECT_EQ(find("synth", "GM: Warm Pad"), path("instruments/GM/warm_pad.tovu"));
    EXPECT_EQ(find("synth", "Electronic: Warm Pad"), path("instruments/Electronic GM/warm_pad.tovu"));
    // Plain "warm pad": nothing equals it exactly but the synth file's name
    // line; the suffix pass would take the Electronic GM entry first.
    EXPECT_EQ(find("synth", "warm pad"), path("instruments/lead.tovu"));
    EXPECT_EQ(find("synth", "kit"), std::nullopt);
}

TEST(PresetLookupRoot, MissingFoldersFindNothing) {
    // A missing folder counts as an empty one; no filesystem exception may reach the caller.
    EXPECT_EQ(find_instrument_preset("nova", "x", "/nonexistent/folder/for/tovu"), std::nullopt);
    EXPECT_TRUE(tovu::daw::instrument_preset_entries("chip", "/nonexistent/folder/for/tovu").empty());
}
