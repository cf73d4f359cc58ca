// Render job, bounce, MIDI export and the import job slot.
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "builtins/daw/daw_jobs.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Reads four bytes, lowest first: 80 BB 00 00 gives 0xBB80 = 48000. Each byte goes through uint8_t
// so that a negative char does not spread its sign, and the top byte is widened to 32 unsigned
// bits before the shift by 24. The caller has to make sure that at + 3 is inside the string.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

class DawJobs : public DawCommands {
protected:
    // One synth track with a chord over beats 0..4 at 120 BPM.
    void song() {
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
        for (double key : {60.0, 64.0, 67.0}) num("daw_note_add", {N(0), N(0), N(0), N(3), N(key), N(0.9)});
    }
    // Waits for the render job to leave the running state (it always does).
    double wait_render() {
        for (;;) {
            // The states are 0 for no job, 1 running, 2 done and 3 failed.
            const double s = num("daw_render_state");
            if (s != 1) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    double wait_import() {
        for (;;) {
            // The import slot has its own states, read from the first entry of the list: 0 empty,
            // 1 running, 2 ready and -1 failed or cancelled.
            BuiltinResult r = raw("daw_import_poll");
            const double s = r.value().as_list().items()[0].as_number();
            if (s != 1) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(DawJobs, BounceWritesAWavOfTheSong) {
    song();
    const auto path = dir() / "new" / "folder" / "mix.wav";
    // The numbers are start, end and tail, and an end of 0 stands for the end of the song. The
    // folders "new" and "folder" do not exist yet, so the bounce has to make them.
    EXPECT_EQ(num("daw_bounce", {S(path.string()), N(0), N(0), N(0.5)}), 1);
    EXPECT_EQ(c("daw_status"), "Rendered " + path.string());
    const std::string wav = slurp(path);
    // The header takes 44 bytes, and the fixed offsets below need them all; the ASSERT ends the
    // test before a shorter string is read.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    EXPECT_EQ(le32(wav, 24), 48000u);                         // the null device's rate
    EXPECT_EQ(static_cast<std::uint8_t>(wav[34]), 16u);      // 16-bit by default
    // 4 beats at 120 BPM plus half a second: 2.5 s of stereo 16-bit frames.
    const std::size_t data = wav.size() - 44;
    // 2 channels times 2 bytes times 120000 frames, which is 2.5 s at 48000 Hz, makes 480000
    // bytes.
    EXPECT_EQ(data, 2u * 2u * 120000u);
    double energy = 0;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
        // The two bytes are joined low byte first and cut to int16_t to get the sign back: FF FF
        // becomes -1, not 65535. Squaring then keeps positive and negative samples from cancelling
        // out.
        const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[i]) | static_cast<std::uint8_t>(wav[i + 1]) << 8);
        energy += static_cast<double>(s) * s;
    }
    EXPECT_GT(energy, 0.0) << "the chord must be audible";
    // The live engine was not touched by the render.
    EXPECT_EQ(num("daw_position"), 0);
}

TEST_F(DawJobs, BounceReportsItsLimiterReduction) {
    song();
    (void)raw("daw_track_set", {N(0), S("vol"), N(2)});
    (void)raw("daw_master_set", {S("vol"), N(2)});
    (void)raw("daw_limiter_set", {N(1)});
    num("daw_limiter_gr");  // reads and forgets what came before
    EXPECT_EQ(num("daw_limiter_gr"), 0);
    // Volume 2 on both the track and the master drives the chord into the limiter.
    EXPECT_EQ(num("daw_bounce", {S((dir() / "loud.wav").string()), N(0), N(4)}), 1);
    // The render ran on a copy of the project; its reduction is reported
    // all the same, once.
    EXPECT_GT(num("daw_limiter_gr"), 0.5);
    EXPECT_EQ(num("daw_limiter_gr"), 0);
}

TEST_F(DawJobs, BounceFormatFollowsTheArgumentOrTheEnding) {
    song();
    const auto flac = dir() / "mix.flac";
    EXPECT_EQ(num("daw_bounce", {S(flac.string()), N(0), N(1)}), 1);
    EXPECT_EQ(slurp(flac).substr(0, 4), "fLaC");
    const auto forced = dir() / "mix2.flac";
    // The sixth argument names the format and wins over the file's ending.
    EXPECT_EQ(num("daw_bounce", {S(forced.string()), N(0), N(1), N(0), N(0), S("wav")}), 1);
    EXPECT_EQ(slurp(forced).substr(0, 4), "RIFF");
    const auto blocker = dir() / "plain";
    std::ofstream(blocker) << "x";
    // A plain file stands where the folder should be, so the folder cannot be made and the bounce
    // has to answer 0 with a status.
    EXPECT_EQ(num("daw_bounce", {S((blocker / "x.wav").string()), N(0), N(1)}), 0);
    EXPECT_EQ(c("daw_status").rfind("Render failed: ", 0), 0u);
}

// A project without tracks is rendered like any other: silence over the
// span asked for, or only the tail when no end is given.
TEST_F(DawJobs, BounceOfAProjectWithoutTracksWritesSilence) {
    // Frames are counted at 48000 a second: 4 beats at 120 BPM are 2 s or 96000, and a tail of 0.5
    // s is 24000. With neither, the file is still written but holds only its header.
    const struct {
        const char* file;
        double end, tail;
        std::size_t frames;
    } cases[] = {
        {"span.wav", 4, 0, 96000},  // 4 beats at 120 BPM
        {"tail.wav", 0, 0.5, 24000},
        {"none.wav", 0, 0, 0},
    };
    for (const auto& k : cases) {
        const auto path = dir() / k.file;
        EXPECT_EQ(num("daw_bounce", {S(path.string()), N(0), N(k.end), N(k.tail)}), 1) << k.file;
        EXPECT_EQ(c("daw_status"), "Rendered " + path.string());
        const std::string wav = slurp(path);
        ASSERT_GE(wav.size(), 44u) << k.file;
        EXPECT_EQ(wav.size() - 44, k.frames * 4) << k.file;
        // Looks for a byte other than 0 after the header. npos means silence, and it is also the
        // answer when no data follows.
        EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos) << k.file;
    }
}

// A file named for a format the writers cannot make would hold WAV data
// its readers refuse.
TEST_F(DawJobs, BounceRefusesWhatItCannotWrite) {
    song();
    const struct {
        const char* file;
        const char* status;
    } refused[] = {
        {"mix.mp3", "Render failed: cannot write MP3 files (use .wav, .flac or .ogg)"},
        {"MIX.MP3", "Render failed: cannot write MP3 files (use .wav, .flac or .ogg)"},
        {"mix.m4a", "Render failed: cannot write M4A files (use .wav, .flac or .ogg)"},
        {"mix.aiff", "Render failed: cannot write AIFF files (use .wav, .flac or .ogg)"},
    };
    // The ending is matched without regard to case, and a refusal must leave no file behind.
    for (const auto& r : refused) {
        EXPECT_EQ(num("daw_bounce", {S((dir() / r.file).string()), N(0), N(1)}), 0) << r.file;
        EXPECT_EQ(c("daw_status"), r.status);
        EXPECT_FALSE(std::filesystem::exists(dir() / r.file)) << r.file;
    }
    // A format named outright is written whatever the ending says.
    const auto named = dir() / "named.mp3";
    EXPECT_EQ(num("daw_bounce", {S(named.string()), N(0), N(1), N(0), N(0), S("wav")}), 1);
    EXPECT_EQ(slurp(named).substr(0, 4), "RIFF");
}

TEST_F(DawJobs, RenderJobLifecycle) {
    EXPECT_EQ(num("daw_render_state"), 0);
    EXPECT_EQ(c("daw_render_message"), "");
    EXPECT_EQ(c("daw_render_stage"), "");
    EXPECT_EQ(num("daw_render_progress"), 0);
    EXPECT_EQ(num("daw_render_elapsed"), 0);
    song();
    const auto path = dir() / "job.wav";
    // Starting answers 1 once the job is under way; how it ended shows only in the state and the
    // message. The stems run at the end also gets 1 here and then fails with state 3.
    EXPECT_EQ(num("daw_render_start", {S(path.string()), N(0), N(0)}), 1);
    EXPECT_EQ(wait_render(), 2);
    EXPECT_EQ(c("daw_render_message"), "Rendered " + path.string());
    EXPECT_EQ(c("daw_render_stage"), "");  // the message takes over once it ended
    EXPECT_EQ(num("daw_render_progress"), 1);
    EXPECT_EQ(slurp(path).substr(0, 4), "RIFF");
    const double t1 = num("daw_render_elapsed");
    EXPECT_GT(t1, 0);
    EXPECT_EQ(c("daw_render_ack"), "()");
    EXPECT_EQ(num("daw_render_state"), 0);
    // Leaving out the only track renders silence.
    const auto quiet = dir() / "quiet.wav";
    // The last argument lists the tracks to leave out: in " 0 ,x" the blanks around 0 are dropped
    // and the x, which is no number, is passed over.
    EXPECT_EQ(num("daw_render_start", {S(quiet.string()), N(0), N(0), N(0), N(0), S(""), N(0.5), N(0), N(0), S(" 0 ,x")}),
              1);
    EXPECT_EQ(wait_render(), 2);
    const std::string wav = slurp(quiet);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos);
    EXPECT_EQ(c("daw_render_ack"), "()");
    // Stems of a project without clips: nothing to render.
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(num("daw_render_start", {S(path.string()), N(0), N(0), N(0), N(0), S(""), N(0.5), N(1)}), 1);
    EXPECT_EQ(wait_render(), 3);
    EXPECT_EQ(c("daw_render_message"), "Render failed: no tracks with clips to render");
}

TEST_F(DawJobs, MidiExports) {
    song();
    const auto one = dir() / "one.mid";
    EXPECT_EQ(num("daw_midi_export", {N(0), S(one.string())}), 1);
    EXPECT_EQ(slurp(one).substr(0, 4), "MThd");
    const auto all = dir() / "all.mid";
    EXPECT_EQ(num("daw_midi_export_project", {S(all.string())}), 1);
    EXPECT_EQ(slurp(all).substr(0, 4), "MThd");
    EXPECT_EQ(num("daw_midi_export", {N(5), S(one.string())}), 0);
    EXPECT_EQ(c("daw_status").rfind("MIDI export failed: ", 0), 0u);
}

TEST_F(DawJobs, ImportSlotPollAndTake) {
    // Swaps the work of the import job for a function that picks its ending by path: a thrown
    // exception, an error text, or a prepared import carrying a tiny audio source.
    set_import_body_for_test([](const std::string& path, const auto& stage, const auto& progress) -> ImportOutcome {
        if (path == "boom") throw std::runtime_error("x");
        if (path == "bad") return std::string("not a song");
        stage("decoding the audio");
        progress(1000);
        auto p = std::make_shared<PreparedImport>();
        p->path = path;
        p->audio["/a.wav"] = tovu::daw::audio_source_new("a", "/a.wav", 1000, std::vector<float>(4, 0.0f));
        return p;
    });
    EXPECT_EQ(num("daw_import_prepare", {S("bad")}), 1);
    EXPECT_EQ(wait_import(), -1);
    EXPECT_EQ(c("daw_import_poll"), "[-1, 0, not a song]");
    // Polling does not clear a failure, so the second answer is the same.
    EXPECT_EQ(c("daw_import_poll"), "[-1, 0, not a song]");
    EXPECT_EQ(import_job_take(state(), "bad", true), nullptr);
    EXPECT_EQ(num("daw_import_prepare", {S("boom")}), 1);
    EXPECT_EQ(wait_import(), -1);
    EXPECT_EQ(c("daw_import_poll"), "[-1, 0, the import crashed]");
    EXPECT_EQ(num("daw_import_prepare", {S("song.mid")}), 1);
    EXPECT_EQ(wait_import(), 2);
    EXPECT_EQ(c("daw_import_poll"), "[2, 1, ready]");
    // Taking needs the path the import was prepared for. Another path gets null and leaves the
    // slot full, even with the last argument true.
    EXPECT_EQ(import_job_take(state(), "other.mid", true), nullptr);
    // With false the import stays in the slot, though its audio already goes into the state's
    // cache; the call with true then empties the slot.
    auto peek = import_job_take(state(), "song.mid", false);
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(state().audio_cache.count("/a.wav"), 1u);
    EXPECT_NE(import_job_take(state(), "song.mid", true), nullptr);
    EXPECT_EQ(c("daw_import_poll"), "[0, 0, ]");
    // nullptr brings the real import back. The function above would have made this path ready,
    // while the real one fails on the missing file. Left in place, it would also serve later
    // imports in the same process.
    set_import_body_for_test(nullptr);
    EXPECT_EQ(num("daw_import_prepare", {S((dir() / "missing.mid").string())}), 1);
    EXPECT_EQ(wait_import(), -1);
}

TEST_F(DawJobs, ImportCancelEndsAsCancelledAndDeliversNothing) {
    // Set on the job's thread and read on this one, so it has to be atomic. The function below
    // holds it by reference, so the job must be over before the test returns.
    std::atomic<bool> waiting{false};
    set_import_body_for_test([&](const std::string& path, const auto& stage, const auto& progress) -> ImportOutcome {
        stage("decoding the audio");
        waiting = true;
        // The count goes round from 999 to 0 and the loop has no exit of its own; it ends only
        // when progress() stops the job.
        for (unsigned k = 0;; k = (k + 1) % 1000) {
            progress(k);  // the job stops here once cancelled
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        auto p = std::make_shared<PreparedImport>();
        p->path = path;
        return p;
    });
    EXPECT_EQ(num("daw_import_prepare", {S("long.mid")}), 1);
    while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flag is set after the stage, so by now the poll has to carry the stage text.
    const std::string running = c("daw_import_poll");
    EXPECT_EQ(running.rfind("[1, ", 0), 0u) << running;
    EXPECT_NE(running.find("decoding the audio"), std::string::npos) << running;
    cancel_import_job();
    EXPECT_EQ(wait_import(), -1);
    EXPECT_EQ(c("daw_import_poll"), "[-1, 0, cancelled]");
    EXPECT_EQ(import_job_take(state(), "long.mid", true), nullptr);
    set_import_body_for_test(nullptr);
}

TEST(DawJobHelpers, TextHelpers) {
    EXPECT_EQ(split_at_first_space("a b c"), (std::pair<std::string, std::string>{"a", "b c"}));
    EXPECT_EQ(split_at_first_space("abc"), std::nullopt);
    EXPECT_EQ(text_has_brace("x{y}"), 1u);
    // 4 is the position of the space in front of "copy", so cutting there leaves "Lead".
    EXPECT_EQ(find_copy_marker("Lead copy 2"), 4u);
    const std::map<std::string, int> lib{{"kick", 36}};
    // A value already given wins over the library, so 7 stays 7. Otherwise the name needs a "lib:"
    // or "kitlib:" prefix, and a bare "kick" finds nothing.
    EXPECT_EQ(library_ref_lookup<int>(std::nullopt, "lib:kick", lib), 36);
    EXPECT_EQ(library_ref_lookup<int>(std::nullopt, "kitlib:kick", lib), 36);
    EXPECT_EQ(library_ref_lookup<int>(7, "lib:kick", lib), 7);
    EXPECT_EQ(library_ref_lookup<int>(std::nullopt, "kick", lib), std::nullopt);
    EXPECT_EQ(none_if_text_none(std::string("none")), std::nullopt);
    EXPECT_EQ(none_if_text_none(std::string("None")), "None");
    EXPECT_EQ(instrument_kind_is_plain<int>(3, "sf2"), std::nullopt);
    EXPECT_EQ(instrument_kind_is_plain<int>(3, "synth"), 3);
    // The first entry with a percent sign decides: "up" is passed over and "40%%" gives 40, while
    // "x%" ends the search without a value although "50%" follows. A value given beforehand wins
    // over the list.
    EXPECT_EQ(parse_percent_list(std::nullopt, {"up", "40%%", "50%"}), 40);
    EXPECT_EQ(parse_percent_list(std::nullopt, {"x%", "50%"}), std::nullopt);
    EXPECT_EQ(parse_percent_list(2.0, {"50%"}), 2);
}

}  // namespace
}  // namespace daw_cmd_test
