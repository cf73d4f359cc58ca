// The song planner's commands through the dispatcher: what the project
// records, how a sound tweak reads its amount and refuses, what the plan's
// arguments fall back to, and the model's request text.
#include "daw_fixture.h"
#include "builtins/daw/daw_song_family.h"
#include "music/song_records.h"
#include "songan/reference_reading.h"

namespace daw_cmd_test {
namespace {

// Adds a reader for one track's instrument values to the shared command fixture. The tests send
// commands by name through c, num and raw, which give the answer as text, as a number or as the
// whole result. They then check the answer against the project, read under the state lock, and
// against the revision counter, which shows whether a command touched the project.
class DawSong : public DawCommands {
protected:
    // The values are copied out under the lock, so two lists can be compared after it is released.
    // The track index is not checked and the instrument is dereferenced, so pass an existing track
    // that has one.
    std::vector<double> params(int track) {
        std::vector<double> out;
        auto g = state().lock();
        for (const auto& p : state().engine().project.tracks[static_cast<std::size_t>(track)].instrument->params())
            out.push_back(p.value);
        return out;
    }
};

TEST_F(DawSong, GenreIsTheFirstRecordedOne) {
    EXPECT_EQ(c("daw_song_genre"), "");
    {
        // The lock ends with this block, before the next command is sent.
        auto g = state().lock();
        auto& meta = state().engine().project.meta;
        meta.emplace_back("title", "x");
        // The metadata may hold the same key twice. The title entry has another key and is passed
        // over, and of the two genre entries the earlier one, trance, is the answer.
        meta.emplace_back("ai.genre", "trance");
        meta.emplace_back("ai.genre", "house");
    }
    EXPECT_EQ(c("daw_song_genre"), "trance");
    EXPECT_EQ(c("daw_song_genres").substr(0, 15), "[trance, house,");
    // All 30 rows in table order, each a text value.
    const std::vector<tovu::runtime::DawValue> names = tovu::runtime::genre_name_values(tovu::music::genre_presets());
    // A wrong size stops the test here, which keeps the fixed indexes up to 29 within the vector.
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[11].text, "pop");
    EXPECT_EQ(names[17].text, "drum and bass");
    EXPECT_EQ(names[29].text, "ballad");
    for (const auto& v : names) EXPECT_EQ(v.kind, tovu::runtime::DawValue::Text);
    EXPECT_TRUE(tovu::runtime::genre_name_values({}).empty());
}

TEST_F(DawSong, TweakAmountsAndRefusals) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
    // Adding a track raises the revision itself, so the baseline is taken after both adds.
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(c("daw_song_tweak", {N(0), S("hello"), N(1)}),
              "No sound words in that (try grittier, darker, brighter, wider, punchier, more movement ...)");
    // Tracks 0 and 1 exist, so 5 is refused with an empty text, while a sentence without sound
    // words gets a hint. Neither refusal may move the revision.
    EXPECT_EQ(c("daw_song_tweak", {N(5), S("darker"), N(1)}), "");
    EXPECT_EQ(state().revision, rev);
    const std::string one = c("daw_song_tweak", {N(0), S("darker"), N(1)});
    EXPECT_NE(one.find("darker"), std::string::npos) << one;
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_TRUE(state().dirty);
    // Amounts of 0, below 0 or missing are 1.0: the same change on a twin.
    for (std::vector<Value> args : {std::vector<Value>{N(1), S("darker"), N(0)},
                                    std::vector<Value>{N(1), S("darker"), N(-3)},
                                    std::vector<Value>{N(1), S("darker")}}) {
        // The twin is replaced before every round. Otherwise the second amount would act on a
        // sound the first had already darkened.
        c("daw_track_remove", {N(1)});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
        const std::string again = c("daw_song_tweak", args);
        // What stands before the first colon may differ between the two tracks, so it is cut off.
        // An answer without a colon would make substr throw.
        EXPECT_EQ(again.substr(again.find(':')), one.substr(one.find(':'))) << args.size();
        EXPECT_EQ(params(1), params(0));
    }
}

TEST_F(DawSong, PlanNamesExpressionAndZoriPresets) {
    // A dubstep plan plays its bass and lead on Zori presets and says how
    // its parts are played; a piano ballad names no Zori preset.
    const std::string club = c("daw_song_plan", {S("a dubstep song with a wobble bass and a supersaw lead")});
    EXPECT_NE(club.find("Zori presets: "), std::string::npos) << club;
    EXPECT_NE(club.find("(each gets its own song variant)"), std::string::npos) << club;
    const std::string sung = c("daw_song_plan", {S("acid techno with an acid bass")});
    EXPECT_NE(sung.find("; expression: "), std::string::npos) << sung;
    EXPECT_NE(sung.find("303 slides on the tied notes"), std::string::npos) << sung;
    // The search leaves out the colon, so even a passing mention of the presets fails.
    EXPECT_EQ(c("daw_song_plan", {S("a folk song for a guitar and a piano")}).find("Zori presets"), std::string::npos);
}

TEST_F(DawSong, PlanFallsBackAndLeavesTheProjectAlone) {
    const std::uint64_t rev = state().revision;
    // The plan without arguments is the baseline. Empty texts, an unread reference and the numbers
    // -2 and 0 must all give this same text.
    const std::string bare = c("daw_song_plan");
    EXPECT_EQ(c("daw_song_plan", {S(""), S(""), S(""), S("no/such/reference.wav"), N(-2), N(0)}), bare);
    EXPECT_EQ(c("daw_song_plan", {S(""), S(""), S(""), S(""), N(0.1), N(0.5)}), bare);
    // The pair 0.1 and 0.5 still gave the bare plan, but 2 with 1, and 0.25 with 2, must not. This
    // shows that the two numbers are read and not just dropped.
    EXPECT_NE(c("daw_song_plan", {S(""), S(""), S(""), S(""), N(2), N(1)}), bare);
    EXPECT_NE(c("daw_song_plan", {S(""), S(""), S(""), S(""), N(0.25), N(2)}), bare);
    EXPECT_EQ(state().revision, rev);
    // The reply's chorus progression reaches the plan under its own name.
    const std::string reply = R"(Here: {"key": "A minor", "chorus_progression": "VI VII i i", "genre": "house"} hope it helps)";
    // The reply is the third argument, and its JSON object sits between ordinary words, so it has
    // to be found inside the text first. The semicolon in the searches below makes them match a
    // whole value, not just its beginning.
    const std::string plan = c("daw_song_plan", {S(""), S(""), S(reply)});
    EXPECT_NE(plan.find("chorus=VI VII i i;"), std::string::npos) << plan;
    EXPECT_NE(plan.find("genre=house;"), std::string::npos) << plan;
    EXPECT_NE(plan.find("key=A minor;"), std::string::npos) << plan;
    // The length is the ninth argument, so the earlier places are filled to reach it. The story
    // text is the tenth, and "a hero returns" comes out as story=hero.
    const std::string sized = c("daw_song_plan", {S("pop at 120 bpm"), S(""), S(""), S(""), N(1), N(1), S(""), N(0), S("1:00")});
    EXPECT_NE(sized.find("asked 1:00"), std::string::npos) << sized;
    EXPECT_NE(c("daw_song_plan", {S("pop"), S(""), S(""), S(""), N(1), N(1), S(""), N(0), S(""), S("a hero returns")})
                  .find("story=hero"),
              std::string::npos);
}

TEST_F(DawSong, PlanReadsTheReferenceTableAndAGuideFile) {
    // A reference that the reference command has read: its genre, tempo,
    // key and loop lead unless something stronger speaks.
    tovu::music::ReferenceAnalysis reading;
    // The reading is filled in by hand and stored under a path, so no audio has to be analysed.
    // Tonic 2 counts semitones up from C, which is D, and mode 1 is minor, hence the D minor
    // expected below.
    reading.genre = "techno";
    reading.tempo = 128;
    reading.mode = 1;
    reading.tonic = 2;
    reading.duration = 60;
    tovu::songan::reference_table_put("/refs/club.wav", reading);
    BuiltinResult r = raw("daw_song_plan", {S(""), S(""), S(""), S("/refs/club.wav")});
    ASSERT_TRUE(r.ok());
    const auto& items = r.value().as_list().items();
    // Item 0 is the settings line and item 1 tells where the choices came from. Only the beginning
    // of the settings is compared, so later fields may change freely.
    EXPECT_EQ(items[0].as_str().rfind("genre=techno; bpm=128; key=D minor", 0), 0u) << items[0].as_str();
    EXPECT_NE(items[1].as_str().find("genre techno (sounds like the reference)"), std::string::npos);
    EXPECT_NE(items[1].as_str().find("128 bpm from the reference"), std::string::npos);
    // A path the reference command has not read adds nothing.
    const std::string plain = raw("daw_song_plan", {S("")}).value().as_list().items()[0].as_str();
    EXPECT_EQ(raw("daw_song_plan", {S(""), S(""), S(""), S("/refs/other.wav")}).value().as_list().items()[0].as_str(),
              plain);

    // A guide MIDI file at 90 BPM, followed at full strength.
    c("daw_set_bpm", {N(90)});
    ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(32)}), 0);
    // Fills the 32 beats with one-beat notes: b = 1, k = 2 gives beat 6 and key 65. Every bar
    // repeats the keys 57, 61, 65, 57.
    for (int b = 0; b < 8; ++b)
        for (int k = 0; k < 4; ++k) num("daw_note_add", {N(0), N(0), N(4.0 * b + k), N(1), N(57 + (k % 3) * 4), N(0.8)});
    const std::string path = (dir() / "guide.mid").string();
    ASSERT_EQ(num("daw_midi_export_project", {S(path)}), 1);
    // The seventh argument is the guide's path and the eighth its strength, here 1 for full.
    BuiltinResult g = raw("daw_song_plan", {S(""), S(""), S(""), S(""), N(1), N(1), S(path), N(1)});
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g.value().as_list().items()[0].as_str().rfind("genre=pop; bpm=90; ", 0), 0u)
        << g.value().as_list().items()[0].as_str();
    // The project's own tempo is 90 too, so the number alone would not show its source. This text
    // does.
    EXPECT_NE(g.value().as_list().items()[1].as_str().find("90 bpm from the guide MIDI"), std::string::npos);
}

TEST_F(DawSong, ModelTexts) {
    // Lines are counted by their breaks, so a closing newline makes two lines three. Lyrics of
    // nothing but blanks count as none, and the prompt goes straight from the description to the
    // JSON request.
    EXPECT_NE(c("daw_song_model_prompt", {S("x"), S("one\ntwo")}).find("\nThe song has lyrics (2 lines).\n"), std::string::npos);
    EXPECT_NE(c("daw_song_model_prompt", {S("x"), S("one\ntwo\n")}).find("(3 lines)"), std::string::npos);
    EXPECT_EQ(c("daw_song_model_prompt", {S("x"), S(" \n\n ")}).rfind("Description: x\n\nFill in this JSON", 0), 0u);
    EXPECT_EQ(c("daw_song_model_prompt").rfind("Description: \n\nFill", 0), 0u);
    const std::string prompt = c("daw_song_model_prompt");
    EXPECT_NE(prompt.find("dub, garage"), std::string::npos);
    EXPECT_NE(prompt.find("dubstep, hardstyle"), std::string::npos);
    EXPECT_NE(prompt.find("hip hop, witch house, lofi"), std::string::npos);
    const std::string system = c("daw_song_model_system");
    // The request line, the instrument guide, then the role glossary.
    EXPECT_EQ(system.rfind("You plan songs for a music program. Reply with one JSON object only, no other text.\n"
                           "Instruments available (choose a role; each role is played by the plugin that suits it):\n- Tovu Razuv", 0), 0u);
    EXPECT_NE(system.find("detuned or clangorous sounds for harmony parts.\nRoles: drums"), std::string::npos);
    EXPECT_TRUE(system.ends_with("hyper lead = very bright pop lead."));
}

TEST_F(DawSong, AgentCommandsKeepTheirAnswers) {
    const std::string sentence = "make this track sound like trance";
    // The third argument is a switch that turns on above one half: 0.5 still restyles, 0.51
    // redesigns.
    const std::string off = c("daw_song_agent_route", {S(sentence), S("ignored"), N(0.5)});
    const std::string on = c("daw_song_agent_route", {S(sentence), S(""), N(0.51)});
    EXPECT_NE(on.find("redesign"), std::string::npos) << on;
    EXPECT_EQ(off, "[restyle, trance]");
    // A list of tool calls becomes a flat row of tool and argument. The empty argument keeps its
    // place, which leaves the comma and space before the bracket.
    EXPECT_EQ(c("daw_song_agent_parse", {S("[{\"tool\": \"undo\", \"arg\": \"\"}]")}), "[undo, ]");
    EXPECT_FALSE(c("daw_song_agent_system").empty());
}

TEST_F(DawSong, UnknownNamesAreErrors) {
    // These are real command names with an added "s", so a lookup that accepted a matching
    // beginning would be caught.
    for (const char* name : {"daw_song_plans", "daw_song_builds", "daw_deco_clips", "daw_cycle_plans", "daw_tune_checks"})
        EXPECT_EQ(c(name), std::string("error: unknown builtin ") + name);
}

}  // namespace
}  // namespace daw_cmd_test
