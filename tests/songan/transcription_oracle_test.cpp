// The sung-note transcription against aubio's note tracker on sox tones:
// an independent reading of the same recording, compared loosely (the
// same notes, pitches within half a semitone, onsets within 0.15 s).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <variant>
#include <vector>

#include "daw/audio_io/audio_decoder.h"
#include "platform/process_runner.h"
#include "songan/beat_grid.h"

namespace tovu::songan {
namespace {

namespace fs = std::filesystem;

// The shell looks the name up on the PATH and exits with 0 only if it finds it. The exit code
// counts only when the shell itself was started.
bool oracle_tool(const std::string& name) {
    const platform::ProcessResult r = platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

// One line of aubionotes output: the pitch as a MIDI note number and the onset in seconds.
struct OracleNote {
    double pitch = 0, onset = 0;
};

TEST(TranscriptionOracle, SoxTonesReadAsAubioReadsThem) {
    if (!oracle_tool("sox") || !oracle_tool("aubionotes")) GTEST_SKIP() << "sox or aubionotes missing";
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("tovu_transcribe_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "tones.wav").string();
    // The -n stands for an empty input, so the sound comes from the synth effects alone.
    std::vector<std::string> argv = {"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", path};
    const double tones[] = {220, 262, 330, 392, 349, 294};
    for (std::size_t i = 0; i < std::size(tones); ++i) {
        // A colon starts a new effects chain, and sox appends what each chain makes to the same
        // file. Every tone lasts 0.4 s with 0.3 s of silence padded after it, so the onsets fall
        // at 0, 0.7, 1.4 and so on up to 3.5 s.
        if (i) argv.push_back(":");
        for (const std::string& a : {std::string("synth"), std::string("0.4"), std::string("sine"),
                                     std::to_string(static_cast<int>(tones[i])), std::string("pad"), std::string("0"),
                                     std::string("0.3")})
            argv.push_back(a);
    }
    const auto made = platform::run_process(argv);
    ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;

    const auto oracle = platform::run_process({"aubionotes", "-i", path});
    ASSERT_TRUE(oracle.started && oracle.exit_code == 0) << oracle.error;
    std::vector<OracleNote> theirs;
    std::istringstream lines(oracle.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        OracleNote n;
        double offset = 0;
        // The offset is read only to demand a third number: a line with fewer is not a note and is
        // passed over.
        if (fields >> n.pitch >> n.onset >> offset) theirs.push_back(n);
    }
    // The loop below pairs the notes by index, so both lists must have the same length before it
    // runs.
    ASSERT_EQ(theirs.size(), std::size(tones)) << oracle.out;

    auto decoded = daw::decode_audio_file(path);
    ASSERT_TRUE(std::holds_alternative<daw::DecodedAudio>(decoded));
    const auto& audio = std::get<daw::DecodedAudio>(decoded);
    const SungTranscription ours = transcribe_sung_notes(audio.stereo, audio.rate);
    ASSERT_EQ(ours.notes.size(), theirs.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        // Half a semitone leaves room for frequencies in whole hertz: 262 Hz is about MIDI note
        // 60.03.
        EXPECT_NEAR(ours.notes[i].pitch, theirs[i].pitch, 0.5) << i;
        EXPECT_NEAR(ours.notes[i].start, theirs[i].onset, 0.15) << i;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::songan
