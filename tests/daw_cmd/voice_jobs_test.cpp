// The singing-voice jobs against a fake install: a Python that is the
// system's python3 and small scripts that print progress lines and copy
// their input to their output.
#include "daw/project/audio_source.h"
#include "daw/engine/render.h"
#include "daw/project/model.h"
#include "daw/voice/voice_tools.h"
#include "daw_fixture.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// Stands in for the real converter: the first argument is the input, the second the output. Lines
// that begin with PROGRESS carry a percentage and a text. Python buffers its output when it goes
// to a pipe, so without flush they would arrive only at the end. Reading sys.argv[6] makes the
// script fail if the job passes fewer than six arguments.
const char kConvertScript[] =
    "import shutil, sys\n"
    "print('PROGRESS 10 loading', flush=True)\n"
    "print('args', len(sys.argv) - 1, sys.argv[4], sys.argv[5], sys.argv[6], flush=True)\n"
    "shutil.copyfile(sys.argv[1], sys.argv[2])\n"
    "print('PROGRESS 100 done', flush=True)\n";

// Lays out a project, an install and a model in the test folder, then starts real child processes
// through the commands and polls them as the screen would.
class VoiceJobs : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_TRUE(fs::exists("/usr/bin/python3"));
        c("daw_new");
        // The job's files are expected in audio/rvc under the same folder as this project file.
        state().project_path = (dir() / "song.tovu").string();
    }
    void TearDown() override {
        // A test that stops early may leave its child running, so the job is cancelled before the
        // base fixture takes the test folder down.
        c("daw_rvc_cancel");
        DawCommands::TearDown();
    }
    fs::path put(const fs::path& rel, std::string_view bytes) {
        const fs::path p = dir() / rel;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a child process could open it.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // An install with a Python, an inference folder and a script.
    fs::path fake_install(std::string_view script) {
        const fs::path rvc = dir() / "rvc";
        fs::create_directories(rvc / "venv" / "bin");
        fs::create_directories(rvc / "infer");
        // The job starts the Python inside the install folder, so the link makes the system's
        // interpreter look like the install's own.
        fs::create_symlink("/usr/bin/python3", rvc / "venv" / "bin" / "python");
        put("rvc/convert.py", script);
        put("models/My Voice.pth", "weights");
        return rvc;
    }
    // Track 0 holds audio clip 0 of a short tone whose file exists.
    void audio_clip() {
        const fs::path wav = dir() / "tone.wav";
        // Two interleaved channels of 800 frames, a tenth of a second at 8000 Hz. The level is
        // constant, as the fake scripts copy bytes and do not listen.
        std::vector<float> tone(2 * 800, 0.25f);
        // The writer returns an optional error, so an empty result is the good case.
        ASSERT_FALSE(tovu::daw::write_stereo_wav16(wav.string(), tone, 8000).has_value());
        c("daw_track_add", {S("audio"), S("")});
        auto g = state().lock();
        tovu::daw::Clip clip = tovu::daw::clip_new("tone", 0, 4);
        tovu::daw::AudioClipContent content;
        // The source is given both the samples and the path of the file written above, so the clip
        // has sound in memory and a file to name as its original.
        content.source = tovu::daw::audio_source_new("tone", wav.string(), 8000, tone);
        clip.audio = content;
        state().engine().project.tracks[0].clips.push_back(std::move(clip));
    }
    // The arguments go by position: track, clip, install, script, model, and the pitch as the
    // seventh. Tests that need another script overwrite args[3].
    std::vector<Value> start_args(const fs::path& rvc, double pitch = 2.5) {
        return {N(0), N(0), S(rvc.string()), S((rvc / "convert.py").string()), S((dir() / "models/My Voice.pth").string()),
                S(""), N(pitch), S(""), N(0.75), N(0.33), N(0.25), N(1)};
    }
    // Polls until the job is no longer running (at most ten seconds).
    std::string poll_to_end() {
        std::string last;
        for (int i = 0; i < 1000; ++i) {
            last = c("daw_rvc_poll");
            // A first field of 1 means running. Anything else ends the wait: 2 for done, -1 for
            // failed, 0 for no job. The final answer is handed out once and the next poll is idle
            // again, so callers must keep the returned text.
            if (last.rfind("[1,", 0) != 0) return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return last;
    }
    // Track 0 must hold a clip with audio, as audio_clip() leaves it; the pointers are followed
    // without a check.
    std::string clip_source_name() {
        auto g = state().lock();
        return state().engine().project.tracks[0].clips[0].audio->source->name();
    }
};

TEST_F(VoiceJobs, NoJobAndRefusals) {
    EXPECT_EQ(c("daw_rvc_poll"), "[0, , 0, 0]");
    state().status = "before";
    // Cancelling with no job answers 1 all the same, but leaves the status line alone.
    EXPECT_EQ(num("daw_rvc_cancel"), 1);
    EXPECT_EQ(state().status, "before");
    EXPECT_EQ(c("daw_rvc_info", {S("nowhere")}), "[, 0, 0, 0]");
    // The word native in place of a script asks for the built-in engine. That is refused before
    // the install folder is looked at, since x is no install either.
    EXPECT_EQ(num("daw_rvc_start", {N(0), N(0), S("x"), S("native")}), 0);
    EXPECT_EQ(state().status, "Voice skin: this tovu.exe has no native engine (build with --features llm)");
    EXPECT_EQ(num("daw_rvc_start", {N(0), N(0), S("x"), S("s.py")}), 0);
    EXPECT_EQ(state().status, "Voice skin: no RVC install (with its Python) in x");
    EXPECT_EQ(num("daw_singer_zedidud", {N(0), S("missing.wav"), S(""), S(""), N(1), S("")}), 0);
    EXPECT_EQ(state().status, "ZediDUD: choose a voice clip (a few seconds of clean singing or speech)");
    const fs::path rvc = fake_install(kConvertScript);
    // The script s.py does not exist here either, so the message shows that the model is checked
    // before the script.
    EXPECT_EQ(num("daw_rvc_start", {N(0), N(0), S(rvc.string()), S("s.py"), S((dir() / "none.pth").string())}), 0);
    EXPECT_EQ(state().status, "Voice skin: model not found (" + (dir() / "none.pth").string() + ")");
    EXPECT_EQ(num("daw_singer_start", {N(0), S(rvc.string()), S("V"), S((dir() / "s").string()), N(0)}), 0);
    // The singer's model is looked for by name in the install's weights folder. Only the start of
    // the message is compared, as more text follows the path.
    EXPECT_EQ(state().status.rfind("Tovu Singer: not trained yet (needs " + (rvc / "weights" / "V.pth").string(), 0), 0u);
    const fs::path clip = put("ref.wav", "x");
    // Now the reference clip exists, so the check moves on to the next thing missing, the script
    // in the ZediDUD folder.
    EXPECT_EQ(num("daw_singer_zedidud", {N(0), S(clip.string()), S((dir() / "zd").string()), S(""), N(1), S("")}), 0);
    EXPECT_EQ(state().status, "ZediDUD: no sing_onnx.py in " + (dir() / "zd").string());
    EXPECT_EQ(c("daw_rvc_nope"), "error: unknown builtin daw_rvc_nope");
}

TEST_F(VoiceJobs, InfoAndModels) {
    const fs::path rvc = fake_install(kConvertScript);
    // The file's presence alone turns the third info field to 1; its content is not a real model.
    put("rvc/rmvpe.pt", "x");
    EXPECT_EQ(c("daw_rvc_info", {S(rvc.string())}), "[" + (rvc / "venv/bin/python").string() + ", 0, 1, 0]");
    // This file lies beside My Voice.pth and ends in .pth too, yet it must not be listed as a
    // voice.
    put("models/G_1.pth", "x");
    // The folder list is split at semicolons. Blanks around a name are trimmed and the empty entry
    // between the two semicolons is skipped; the install folder adds nothing, having no model in
    // it.
    EXPECT_EQ(c("daw_rvc_models", {S("  " + (dir() / "models").string() + " ;; " + rvc.string())}),
              "[My Voice, " + (dir() / "models/My Voice.pth").string() + ", ]");
}

TEST_F(VoiceJobs, ConversionReplacesTheClipAndKeepsTheOriginal) {
    const fs::path rvc = fake_install(kConvertScript);
    audio_clip();
    const std::string tone = (dir() / "tone.wav").string();
    ASSERT_EQ(num("daw_rvc_start", start_args(rvc)), 1);
    EXPECT_EQ(state().status, "Voice skin: converting with My Voice ...");
    // One job at a time: a second start is refused and leaves the first.
    EXPECT_EQ(num("daw_rvc_start", start_args(rvc)), 0);
    EXPECT_EQ(state().status, "Voice skin: a conversion is already running");
    const std::string end = poll_to_end();
    EXPECT_EQ(end.rfind("[2, Voice skin: the clip now sings with My Voice (", 0), 0u) << end;
    // The finished result was handed out by the poll before, so the job slot is free again.
    EXPECT_EQ(c("daw_rvc_poll"), "[0, , 0, 0]");
    EXPECT_EQ(clip_source_name(), "tone (My Voice)");
    // The clip remembers the file it was made from, which is what restoring and converting again
    // depend on.
    EXPECT_EQ(c("daw_rvc_original", {N(0), N(0)}), tone);
    // The job's input is gone, the output became the clip's audio and the
    // log of a successful job is deleted.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir() / "audio" / "rvc")) left.push_back(e.path().filename().string());
    // One file left means the output alone. A forgotten input or log would raise the count.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("_My_Voice.wav"), std::string::npos);
    // A second conversion starts again from the original audio.
    ASSERT_EQ(num("daw_rvc_start", start_args(rvc, -2.5)), 1);
    EXPECT_EQ(poll_to_end().rfind("[2, ", 0), 0u);
    // Had the second run started from the converted audio, the voice's name would appear twice
    // here.
    EXPECT_EQ(clip_source_name(), "tone (My Voice)");
    EXPECT_EQ(c("daw_rvc_original", {N(0), N(0)}), tone);
    EXPECT_EQ(num("daw_rvc_restore", {N(0), N(0)}), 1);
    EXPECT_EQ(clip_source_name(), "tone");
    // After the first restore the clip is back on its own audio, so there is nothing left to undo
    // and the answer is 0.
    EXPECT_EQ(num("daw_rvc_restore", {N(0), N(0)}), 0);
}

// The screen names the install by a folder relative to the working folder
// ("voices/rvc"); the conversion still starts there with its own Python.
// A missing script is refused by name, never run as an empty path.
TEST_F(VoiceJobs, InstallNamedByARelativeFolder) {
    const fs::path rvc = fake_install(kConvertScript);
    audio_clip();
    // Just the install folder is made relative; script and model keep their full paths until
    // args[3] is replaced.
    std::vector<Value> args = start_args(fs::relative(rvc, fs::current_path()));
    args[3] = S("");
    EXPECT_EQ(num("daw_rvc_start", args), 0);
    EXPECT_EQ(state().status, "Voice skin: no conversion script given");
    // A script name that Python would read as one of its options, or one
    // that names no file, is refused by its absolute name before anything
    // starts.
    for (const char* script : {"-c", "rvc/missing.py"}) {
        args[3] = S(script);
        EXPECT_EQ(num("daw_rvc_start", args), 0) << script;
        EXPECT_EQ(state().status, "Voice skin: conversion script not found (" + (fs::current_path() / script).string() + ")");
    }
    // The refusals above must not leave a half-started job behind, or the start below would be
    // turned away.
    EXPECT_EQ(c("daw_rvc_poll"), "[0, , 0, 0]");
    args[3] = S((rvc / "convert.py").string());
    ASSERT_EQ(num("daw_rvc_start", args), 1) << state().status;
    const std::string end = poll_to_end();
    EXPECT_EQ(end.rfind("[2, Voice skin: the clip now sings with My Voice (", 0), 0u) << end;
}

TEST_F(VoiceJobs, FailuresReportTheLogTail) {
    // The script ends with exit code 0 but writes no output file, so success is judged by the
    // result and not by the exit code alone.
    const fs::path rvc = fake_install(
        "import sys\nprint('noise | INFO | x')\nprint('line one')\nprint('line two')\nprint('line three')\n"
        "print('line four')\nsys.exit(0)\n");
    audio_clip();
    ASSERT_EQ(num("daw_rvc_start", start_args(rvc)), 1);
    const std::string end = poll_to_end();
    // The last three lines of the log are quoted, joined by slashes. Line one and the noise line
    // fall outside them.
    EXPECT_EQ(end.rfind("[-1, Voice skin failed: line two / line three / line four, ", 0), 0u) << end;
    EXPECT_EQ(state().status, "Voice skin failed: line two / line three / line four");
}

TEST_F(VoiceJobs, CancelKillsTheChildAndRemovesTheFiles) {
    // The sleep is much longer than any wait in this test, so the child can end in time only by
    // being killed.
    const fs::path rvc = fake_install("import time\nprint('PROGRESS 5 waiting', flush=True)\ntime.sleep(60)\n");
    audio_clip();
    ASSERT_EQ(num("daw_rvc_start", start_args(rvc)), 1);
    std::string running;
    for (int i = 0; i < 500; ++i) {
        running = c("daw_rvc_poll");
        // Waits for the child's own progress text, which proves that Python is up and that the
        // cancel will meet a live process. It allows about five seconds for that.
        if (running.rfind("[1, waiting, ", 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(running.rfind("[1, waiting, ", 0), 0u) << running;
    // The last field is the percentage from the PROGRESS line.
    EXPECT_EQ(running.substr(running.size() - 4), ", 5]");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(num("daw_rvc_cancel"), 1);
    // The child still has most of its minute to sleep, so a cancel that waited for it to finish
    // would go over this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(state().status, "Voice skin: cancelled");
    // The folder itself stays, but the job's input and log are gone from it. is_empty would throw
    // if the folder were missing.
    EXPECT_TRUE(fs::is_empty(dir() / "audio" / "rvc"));
    EXPECT_EQ(c("daw_rvc_poll"), "[0, , 0, 0]");
}

TEST_F(VoiceJobs, ZedidudSingsFittedSyllablesOnANewTrack) {
    // The fake singer receives the score, the output path and the reference clip, in that order.
    // It keeps a copy of the score next to itself for the check below and returns the reference as
    // the song.
    put("zd/sing_onnx.py",
        "import shutil, sys\nshutil.copyfile(sys.argv[1], sys.argv[0] + '.score.json')\n"
        "shutil.copyfile(sys.argv[3], sys.argv[2])\nprint('PROGRESS 100 sung', flush=True)\n");
    audio_clip();
    c("daw_track_add", {S("synth"), S("")});
    // The clip starts at beat 8, while the notes are placed relative to the clip.
    num("daw_clip_add_midi", {N(1), N(8), N(4)});
    for (double s : {0.0, 1.0, 2.0}) num("daw_note_add", {N(1), N(0), N(s), N(1), N(60), N(0.8)});
    // Fits the words to the three notes by syllable: hel, lo, world.
    c("daw_lyrf_apply", {N(1), N(0), S("hello world"), S("fit")});
    const std::string ref = (dir() / "tone.wav").string();
    ASSERT_EQ(num("daw_singer_zedidud", {N(1), S(ref), S((dir() / "zd").string()), S("/usr/bin/python3"), N(7), S("")}), 1);
    EXPECT_EQ(state().status, "ZediDUD: singing 3 notes");
    const std::string end = poll_to_end();
    EXPECT_EQ(end.rfind("[2, Voice skin: ", 0), 0u) << end;
    const std::string score = slurp(dir() / "zd" / "sing_onnx.py.score.json");
    // Starts are counted from the first note, not from the song, so they run 0, 1, 2 although the
    // clip lies at beat 8. word_end is false on hel alone, because its word goes on into the next
    // note.
    EXPECT_EQ(score,
              "{\"bpm\":120.0,\"lang\":\"en\",\"notes\":[{\"key\":60,\"len\":1.0,\"lyric\":\"hel\",\"start\":0.0,"
              "\"vel\":0.8,\"word_end\":false},{\"key\":60,\"len\":1.0,\"lyric\":\"lo\",\"start\":1.0,\"vel\":0.8,"
              "\"word_end\":true},{\"key\":60,\"len\":1.0,\"lyric\":\"world\",\"start\":2.0,\"vel\":0.8,"
              "\"word_end\":true}]}");
    // The lock is held to the end of the test, as tracks refers straight into the project.
    auto g = state().lock();
    const auto& tracks = state().engine().project.tracks;
    ASSERT_EQ(tracks.size(), 3u);
    // The notes' own track is muted and kept, so it does not play along with the new voice.
    EXPECT_TRUE(tracks[1].muted);
    EXPECT_EQ(tracks[2].name, tracks[1].name + " (ZediDUD)");
    // 0.15 s of lead-in at 120 BPM: 0.3 beats before the first note.
    EXPECT_NEAR(tracks[2].clips[0].start, 7.7, 1e-9);
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

// The Voice instrument sings the IPA that the lyric commands write into a
// clip's notes, in every script: each render is heard (not silent), and
// different vowels give different sound.
class SungLyrics : public DawCommands {
protected:
    // Builds a fresh project for each text, so two results differ by their lyrics alone: notes,
    // keys (57, 59, 61) and velocity are the same every time.
    std::vector<float> sing(const std::string& text, const std::string& lang) {
        c("daw_new");
        EXPECT_EQ(num("daw_track_add", {S("voice"), S("")}), 0);
        num("daw_clip_add_midi", {N(0), N(0), N(4)});
        for (double s : {0.0, 1.0, 2.0}) num("daw_note_add", {N(0), N(0), N(s), N(1), N(57 + 2 * s), N(0.9)});
        // The language is the last of the colon-separated options; the fields between stay empty.
        const std::string info = c("daw_lyrf_apply", {N(0), N(0), S(text), S("fit::::::" + lang)});
        // The answer must begin with 3: all three notes got a syllable.
        EXPECT_EQ(info.rfind("[3, ", 0), 0u) << text << " " << info;
        const std::string lyrics = c("daw_note_lyrics", {N(0), N(0)});
        // Two commas with a blank between them would be a note whose lyric is empty.
        EXPECT_EQ(lyrics.find(", ,"), std::string::npos) << text << " " << lyrics;
        auto g = state().lock();
        return tovu::daw::render_offline(state().engine(), 0.0, 3.0, 0.2);
    }
};

// The level as a root mean square, summed in double so that many small squares are not lost. No
// samples gives 0, which fails the loudness test instead of dividing by zero.
double rms_of(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

TEST_F(SungLyrics, EveryScriptIsSung) {
    struct Case { const char* text; const char* lang; };
    const Case cases[] = {{"la la la", "latin"}, {"사랑 해", "ko"}, {"ありがと", "ja"},
                          {"你好吗", "zh"},      {"ไทย ดี มาก", "th"}, {"ʃi ne ma", "ipa"}};
    for (const Case& cs : cases) {
        const std::vector<float> sound = sing(cs.text, cs.lang);
        // The bound is 60 dB below full scale, low enough for a quiet voice but above silence.
        EXPECT_GT(rms_of(sound), 1e-3) << cs.text;
    }
    const std::vector<float> a = sing("a a a", "ipa"), i = sing("i i i", "ipa");
    // The loop below reads both buffers by one index, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(a.size(), i.size());
    std::vector<float> diff(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) diff[k] = a[k] - i[k];
    // The limit is relative to the sound itself, a tenth of its level, so the test does not depend
    // on how loud the voice is. Ignored lyrics would give two equal renders and a difference near
    // 0.
    EXPECT_GT(rms_of(diff), 0.1 * rms_of(a));
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

// Starts from notes instead of a recording: one synth track with a clip over beats 4 to 6 and
// another over 16 to 20. The job first has to render them to audio before the script has any
// input.
class PartVoiceJobs : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        c("daw_new");
        state().project_path = (dir() / "song.tovu").string();
        const fs::path rvc = dir() / "rvc";
        fs::create_directories(rvc / "venv" / "bin");
        fs::create_symlink("/usr/bin/python3", rvc / "venv" / "bin" / "python");
        std::ofstream(rvc / "convert.py") << kConvertScript;
        // Never gets to write an output within a test, so a job that uses it is still unfinished
        // when the cancel comes.
        std::ofstream(rvc / "slow.py") << "import time\ntime.sleep(60)\n";
        fs::create_directories(dir() / "models");
        std::ofstream(dir() / "models" / "Alto.pth") << "weights";
        EXPECT_EQ(num("daw_track_add", {S("synth"), S("")}), 0);
        num("daw_clip_add_midi", {N(0), N(4), N(2)});
        num("daw_clip_add_midi", {N(0), N(16), N(4)});
        for (double s : {0.0, 1.0}) num("daw_note_add", {N(0), N(0), N(s), N(1), N(60), N(0.9)});
        num("daw_note_add", {N(0), N(1), N(0), N(1), N(64), N(0.9)});
    }
    void TearDown() override {
        c("daw_rvc_cancel");
        DawCommands::TearDown();
    }
    // The clip is an argument because -1 stands for the whole part, while 0 picks the first clip
    // alone.
    std::vector<Value> part_args(double clip, const char* script) {
        const fs::path rvc = dir() / "rvc";
        return {N(0), N(clip), S(rvc.string()), S((rvc / script).string()), S((dir() / "models/Alto.pth").string()),
                S(""), N(0), S(""), N(0.5), N(0.3), N(0.2), N(0)};
    }
};

TEST_F(PartVoiceJobs, AMidiPartIsRenderedThenSungOnANewTrack) {
    ASSERT_EQ(num("daw_rvc_start", part_args(-1, "convert.py")), 1);
    EXPECT_EQ(state().status, "Voice skin: rendering the part, then Alto sings it ...");
    std::vector<std::string> seen;
    std::string last;
    for (int i = 0; i < 2000; ++i) {
        last = c("daw_rvc_poll");
        // Keeps an answer when its first twelve characters change, which is enough to tell the
        // phases apart, "[1, renderin" from "[1, starting". Times and percentages further on would
        // otherwise add an entry at nearly each poll.
        if (seen.empty() || seen.back().substr(0, 12) != last.substr(0, 12)) seen.push_back(last);
        if (last.rfind("[1,", 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(last.rfind("[2, Voice skin: ", 0), 0u) << last;
    EXPECT_NE(last.find("sung by Alto on a new track (the part is muted)"), std::string::npos) << last;
    bool rendering = false, starting = false;
    for (const std::string& s : seen) {
        rendering = rendering || s.rfind("[1, rendering the part alone (", 0) == 0;
        starting = starting || s.rfind("[1, starting the voice model, ", 0) == 0;
    }
    // Either phase can be over between two polls ten milliseconds apart, so seeing one of them is
    // enough.
    EXPECT_TRUE(rendering || starting);
    auto g = state().lock();
    const auto& tracks = state().engine().project.tracks;
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_TRUE(tracks[0].muted);
    EXPECT_EQ(tracks[1].name, tracks[0].name + " (Alto)");
    // The part ran from the first clip's start (beat 4) to the last clip's end.
    EXPECT_DOUBLE_EQ(tracks[1].clips[0].start, 4.0);
    // From beat 4 to the end of the last clip at 20 is 16 beats. The script copies its input, so
    // the extra length comes from the rendered audio running on past the last clip.
    EXPECT_GT(tracks[1].clips[0].len, 16.0);
}

TEST_F(PartVoiceJobs, CancelWhileRenderingLeavesNoChildAndNoFiles) {
    ASSERT_EQ(num("daw_rvc_start", part_args(0, "slow.py")), 1);
    // Comes right after the start, with no poll between, so the job is caught in its early phase.
    EXPECT_EQ(num("daw_rvc_cancel"), 1);
    EXPECT_EQ(state().status, "Voice skin: cancelled");
    EXPECT_EQ(c("daw_rvc_poll"), "[0, , 0, 0]");
    // The abandoned render finishes on its own and removes what it wrote; a
    // conversion it started after the cancel is killed, not left running.
    const fs::path cache = dir() / "audio" / "rvc";
    bool empty = false;
    for (int i = 0; i < 500 && !empty; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ec;
        // The render thread may remove things while this looks. The error_code forms report that
        // as a value instead of throwing, and a folder that was never made counts as empty too.
        empty = !fs::exists(cache, ec) || fs::is_empty(cache, ec);
    }
    EXPECT_TRUE(empty);
    // A new job can start at once.
    ASSERT_EQ(num("daw_rvc_start", part_args(0, "convert.py")), 1);
    std::string last;
    for (int i = 0; i < 2000; ++i) {
        last = c("daw_rvc_poll");
        if (last.rfind("[1,", 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(last.rfind("[2, ", 0), 0u) << last;
}

}  // namespace
}  // namespace daw_cmd_test
