#include "song/part_sounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "daw/inst/drum_kit.h"
#include "daw/sampler/insert_chain.h"
#include "daw/patch/patch_file.h"
#include "daw/patch/patch_text.h"
#include "daw/patch/preset_lookup.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tovu::song;
using tovu::daw::vocal::TuningCheck;

const char* kSynthPatch = "name = \"P\"\ntype = synth\ncutoff=0.5\n";

// An instruments folder with the General MIDI files the tests name.
struct PresetRoot {
    fs::path root;
    explicit PresetRoot(std::vector<std::string> gm_files = {}, std::vector<std::string> drum_files = {}) {
        root = fs::temp_directory_path() /
               ("part_sounds_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "instruments" / "GM");
        for (const std::string& f : gm_files) std::ofstream(root / "instruments" / "GM" / f) << kSynthPatch;
        for (const std::string& f : drum_files)
            std::ofstream(root / "instruments" / f) << "name = \"" << f << "\"\ntype = drums\n";
    }
    ~PresetRoot() { fs::remove_all(root); }
    SoundPickContext ctx() const {
        SoundPickContext c;
        c.root = root.string();
        return c;
    }
    std::string gm(const std::string& f) const { return (root / "instruments" / "GM" / f).string(); }
};

const tovu::music::GenrePreset& genre(std::string_view name) { return tovu::music::find_genre_preset(name); }

TEST(PartSounds, GenreAliasesAndPrograms) {
    const std::pair<std::string_view, std::string_view> aliases[] = {
        {"dub", "disco"}, {"afrobeat", "disco"}, {"hip hop", "pop"}, {"breakbeat", "drum and bass"},
        {"acid techno", "techno"}, {"future bass", "trance"}, {"house", "house"}, {"Trap", "Trap"}};
    for (const auto& [in, out] : aliases) EXPECT_EQ(catalogue_genre(in), out) << in;
    const std::pair<std::string_view, int> programs[] = {
        {"keys", 4}, {"bell", 14}, {"organ", 19}, {"guitar", 24}, {"strings", 48},
        {"choir", 52}, {"brass", 61}, {"woodwind", 73}, {"piano", 0}, {"Strings", 0}, {"lead", 0}};
    for (const auto& [part, program] : programs) EXPECT_EQ(part_gm_program(part), program) << part;
}

TEST(PartSounds, GeneralMidiFileByProgramPrefix) {
    PresetRoot r({"005 Electric_Piano_1.tovu", "128 Gunshot.tovu", "0490 Not_A_Program.tovu", "049 String_Ensemble_1.tovu"});
    EXPECT_EQ(gm_preset_for_program(5, r.root.string()), r.gm("005 Electric_Piano_1.tovu"));
    EXPECT_EQ(gm_preset_for_program(128, r.root.string()), r.gm("128 Gunshot.tovu"));
    EXPECT_EQ(gm_preset_for_program(49, r.root.string()), r.gm("049 String_Ensemble_1.tovu"));
    EXPECT_FALSE(gm_preset_for_program(1, r.root.string()));
    EXPECT_FALSE(gm_preset_for_program(5, (r.root / "nowhere").string()));
}

TEST(PartSounds, InstrumentTableNamesIgnoreCaseAndPadding) {
    PresetRoot r({"049 String_Ensemble_1.tovu", "041 Violin.tovu"});
    // "violins" is program 49 of the table (counted from 1).
    // The name is trimmed of Unicode white space (an em space here), as
    // every look-up of the table trims it.
    for (std::string_view part : {"violins", "Violins", "  violins\t", "\u2003VIOLINS\u00a0"}) {
        const SoundChoice c = pick_kit_candidate(genre("pop"), part, 0, 1, r.ctx());
        EXPECT_EQ(c.kind, "synth") << part;
        EXPECT_EQ(c.path, r.gm("049 String_Ensemble_1.tovu")) << part;
    }
}

TEST(PartSounds, DrumPartsTakeTheKits) {
    PresetRoot with_afro({}, {"Kit_Afro_Percussion.tovu", "Kit_House_909.tovu"});
    const auto& house = genre("house");
    ASSERT_EQ(house.kit, "Kit House 909");
    const SoundChoice hand = pick_kit_candidate(house, "hand drums", 0, 1, with_afro.ctx());
    EXPECT_EQ(hand.kind, "drums");
    ASSERT_TRUE(hand.path);
    EXPECT_NE(hand.path->find("Kit_Afro_Percussion"), std::string::npos);
    const SoundChoice drums = pick_kit_candidate(house, "drums", 0, 1, with_afro.ctx());
    EXPECT_EQ(drums.kind, "drums");
    ASSERT_TRUE(drums.path);
    EXPECT_NE(drums.path->find("Kit_House_909"), std::string::npos);

    PresetRoot without_afro({}, {"Kit_House_909.tovu"});
    const SoundChoice fallback = pick_kit_candidate(house, "hand drums", 0, 1, without_afro.ctx());
    ASSERT_TRUE(fallback.path);
    EXPECT_NE(fallback.path->find("Kit_House_909"), std::string::npos);

    PresetRoot none;
    EXPECT_EQ(pick_kit_candidate(house, "drums", 0, 1, none.ctx()), (SoundChoice{"drums", std::nullopt}));
}

// The kits shipped in instruments/: every kit a genre or the catalogue names
// is found by that name, is a drum kit, and sets only settings the kit has.
TEST(PartSounds, ShippedKitsAreFoundByTheirNames) {
    const std::string root = TOVU_SOURCE_DIR;
    std::set<std::string> names = {"Kit LoFi", "Deep 808"};
    for (const tovu::music::GenrePreset& p : tovu::music::genre_presets()) names.insert(std::string(p.kit));
    tovu::daw::DrumKit kit(48000.0f);
    std::set<std::string> known;
    for (const auto& [name, value] : kit.params_owned()) known.insert(name);
    for (const auto& name : tovu::daw::insert_param_names())
        for (const auto& prefix : tovu::daw::kit_piece_prefixes()) known.insert(std::string(prefix) + "." + std::string(name));
    std::set<std::string> files;
    for (const std::string& name : names) {
        const auto path = tovu::daw::find_instrument_preset("drums", name, root);
        ASSERT_TRUE(path) << name;
        files.insert(*path);
        const auto text = tovu::daw::read_patch_file(*path);
        ASSERT_EQ(text.index(), 0u) << *path;
        const tovu::daw::PatchText patch = tovu::daw::parse_patch_text(std::get<0>(text));
        EXPECT_EQ(patch.type, "drums") << name;
        EXPECT_FALSE(patch.params.empty()) << name;
        for (const auto& [key, value] : patch.params) {
            EXPECT_TRUE(known.count(key)) << name << ": " << key;
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << name << ": " << key;
        }
        // The name itself, not a longer kit that happens to end with it.
        const auto entries = tovu::daw::instrument_preset_entries("drums", root);
        bool exact = false;
        for (const auto& e : entries) exact = exact || (e.path == *path && e.display == name);
        EXPECT_TRUE(exact) << name;
    }
    // One file per kit; the lo-fi kit answers to both of its names.
    EXPECT_EQ(files.size(), names.size() - 1);
    EXPECT_EQ(tovu::daw::find_instrument_preset("drums", "Kit LoFi", root),
              tovu::daw::find_instrument_preset("drums", "Kit Lo-Fi Hip-Hop", root));
    // The kits are drums only: a synth lookup never lands on one.
    for (const auto& e : tovu::daw::instrument_preset_entries("synth", root))
        EXPECT_EQ(e.path.find("Kit_"), std::string::npos) << e.path;
}

TEST(PartSounds, CapitalDrumsAsksTheCatalogueWithTheAliasedGenre) {
    PresetRoot r({"001 Acoustic_Grand_Piano.tovu", "049 String_Ensemble_1.tovu"});
    std::vector<std::string> asked;
    SoundPickContext ctx = r.ctx();
    ctx.catalogue = [&](std::string_view g, std::string_view part, std::uint64_t, double tempo) {
        asked.push_back(std::string(g) + "|" + std::string(part));
        EXPECT_GT(tempo, 0);
        return CatalogueSound{"auto", ""};
    };
    const SoundChoice drums = pick_kit_candidate(genre("afrobeat"), "Drums", 0, 1, ctx);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "disco|Drums");
    EXPECT_EQ(drums, (SoundChoice{"synth", r.gm("001 Acoustic_Grand_Piano.tovu")}));
    // An "auto" answer falls back to the part's program.
    const SoundChoice strings = pick_kit_candidate(genre("afrobeat"), "strings", 0, 1, ctx);
    EXPECT_EQ(strings, (SoundChoice{"synth", r.gm("049 String_Ensemble_1.tovu")}));
    // A named catalogue kind keeps its kind, with no file when none matches.
    ctx.catalogue = [](std::string_view, std::string_view, std::uint64_t, double) {
        return CatalogueSound{"razuv", "No Such Bank Patch"};
    };
    EXPECT_EQ(pick_kit_candidate(genre("afrobeat"), "strings", 0, 1, ctx), (SoundChoice{"razuv", std::nullopt}));
}

TEST(PartSounds, WithoutACatalogue) {
    PresetRoot r({"001 Acoustic_Grand_Piano.tovu", "049 String_Ensemble_1.tovu"});
    const SoundChoice riser = pick_kit_candidate(genre("trance"), "riser", 0, 1, r.ctx());
    EXPECT_EQ(riser, (SoundChoice{"cinema", std::nullopt}));
    EXPECT_EQ(pick_in_tune_sound(genre("trance"), "riser", 0, 1, 1, 44100, r.ctx()).sound, riser);
    // Parts with a program of their own take it; others keep the synth's own
    // sound instead of falling to the piano.
    EXPECT_EQ(pick_kit_candidate(genre("folk"), "strings", 0, 1, r.ctx()),
              (SoundChoice{"synth", r.gm("049 String_Ensemble_1.tovu")}));
    EXPECT_EQ(pick_kit_candidate(genre("folk"), "piano", 0, 1, r.ctx()),
              (SoundChoice{"synth", r.gm("001 Acoustic_Grand_Piano.tovu")}));
    EXPECT_EQ(pick_kit_candidate(genre("folk"), "sub bass", 0, 1, r.ctx()), (SoundChoice{"synth", std::nullopt}));
    PresetRoot roles({"039 Synth_Bass_1.tovu", "082 Saw_Lead.tovu"});
    EXPECT_EQ(pick_kit_candidate(genre("folk"), "sub bass", 0, 1, roles.ctx()),
              (SoundChoice{"synth", roles.gm("039 Synth_Bass_1.tovu")}));
    EXPECT_EQ(pick_kit_candidate(genre("folk"), "synth lead", 0, 1, roles.ctx()),
              (SoundChoice{"synth", roles.gm("082 Saw_Lead.tovu")}));
}

TEST(PartSounds, EmptyGeneralMidiFolderGivesABareSynth) {
    PresetRoot r;
    SoundPickContext ctx = r.ctx();
    ctx.catalogue = [](std::string_view, std::string_view, std::uint64_t, double) { return CatalogueSound{"auto", ""}; };
    EXPECT_EQ(pick_kit_candidate(genre("folk"), "strings", 0, 1, ctx), (SoundChoice{"synth", std::nullopt}));
}

TEST(PartSounds, Labels) {
    EXPECT_EQ(part_label("hand drums"), "Hand Drums");
    EXPECT_EQ(part_label("élan  vital"), "Élan  Vital");
    EXPECT_EQ(part_label(""), "");
    EXPECT_EQ(candidate_label(SoundChoice{"synth", "/x/GM/049 String_Ensemble_1.tovu"}), "049 String Ensemble 1");
    EXPECT_EQ(candidate_label(SoundChoice{"nova", std::nullopt}), "nova");
}

// The in-tune pick with a measure that reads the candidate's cutoff as its
// tuning, so each file plays as in or out of tune as the test wants.
struct TunedRoot : PresetRoot {
    using PresetRoot::PresetRoot;
    void write(const std::string& f, float cutoff) {
        std::ofstream(root / "instruments" / "GM" / f) << "name = \"" << f << "\"\ntype = synth\ncutoff=" << cutoff << "\n";
    }
};

SoundPickContext measured(const PresetRoot& r, std::map<int, TuningCheck> by_cutoff_percent, int* runs,
                          TuningCheck otherwise = {0, 0, 1}) {
    SoundPickContext ctx = r.ctx();
    ctx.catalogue = [](std::string_view, std::string_view, std::uint64_t, double) { return CatalogueSound{"auto", ""}; };
    ctx.tuning = [by_cutoff_percent, runs, otherwise](tovu::daw::Instrument& inst, float) {
        ++*runs;
        const int key = static_cast<int>(inst.get_param("cutoff").value_or(0) * 100 + 0.5f);
        auto it = by_cutoff_percent.find(key);
        return it == by_cutoff_percent.end() ? otherwise : it->second;
    };
    return ctx;
}

TEST(PartSounds, InTunePickPassesOverOutOfTuneCandidates) {
    // "strings" asks for 049 on every candidate, so the fallback 049 is the
    // only candidate; a part of the instrument table ("cello", 43) differs
    // from its fallback program (001).
    TunedRoot r;
    r.write("043 Cello.tovu", 0.2f);
    r.write("001 Acoustic_Grand_Piano.tovu", 0.4f);
    int runs = 0;
    const auto ctx = measured(r, {{20, TuningCheck{42, 60, 0.9f}}, {40, TuningCheck{3, 10, 0.9f}}}, &runs);
    const InTuneSound pick = pick_in_tune_sound(genre("pop"), "cello", 0, 1, 7, 44100, ctx);
    EXPECT_EQ(pick.sound.path, r.gm("001 Acoustic_Grand_Piano.tovu"));
    EXPECT_EQ(pick.note, "Cello: 043 Cello (+42 cents) out of tune, 001 Acoustic Grand Piano instead");
    EXPECT_EQ(runs, 2);
}

// Each candidate is looked up only once every one before it has been
// measured out of tune, in the order of the whole list (the kit's next four,
// a repeat left out, then the General MIDI sound), and variant 0 looks the
// first choice up once: the pick, its word and the looks it takes, case by
// case.
TEST(PartSounds, InTunePickLooksNoFurtherThanItsAnswer) {
    // Candidate k of the part is the catalogue's index k: A, B, A again, C, D.
    const char* const kByIndex[] = {"Lead A", "Lead B", "Lead A", "Lead C", "Lead D"};
    struct Case {
        std::vector<int> in_tune;  // cutoffs (in percent) that measure in tune
        std::string file;          // the pick's file, empty for the first choice
        std::string note;
        std::vector<std::uint64_t> asked;  // catalogue indexes looked up, in order
    } cases[] = {
        {{20, 40, 60, 80}, "081 Lead_A.tovu", "", {0}},
        {{40, 60}, "082 Lead_B.tovu", "Glass Lead: 081 Lead A (+42 cents) out of tune, 082 Lead B instead", {0, 1}},
        {{60},
         "083 Lead_C.tovu",
         "Glass Lead: 081 Lead A (+42 cents), 082 Lead B (+42 cents) out of tune, 083 Lead C instead",
         {0, 1, 2, 3}},
        {{80},
         "084 Lead_D.tovu",
         "Glass Lead: 081 Lead A (+42 cents), 082 Lead B (+42 cents), 083 Lead C (+42 cents) out of tune, 084 Lead "
         "D instead",
         {0, 1, 2, 3, 4}},
        {{},
         "081 Lead_A.tovu",
         "Glass Lead: no candidate measured in tune (081 Lead A (+42 cents), 082 Lead B (+42 cents), 083 Lead C (+42 "
         "cents), 084 Lead D (+42 cents), synth (+42 cents))",
         {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TunedRoot r;
        r.write("081 Lead_A.tovu", 0.2f);
        r.write("082 Lead_B.tovu", 0.4f);
        r.write("083 Lead_C.tovu", 0.6f);
        r.write("084 Lead_D.tovu", 0.8f);
        std::map<int, TuningCheck> checks;
        for (int cut : c.in_tune) checks[cut] = TuningCheck{3, 10, 0.9f};
        int runs = 0;
        SoundPickContext ctx = measured(r, checks, &runs, TuningCheck{42, 60, 0.9f});
        std::vector<std::uint64_t> asked;
        ctx.catalogue = [&](std::string_view, std::string_view, std::uint64_t index, double) {
            asked.push_back(index);
            return CatalogueSound{"synth", index < std::size(kByIndex) ? kByIndex[index] : ""};
        };
        const InTuneSound pick = pick_in_tune_sound(genre("pop"), "glass lead", 0, 0, 7, 44100, ctx);
        const std::string label = c.note.empty() ? "in tune" : c.note;
        EXPECT_EQ(pick.sound.path, std::optional<std::string>(r.gm(c.file))) << label;
        EXPECT_EQ(pick.note, c.note);
        EXPECT_EQ(asked, c.asked) << label;
    }
}

TEST(PartSounds, InTuneRules) {
    struct Case {
        TuningCheck check;
        bool passes;
    } cases[] = {
        {{29, 54, 0.9f}, true},   {{-30, -55, 0.9f}, true}, {{31, 40, 0.9f}, false},
        {{10, 56, 0.9f}, false},  {{90, 300, 0.24f}, true}, {{-90, 300, 0.25f}, false},
    };
    for (const Case& c : cases) {
        TunedRoot r;
        r.write("043 Cello.tovu", 0.2f);
        int runs = 0;
        const auto ctx = measured(r, {{20, c.check}}, &runs, TuningCheck{80, 90, 1});
        const InTuneSound pick = pick_in_tune_sound(genre("pop"), "cello", 0, 0, 7, 44100, ctx);
        EXPECT_EQ(pick.note.empty(), c.passes) << c.check.median_cents << " " << c.check.worst_cents;
    }
}

TEST(PartSounds, NoCandidateInTuneKeepsTheFirstChoice) {
    TunedRoot r;
    r.write("043 Cello.tovu", 0.2f);
    int runs = 0;
    const auto ctx = measured(r, {{20, TuningCheck{-40, -60, 1}}}, &runs, TuningCheck{50, 70, 1});
    const InTuneSound pick = pick_in_tune_sound(genre("pop"), "cello", 0, 2, 7, 44100, ctx);
    EXPECT_EQ(pick.sound.path, r.gm("043 Cello.tovu"));
    // The bare synth (no 001 file) is the second candidate.
    EXPECT_EQ(pick.note, "Cello: no candidate measured in tune (043 Cello (-40 cents), synth (+50 cents))");
}

TEST(PartSounds, DrumsRiserAndVoiceAreNotMeasured) {
    PresetRoot r;
    int runs = 0;
    const auto ctx = measured(r, {}, &runs);
    for (std::string_view part : {"drums", "hand drums", "riser", "voice"}) {
        const InTuneSound pick = pick_in_tune_sound(genre("pop"), part, 0, 1, 7, 44100, ctx);
        EXPECT_TRUE(pick.note.empty()) << part;
    }
    EXPECT_EQ(runs, 0);
}

TEST(PartSounds, UnreadablePatchFileIsPassedOverSilently) {
    PresetRoot r;
    fs::create_directories(r.root / "instruments" / "GM" / "043 Cello.tovu");  // a folder, not a file
    int runs = 0;
    const auto ctx = measured(r, {}, &runs);
    const InTuneSound pick = pick_in_tune_sound(genre("pop"), "cello", 0, 0, 7, 44100, ctx);
    EXPECT_EQ(pick.sound, (SoundChoice{"synth", std::nullopt}));
    EXPECT_EQ(pick.note, "") << "an unreadable file is passed over without a word";
}

// The parts measured side by side pick what one part after another picks,
// candidates passed over and all, each from its own measures.
TEST(PartSounds, PartsMeasuredSideBySidePickAsOneAfterAnother) {
    TunedRoot r;
    r.write("043 Cello.tovu", 0.2f);
    r.write("001 Acoustic_Grand_Piano.tovu", 0.4f);
    r.write("049 String_Ensemble_1.tovu", 0.6f);
    std::atomic<int> runs{0};
    SoundPickContext ctx = r.ctx();
    ctx.catalogue = [](std::string_view, std::string_view, std::uint64_t, double) { return CatalogueSound{"auto", ""}; };
    ctx.tuning = [&runs](tovu::daw::Instrument& inst, float) {
        ++runs;
        const int key = static_cast<int>(inst.get_param("cutoff").value_or(0) * 100 + 0.5f);
        return key == 20 ? TuningCheck{42, 60, 0.9f} : key == 60 ? TuningCheck{-35, -50, 0.9f} : TuningCheck{3, 10, 0.9f};
    };
    const std::vector<std::string> parts{"cello", "drums", "strings", "sub bass", "riser", "cello"};
    for (std::uint64_t variant : {0u, 1u, 2u}) {
        runs = 0;
        const std::vector<InTuneSound> together = pick_in_tune_sounds(genre("pop"), parts, variant, 7, 44100, ctx);
        const int measured_together = runs;
        runs = 0;
        ASSERT_EQ(together.size(), parts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const InTuneSound alone = pick_in_tune_sound(genre("pop"), parts[p], p, variant, 7, 44100, ctx);
            EXPECT_EQ(together[p].sound, alone.sound) << parts[p];
            EXPECT_EQ(together[p].note, alone.note) << parts[p];
        }
        EXPECT_EQ(measured_together, runs.load());
    }
    // The real measure, on the bare synth: the same answers.
    PresetRoot bare;
    SoundPickContext plain = bare.ctx();
    const std::vector<std::string> two{"sub bass", "synth lead"};
    const std::vector<InTuneSound> got = pick_in_tune_sounds(genre("folk"), two, 1, 3, 22050, plain);
    for (std::size_t p = 0; p < two.size(); ++p) {
        const InTuneSound alone = pick_in_tune_sound(genre("folk"), two[p], p, 1, 3, 22050, plain);
        EXPECT_EQ(got[p].sound, alone.sound) << two[p];
        EXPECT_EQ(got[p].note, alone.note) << two[p];
    }
}

}  // namespace
