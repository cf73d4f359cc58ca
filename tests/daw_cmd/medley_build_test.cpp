// The medley build command's arguments and placement: the seed, section
// count and tempo readings, the story split of the option text, a medley
// appended after an existing song (ruler tags and tempo kept), the sounds
// its parts and riser get, the recipe and genre-mix paths of the sound
// design and the filter sweep lanes over the transitions.
#include "daw_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "builtins/daw/daw_medley_steps.h"
#include "daw/import/import_helpers.h"
#include "daw/inst/cinema.h"
#include "music/genre_tables.h"
#include "mix/master_limiter.h"
#include "recipes/recipe_library.h"
#include "song/role_instruments.h"
#include "song/song_flow.h"

namespace daw_cmd_test {
namespace {

class DawMedley : public DawCommands {
protected:
    // Two songs of 16 beats each (4 phrases of 2 bars), written as MIDI.
    std::string folder() {
        const std::filesystem::path m = dir() / "m";
        std::filesystem::create_directories(m);
        for (int s = 0; s < 2; ++s) {
            c("daw_new");
            const double t = num("daw_track_add", {S("synth"), S("")});
            c("daw_clip_add_midi", {N(t), N(0), N(16)});
            for (int i = 0; i < 16; ++i)
                c("daw_note_add", {N(t), N(0), N(i), N(0.5), N(60 + s * 5 + (i % 3) * 2), N(0.8)});
            EXPECT_EQ(num("daw_midi_export_project", {S((m / (s ? "b.mid" : "a.mid")).string())}), 1);
        }
        c("daw_new");
        return m.string();
    }
    // Four sung lines of three notes from `root` on a voice track, bounced
    // to `take` (16 beats); answers the bounce's answer.
    double bounce_vocal_take(const std::string& take, int root) {
        c("daw_new");
        const double v = num("daw_track_add", {S("voice"), S("")});
        c("daw_clip_add_midi", {N(v), N(0), N(16)});
        for (int line = 0; line < 4; ++line)
            for (int k = 0; k < 3; ++k)
                c("daw_note_add", {N(v), N(0), N(line * 4 + k), N(0.9), N(root + k * 4 - (k == 2) * (line % 2) * 2), N(0.9)});
        return num("daw_bounce", {S(take), N(0), N(16), N(0)});
    }
    std::string build(const std::string& folder, Value sections, Value seed, Value tempo, const std::string& options) {
        return c("daw_song_medley_build", {S(folder), N(2), std::move(sections), S(""), S(""), S(""), std::move(seed),
                                           std::move(tempo), S(options)});
    }
    // Three songs of 16 beats with a lead, a bass, a chord part and (in
    // the second) drums, so the plan has every role to give a sound.
    std::string band_folder() {
        const std::filesystem::path m = dir() / "band";
        std::filesystem::create_directories(m);
        const int roots[] = {60, 62, 65};
        for (int s = 0; s < 3; ++s) {
            const int root = roots[s];
            c("daw_new");
            const double lead = num("daw_track_add", {S("synth"), S("")});
            c("daw_clip_add_midi", {N(lead), N(0), N(16)});
            for (int i = 0; i < 16; ++i)
                c("daw_note_add", {N(lead), N(0), N(i), N(0.75), N(root + 12 + (i % 4) * 2), N(0.8)});
            const double bass = num("daw_track_add", {S("synth"), S("")});
            c("daw_clip_add_midi", {N(bass), N(0), N(16)});
            for (int i = 0; i < 8; ++i)
                c("daw_note_add", {N(bass), N(0), N(i * 2), N(1.5), N(root - 24 + (i % 2) * 7), N(0.9)});
            const double pad = num("daw_track_add", {S("synth"), S("")});
            c("daw_clip_add_midi", {N(pad), N(0), N(16)});
            for (int i = 0; i < 4; ++i)
                for (int d : {0, 4, 7}) c("daw_note_add", {N(pad), N(0), N(i * 4), N(4), N(root + d), N(0.6)});
            if (root == 62) {
                const double kit = num("daw_track_add", {S("drums"), S("")});
                c("daw_clip_add_midi", {N(kit), N(0), N(16)});
                for (int i = 0; i < 16; ++i) {
                    c("daw_note_add", {N(kit), N(0), N(i), N(0.25), N(36 + (i % 2) * 2), N(0.9)});
                    c("daw_note_add", {N(kit), N(0), N(i + 0.5), N(0.25), N(42), N(0.6)});
                }
            }
            EXPECT_EQ(num("daw_midi_export_project", {S((m / ("s" + std::to_string(s) + ".mid")).string())}), 1);
        }
        c("daw_new");
        return m.string();
    }
    // The tracks the medley made for its planned parts ("Lead · ...").
    std::vector<std::size_t> part_tracks() {
        std::vector<std::size_t> out;
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i)
            for (const char* role : {"Drums", "Bass", "Pad", "Stab", "Lead", "Arp"})
                if (tracks[i].name.rfind(std::string(role) + " \xC2\xB7 ", 0) == 0) out.push_back(i);
        return out;
    }
    // A recipe library of the test's own: a pad, a bass and a lead recipe
    // for pop, a drum recipe the medley must never use and a master recipe.
    void use_recipe_library() {
        std::ofstream(dir() / "medley_recipes.json") << R"([
  {"id": "glass", "name": "Glass", "role": "pad", "instrument": "synth", "genres": ["pop"],
   "fx_chain": [{"effect": "EQ"}], "composition": {"mode": "hold"}},
  {"id": "sub", "name": "Sub", "role": "bass", "instrument": "synth", "genres": ["pop"],
   "fx_chain": [{"effect": "Drive"}], "composition": {"mode": "hold"}},
  {"id": "lead1", "name": "Lead One", "role": "lead", "instrument": "synth", "genres": ["pop"],
   "composition": {"mode": "hold"}},
  {"id": "kit", "name": "Kit Recipe", "role": "drums", "instrument": "drums", "genres": ["pop"],
   "composition": {"mode": "none"}},
  {"id": "m", "name": "Pop Master", "role": "fx", "instrument": "none", "genres": ["pop"], "composition": {"mode": "none"}}
])";
        ::setenv("TOVU_RECIPES", dir().c_str(), 1);
        tovu::recipes::reload_recipes();
        own_recipes_ = true;
    }
    // The level step measures every track of the medley; one test asks for it.
    void SetUp() override {
        ::setenv("TOVU_SONG_LEVEL", "off", 1);
        DawCommands::SetUp();
    }
    void TearDown() override {
        ::unsetenv("TOVU_SONG_LEVEL");
        if (own_recipes_) {
            ::unsetenv("TOVU_RECIPES");
            tovu::recipes::reload_recipes();
        }
        DawCommands::TearDown();
    }
    static bool built(const std::string& summary) {
        return summary.rfind("Medley: ", 0) == 0 || summary.rfind("Mashup: ", 0) == 0;
    }
    bool own_recipes_ = false;
    static constexpr const char* kQuiet = "feel=0;design=0;expr=off;flow=off;risers=off;cinema=off";
};

TEST_F(DawMedley, ScanSummarisesAFolderOfSongs) {
    // Two songs that give phrases, their most common key, the median tempo.
    const std::string r = c("daw_song_medley_scan", {S(folder()), N(2)});
    EXPECT_TRUE(r.starts_with("[2, ")) << r;
    EXPECT_TRUE(r.ends_with(", 120]")) << r;
    EXPECT_TRUE(r.find(" major, ") != std::string::npos || r.find(" minor, ") != std::string::npos) << r;
    EXPECT_EQ(c("daw_song_medley_scan", {S((dir() / "none").string()), N(2)}), "[0, 0, , 0]");
}

TEST_F(DawMedley, ArgumentReadings) {
    const std::string m = folder();
    struct Case {
        double sections, seed, tempo;
        const char* head;
        double bpm;
    };
    const Case cases[] = {
        {1, 1, 0, "Medley: 2 phrases from 2 files (4 in all) at 120 bpm", 120},
        {-7, 1, 20, "Medley: 2 phrases from 2 files (4 in all) at 120 bpm", 120},
        {3, 1, 20.5, "Medley: 3 phrases from 2 files (4 in all) at 20 bpm", 40},
        {3, 1, 300, "Medley: 3 phrases from 2 files (4 in all) at 300 bpm", 240},
    };
    for (const Case& k : cases) {
        c("daw_new");
        const std::string got = build(m, N(k.sections), N(k.seed), N(k.tempo), kQuiet);
        EXPECT_EQ(got.rfind(k.head, 0), 0u) << got;
        EXPECT_EQ(num("daw_bpm"), k.bpm) << got;
    }
    c("daw_new");
    const std::string negative = build(m, N(4), N(-3.7), N(0), kQuiet);
    c("daw_new");
    EXPECT_EQ(build(m, N(4), N(3), N(0), kQuiet), negative);
    c("daw_new");
    EXPECT_EQ(build(m, N(4), S("3"), N(0), kQuiet), negative);
    c("daw_new");
    EXPECT_EQ(build("", N(4), N(3), N(0), kQuiet), "Not enough phrases: the folder needs MIDI files with notes");
}

TEST_F(DawMedley, StoryEndsTheOptionText) {
    const std::string m = folder();
    const std::string got = build(m, N(2), N(1), N(0), std::string(kQuiet) + ";genre=trance;story= a dark storm; genre=pop ");
    EXPECT_EQ(c("daw_meta_get", {S("ai.genre")}), "trance");
    EXPECT_EQ(got.rfind("Medley: 2 phrases", 0), 0u) << got;
}

TEST_F(DawMedley, AppendsAfterTheSongAndKeepsItsTempo) {
    const std::string m = folder();
    c("daw_set_bpm", {N(100)});
    const double t = num("daw_track_add", {S("synth"), S("")});
    c("daw_clip_add_midi", {N(t), N(1), N(12)});
    c("daw_meta_set", {S("sections"), S("0:16:intro;")});
    c("daw_meta_set", {S("ai.genre"), S("jazz")});
    const std::string got = build(m, N(2), N(1), N(90), kQuiet);
    EXPECT_EQ(num("daw_bpm"), 100);
    EXPECT_EQ(c("daw_meta_get", {S("ai.genre")}), "jazz");
    EXPECT_EQ(c("daw_meta_get", {S("sections")}).rfind("0:16:intro;16:", 0), 0u) << c("daw_meta_get", {S("sections")});
    // The main clips carry the phrase tag after the middle dot.
    const double clips = num("daw_clip_count", {N(t + 1)});
    EXPECT_GE(clips, 1);
    EXPECT_NE(c("daw_clip_name", {N(t + 1), N(0)}).find(" \xC2\xB7 "), std::string::npos);
}

// Each planned sound is a track of a kind the factory builds, never two
// tracks for one kind and preset of one role, and the riser is a riser.
TEST_F(DawMedley, PartsAndRiserPlayChosenSounds) {
    const std::string m = band_folder();
    for (const char* genre : {"pop", "dubstep", "jazz"}) {
        c("daw_new");
        const std::string got =
            build(m, N(6), N(3), N(0), std::string("genre=") + genre + ";rolls=1;feel=0;design=0;cinema=off");
        ASSERT_TRUE(built(got)) << got;
        const auto parts = part_tracks();
        ASSERT_GE(parts.size(), 3u) << genre;
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        std::vector<std::string> seen;
        for (std::size_t t : parts) {
            const auto& tr = tracks[t];
            EXPECT_TRUE(tr.instrument) << tr.name;
            const std::string key = tr.name.substr(0, tr.name.find(' ')) + "|" + tr.instrument_kind + "|" + tr.patch;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << genre << ": " << key;
            seen.push_back(key);
            if (!tr.patch.empty()) {
                EXPECT_TRUE(std::filesystem::is_regular_file(tr.patch)) << tr.patch;
            }
            EXPECT_EQ(tr.name.rfind("Drums", 0) == 0, tr.instrument_kind == "drums") << tr.name;
        }
        for (const auto& tr : tracks) {
            if (tr.name != "Riser") continue;
            ASSERT_TRUE(tr.instrument);
            // The role pick's kind as it comes: no preset is loaded over it.
            EXPECT_EQ(tr.instrument_kind, "cinema") << genre;
            if (const auto* cinema = dynamic_cast<const tovu::daw::Cinema*>(tr.instrument.get())) {
                EXPECT_EQ(cinema->stored_preset(), "") << genre;
            }
        }
    }
}

// A sung take with a vocoder line: its carrier plays the genre's pad as the
// role chooser gives it (a Zori pad in dubstep), the parts get Zori layers,
// and the chops play as a kit on the slicer.
TEST_F(DawMedley, VocoderCarrierZoriLayersAndChopKits) {
    // The sounds are looked up in ./instruments: run in the test's folder
    // with the shipped instruments linked in, so the build's caches stay
    // there too.
    std::filesystem::create_directory_symlink(std::filesystem::path(TOVU_SOURCE_DIR) / "instruments",
                                              dir() / "instruments");
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir());
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{was};
    const std::string m = band_folder();
    const std::string take = (dir() / "vox_62bpm.wav").string();
    ASSERT_EQ(bounce_vocal_take(take, 57), 1);
    for (const char* genre : {"dubstep", "house"}) {
        c("daw_new");
        const std::string got = build(m, N(2), N(1), N(0),
                                      std::string(kQuiet) + ";genre=" + genre + ";stress=1;stressways=vocoder;acap=" + take);
        ASSERT_TRUE(built(got)) << got;
        EXPECT_NE(got.find("vocoder (vocoder asked for)"), std::string::npos) << got;
        EXPECT_NE(got.find("; Zori: "), std::string::npos) << genre;
        EXPECT_NE(got.find("chops on Tovu Slicer: "), std::string::npos) << genre;
        const auto pad = tovu::song::pick_role_instrument(tovu::music::find_genre_preset(genre), "pad", 1, false);
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        const auto carrier = std::find_if(tracks.begin(), tracks.end(),
                                          [](const auto& t) { return t.name == "Vocoder \xC2\xB7 vox 62bpm"; });
        ASSERT_NE(carrier, tracks.end()) << genre;
        EXPECT_EQ(carrier->instrument_kind, pad.kind) << genre;
        if (pad.patch) { EXPECT_EQ(carrier->patch, *pad.patch) << genre; }
    }
    EXPECT_EQ(tovu::song::pick_role_instrument(tovu::music::find_genre_preset("dubstep"), "pad", 1, false).kind, "nova");
}

// The sound design mixes the voice as well as the parts: with a design
// amount the a-cappella track and an unmuted layer track gain the vocal
// mix's effects, while the muted vocoder input is left as it was.
TEST_F(DawMedley, SoundDesignMixesTheVocalTracks) {
    const std::string m = band_folder();
    const std::string take = (dir() / "vox_120bpm.wav").string();
    ASSERT_EQ(bounce_vocal_take(take, 60), 1);
    const auto chains = [&](const char* design, const char* ways) {
        c("daw_new");
        const std::string got = build(m, N(4), N(7), N(0),
                                      std::string("feel=0;expr=off;flow=off;risers=off;cinema=off;stress=1;replace=off") +
                                          ";design=" + design + ";stressways=" + ways + ";acap=" + take);
        EXPECT_TRUE(built(got)) << got;
        std::map<std::string, std::size_t> out;
        auto g = state().lock();
        for (const auto& t : state().engine().project.tracks) out[t.name] = t.effects.size();
        return out;
    };
    for (const char* ways : {"harm", "voc"}) {
        const auto dry = chains("0", ways), mixed = chains("1", ways);
        const std::string layer = std::string(ways) == std::string("harm") ? "Harmony \xC2\xB7 vox 120bpm"
                                                                           : "Vocoder in \xC2\xB7 vox 120bpm";
        ASSERT_TRUE(dry.count("Acapella \xC2\xB7 vox 120bpm") && mixed.count("Acapella \xC2\xB7 vox 120bpm")) << ways;
        ASSERT_TRUE(dry.count(layer) && mixed.count(layer)) << layer;
        EXPECT_GT(mixed.at("Acapella \xC2\xB7 vox 120bpm"), dry.at("Acapella \xC2\xB7 vox 120bpm")) << ways;
        if (std::string(ways) == "harm") EXPECT_GT(mixed.at(layer), dry.at(layer)) << layer;
        else EXPECT_EQ(mixed.at(layer), dry.at(layer)) << layer;
    }
}

// The sound design stage: no design and no recipes add nothing; "Yes" is
// not an on word; recipes never go to the drums, write the notes of chord
// and bass parts but not of leads, and the master recipe joins them; the
// genre mix reaches the drums too.
TEST_F(DawMedley, SoundDesignRecipesAndGenreMix) {
    const std::string m = band_folder();
    use_recipe_library();
    const std::string base = "rolls=0;feel=0;expr=off;flow=off;risers=off;cinema=off;";
    // Effect names per part track, by track name.
    const auto chains = [&] {
        std::map<std::string, std::vector<std::string>> out;
        const auto parts = part_tracks();
        auto g = state().lock();
        for (std::size_t t : parts) {
            const auto& tr = state().engine().project.tracks[t];
            auto& names = out[tr.name];
            for (const auto& fx : tr.effects) names.push_back(fx.name);
        }
        return out;
    };
    // A seed whose plan has a drum part, so the drums' side is seen.
    std::string plain;
    std::map<std::string, std::vector<std::string>> plain_chains;
    double seed = 1;
    for (; seed <= 12; ++seed) {
        c("daw_new");
        plain = build(m, N(6), N(seed), N(0), base + "design=0");
        plain_chains = chains();
        if (std::any_of(plain_chains.begin(), plain_chains.end(),
                        [](const auto& kv) { return kv.first.rfind("Drums", 0) == 0; }))
            break;
    }
    ASSERT_LE(seed, 12) << "no plan with drums";
    ASSERT_TRUE(built(plain)) << plain;
    EXPECT_EQ(plain.find("; sound design: "), std::string::npos) << plain;
    EXPECT_EQ(plain.find("; sound recipes: "), std::string::npos) << plain;
    struct Case {
        const char* options;
        bool design_piece, recipe_piece, drums_mixed;
    };
    const Case cases[] = {
        {"design=0;recipes=Yes", false, false, false},
        {"design=0;recipes=on", true, true, false},
        {"design=0.8", true, false, true},
        {"design=0.8;recipes=true", true, true, true},
    };
    for (const Case& k : cases) {
        c("daw_new");
        const std::string got = build(m, N(6), N(seed), N(0), base + k.options);
        EXPECT_EQ(got.find("; sound design: pop (") != std::string::npos, k.design_piece) << k.options << "\n" << got;
        EXPECT_EQ(got.find("track(s) on sound recipes") != std::string::npos, k.recipe_piece) << k.options << "\n" << got;
        EXPECT_EQ(got.find("; sound recipes: ") != std::string::npos, k.recipe_piece) << k.options << "\n" << got;
        EXPECT_EQ(got.find("master: Pop Master") != std::string::npos, k.recipe_piece) << k.options << "\n" << got;
        EXPECT_EQ(got.find("Kit Recipe"), std::string::npos) << got;
        if (k.recipe_piece) {
            const std::size_t pad = got.find("Pad \xC2\xB7 ");
            ASSERT_NE(pad, std::string::npos) << got;
            EXPECT_NE(got.find("clips written its way", pad), std::string::npos) << got;
            const std::size_t lead = got.find("Lead One");
            if (lead != std::string::npos) {
                const std::string tail = got.substr(lead, got.find(',', lead) - lead);
                EXPECT_EQ(tail.find("clips written"), std::string::npos) << tail;
            }
        }
        const auto now = chains();
        bool changed = false, drums_changed = false;
        for (const auto& [name, list] : now) {
            const auto it = plain_chains.find(name);
            if (it != plain_chains.end() && list == it->second) continue;
            changed = true;
            if (name.rfind("Drums", 0) == 0) drums_changed = true;
        }
        EXPECT_EQ(changed, k.design_piece) << k.options;
        EXPECT_EQ(drums_changed, k.drums_mixed) << k.options;
    }
}

// Over inserted transitions every part track ends its chain with a filter
// whose high-pass lane starts shut and low-pass lane starts open, named by
// the slot's place after the effects already there; without transitions
// no filter is added.
TEST_F(DawMedley, TransitionSweepLanes) {
    const std::string m = band_folder();
    for (const char* design : {"0", "0.8"}) {
        c("daw_new");
        const std::string got = build(m, N(6), N(3), N(0), std::string("rolls=1;feel=0;expr=off;cinema=off;design=") + design);
        ASSERT_EQ(got.find(" 0 loop rolls"), std::string::npos) << got;
        const auto parts = part_tracks();
        ASSERT_FALSE(parts.empty());
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        for (std::size_t t : parts) {
            const auto& tr = tracks[t];
            std::optional<std::size_t> slot;
            for (std::size_t i = 0; i < tr.effects.size(); ++i)
                if (tr.effects[i].name == "Vox Filter") slot = i;
            ASSERT_TRUE(slot) << tr.name;
            const std::string prefix = "fx" + std::to_string(*slot) + ".";
            const auto lane = [&](const std::string& name) -> const tovu::daw::AutoLane* {
                for (const auto& l : tr.auto_lanes)
                    if (l.param == name) return &l;
                return nullptr;
            };
            const auto* hp = lane(prefix + "0");
            const auto* lp = lane(prefix + "2");
            ASSERT_TRUE(hp && lp) << tr.name << " " << prefix;
            ASSERT_FALSE(hp->points.empty());
            ASSERT_FALSE(lp->points.empty());
            EXPECT_EQ(hp->points.front().value, 0.0f) << tr.name;
            EXPECT_EQ(lp->points.front().value, 1.0f) << tr.name;
            EXPECT_EQ(tr.effects[*slot].params[0].name, "hp");
            EXPECT_EQ(tr.effects[*slot].params[2].name, "lp");
        }
    }
    c("daw_new");
    const std::string plain = build(m, N(1), N(3), N(0), kQuiet);
    ASSERT_NE(plain.find(" 0 loop rolls"), std::string::npos) << plain;
    auto g = state().lock();
    for (const auto& tr : state().engine().project.tracks)
        for (const auto& fx : tr.effects) EXPECT_NE(fx.name, "Vox Filter") << tr.name;
}

// Feel: 0 leaves the piece out, 2 works as 1; expression rules skip parts
// that took a sound recipe.
TEST_F(DawMedley, FeelAmountAndExpression) {
    const std::string m = band_folder();
    use_recipe_library();
    const std::string base = "rolls=0;flow=off;risers=off;cinema=off;design=0;";
    c("daw_new");
    EXPECT_EQ(build(m, N(4), N(2), N(0), base + "feel=0").find("; feel: "), std::string::npos);
    c("daw_new");
    const std::string one = build(m, N(4), N(2), N(0), base + "feel=1");
    EXPECT_NE(one.find("; feel: "), std::string::npos) << one;
    c("daw_new");
    EXPECT_EQ(build(m, N(4), N(2), N(0), base + "feel=2"), one);
    c("daw_new");
    const std::string plain = build(m, N(4), N(2), N(0), base + "feel=0");
    c("daw_new");
    const std::string recipes = build(m, N(4), N(2), N(0), base + "feel=0;recipes=on");
    const auto count = [](const std::string& s) -> int {
        const std::size_t at = s.find("; expression rules on ");
        return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 22);
    };
    EXPECT_GT(count(plain), 0) << plain;
    EXPECT_LT(count(recipes), count(plain)) << recipes;
}

// The tuning note gives how far the chops moved, whichever way: chops
// pulled down by a semitone are a median of 101 cents, as the chop command
// says of the same chops.
TEST_F(DawMedley, TuningMedianIsOfTheDistancesMoved) {
    const DawArgs none;
    MedleyBuild b(state(), none);
    b.acapella_count = 1;
    b.chops_moved = 3;
    b.chops_unmoved = 1;
    b.tune_offsets = {-101, -101, 40};
    const std::string text = medley_summary(b);
    EXPECT_NE(text.find("; chops tuned to the chords: 3 of 4 notes moved (median 101 cents)"), std::string::npos) << text;
    b.tune_offsets = {-30, 10, -50, 20};
    EXPECT_NE(medley_summary(b).find("(median 25 cents)"), std::string::npos) << medley_summary(b);
}

// The drop gap before a peak follows the build's tension, whose bounds
// belong to their upper step: 0.45 gives a beat and an 8-beat sweep, 0.7
// two beats and a 12-beat sweep, a little under 0.45 half a beat.
TEST_F(DawMedley, DropGapBoundsBelongToTheHigherStep) {
    const DawArgs none;
    struct Case {
        float tension;
        double gap;
        double sweep;
    };
    for (const Case& k : {Case{0.45f, 1.0, 8.0}, Case{0.7f, 2.0, 12.0}, Case{0.44f, 0.5, 8.0}}) {
        c("daw_new");
        MedleyBuild b(state(), none);
        tovu::medley::TimelineSection build;
        build.tag = 0;
        build.transition = 1;
        build.start = 0;
        build.end = 32;
        tovu::medley::TimelineSection drop;
        drop.tag = 0;  // no plan section behind it
        drop.start = 32;
        drop.end = 64;
        drop.energy = 0.9;
        b.timeline = {build, drop};
        b.emotion.feels.resize(2);
        b.emotion.feels[0].articulation = k.tension;
        medley_effect_tracks(b);
        ASSERT_EQ(b.drop_gaps.size(), 1u) << k.tension;
        EXPECT_EQ(b.drop_gaps[0].first, 0u);
        EXPECT_EQ(b.drop_gaps[0].second, k.gap) << k.tension;
        ASSERT_EQ(b.sweep_windows.size(), 1u) << k.tension;
        EXPECT_EQ(b.sweep_windows[0].second, k.sweep) << k.tension;
        EXPECT_EQ(b.sweep_windows[0].first, 32 - k.gap - k.sweep) << k.tension;
    }
}

// A build's snare roll speeds up as its tension asks, as a song's build
// rolls do, not as its energy: a calm but tense build rolls like a tense one.
TEST_F(DawMedley, BuildRollFollowsTheBuildsTension) {
    const DawArgs none;
    for (const auto& [energy, tension] : {std::pair{0.1f, 0.9f}, std::pair{0.9f, 0.1f}}) {
        c("daw_new");
        const double kit = num("daw_track_add", {S("drums"), S("")});
        c("daw_clip_add_midi", {N(kit), N(0), N(32)});
        MedleyBuild b(state(), none);
        tovu::medley::TimelineSection build;
        build.tag = 0;
        build.transition = 1;
        build.name = "build";
        build.start = 0;
        build.end = 32;
        b.timeline = {build};
        b.emotion.feels.resize(1);
        b.emotion.feels[0].arousal = energy;
        b.emotion.feels[0].articulation = tension;
        b.drum_clip_registry = {{0, static_cast<std::size_t>(kit), 0}};
        b.lock = state().lock();
        medley_flow(b);
        const auto& notes = state().engine().project.tracks[static_cast<std::size_t>(kit)].clips[0].notes;
        const auto want = tovu::song::build_roll_notes(8, 0.0, tension);
        ASSERT_EQ(notes.size(), want.size()) << "tension " << tension;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(notes[i].start, want[i].start) << i;
            EXPECT_EQ(notes[i].len, want[i].length) << i;
            EXPECT_EQ(notes[i].key, want[i].key) << i;
        }
        EXPECT_EQ(b.build_rolls, 1u);
    }
}

// A take that decodes to no samples is read, not refused: it joins the
// medley as an a-cappella with nothing to sing, of unknown tempo.
TEST_F(DawMedley, ATakeWithNoSamplesIsReadNotRefused) {
    const std::string m = band_folder();
    const std::string take = (dir() / "empty_take.wav").string();
    ASSERT_EQ(tovu::daw::write_wav_samples(take, std::vector<float>{}, 44100), std::nullopt);
    c("daw_new");
    const std::string got = build(m, N(2), N(1), N(0), std::string(kQuiet) + ";acap=" + take);
    ASSERT_TRUE(built(got)) << got;
    EXPECT_EQ(got.find("could not be read"), std::string::npos) << got;
}

// The medley ends with the song builder's level step: the assistant
// measured it and set the master limiter, and the medley sits under the
// ceiling near its genre's loudness instead of being held hard against it.
TEST_F(DawMedley, TheMedleyEndsWithTheLevelStep) {
    const std::string m = band_folder();
    ::unsetenv("TOVU_SONG_LEVEL");
    const std::string got = build(m, N(2), N(1), N(124), "genre=house");
    ASSERT_TRUE(built(got)) << got;
    {
        auto g = state().lock();
        const auto& p = state().engine().project;
        EXPECT_TRUE(p.limiter);
        EXPECT_TRUE(tovu::mix::find_master_limiter(p.master_effects).has_value());
    }
    using tovu::runtime::daw_dispatch;
    ASSERT_EQ(num("daw_mix_start", {N(600)}), 1);
    bool done = false;
    for (int i = 0; i < 120000 && !done; ++i) {
        const auto poll = daw_dispatch(state(), "daw_mix_poll", {});
        ASSERT_FALSE(poll.error);
        ASSERT_EQ(poll.value.list.size(), 3u);
        done = poll.value.list[1].number == 1;
        if (done) ASSERT_EQ(poll.value.list[0].number, 1) << poll.value.list[2].text;
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(done);
    const auto master = daw_dispatch(state(), "daw_mix_master", {});
    ASSERT_GE(master.value.list.size(), 2u);
    EXPECT_NEAR(master.value.list[0].number, -9.0, 2.5);  // house's target
    EXPECT_LE(master.value.list[1].number, -0.5);          // clear of the ceiling
}

}  // namespace
}  // namespace daw_cmd_test
