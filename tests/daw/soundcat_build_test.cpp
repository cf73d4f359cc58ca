/*
 * Builds the sound catalogue from patches, samples and recipes laid out in a temporary folder,
 * then checks the entries' labels, aliases, paths, roles, groups and order. The fixture enters a
 * fresh folder before each test and returns afterwards; because the working folder belongs to the
 * whole process, these tests cannot run side by side in threads. put lays out the files,
 * build_soundcat reads them, and find picks entries out by label. The last test works on patch
 * text alone and needs no folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "daw/soundcat/soundcat_build.h"

using namespace tovu::daw;
namespace fs = std::filesystem;

namespace {

// Runs in a fresh working folder, since the catalogue reads relative paths.
class SoundcatFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("tovu_soundcat_build_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // One level down, so that "../samples" stays inside the fixture.
        fs::create_directories(dir_ / "w");
        fs::current_path(dir_ / "w");
    }
    void TearDown() override {
        // The old folder is restored first, since dir_ contains the current one and is about to be
        // deleted.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a build reads it. Parent folders are created because ofstream does not make them.
    static void put(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    // Returns the first entry with exactly this label, or null. The pointer refers into the
    // caller's vector and is valid only until that vector is changed or reassigned.
    static const SoundCatEntry* find(const std::vector<SoundCatEntry>& all, std::string_view label) {
        for (const SoundCatEntry& e : all)
            if (e.label == label) return &e;
        return nullptr;
    }
    fs::path old_, dir_;
};

}  // namespace

TEST_F(SoundcatFolder, EmptyFoldersGiveTheSampleKitAlone) {
    const auto all = build_soundcat("", {});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (SoundCatEntry{"Drum kit: your sample folders (by drum name)", "your sample folders", "", "smpkit:",
                                     {}, "sampler", "drums", "sample kit"}));
}

TEST_F(SoundcatFolder, EntriesOfEverySource) {
    put("instruments/Zori/Zori_Qq_Zz.tovu", "type = nova\n");
    // With a name line, the label and its role word come from that name ("Bass: Qq Bass Two"),
    // while the alias comes from the file name without its group prefix ("Other").
    put("instruments/Zori/Zori_Other.tovu", "type = nova\nname = \"Qq Bass Two\"\n");
    put("instruments/Chip/Chip Qq Square Lead.tovu", "type = chip\n");
    put("instruments/Cinema/Cinema Qq Lead Riser.tovu", "type = cinema\n");
    put("instruments/Razuv/Razuv Qq Thing.tovu", "type = razuv\n");
    put("instruments/Voice/Voice Aria.tovu", "type = voice\n");
    put("instruments/Qq Organ.tovu", "type = synth\nname = \"Organ One\"\n");
    put("instruments/Kit Trap.tovu", "type = drums\n");
    put("instruments/notes.tovu", "type = sampler\n");
    put("instruments/GM/1 Acoustic Grand Piano.tovu", "type = synth\nname = \"Grand\"\n");
    put("instruments/GM/34 Fingered Bass.tovu", "type = synth\n");
    // The number 200 is outside General MIDI's 1 to 128, and the next file has no number at all.
    // Both still get an entry: the first with role "fx", the second with "pluck", the same as
    // program 1.
    put("instruments/GM/200 X.tovu", "type = synth\n");
    put("instruments/GM/Piano.tovu", "type = synth\n");
    put("instruments/User/my_pad.tovu", "type = sf2\n");
    put("instruments/User/skip.tovu", "type = sampler\n");
    // The upper-case extension is accepted and kept in the path, while the .mp3 next to it gives
    // no entry.
    put("samples/FX/big_impact.WAV", "");
    put("samples/FX/x.mp3", "");
    put("samples/FX/hit__low.wav", "");
    put("assets/soundfonts/GeneralUser.sf2", "");
    // The first field becomes the path ("recipe:p1") and the third selects the label prefix:
    // "pluck" gives "FX" and "chord" gives "Chords". The "none" recipe is left out of the
    // catalogue.
    const std::vector<CatalogueRecipe> recipes = {{"p1", "Soft Pluck", "pluck", "synth", {"pop"}},
                                                  {"m1", "Master", "fx", "none", {}},
                                                  {"c1", "Stabs", "chord", "nova", {}}};
    const auto all = build_soundcat("", recipes);

    // Without a name line the file name serves: the "Zori_" prefix goes and underscores turn into
    // spaces. The label starts with a bare colon because no role was recognised.
    const SoundCatEntry* zori = find(all, ": Qq Zz");
    ASSERT_TRUE(zori) << "no role word in the name: any";
    EXPECT_EQ(zori->alias, "Qq Zz");
    EXPECT_EQ(zori->path, "instruments/Zori/Zori_Qq_Zz.tovu");
    const SoundCatEntry* named = find(all, "Bass: Qq Bass Two");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->alias, "Other");
    EXPECT_EQ(named->group, "Zori");
    const SoundCatEntry* chip = find(all, "Lead: Qq Square Lead");
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->name, "Qq Square Lead");
    EXPECT_TRUE(find(all, "FX: Qq Lead Riser"));  // cinema: fx whatever the name says
    EXPECT_TRUE(find(all, ": Qq Thing"));
    const SoundCatEntry* voice = find(all, "Aria");
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->role, "voice");
    // For a patch directly under instruments the sources are swapped compared with Zori: the label
    // is the file name and the alias is the name line.
    const SoundCatEntry* organ = find(all, "Qq Organ");
    ASSERT_TRUE(organ);
    EXPECT_EQ(organ->alias, "Organ One");
    EXPECT_EQ(organ->group, "Rodiv E");
    const SoundCatEntry* kit = find(all, "Kit Trap");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->genres, (std::vector<std::string>{"trap", "witch house"}));
    // The sampler patch notes.tovu is not listed.
    EXPECT_FALSE(find(all, "notes"));

    struct Gm {
        const char* label;
        const char* alias;
        std::string_view role;
    };
    // The leading program number is dropped from the label. The alias is "GM: " plus the name
    // line, so a patch without one keeps just the prefix.
    for (const Gm& g : std::vector<Gm>{{"GM: Acoustic Grand Piano", "GM: Grand", "pluck"},
                                       {"GM: Fingered Bass", "GM: ", "bass"},
                                       {"GM: X", "GM: ", "fx"},
                                       {"GM: Piano", "GM: ", "pluck"}}) {
        const SoundCatEntry* e = find(all, g.label);
        ASSERT_TRUE(e) << g.label;
        EXPECT_EQ(e->alias, g.alias);
        EXPECT_EQ(e->role, g.role) << g.label;
        EXPECT_EQ(e->kind, "synth");
    }
    const SoundCatEntry* user = find(all, "User: my pad");
    ASSERT_TRUE(user);
    // The patch says "type = sf2" but is listed as a synth, so it also counts in the synth list
    // below.
    EXPECT_EQ(user->kind, "synth");
    EXPECT_FALSE(find(all, "User: skip"));
    const SoundCatEntry* pluck = find(all, "FX: Soft Pluck");
    ASSERT_TRUE(pluck);
    EXPECT_EQ(pluck->path, "recipe:p1");
    EXPECT_EQ(pluck->genres, (std::vector<std::string>{"pop"}));
    EXPECT_TRUE(find(all, "Chords: Stabs"));
    EXPECT_FALSE(find(all, "FX: Master"));
    const SoundCatEntry* boom = find(all, "FX one-shot: Big Impact");
    ASSERT_TRUE(boom);
    EXPECT_EQ(boom->path, "smpfile:samples/FX/big_impact.WAV");
    // Each underscore becomes one space, so "hit__low" keeps two spaces between its words.
    EXPECT_TRUE(find(all, "FX one-shot: Hit  Low"));
    for (const SoundCatEntry& e : all) EXPECT_EQ(e.path.find(".mp3"), std::string::npos);
    const SoundCatEntry* sf = find(all, "GeneralUser.sf2 (the part's General MIDI program)");
    ASSERT_TRUE(sf);
    EXPECT_EQ(sf->alias, "GeneralUser");
    EXPECT_EQ(sf->path, "sf2:assets/soundfonts/GeneralUser.sf2");

    // Kinds in byte order, user patches first within a kind.
    std::vector<std::string_view> kinds;
    // Only a change of kind adds an item. A kind split into two runs would appear twice, so the
    // comparison proves grouping as well as order.
    for (const SoundCatEntry& e : all)
        if (kinds.empty() || kinds.back() != e.kind) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string_view>{"chip", "cinema", "drums", "nova", "razuv", "recipe", "sampler",
                                                    "sf2", "synth", "voice"}));
    const auto synth_first = std::find_if(all.begin(), all.end(), [](const SoundCatEntry& e) { return e.kind == "synth"; });
    // Plain byte order would put "GM" and "Rodiv E" before "User", so this shows that user patches
    // are ranked first.
    EXPECT_EQ(synth_first->group, "User");
    // Zori: bass before any.
    const auto zb = std::find(all.begin(), all.end(), *named) - all.begin();
    const auto za = std::find(all.begin(), all.end(), *zori) - all.begin();
    EXPECT_LT(zb, za);

    // A sound list of one kind: four texts per entry of exactly that kind.
    const std::vector<std::string> synths = catalogue_sounds_of_role(all, "synth");
    ASSERT_FALSE(synths.empty());
    ASSERT_EQ(synths.size() % 4, 0u);
    std::size_t want = 0;
    for (const SoundCatEntry& e : all) want += e.kind == "synth" ? 1 : 0;
    EXPECT_EQ(synths.size(), 4 * want);
    const auto first_synth = std::find_if(all.begin(), all.end(), [](const SoundCatEntry& e) { return e.kind == "synth"; });
    EXPECT_EQ(synths[0], first_synth->name);
    EXPECT_EQ(synths[1], first_synth->path);
    EXPECT_EQ(synths[2], first_synth->label);
    EXPECT_EQ(synths[3], first_synth->group);
    // The kind must match byte for byte, and an empty kind selects nothing rather than everything.
    EXPECT_TRUE(catalogue_sounds_of_role(all, "Synth").empty());
    EXPECT_TRUE(catalogue_sounds_of_role(all, "").empty());

    const auto groups = count_catalogue_groups(all);
    EXPECT_EQ(groups.front(), (std::pair<std::string, std::size_t>{"Chip", 1}));
    const auto gm = std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.first == "GM"; });
    ASSERT_NE(gm, groups.end());
    // All four GM files count, including the one with number 200 and the one without a number.
    EXPECT_EQ(gm->second, 4u);
}

TEST_F(SoundcatFolder, FxFallbackAndSampleKits) {
    // An empty samples/FX is used as it is: ../samples/FX is not read.
    fs::create_directories("samples/FX");
    put("../samples/FX/boom.wav", "");
    auto all = build_soundcat("", {});
    EXPECT_FALSE(find(all, "FX one-shot: Boom"));
    // Two samples in one folder make a single kit, labelled with the last two folder names and
    // pointing at the folder, not at a file.
    put("lib/Kits/808/kick.wav", "");
    put("lib/Kits/808/snare.wav", "");
    // Folders are separated by "|" and trimmed, so " lib " is found; the missing "nowhere" does
    // not stop the build.
    all = build_soundcat(" lib | nowhere ", {});
    const SoundCatEntry* kit = find(all, "Drum kit: Kits/808");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->path, "smpkit:lib/Kits/808");
}

TEST(SoundcatText, PatchLines) {
    EXPECT_EQ(patch_text_name("# x\n  name = \"Acid Line 2\"\ntype = nova"), "Acid Line 2");
    // Only a double-quoted value counts as a name: the single-quoted line is passed over and the
    // search goes on to "y".
    EXPECT_EQ(patch_text_name("name = 'x'\nname = \"y\""), "y");
    EXPECT_FALSE(patch_text_name("type = nova\n"));
    // Leading spaces and the extra equals signs are skipped, then the first word is taken, so "
    // extra" is dropped.
    EXPECT_EQ(patch_text_type("name = \"a\"\n type == =  razuv extra\n"), "razuv");
    // A type line without a value and a text without a type line both give an empty string, so
    // callers cannot tell them apart.
    EXPECT_EQ(patch_text_type("type =   \n"), "");
    EXPECT_EQ(patch_text_type("name = \"t\""), "");
}
