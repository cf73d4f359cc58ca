// The daw_recipe_ family over a recipe folder of the test's own: listing,
// descriptions, suggestions, reloads with their status, applying a recipe
// to a track and to its clips, and the agent's free requests.
#include "daw_fixture.h"

#include <algorithm>
#include <fstream>

#include "daw/midi/smf_writer.h"

#include "daw/engine/engine.h"
#include "recipes/recipe_library.h"

namespace daw_cmd_test {
namespace {

// Puts a library of six recipes in the test's own folder, loads it through TOVU_RECIPES and checks
// the daw_recipe_ commands against what those entries imply. The replies are mostly compared as
// text, while the apply and import tests also read the resulting tracks, routes and notes under
// the state lock. Expected values depend on this data: entry order decides the order within a
// role, "riddim" is shared by a bass and a pad, and the last entry has no name, so its id stands
// in.
constexpr const char* kLibrary = R"([
  {"id": "wobble", "name": "Wobble", "role": "bass", "instrument": "synth", "genres": ["dubstep"], "styles": ["riddim"],
   "fx_chain": [{"effect": "Drive", "why": "grit"}, {"effect": "EQ"}], "mix": {"sidechain": {}},
   "composition": {"mode": "pattern", "patterns": [{"steps": "x.x.x.x.", "grid": "1/8"}]}},
  {"id": "warm", "name": "Warm Pad", "role": "pad", "instrument": "synth", "genres": ["ambient"],
   "composition": {"mode": "hold", "voicing": "triad"}},
  {"id": "glass", "name": "Glass", "role": "pad", "instrument": "synth", "genres": ["pop"], "styles": ["riddim"],
   "composition": {"mode": "hold"}},
  {"id": "sub", "name": "Sub", "role": "bass", "instrument": "synth", "tags": ["808"], "composition": {"mode": "hold"}},
  {"id": "lead1", "name": "Lead One", "role": "lead", "instrument": "synth", "composition": {"mode": "hold"}},
  {"id": "m", "role": "fx", "instrument": "none", "composition": {"mode": "none"}}
])";

class RecipeCommands : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the reload reads it.
        std::ofstream(dir() / "lib.json") << kLibrary;
        ::setenv("TOVU_RECIPES", dir().c_str(), 1);
        EXPECT_EQ(num("daw_recipe_reload"), 6);
    }
    // The variable has to go before the reload, otherwise the reload would read the test's folder
    // again and leave these six recipes to later tests.
    void TearDown() override {
        ::unsetenv("TOVU_RECIPES");
        tovu::recipes::reload_recipes();
        DawCommands::TearDown();
    }
};

TEST_F(RecipeCommands, ListFiltersAndRoleOrder) {
    EXPECT_EQ(state().status, "Sound recipes: 6 loaded");
    const std::string all = c("daw_recipe_list");
    // bass first (library order), then lead, then pads.
    EXPECT_LT(all.find("wobble"), all.find("sub,"));
    EXPECT_LT(all.find("sub,"), all.find("lead1"));
    EXPECT_LT(all.find("lead1"), all.find("warm"));
    // The role matches in any case, and "riddim" is a style, not a genre. Sub is a bass without it
    // and Glass has it but is a pad, so only Wobble passes both filters. Its empty "sidechain"
    // object is enough for the ducking note.
    EXPECT_EQ(c("daw_recipe_list", {S("Bass"), S("riddim")}),
              "[wobble, Wobble, bass, dubstep, synth, Wobble (synth bass, Drive > EQ, ducks under the kick)]");
    EXPECT_EQ(c("daw_recipe_list", {S("keys")}), "[]");
}

TEST_F(RecipeCommands, InfoSuggestGenresProblems) {
    EXPECT_EQ(c("daw_recipe_info", {S("nope")}), "[]");
    // A recipe is also found by its name, with outer spaces and case ignored.
    EXPECT_EQ(c("daw_recipe_info", {S(" WARM PAD ")}).rfind("[Warm Pad, pad, ambient", 0), 0u);
    // The genres come sorted; styles such as "riddim" and tags such as "808" are left out.
    EXPECT_EQ(c("daw_recipe_genres"), "[ambient, dubstep, pop]");
    EXPECT_EQ(c("daw_recipe_problems"), "[]");
    // Both pads fit the role, and the genre puts Warm Pad ahead of Glass.
    const std::string s = c("daw_recipe_suggest", {S("pad"), S("ambient"), S("")});
    EXPECT_EQ(s.rfind("[warm, ", 0), 0u) << s;
    EXPECT_EQ(c("daw_recipe_suggest", {S("drums"), S(""), S("")}), "[]");
    EXPECT_EQ(c("daw_recipe_nope"), "error: unknown builtin daw_recipe_nope");
}

TEST_F(RecipeCommands, ApplyToTracksAndClips) {
    // The recipe is looked up before the track: with no tracks at all, an unknown recipe is still
    // the one reported.
    EXPECT_EQ(c("daw_recipe_apply", {N(0), S("nope"), N(0)}), "No recipe 'nope'");
    EXPECT_EQ(c("daw_recipe_apply", {N(0), S("warm"), N(0)}), "no such track");
    const std::uint64_t before = state().revision;
    // The drums track gives the recipe's sidechain a kick to listen to.
    const double kick = num("daw_track_add", {S("drums"), S("")});
    const double bass = num("daw_track_add", {S("synth"), S("")});
    num("daw_clip_add_midi", {N(bass), N(0), N(4)});
    num("daw_clip_add_midi", {N(bass), N(8), N(4)});
    c("daw_note_add", {N(bass), N(0), N(0), N(1), N(40), N(0.8)});
    const std::string reply = c("daw_recipe_apply", {N(bass), S("wobble"), N(2.9)});
    // The Ducker is not in the recipe's effect chain; it comes from the sidechain entry in its
    // mix.
    EXPECT_NE(reply.find(": Wobble (synth; Drive > EQ > Ducker)"), std::string::npos) << reply;
    EXPECT_NE(reply.find("ducks under the kick"), std::string::npos) << reply;
    EXPECT_EQ(state().status, reply);
    EXPECT_GT(state().revision, before);
    {
        auto g = state().lock();
        const tovu::daw::Project& p = state().engine().project;
        ASSERT_EQ(p.routes.size(), 1u);
        EXPECT_EQ(p.routes[0].from, std::size_t(kick));
        // Keys 35 and 36 are the two bass drums of General MIDI, so other drum notes do not
        // trigger the ducking.
        EXPECT_EQ(p.routes[0].keys, (std::vector<std::uint8_t>{35, 36}));
        EXPECT_EQ(p.tracks[std::size_t(bass)].instrument_kind, "synth");
    }
    // Every MIDI clip of the track is rewritten the pattern's way.
    const std::string part = c("daw_recipe_apply_part", {N(bass), N(-1), S("wobble"), N(0)});
    EXPECT_NE(part.find("Wobble"), std::string::npos) << part;
    {
        auto g = state().lock();
        const tovu::daw::Track& t = state().engine().project.tracks[std::size_t(bass)];
        // Clip -1 stood for every MIDI clip, so both must hold the new part, including the first,
        // whose single note at key 40 has to be replaced.
        for (const tovu::daw::Clip& clip : t.clips) {
            // "x.x.x.x." on a 1/8 grid is eight half-beat steps filling the 4-beat clip. The hits
            // fall on beats 0, 1, 2 and 3, which gives four notes with the second at 1.0.
            ASSERT_EQ(clip.notes.size(), 4u);
            EXPECT_DOUBLE_EQ(clip.notes[1].start, 1.0);
            for (const auto& n : clip.notes) {
                EXPECT_GE(n.key, 28);
                EXPECT_LE(n.key, 48);
            }
        }
    }
    // A clip position past the end rewrites nothing.
    EXPECT_EQ(c("daw_recipe_apply_part", {N(bass), N(5), S("warm"), N(0)}).find("not a MIDI clip"), std::string::npos);
    // Track 99 does not exist, but this recipe has no instrument and is applied to the master
    // lanes, so the track is not asked for.
    EXPECT_EQ(c("daw_recipe_apply", {N(99), S("m"), N(0)}), "m: 0 master lane(s) over the sections");
}

// A recipe chosen for an imported part gives its new track the recipe's
// sound; the track keeps its own effects and gains the recipe's.
TEST_F(RecipeCommands, MidiImportBuildsRecipePartsFromTheirRecipe) {
    tovu::daw::midi::TrackEncoder e;
    e.track_name(0, "Bass");
    e.channel(0, 0x90, 36, 100);
    // At 480 ticks a quarter note, 480 * 4 holds the note for four beats, the one bar that the
    // status reports.
    e.channel(480 * 4, 0x80, 36, 0);
    e.end_of_track();
    const std::string file = (dir() / "bass.mid").string();
    std::ofstream(file, std::ios::binary) << tovu::daw::midi::encode_smf(0, 480, {e.bytes()}).bytes;
    // The list gives the choice for the imported track, as "recipe:" followed by a recipe id.
    EXPECT_EQ(num("daw_midi_import", {S(file), N(0), L({S("recipe:wobble")})}), 1);
    EXPECT_EQ(state().status, "Imported 1 track(s) from bass (1 bars) - 1 sound recipe(s)");
    EXPECT_EQ(c("daw_track_kind", {N(0)}), "synth");
    auto lock = state().lock();
    std::vector<std::string> chain;
    for (const auto& slot : state().engine().project.tracks[0].effects) chain.push_back(slot.name);
    ASSERT_GE(chain.size(), 3u);
    // The track's own Compressor stays in front and the recipe's effects are added to the chain,
    // so at least three are expected.
    EXPECT_EQ(chain[0], "Compressor");
    EXPECT_NE(std::find(chain.begin(), chain.end(), "Drive"), chain.end());
    EXPECT_NE(std::find(chain.begin(), chain.end(), "EQ"), chain.end());
}

TEST_F(RecipeCommands, AgentPicksTheTrackByName) {
    // With no track selected (-1) and none named, the agent asks for one. The listing request
    // below needs no track and is answered anyway.
    EXPECT_EQ(c("daw_recipe_agent", {N(-1), S("make it warmer")}),
              "Select a track (or name it: the bass, the lead, the pad ...) for a sound recipe.");
    EXPECT_EQ(c("daw_recipe_agent", {N(-1), S("list the pads")}),
              "6 sound recipes. pad: Warm Pad, Glass. (Edit > Selected Track > Sound Recipes... shows how each is made.)");
    EXPECT_EQ(c("daw_recipe_agent", {N(-1), S("what?")}),
              "Select a track (or name it: the bass, the lead, the pad ...) for a sound recipe.");
    auto named = [&](const char* kind, const char* name) {
        const double t = num("daw_track_add", {S(kind), S("")});
        c("daw_track_set_name", {N(t), S(name)});
        return t;
    };
    // A drums track also called Bass comes first, so the name alone does not single out the synth
    // track.
    named("drums", "Bass");
    const double lead = named("synth", "Lead");
    const double bass = named("synth", "Bass");
    num("daw_clip_add_midi", {N(bass), N(0), N(4)});
    // The lead is selected, but the part named in the request wins. Sub is a bass too, yet "grit"
    // appears only in Wobble's Drive entry.
    const std::string grit = c("daw_recipe_agent", {N(lead), S("give the bass some grit")});
    EXPECT_EQ(grit.rfind("Bass: Wobble (synth;", 0), 0u) << grit;
    EXPECT_NE(grit.find("(Say 'and write the part'"), std::string::npos) << grit;
    // Asking for a riff writes the part as well, so the hint about writing it is left out.
    const std::string riff = c("daw_recipe_agent", {N(lead), S("write a bass riff")});
    EXPECT_EQ(riff.find("(Say"), std::string::npos) << riff;
    // The request names no part, so the selected track's name supplies it, and no recipe in the
    // library has a role for a piano.
    const double piano = named("synth", "Piano");
    EXPECT_EQ(c("daw_recipe_agent", {N(piano), S("make it shine")}), "No recipe fits a piano part.");
}

}  // namespace
}  // namespace daw_cmd_test
