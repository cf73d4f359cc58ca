#include "song/role_instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/inst/instrument_factory.h"

namespace {

namespace fs = std::filesystem;
using namespace tovu::song;

const tovu::music::GenrePreset& role_pick_genre(std::string_view name) { return tovu::music::find_genre_preset(name); }

// The repository's own instruments folder (its Zori presets) plus the
// General MIDI files the release folder gets at build time.
struct SoundRoot {
    fs::path root;
    SoundRoot() {
        root = fs::temp_directory_path() /
               ("role_instruments_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "instruments" / "GM");
        fs::copy(fs::path(TOVU_SOURCE_DIR) / "instruments" / "Zori", root / "instruments" / "Zori");
        for (const char* f : {"005 Electric_Piano_1.tovu", "039 Synth_Bass_1.tovu", "082 Saw_Lead.tovu",
                              "081 Square_Lead.tovu", "090 Warm_Pad.tovu", "049 String_Ensemble_1.tovu",
                              "017 Drawbar_Organ.tovu", "001 Acoustic_Grand_Piano.tovu"})
            std::ofstream(root / "instruments" / "GM" / f) << "name = \"" << f << "\"\ntype = synth\n";
        std::ofstream(root / "instruments" / "kit_trap.tovu") << "name = \"Kit Trap\"\ntype = drums\n";
    }
    ~SoundRoot() { fs::remove_all(root); }
    SoundPickContext ctx() const { return SoundPickContext{root.string(), {}, {}}; }
};

TEST(RoleInstruments, InstrumentTextWords) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"wobble bass", "wobble bass"},     {"big wobble bass line", "wobble bass"},
        {"  Dark   Pad ", "dark pad"},      {"lead synth", "synth lead"},
        {"STAB CHORD!", "stab chord"},      {"kazoo", "kazoo"},
        {"  Kazoo\t", "kazoo"},             {"", ""}};
    for (const auto& [text, word] : cases) EXPECT_EQ(instrument_text_word(text), word) << text;
}

// Every word the medley plans, in genres with and without Zori palettes:
// the kind is one the factory builds, a path is a file that exists, the
// pick repeats for the same inputs, and the bass and lead families never
// fall to a drum kit or a cinematic effect.
TEST(RoleInstruments, PartSoundsAreBuildableFilesAndRepeat) {
    SoundRoot r;
    const std::string_view words[] = {"sub bass",    "pluck bass",  "rolling bass", "growl bass",   "wobble bass",
                                      "dark pad",    "warm pad",    "ambient pad",  "strings",      "stab chord",
                                      "keys",        "piano",       "organ",        "supersaw lead", "synth lead",
                                      "laser lead",  "pluck",       "arp"};
    for (std::string_view genre : {"pop", "house", "dubstep", "lofi", "jazz", "drum and bass", "trance"}) {
        for (std::string_view w : words) {
            for (std::uint64_t variant : {0u, 1u, 5u}) {
                const SoundChoice a = choose_part_instrument(role_pick_genre(genre), w, variant, 42, r.ctx());
                const SoundChoice b = choose_part_instrument(role_pick_genre(genre), w, variant, 42, r.ctx());
                EXPECT_EQ(a, b) << genre << " / " << w;
                EXPECT_TRUE(tovu::daw::make_instrument(a.kind, 48000.0f)) << genre << " / " << w << ": " << a.kind;
                EXPECT_NE(a.kind, "drums") << genre << " / " << w;
                EXPECT_NE(a.kind, "cinema") << genre << " / " << w;
                if (a.path) {
                    EXPECT_TRUE(fs::is_regular_file(*a.path)) << *a.path;
                }
            }
        }
    }
}

TEST(RoleInstruments, PartSoundsFollowTheGenreAndTheText) {
    SoundRoot r;
    // Zori genres play their bass and lead words from the Zori presets.
    for (std::string_view genre : {"dubstep", "house", "drum and bass"})
        for (std::string_view w : {"growl bass", "wobble bass", "supersaw lead"}) {
            const SoundChoice c = choose_part_instrument(role_pick_genre(genre), w, 0, 7, r.ctx());
            EXPECT_EQ(c.kind, "nova") << genre << " / " << w;
            ASSERT_TRUE(c.path) << genre << " / " << w;
            EXPECT_NE(c.path->find("Zori"), std::string::npos) << *c.path;
        }
    // Elsewhere a lead and a pad get General MIDI sounds, not a bare synth.
    EXPECT_EQ(choose_part_instrument(role_pick_genre("jazz"), "synth lead", 0, 7, r.ctx()),
              (SoundChoice{"synth", (r.root / "instruments" / "GM" / "082 Saw_Lead.tovu").string()}));
    // A free text is read as its palette word.
    EXPECT_EQ(choose_part_instrument(role_pick_genre("dubstep"), "Big Wobble Bass line", 0, 7, r.ctx()),
              choose_part_instrument(role_pick_genre("dubstep"), "wobble bass", 0, 7, r.ctx()));
    // Drums take the genre's kit.
    EXPECT_EQ(choose_part_instrument(role_pick_genre("trap"), "drums", 0, 7, r.ctx()),
              (SoundChoice{"drums", (r.root / "instruments" / "kit_trap.tovu").string()}));
}

TEST(RoleInstruments, SeedAndVariantMoveThroughTheCandidates) {
    SoundRoot r;
    std::vector<std::string> seen;
    for (std::uint64_t variant = 0; variant < 6; ++variant)
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            const SoundChoice c = choose_part_instrument(role_pick_genre("dubstep"), "growl bass", variant, seed, r.ctx());
            ASSERT_TRUE(c.path);
            if (std::find(seen.begin(), seen.end(), *c.path) == seen.end()) seen.push_back(*c.path);
        }
    EXPECT_GE(seen.size(), 2u);
}

TEST(RoleInstruments, RolePicks) {
    SoundRoot r;
    struct Case {
        std::string_view genre, role;
        std::uint64_t variation;
        RoleInstrument want;
    };
    const Case cases[] = {
        // The riser is the cinematic instrument as it comes, in every genre.
        {"pop", "riser", 0, {"cinema", std::nullopt}},
        {"pop", "riser", 1, {"cinema", std::nullopt}},
        {"cinematic", "riser", 0, {"cinema", std::nullopt}},
        {"orchestral", "riser", 2, {"cinema", std::nullopt}},
        {"jazz", "pad", 1, {"synth", (r.root / "instruments" / "GM" / "090 Warm_Pad.tovu").string()}},
    };
    for (const Case& c : cases) EXPECT_EQ(pick_role_instrument(role_pick_genre(c.genre), c.role, c.variation, false, r.ctx()), c.want)
        << c.genre << " / " << c.role << " / " << c.variation;
    // Zori genres carry pads as files the track is built from.
    for (std::string_view genre : {"dubstep", "house", "trance"}) {
        const RoleInstrument p = pick_role_instrument(role_pick_genre(genre), "pad", 1, false, r.ctx());
        EXPECT_TRUE(tovu::daw::make_instrument(p.kind, 48000.0f)) << genre << ": " << p.kind;
        if (p.patch) {
            EXPECT_TRUE(fs::is_regular_file(*p.patch)) << *p.patch;
        }
    }
}

}  // namespace
