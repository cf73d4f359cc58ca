// The song builder and the song commands beside it: a whole song written
// from a request, the same seed giving the same notes, the notes an
// exported MIDI file carries as midicsv reads them, and the reports,
// decoration, cycles and tuning check.
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <thread>
#include <chrono>
#include <cstdlib>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_song_build.h"
#include "builtins/daw/daw_song_level.h"
#include "daw_fixture.h"
#include "mix/master_limiter.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

class DawSongBuild : public DawCommands {
protected:
    // The level step measures every track of the song; one test asks for it.
    void SetUp() override {
        setenv("TOVU_SONG_LEVEL", "off", 1);
        DawCommands::SetUp();
    }
    void TearDown() override {
        unsetenv("TOVU_SONG_LEVEL");
        DawCommands::TearDown();
    }

    // Every note of every clip: track, clip start, note start, length, key.
    std::string note_dump() {
        auto g = state().lock();
        std::ostringstream out;
        for (std::size_t t = 0; t < state().engine().project.tracks.size(); ++t) {
            const auto& track = state().engine().project.tracks[t];
            out << "track " << t << " " << track.name << "\n";
            for (const auto& clip : track.clips) {
                out << " clip " << clip.start << " " << clip.len << " " << clip.name << "\n";
                for (const auto& n : clip.notes) out << "  " << n.start << " " << n.len << " " << int(n.key) << " " << n.vel << "\n";
            }
        }
        return out.str();
    }
    std::size_t note_count() {
        auto g = state().lock();
        std::size_t n = 0;
        for (const auto& t : state().engine().project.tracks)
            for (const auto& c : t.clips) n += c.notes.size();
        return n;
    }
};

TEST_F(DawSongBuild, DefaultBuildAnswersAndRecordsTheSong) {
    c("daw_new");
    BuiltinResult r = raw("daw_song_build");
    ASSERT_TRUE(r.ok());
    const Value v = r.value();
    ASSERT_EQ(v.kind(), Value::List);
    const std::string answer = outcome(std::move(r));
    EXPECT_NE(answer.find(", -1, -9, 0, pop at 112 bpm in A"), std::string::npos) << answer;
    EXPECT_EQ(c("daw_song_genre"), "pop");
    EXPECT_EQ(c("daw_status").rfind("AI song: pop at 112 bpm in A", 0), 0u) << c("daw_status");
    EXPECT_GT(num("daw_track_count"), 3);
    EXPECT_GT(note_count(), 100u);
    EXPECT_NE(c("daw_arr_tags"), "[]");
}

TEST(SongLevelPass, OnlyLevelMovesAreTaken) {
    const std::pair<const char*, bool> kinds[] = {{"gain", true},   {"comp", true},  {"master", true}, {"eq", false},
                                                  {"pan", false},   {"space", false}, {"width", false}, {"", false},
                                                  {"Gain", false}};
    for (const auto& [kind, level] : kinds) EXPECT_EQ(tovu::runtime::is_song_level_move(kind), level) << kind;
}

// A wobble or growl part reads the request with the drop wobble asked after
// it; every other lead or bass reads the request alone.
TEST(SongArticulationRequest, WobbleAndGrowlPartsAskForTheDropWobble) {
    const std::pair<const char*, const char*> cases[] = {
        {"wobble bass", "dark dubstep wobble on the drops"},
        {"growl bass", "dark dubstep wobble on the drops"},
        {"sub bass", "dark dubstep"},
        {"synth lead", "dark dubstep"},
    };
    for (const auto& [part, words] : cases)
        EXPECT_EQ(tovu::runtime::articulation_request(part, "dark dubstep"), words) << part;
}

// The build ends with the mixing assistant: it measured the built song,
// set the master limiter and the levels, and the song now sits near the
// genre's loudness target without clipping.
TEST_F(DawSongBuild, TheBuildEndsWithTheMixingAssistantsLevelMoves) {
    unsetenv("TOVU_SONG_LEVEL");
    c("daw_song_build", {S(""), S("a pop song"), S(""), S(""), N(4), S(""), N(0), S("0:45")});
    {
        auto g = state().lock();
        const auto& p = state().engine().project;
        EXPECT_TRUE(p.limiter);
        EXPECT_TRUE(tovu::mix::find_master_limiter(p.master_effects).has_value());
    }
    // Measure the built song again, as the user would.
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
    const double lufs = master.value.list[0].number, peak = master.value.list[1].number;
    EXPECT_NEAR(lufs, -9.0, 2.0);  // pop's target
    EXPECT_LE(peak, 0.0);
}

// The design amount decides whether the parts get designed effect chains;
// the lanes the build wrote are marked as the articulation's own.
TEST_F(DawSongBuild, SoundDesignFollowsTheDesignAmount) {
    const std::string designed = c("daw_song_build");
    EXPECT_NE(designed.find(". Sound design: "), std::string::npos) << designed;
    {
        auto g = state().lock();
        const auto& meta = state().engine().project.meta;
        EXPECT_TRUE(std::any_of(meta.begin(), meta.end(), [](const auto& kv) { return kv.first == "artic.owned" && !kv.second.empty(); }));
    }
    in = interp_new();
    const std::string plain = c("daw_song_build", {S("design=0.04")});
    EXPECT_EQ(plain.find(". Sound design: "), std::string::npos) << plain;
}

// A part that no Zori patch plays takes the sound catalogue's palette entry
// for its genre and part: a jazz rolling bass is a Razuv bass, not the
// General MIDI synth bass it fell back to before.
TEST_F(DawSongBuild, PartsWithoutAZoriPatchTakeTheCataloguesSound) {
    c("daw_song_build", {S("genre=jazz"), S("a jazz song"), S(""), S(""), N(2)});
    auto g = state().lock();
    const auto& tracks = state().engine().project.tracks;
    const auto bass = std::find_if(tracks.begin(), tracks.end(), [](const auto& t) { return t.name == "Rolling Bass"; });
    ASSERT_NE(bass, tracks.end());
    EXPECT_EQ(bass->instrument_kind, "razuv");
}

TEST_F(DawSongBuild, SameSeedSameNotes) {
    const std::vector<Value> args = {S(""), S("a dark house track about the night"), S(""), S(""), N(7)};
    c("daw_song_build", args);
    const std::string first = note_dump();
    in = interp_new();
    c("daw_song_build", args);
    EXPECT_EQ(note_dump(), first);
    in = interp_new();
    std::vector<Value> other = args;
    other[4] = N(8);
    c("daw_song_build", other);
    EXPECT_NE(note_dump(), first);
}

TEST_F(DawSongBuild, SettingsLineAndLyricsShapeTheBuild) {
    const std::string line = "genre=trance; bpm=138; key=F minor; voice=aria";
    const std::string answer = c("daw_song_build", {S(line), S("an uplifting trance anthem"), S(""), S(""), N(2)});
    EXPECT_NE(answer.find("trance at 138 bpm in F minor"), std::string::npos) << answer;
    EXPECT_NE(answer.find("sung by aria"), std::string::npos) << answer;
    // The vocal sings only in the chorus-like sections when there are no lyrics.
    auto g = state().lock();
    const auto& tracks = state().engine().project.tracks;
    const auto vocal = std::find_if(tracks.begin(), tracks.end(), [](const auto& t) { return t.name == "Vocal (aria)"; });
    ASSERT_NE(vocal, tracks.end());
    for (const auto& clip : vocal->clips)
        EXPECT_TRUE(clip.name == "drop" || clip.name == "theme" || clip.name == "chorus" || clip.name == "climax") << clip.name;
}

// The notes a built track holds are the notes of its exported MIDI file, as
// midicsv, an independent reader, finds them.
TEST_F(DawSongBuild, BuiltNotesSurviveMidiExportAsMidicsvReadsThem) {
    c("daw_song_build", {S(""), S("a pop song"), S(""), S(""), N(3)});
    const std::string mid = (dir() / "built.mid").string();
    // The first track with notes.
    std::size_t track = 0;
    std::multiset<std::pair<long, int>> written;
    int division = 0;
    ASSERT_EQ(num("daw_midi_export", {N(0), S(mid)}), 1);
    const tovu::platform::ProcessResult r = tovu::platform::run_process({"midicsv", mid});
    if (!r.started) GTEST_SKIP() << "midicsv is not installed";
    ASSERT_EQ(r.exit_code, 0);
    std::multiset<std::pair<long, int>> heard;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell.substr(cell.find_first_not_of(' ')));
        if (f.size() >= 6 && f[2] == "Header") division = std::stoi(f[5]);
        if (f.size() >= 6 && f[2] == "Note_on_c" && std::stoi(f[5]) > 0) heard.insert({std::stol(f[1]), std::stoi(f[4])});
    }
    ASSERT_GT(division, 0);
    {
        auto g = state().lock();
        for (const auto& clip : state().engine().project.tracks[track].clips)
            for (const auto& n : clip.notes) written.insert({std::lround((clip.start + n.start) * division), n.key});
    }
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(heard, written);
}

TEST_F(DawSongBuild, FeelNeedsTracksAndTagsTheRulerOnce) {
    c("daw_new");
    EXPECT_EQ(c("daw_song_feel"), "No tracks to play with feel");
    c("daw_song_build", {S(""), S("a pop song"), S(""), S(""), N(4)});
    // The build tagged the ruler: the feel reads those sections.
    const std::string played = c("daw_song_feel", {S("Auto")});
    EXPECT_EQ(played.rfind("Feel: ", 0), 0u) << played;
    EXPECT_NE(played.find(" (read from the music) over "), std::string::npos) << played;
    EXPECT_EQ(played.find("sections tagged on the ruler"), std::string::npos);
    c("daw_song_feel", {S("storm"), N(2.5), N(3)});
    auto g = state().lock();
    const auto& meta = state().engine().project.meta;
    EXPECT_EQ(std::count_if(meta.begin(), meta.end(), [](const auto& kv) { return kv.first == "feel.arc"; }), 1);
}

TEST_F(DawSongBuild, FeelDetectsSectionsWhenNoneAreTagged) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(64)}), 0);
    std::vector<Value> notes;
    for (int i = 0; i < 64; ++i)
        for (double v : {double(i), 0.9, 60.0 + (i % 5), i < 32 ? 0.3 : 0.9, 0.0, 0.5, 0.5}) notes.push_back(N(v));
    c("daw_clip_set_notes", {N(0), N(0), Value::list(notes)});
    const std::string first = c("daw_song_feel", {S("music")});
    EXPECT_NE(first.find("; sections tagged on the ruler"), std::string::npos) << first;
    const std::string second = c("daw_song_feel", {S("music")});
    EXPECT_EQ(second.find("sections tagged on the ruler"), std::string::npos) << second;
}

TEST_F(DawSongBuild, ExpressNeedsATrack) {
    EXPECT_EQ(c("daw_song_express", {N(3), N(0.5)}), "error: no such track");
    ASSERT_EQ(num("daw_track_add", {S("voice")}), 0);
    EXPECT_EQ(c("daw_song_express", {N(0), N(0.5)}), "no sung notes on that track");
    EXPECT_EQ(c("daw_status"), "Expression: no sung notes on that track");
}

TEST_F(DawSongBuild, ExpressShapesASungTrack) {
    c("daw_song_build", {S("voice=aria"), S("a pop song"), S("la la la la\nla la la la"), S(""), N(5)});
    std::size_t vocal = 0;
    {
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        for (std::size_t t = 0; t < tracks.size(); ++t)
            if (tracks[t].name.rfind("Vocal", 0) == 0) vocal = t;
    }
    ASSERT_GT(vocal, 0u);
    const std::string said = c("daw_song_express", {N(static_cast<double>(vocal)), N(0.8), S("storm"), N(0)});
    EXPECT_NE(said, "no sung notes on that track");
    EXPECT_EQ(c("daw_status"), "Expression: " + said);
}

TEST_F(DawSongBuild, HarmonyRowsAndMetrics) {
    const std::string rows = c("daw_song_harmony", {S("genre=pop; key=C major"), S("a pop song"), S(""), S(""), N(1)});
    ASSERT_EQ(rows.front(), '[');
    EXPECT_NE(rows.find("C major, 0, 0, "), std::string::npos) << rows;
    BuiltinResult m = raw("daw_song_metrics", {S(""), S("a pop song")});
    ASSERT_TRUE(m.ok());
    const Value list = m.value();
    ASSERT_EQ(list.kind(), Value::List);
    EXPECT_EQ(c("daw_track_count"), "0");
}

TEST_F(DawSongBuild, MedleyMixCycleShapesAndPlans) {
    EXPECT_EQ(c("daw_song_medley_mix", {S("house")}), "[-9, 0]");
    EXPECT_EQ(c("daw_song_medley_mix", {S("drum and bass")}), "[-8.5, 0]");
    EXPECT_EQ(c("daw_song_medley_mix", {S("polka")}), "[-9, 0]");
    EXPECT_EQ(c("daw_cycle_shapes"), "[winter journey, love story, hero, seasons, grief, dawn]");
    BuiltinResult r = raw("daw_cycle_plan");
    ASSERT_TRUE(r.ok());
    const Value plan = r.value();
    ASSERT_EQ(plan.kind(), Value::List);
    const std::string text = c("daw_cycle_plan");
    EXPECT_NE(text.find(" cycle, 4 songs: "), std::string::npos) << text;
    EXPECT_EQ(c("daw_cycle_plan", {S(""), S(""), N(0), S(""), N(0), N(0)}), text);
    // The summary names the movements as the Song page lists them, then
    // the cycle's remarks; the movement lists carry the keys and tempos.
    const std::string winter = c("daw_cycle_plan", {S("a winter song"), S(""), N(3), S("winter journey"), N(0), N(1)});
    EXPECT_EQ(winter.substr(0, winter.find(", winter journey, [")),
              "[winter journey cycle, 3 songs: I. Departure -> II. Frozen -> III. The Last Light (a song cycle is "
              "sung: aria sings it)");
}

TEST_F(DawSongBuild, ReferenceOfAnUnreadableFile) {
    EXPECT_EQ(c("daw_song_reference", {S((dir() / "missing.wav").string())}), "[]");
    EXPECT_EQ(c("daw_status").rfind("Reference: ", 0), 0u) << c("daw_status");
    // A path never read adds nothing to a build: no tilt.
    const std::string answer = c("daw_song_build", {S(""), S("a pop song"), S(""), S((dir() / "missing.wav").string()), N(2)});
    EXPECT_NE(answer.find(", 0, pop at "), std::string::npos) << answer;
}

TEST_F(DawSongBuild, TuneCheck) {
    EXPECT_EQ(c("daw_tune_check", {N(99)}), "[]");
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    const std::string r = c("daw_tune_check", {N(0)});
    EXPECT_EQ(r.front(), '[');
    EXPECT_EQ(std::count(r.begin(), r.end(), ','), 3) << r;
}

TEST_F(DawSongBuild, DecorationAndVariations) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(8), N(3)}), 0);
    c("daw_clip_set_notes", {N(0), N(0), Value::list({N(0), N(1), N(60), N(0.8), N(0), N(0.5), N(0.5),
                                                        N(1), N(1), N(64), N(0.8), N(0), N(0.5), N(0.5),
                                                        N(2), N(1), N(67), N(0.8), N(0), N(0.5), N(0.5)})});
    EXPECT_EQ(num("daw_deco_variations", {N(0), N(0), N(0), N(0.5), N(1)}), 1);
    {
        auto g = state().lock();
        const auto& clips = state().engine().project.tracks[0].clips;
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_EQ(clips[1].start, 12);
        EXPECT_EQ(clips[1].len, 4);
        EXPECT_EQ(clips[1].name, "Var 2 - decorated");
    }
    EXPECT_EQ(num("daw_deco_variations", {N(0), N(0), N(9), N(0.5), N(1)}), 6);
    EXPECT_EQ(c("daw_status").rfind("Theme and 6 variation(s) in ", 0), 0u);
    EXPECT_EQ(num("daw_deco_variations", {N(0), N(99), N(3)}), 0);
    EXPECT_GT(num("daw_deco_clip", {N(0), N(0), N(0.8), N(2)}), 0);
    EXPECT_EQ(c("daw_status").rfind("Decorated: ", 0), 0u);
    EXPECT_EQ(num("daw_deco_clip", {N(5), N(0)}), 0);
}

}  // namespace
}  // namespace daw_cmd_test
