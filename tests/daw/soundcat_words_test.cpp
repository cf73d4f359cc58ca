// The sound catalogue's role words, labels, kit genres, text helpers, and
// the drum-kit folder search.
#include "daw/soundcat/kit_folders.h"
#include "daw/soundcat/soundcat_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// In these cases a role inside brackets counts only when a comma closes it: "Warm (pad, soft)"
// gives pad, while "Warm (pad)" and "(bass - lead)" give none. Text before a dash is skipped, so
// "Zori - pluck / keys, poly" gives pluck. A bare word is taken without its spaces and case.
TEST(SoundcatWords, RoleOfDescription) {
    struct Case {
        const char* text;
        const char* role;  // "" for none
    } cases[] = {
        {"Soft keys (Zori - pluck / keys, poly)", "pluck"},
        {"(a) then (FX / Percussion)", ""},
        {"(bass - lead)", ""},
        {"", ""},
        {"Warm (pad)", ""},
        {"Warm (pad, soft)", "pad"},
        {" Bass ", "bass"},
    };
    for (const Case& c : cases) EXPECT_EQ(soundcat_role_of_description(c.text).value_or(""), c.role) << c.text;
}

TEST(SoundcatWords, RoleOfNameAndPartName) {
    // Words must match whole: "Kits", "Supersaw" and "dubsub" hold a role word inside a longer one
    // and fall back to "any".
    struct Case {
        const char* text;
        const char* role;
    } names[] = {{"Sub Drop", "bass"}, {"Kit Trap", "drums"}, {"Kits", "any"},      {"EP Soft", "pluck"},
                 {"Sweep Lead", "fx"}, {"Supersaw", "any"},   {"Big Saw", "lead"}, {"dubsub", "any"}};
    for (const Case& c : names) EXPECT_EQ(soundcat_role_of_name(c.text), c.role) << c.text;
    // The earlier word decides between "vocal lead" and "lead vocal". A part name with no role
    // word of its own, such as "drum loop", becomes pluck rather than "any".
    const Case parts[] = {{"Drums", "drums"}, {"drum loop", "pluck"}, {"vocal lead", "voice"}, {"lead vocal", "lead"},
                          {"string pad", "pad"}, {"strings", "pad"},   {"texture", "fx"},      {"arp", "pluck"},
                          {"sub bass", "bass"},  {"Chord Stab", "chords"}};
    for (const Case& c : parts) EXPECT_EQ(role_of_part_name(c.text), c.role) << c.text;
}

TEST(SoundcatWords, LabelsKitsAndText) {
    EXPECT_EQ(role_label("pluck"), "Pluck / Keys");
    EXPECT_EQ(role_label("any"), "");
    // Role words are matched with their case, so only the lower-case form has a label.
    EXPECT_EQ(role_label("Bass"), "");
    // The vectors are compared in order: rock comes before cinematic although "stadium" stands
    // first in the name.
    EXPECT_EQ(kit_genres("kit stadium rock"), (std::vector<std::string>{"rock", "cinematic"}));
    EXPECT_TRUE(kit_genres("Kit Trap ").empty());
    EXPECT_EQ(kit_genres("DEEP 808"), std::vector<std::string>{"trap"});
    // Two spaces in a row leave an empty word between them, and an empty text still gives one
    // empty word.
    EXPECT_EQ(collect_catalog_names("big  hit"), (std::vector<std::string>{"Big", "", "Hit"}));
    EXPECT_EQ(collect_catalog_names(""), std::vector<std::string>{""});
    // Capitals reach beyond ASCII and may lengthen a word, as ß becomes SS.
    EXPECT_EQ(collect_catalog_names("ßig élan"), (std::vector<std::string>{"SSig", "Élan"}));
    EXPECT_EQ(daw_replace_byte("a_b_c", '_', ' '), "a b c");
    EXPECT_EQ(daw_replace_byte("", '_', ' '), "");
}

class KitFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tovu_kits_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a folder left by an earlier run could otherwise add kits
        // to this one.
        fs::remove_all(root_);
        fs::create_directories(root_ / "S");
    }
    void TearDown() override { fs::remove_all(root_); }
    void file(const std::string& rel) {
        const fs::path p = root_ / "S" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    std::vector<std::string> find() {
        std::vector<std::string> out;
        // The cut drops the root and the separator after it. The root itself as a result would
        // make substr throw, so a kit reported there fails the test.
        for (const std::string& p : find_drum_kit_folders({(root_ / "S").string()}, 24))
            out.push_back(p.substr((root_ / "S").string().size() + 1));
        return out;
    }
    fs::path root_;
};

// Kicks and snares in sibling folders make their parent the kit, here Drums. The root, the folder
// whose kick is a .txt and the kit six levels down are not reported.
TEST_F(KitFolders, KickAndSnareTogether) {
    file("Kit A/Kick 01.wav");
    file("Kit A/Snare 01.wav");
    file("K/BD1.WAV");
    file("K/SD1.aif");
    file("Drums/Kicks/kick.wav");
    file("Drums/Snares/snare.wav");
    file("kick.wav");
    file("snare.wav");
    file("T/kick.txt");
    file("T/snare.wav");
    file("1/2/3/4/5/kit/kick.wav");
    file("1/2/3/4/5/kit/snare.wav");
    EXPECT_EQ(find(), (std::vector<std::string>{"Drums", "K", "Kit A"}));
}

TEST_F(KitFolders, ShallowFirstThenByPath) {
    file("B/kick.wav");
    file("B/snare.wav");
    file("A/X/kick.wav");
    file("A/X/snare.wav");
    // A counts through its subfolder A/X, and B precedes A/X because depth is compared before the
    // path.
    EXPECT_EQ(find(), (std::vector<std::string>{"A", "B", "A/X"}));
    EXPECT_TRUE(find_drum_kit_folders({}, 24).empty());
    EXPECT_EQ(find_drum_kit_folders({(root_ / "S").string()}, 1).size(), 1u);
}

}  // namespace
}  // namespace tovu::daw
