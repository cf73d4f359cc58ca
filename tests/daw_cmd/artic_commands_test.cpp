// The daw_artic_ family through the dispatcher, and the language-model
// import choice driven by a recorded reply up to the tracks it builds.
#include <fstream>

#include "daw/midi/smf_writer.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

const char kReply[] = R"([{"p":0,"pattern":"wobble","rate":1,"lo":0.2,"hi":0.8},{"p":1,"pattern":"swell","rate":8}])";

std::vector<Value> items(BuiltinResult r) {
    EXPECT_TRUE(r.ok());
    if (!r.ok() || r.value().kind() != Value::List) return {};
    return r.value().as_list().items();
}

TEST_F(DawCommands, ArticulationSessionWritesAndReportsLanes) {
    EXPECT_EQ(c("daw_artic_system").size(), 750u);
    EXPECT_EQ(c("daw_artic_info"), "");
    EXPECT_EQ(num("daw_artic_apply", {N(0), S(kReply)}), 0);
    // A synth track with one clip of notes over eight bars.
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(32)}), 0);
    for (int b = 0; b < 32; b += 2) c("daw_note_add", {N(0), N(0), N(b), N(1), N(60 + (b % 5)), N(0.8)});
    const double rev = num("daw_rev");
    const double jobs = num("daw_artic_begin", {S("single"), N(0), N(0), N(5), N(0.5), S("wobble the filter"), N(0)});
    ASSERT_GE(jobs, 1);
    const std::string prompt = c("daw_artic_prompt", {S("0")});
    EXPECT_NE(prompt.find("<|user|>\nTrack: Synth 1"), std::string::npos) << prompt;
    EXPECT_EQ(c("daw_artic_prompt", {N(jobs)}), "");
    const double written = num("daw_artic_apply", {N(-3), S(kReply)});
    EXPECT_GT(written, 0);
    EXPECT_GT(num("daw_rev"), rev);
    EXPECT_TRUE(state().dirty);
    {
        auto g = state().lock();
        const auto& t = state().engine().project.tracks[0];
        EXPECT_EQ(static_cast<double>(t.auto_lanes.size()), written);
        bool owned = false;
        for (const auto& [k, v] : state().engine().project.meta) owned = owned || k == "artic.owned";
        EXPECT_TRUE(owned);
    }
    const std::string info = c("daw_artic_info");
    EXPECT_EQ(info.rfind(std::to_string(static_cast<int>(written)) + " automation lane", 0), 0u) << info;
    EXPECT_EQ(c("daw_artic_end"), c("daw_artic_end"));
    EXPECT_EQ(c("daw_artic_info"), "");
    EXPECT_EQ(c("daw_artic_nope"), "error: unknown builtin daw_artic_nope");
    // The synth has no "cut" parameter: the skin explains itself.
    EXPECT_EQ(c("daw_artic_skin", {N(0), S("riddim")}),
              "This track's instrument has no filter cutoff to shape: the skin is made for Tovu Zarad");
}

// A bass line (program 34) and a kick in one format-0 track at 100 BPM.
std::string two_part_song() {
    tovu::daw::midi::TrackEncoder e;
    e.track_name(0, "Song");
    e.tempo(0, 600000);
    e.channel(0, 0xC0, 33);
    for (int i = 0; i < 16; ++i) {
        e.channel(i == 0 ? 0 : 240, 0x90, 36, 100);
        e.channel(0, 0x99, 36, 100);
        e.channel(240, 0x80, 36, 0);
        e.channel(0, 0x89, 36, 0);
    }
    e.end_of_track();
    return tovu::daw::midi::encode_smf(0, 480, {e.bytes()}).bytes;
}

TEST_F(DawCommands, ImportThroughARecordedReplyBuildsTheTracks) {
    const std::string file = (dir() / "song.mid").string();
    std::ofstream(file, std::ios::binary) << two_part_song();
    const std::string reply =
        R"(<think>{"style": "pop"}</think>{"style": "house", "parts": [{"part": 0, "role": "rolling bass"}, {"part": 1, "role": "drums"}]})";
    const std::vector<Value> picked = items(raw("daw_ai_choose", {S(file), S(reply), S("house"), N(-5)}));
    ASSERT_EQ(picked.size(), 8u);
    EXPECT_EQ(picked[0].as_number(), 0);
    EXPECT_EQ(picked[4].as_number(), 1);
    EXPECT_EQ(value_to_string(picked[5]), "drums");
    EXPECT_EQ(value_to_string(picked[7]).rfind("drums - ", 0), 0u);
    EXPECT_EQ(value_to_string(picked[3]).rfind("rolling bass - ", 0), 0u) << value_to_string(picked[3]);
    // The same call gives the same choice; a missing file gives none.
    EXPECT_EQ(items(raw("daw_ai_choose", {S(file), S(reply), S("house"), N(5)})).size(), 8u);
    EXPECT_TRUE(items(raw("daw_ai_choose", {S((dir() / "none.mid").string()), S(reply)})).empty());

    // The program builds one track per part with the chosen kinds.
    std::vector<Value> refs;
    for (std::size_t i = 0; i < picked.size(); i += 4) refs.push_back(S("kind:" + value_to_string(picked[i + 1])));
    EXPECT_EQ(num("daw_midi_import", {S(file), N(0), L(refs)}), 2);
    EXPECT_EQ(c("daw_track_kind", {N(0)}), value_to_string(picked[1]));
    EXPECT_EQ(c("daw_track_kind", {N(1)}), "drums");
}

// The production pick answers what the assistant's choice answers, plus the
// load reference and the role word, with the genre folded or guessed.
TEST_F(DawCommands, ImportPickAddsReferenceAndWordAndFoldsTheGenre) {
    const std::string file = (dir() / "song.mid").string();
    std::ofstream(file, std::ios::binary) << two_part_song();
    const std::string reply = R"({"parts": [{"part": 0, "role": "rolling bass"}, {"part": 1, "role": "drums"}]})";
    const std::string guessed = c("daw_ai_guess_genre", {S(file)});
    ASSERT_FALSE(guessed.empty());
    struct Case {
        const char* style;
        std::string as_chosen;  // the style daw_ai_choose must be given for the same parts
    };
    for (const Case& k : {Case{"house", "house"}, Case{"  HOUSE\t", "house"}, Case{"Orchestral", "orchestral"},
                          Case{"", guessed}, Case{"   ", guessed}}) {
        SCOPED_TRACE(k.style);
        const std::vector<Value> pick = items(raw("daw_imp_pick", {S(file), S(reply), S(k.style), N(-3)}));
        const std::vector<Value> chosen = items(raw("daw_ai_choose", {S(file), S(reply), S(k.as_chosen), N(3)}));
        ASSERT_EQ(pick.size(), 12u);
        ASSERT_EQ(chosen.size(), 8u);
        for (std::size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(pick[6 * p].as_number(), static_cast<double>(p));
            EXPECT_EQ(pick[6 * p].as_number(), chosen[4 * p].as_number());
            EXPECT_EQ(value_to_string(pick[6 * p + 1]), value_to_string(chosen[4 * p + 1]));  // kind
            EXPECT_EQ(value_to_string(pick[6 * p + 2]), value_to_string(chosen[4 * p + 2]));  // name
            EXPECT_EQ(value_to_string(pick[6 * p + 4]), value_to_string(chosen[4 * p + 3]));  // line
            EXPECT_FALSE(value_to_string(pick[6 * p + 3]).empty());                           // load reference
        }
        EXPECT_EQ(value_to_string(pick[11]), "drums");
    }
    // The bass is the model's word in a club style; a drum part is drums.
    const std::vector<Value> house = items(raw("daw_imp_pick", {S(file), S(reply), S("house")}));
    ASSERT_EQ(house.size(), 12u);
    EXPECT_EQ(value_to_string(house[5]), "rolling bass");
    EXPECT_EQ(value_to_string(house[7]), "drums");
    // No song: the empty list, never a failure.
    for (const std::string& bad : {(dir() / "none.mid").string(), std::string(), dir().string()})
        EXPECT_TRUE(items(raw("daw_imp_pick", {S(bad), S(reply), S("house"), N(1)})).empty()) << bad;
    const std::string junk = (dir() / "junk.mid").string();
    std::ofstream(junk, std::ios::binary) << "MThd but not really";
    EXPECT_TRUE(items(raw("daw_imp_pick", {S(junk), S(reply)})).empty());
    // A reply that does not parse still picks from the parts themselves.
    EXPECT_EQ(items(raw("daw_imp_pick", {S(file), S("no json here"), S("pop")})).size(), 12u);
}

TEST_F(DawCommands, PaletteNamesEveryRole) {
    const std::string text = c("daw_ai_palette", {S("house")});
    EXPECT_EQ(text.rfind("Instruments available", 0), 0u) << text.substr(0, 80);
    for (const char* role : {"\n- drums: ", "\n- sub bass: ", "\n- hyper lead: "})
        EXPECT_NE(text.find(role), std::string::npos) << role;
}

}  // namespace
}  // namespace daw_cmd_test
