// The song-analysis commands as a program calls them: a-cappella recordings
// made by sox (tones, silence, a recording over the length limit), the
// guide of a song file, and the family's unknown names.
#include <cmath>
#include <filesystem>

#include "builtins/daw/daw_songan_place.h"
#include "builtins/daw/daw_state.h"
#include "daw/audio_io/audio_decoder.h"
#include "daw/import/import_helpers.h"
#include "songan/reference_reading.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

bool songan_tool(const std::string& name) {
    const tovu::platform::ProcessResult r = tovu::platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

class SongAnalysisCommands : public DawCommands {
protected:
    // sox with its arguments after "sox"; the output path is returned.
    std::string sox(const std::string& name, std::vector<std::string> args) {
        const std::string path = (dir() / name).string();
        std::vector<std::string> argv = {"sox"};
        for (auto& a : args) argv.push_back(a == "{}" ? path : a);
        const auto r = tovu::platform::run_process(argv);
        EXPECT_TRUE(r.started && r.exit_code == 0) << path;
        return path;
    }
    // Five 0.4-second tones between 220 and 440 Hz, each followed by 0.6 s
    // of silence.
    std::string five_tones() {
        return sox("tones.wav", {"-n", "-r", "22050", "-c", "1", "-b", "16", "{}", "synth", "0.4", "sine", "220",
                                 "pad", "0", "0.6", ":", "synth", "0.4", "sine", "262", "pad", "0", "0.6", ":",
                                 "synth", "0.4", "sine", "330", "pad", "0", "0.6", ":", "synth", "0.4", "sine", "392",
                                 "pad", "0", "0.6", ":", "synth", "0.4", "sine", "440", "pad", "0", "0.6"});
    }
    void SetUp() override {
        DawCommands::SetUp();
        if (!songan_tool("sox")) GTEST_SKIP() << "sox is not installed";
    }
};

TEST_F(SongAnalysisCommands, MissingFilesAnswerEmptyListsAndSayWhy) {
    EXPECT_EQ(c("daw_song_an_info", {S("midi"), S("/no/such.mid")}), "[]");
    EXPECT_EQ(c("daw_song_an_info", {S("ref"), S("/no/such.wav")}), "[]");
    EXPECT_EQ(c("daw_song_an_info", {S("other"), S("/no/such.wav")}), "[]");
    EXPECT_EQ(c("daw_song_an_acapella", {S("/no/such.wav")}), "[]");
    EXPECT_EQ(state().status.rfind("Acapella: ", 0), 0u) << state().status;
    EXPECT_EQ(c("daw_song_guide", {S("/no/such.mid")}), "[]");
    EXPECT_EQ(state().status, "Guide: that file has no notes I can read");
    EXPECT_EQ(c("daw_song_an_nosuch"), "error: unknown builtin daw_song_an_nosuch");
    EXPECT_EQ(c("daw_song_an_place", {S("/no/such.wav")}), "[]");
    EXPECT_EQ(state().status, "Acapella: read it first");
}

TEST_F(SongAnalysisCommands, RecordingsOverFifteenMinutesAreRefusedFromTheHeader) {
    const std::string path = sox("long.wav", {"-n", "-r", "2000", "-c", "1", "-b", "8", "{}", "synth", "900.1", "sine", "220"});
    state().status = "before";
    EXPECT_EQ(c("daw_song_an_acapella", {S(path)}), "[]");
    EXPECT_EQ(state().status, "Acapella: over 15 minutes");
    // The header alone decides: no sample of the long file is decoded.
    auto head = tovu::daw::decode_audio_head(path, 900.0);
    ASSERT_TRUE(std::holds_alternative<tovu::daw::AudioHead>(head));
    const auto& h = std::get<tovu::daw::AudioHead>(head);
    EXPECT_NEAR(h.seconds, 900.1, 1e-6);
    EXPECT_TRUE(h.audio.stereo.empty());
    // Exactly 900 seconds is within the limit and decoded whole.
    const std::string edge = sox("edge.wav", {"-n", "-r", "2000", "-c", "1", "-b", "8", "{}", "synth", "900", "sine", "220"});
    auto whole = tovu::daw::decode_audio_head(edge, 900.0);
    ASSERT_TRUE(std::holds_alternative<tovu::daw::AudioHead>(whole));
    EXPECT_EQ(std::get<tovu::daw::AudioHead>(whole).seconds, 900.0);
    EXPECT_EQ(std::get<tovu::daw::AudioHead>(whole).audio.stereo.size(), 2u * 1800000u);
}

TEST_F(SongAnalysisCommands, SilenceHasNoSungNotes) {
    const std::string path = sox("quiet.wav", {"-n", "-r", "22050", "-c", "1", "-b", "16", "{}", "trim", "0", "3"});
    EXPECT_EQ(c("daw_song_an_acapella", {S(path)}), "[]");
    EXPECT_EQ(state().status, "Acapella: no sung notes found");
    EXPECT_EQ(c("daw_song_an_info", {S("acapella"), S(path)}), "[]");
}

TEST_F(SongAnalysisCommands, FiveTonesGiveTheDefaultTempoOrTheHint) {
    const std::string path = five_tones();
    BuiltinResult r = raw("daw_song_an_acapella", {S(path), N(0), N(0)});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().kind(), Value::List);
    const auto& items = r.value().as_list().items();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[1].as_number(), 120.0);
    EXPECT_EQ(items[7].as_str(), "120 bpm from the acapella");
    EXPECT_NE(items[0].as_str().find("(heard)"), std::string::npos);
    BuiltinResult hinted = raw("daw_song_an_acapella", {S(path), N(96), N(0)});
    ASSERT_TRUE(hinted.ok());
    EXPECT_EQ(hinted.value().as_list().items()[1].as_number(), 96.0);
    // The analysis is kept under the path: the info command reads it back.
    BuiltinResult info = raw("daw_song_an_info", {S("acapella"), S(path)});
    ASSERT_TRUE(info.ok());
    ASSERT_EQ(info.value().kind(), Value::List);
    EXPECT_EQ(info.value().as_list().items().size(), 11u);
    EXPECT_EQ(info.value().as_list().items()[9].as_number(), -1.0);
    // "MIDI" in capitals is not the midi kind: it reads the a-cappella cache.
    EXPECT_EQ(c("daw_song_an_info", {S("MIDI"), S(path)}), c("daw_song_an_info", {S("acapella"), S(path)}));
}

TEST_F(SongAnalysisCommands, ReferenceTempoOnlyChangesTheMessage) {
    const std::string path = five_tones();
    // Reference 62: candidates 62, 124, 31; 124 is within 12 % of 120.
    BuiltinResult r = raw("daw_song_an_acapella", {S(path), N(0), N(62)});
    ASSERT_TRUE(r.ok());
    const auto& items = r.value().as_list().items();
    EXPECT_EQ(items[1].as_number(), 120.0);
    EXPECT_EQ(items[7].as_str(), "124 bpm from the reference (the vocal is stretched -3.2%)");
    // 40 exactly is no reference; a hint switches the check off.
    EXPECT_EQ(raw("daw_song_an_acapella", {S(path), N(0), N(40)}).value().as_list().items()[7].as_str(),
              "120 bpm from the acapella");
    EXPECT_EQ(raw("daw_song_an_acapella", {S(path), N(120), N(62)}).value().as_list().items()[7].as_str(),
              "120 bpm from the acapella");
    // Reference 200: 100 is nearest but 17 % away.
    EXPECT_EQ(raw("daw_song_an_acapella", {S(path), N(0), N(200)}).value().as_list().items()[7].as_str(),
              "120 bpm from the acapella");
}

TEST_F(SongAnalysisCommands, GuideAndInfoOfAMidiFile) {
    // Sixteen bars: a quiet figure for eight, a loud busy one for eight.
    ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(64)}), 0);
    for (int b = 0; b < 16; ++b) {
        if (b < 8) {
            num("daw_note_add", {N(0), N(0), N(4.0 * b), N(2), N(64), N(0.3)});
            num("daw_note_add", {N(0), N(0), N(4.0 * b + 2), N(2), N(67), N(0.3)});
        } else {
            for (int k = 0; k < 8; ++k) num("daw_note_add", {N(0), N(0), N(4.0 * b + 0.5 * k), N(0.5), N(72 + k % 3), N(1)});
        }
    }
    const std::string path = (dir() / "song.mid").string();
    ASSERT_EQ(num("daw_midi_export_project", {S(path)}), 1);
    BuiltinResult g = raw("daw_song_guide", {S(path)});
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g.value().kind(), Value::List);
    const auto& items = g.value().as_list().items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].as_str().rfind("16 bars at 120 bpm in ", 0), 0u) << items[0].as_str();
    EXPECT_EQ(items[1].as_number(), 120.0);
    BuiltinResult info = raw("daw_song_an_info", {S("midi"), S(path)});
    ASSERT_TRUE(info.ok());
    ASSERT_EQ(info.value().kind(), Value::List);
    const auto& fields = info.value().as_list().items();
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_FALSE(fields[0].as_str().empty());  // the form
    EXPECT_EQ(fields[4].as_list().items().size(), 16u);
    EXPECT_NE(fields[5].as_str().find("groove: "), std::string::npos) << fields[5].as_str();
    EXPECT_EQ(fields[9].as_number(), -1.0);
}


TEST_F(SongAnalysisCommands, PlacingAnAcapellaMakesThreeTracksAndNeverOverwritesAFile) {
    const std::string path = five_tones();
    ASSERT_EQ(raw("daw_song_an_acapella", {S(path), N(0), N(0)}).value().kind(), Value::List);
    state().project_path = (dir() / "song.tovudaw").string();
    BuiltinResult r = raw("daw_song_an_place", {S(path), N(120), S(""), S("intro 8, verse 16"), N(0), S("  ")});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().kind(), Value::List);
    const auto& items = r.value().as_list().items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].as_number(), 0.0);
    EXPECT_EQ(items[1].as_number(), 1.0);
    EXPECT_EQ(items[2].as_number(), 2.0);
    EXPECT_EQ(items[3].as_str(), "the acapella on its own track, its melody (5 notes) and fitted chords on muted tracks");
    EXPECT_EQ(state().status, "AI song: " + items[3].as_str());
    const std::filesystem::path first = dir() / "samples" / "acapella_tones_120bpm.wav";
    EXPECT_TRUE(std::filesystem::exists(first));
    {
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        ASSERT_EQ(tracks.size(), 3u);
        EXPECT_EQ(tracks[0].name, "Acapella · tones");
        ASSERT_EQ(tracks[0].clips.size(), 1u);
        EXPECT_EQ(tracks[0].clips[0].name, "Acapella (tones)");
        EXPECT_FALSE(tracks[0].muted);
        EXPECT_EQ(tracks[1].name, "Acapella");
        EXPECT_TRUE(tracks[1].muted);
        EXPECT_EQ(tracks[2].name, "Acapella chords (fitted)");
        EXPECT_TRUE(tracks[2].muted);
        // The first sung bar lands on the verse, bar 8 (beat 32).
        ASSERT_EQ(tracks[1].clips.size(), 1u);
        EXPECT_EQ(std::fmod(tracks[1].clips[0].start, 4.0), 0.0);
        EXPECT_GE(tracks[1].clips[0].start, 32.0);
        EXPECT_EQ(tracks[1].clips[0].notes.size(), 5u);
    }
    const auto first_bytes = slurp(first);
    // Another take of the same name from another folder, placed at the same
    // tempo and key: writing its WAV under the first one's name would make
    // the first track play the second take. It gets a file of its own.
    std::filesystem::create_directories(dir() / "other");
    std::vector<std::string> args = {"-n", "-r", "22050", "-c", "1", "-b", "16", "{}"};
    for (const char* hz : {"247", "294", "349", "392", "494"})
        for (const char* a : {"synth", "0.4", "sine", hz, "pad", "0", "0.6", ":"}) args.push_back(a);
    args.pop_back();
    const std::string other = sox("other/tones.wav", args);
    ASSERT_EQ(raw("daw_song_an_acapella", {S(other), N(0), N(0)}).value().kind(), Value::List);
    BuiltinResult second = raw("daw_song_an_place", {S(other), N(120), S(""), S(""), N(1), S("")});
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second.value().as_list().items().size(), 4u) << state().status;
    EXPECT_EQ(slurp(first), first_bytes) << "the first track's recording was overwritten";
    const std::filesystem::path second_file = dir() / "samples" / "acapella_tones_120bpm_2.wav";
    ASSERT_TRUE(std::filesystem::exists(second_file));
    EXPECT_NE(slurp(second_file), first_bytes);
    // Placed again at the same tempo and key: a new file beside the first,
    // which the first clip still plays unchanged.
    BuiltinResult again = raw("daw_song_an_place", {S(path), N(100), S(""), S(""), N(1), S("")});
    ASSERT_TRUE(again.ok());
    EXPECT_NE(again.value().as_list().items()[3].as_str().find(", stretched +20.0% to 100 bpm"), std::string::npos);
    BuiltinResult third = raw("daw_song_an_place", {S(path), N(120), S(""), S(""), N(1), S("")});
    ASSERT_TRUE(third.ok());
    EXPECT_TRUE(std::filesystem::exists(dir() / "samples" / "acapella_tones_100bpm.wav"));
    EXPECT_TRUE(std::filesystem::exists(dir() / "samples" / "acapella_tones_120bpm_3.wav"));
    EXPECT_EQ(slurp(first), first_bytes);
}

// The placement decodes the recording again whole, however long it has
// grown since it was read: the length limit belongs to the reading.
TEST_F(SongAnalysisCommands, PlacementDecodesTheRecordingWhole) {
    const std::string path = five_tones();
    ASSERT_EQ(raw("daw_song_an_acapella", {S(path), N(0), N(0)}).value().kind(), Value::List);
    sox("tones.wav", {"-n", "-r", "1000", "-c", "1", "-b", "8", "{}", "synth", "901", "sine", "220"});
    state().project_path = (dir() / "song.tovudaw").string();
    BuiltinResult r = raw("daw_song_an_place", {S(path), N(0), S(""), S(""), N(1), S("")});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().as_list().items().size(), 4u) << state().status;
    EXPECT_EQ(state().status.rfind("AI song: ", 0), 0u) << state().status;
    auto g = state().lock();
    const auto& clip = state().engine().project.tracks.at(0).clips.at(0);
    ASSERT_TRUE(clip.audio);
    EXPECT_GT(clip.audio->source->frames(), 900u * 1000u);
}

TEST_F(SongAnalysisCommands, PlacementReadsTheArgumentsAsTheyCome) {
    EXPECT_EQ(acapella_wav_name("My Take", 120, 0), "acapella_My_Take_120bpm.wav");
    EXPECT_EQ(acapella_wav_name("take", 99.6, -5), "acapella_take_100bpm_-5st.wav");
    EXPECT_EQ(acapella_wav_name("take", 128, 6), "acapella_take_128bpm_+6st.wav");
    struct Shift {
        std::uint8_t from_mode, from_tonic, to_mode, to_tonic;
        int semitones;
    };
    // A minor into C major is no shift; C into F# goes up a tritone, into G down a fourth.
    for (const Shift c : {Shift{1, 9, 0, 0, 0}, Shift{0, 0, 0, 6, 6}, Shift{0, 0, 0, 7, -5}, Shift{0, 0, 1, 9, 0},
                          Shift{0, 2, 0, 0, -2}})
        EXPECT_EQ(acapella_key_shift(c.from_mode, c.from_tonic, c.to_mode, c.to_tonic), c.semitones);
}

TEST_F(SongAnalysisCommands, InfoOfAReadReference) {
    // 40 seconds at 120 BPM: a quiet half, then a louder half with a kick.
    const std::uint32_t rate = 8000;
    std::vector<float> song(2 * 40 * rate);
    for (std::size_t i = 0; i < song.size() / 2; ++i) {
        const double t = static_cast<double>(i) / rate;
        double x = 0.05 * std::sin(2 * M_PI * 220 * t) + 0.05 * std::sin(2 * M_PI * 330 * t);
        if (t >= 20) x = 4 * x + 0.5 * std::exp(-std::fmod(t, 0.5) * 30) * std::sin(2 * M_PI * 60 * std::fmod(t, 0.5));
        song[2 * i] = song[2 * i + 1] = static_cast<float>(x);
    }
    const std::string path = (dir() / "reference.wav").string();
    ASSERT_EQ(tovu::daw::write_wav_samples(path, song, rate), std::nullopt);
    EXPECT_EQ(c("daw_song_an_info", {S("ref"), S(path)}), "[]");
    ASSERT_TRUE(std::holds_alternative<tovu::music::ReferenceAnalysis>(tovu::songan::read_reference_audio(path)));
    BuiltinResult info = raw("daw_song_an_info", {S("ref"), S(path)});
    ASSERT_TRUE(info.ok());
    ASSERT_EQ(info.value().kind(), Value::List);
    const auto& items = info.value().as_list().items();
    ASSERT_EQ(items.size(), 11u);
    EXPECT_FALSE(items[0].as_str().empty());  // the form
    EXPECT_NE(items[5].as_str().find(" LUFS, "), std::string::npos) << items[5].as_str();
    EXPECT_LT(items[7].as_number(), 0.0);       // loudness
    EXPECT_GE(items[8].as_number(), -1.0);      // brightness tilt
    EXPECT_DOUBLE_EQ(items[9].as_number(), 0.3);  // identical channels: the narrowest width amount
}

class SongAnalysisDuck : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 0);
        ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 1);
        c("daw_track_set_name", {N(0), S("Acapella · take")});
        c("daw_track_set_name", {N(1), S("Chops 1")});
        ASSERT_EQ(num("daw_clip_add_midi", {N(1), N(48), N(32)}), 0);
    }
    void sections(const std::string& text) {
        auto g = state().lock();
        state().engine().project.meta.emplace_back("sections", text);
    }
    void chop_at(double beat) { num("daw_note_add", {N(1), N(0), N(beat - 48), N(0.5), N(60), N(0.8)}); }
    std::vector<tovu::daw::AutoLane> lanes(std::size_t t) {
        auto g = state().lock();
        return state().engine().project.tracks[t].auto_lanes;
    }
};

TEST_F(SongAnalysisDuck, ChopsInADropTakeTheAcapellasPlace) {
    sections("48:80:drop;0:16:intro;16:48:verse");
    chop_at(50);
    {
        auto g = state().lock();
        state().engine().project.tracks[0].auto_lanes.push_back({"vol", {{0, 0.1f}}});
        state().engine().project.tracks[0].auto_lanes.push_back({"pan", {{0, 0.5f}}});
    }
    EXPECT_EQ(c("daw_song_an_duck", {N(-3)}), "the chops replace the acapella in: drop (it is back after them)");
    const auto l = lanes(0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].param, "pan");
    EXPECT_EQ(l[1].param, "vol");
    const float level = 0.8f;
    EXPECT_EQ(l[1].points, (std::vector<tovu::daw::AutoPoint>{{0, level}, {47.75, level}, {48, 0}, {80, 0}}));
    // Repeating it replaces the lane rather than adding one.
    c("daw_song_an_duck", {N(0)});
    EXPECT_EQ(lanes(0).size(), 2u);
}

TEST_F(SongAnalysisDuck, NothingToDuck) {
    // No sections at all, then sections whose items are unusable.
    chop_at(50);
    EXPECT_EQ(c("daw_song_an_duck", {N(0)}), "no chops to make room for");
    sections("16:16:verse;48:x:drop;bad");
    EXPECT_EQ(c("daw_song_an_duck", {N(0)}), "no chops to make room for");
    // Missing sections are told before a track index out of range.
    EXPECT_EQ(c("daw_song_an_duck", {N(7)}), "no chops to make room for");
}

TEST_F(SongAnalysisDuck, ChopBeatsAreNotesInsideChopClips) {
    sections("0:48:verse;48:80:drop");
    // A note past its clip's length is no chop beat, nor is a note on a
    // track named in lower case.
    chop_at(48 + 40);
    c("daw_track_set_name", {N(1), S("chops 1")});
    chop_at(50);
    EXPECT_EQ(c("daw_song_an_duck", {N(0)}), "no chops to make room for");
    c("daw_track_set_name", {N(1), S("Vocal Chops")});
    EXPECT_EQ(c("daw_song_an_duck", {N(7)}), "");
    EXPECT_TRUE(lanes(0).empty());
    EXPECT_EQ(c("daw_song_an_duck", {N(0)}), "the chops replace the acapella in: drop (it is back after them)");
}

TEST_F(SongAnalysisDuck, ChopsBesideTheVocal) {
    sections("0:16:intro;16:48:verse");
    chop_at(60);  // after the last section: in none of them
    EXPECT_EQ(c("daw_song_an_duck", {N(0)}), "the chops play beside the acapella");
    EXPECT_TRUE(lanes(0).empty());
    // A track index out of range is told before "nothing to duck".
    EXPECT_EQ(c("daw_song_an_duck", {N(7)}), "");
}

}  // namespace
}  // namespace daw_cmd_test
