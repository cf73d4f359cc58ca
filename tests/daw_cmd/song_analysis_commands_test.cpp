// The song-analysis commands as a program calls them: a-cappella recordings
// made by sox (tones, silence, a recording over the length limit), the
// guide of a song file, and the family's unknown names.
#include <filesystem>

#include "builtins/daw_state.h"
#include "daw/audio_io/audio_decoder.h"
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
    EXPECT_EQ(c("daw_song_an_place"), "error: unknown builtin daw_song_an_place");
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

}  // namespace
}  // namespace daw_cmd_test
