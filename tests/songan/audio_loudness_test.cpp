// Integrated loudness against ffmpeg's ebur128 filter on sox tones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include <unistd.h>

#include "daw/audio_io/audio_decoder.h"
#include "platform/process_runner.h"
#include "songan/audio_loudness.h"

namespace tovu::songan {
namespace {

// Looks a program up through the shell, since "command -v" is a shell builtin. The name is joined
// into the command text, so it has to be a plain program name.
bool loudness_tool(const std::string& name) {
    const auto r = platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

TEST(AnalysisLoudness, SilenceAndNothing) {
    // Three seconds of interleaved stereo. The length passed on counts single floats, not
    // left-right pairs.
    std::vector<float> quiet(2 * 48000 * 3, 0.0f);
    EXPECT_EQ(analysis_loudness(quiet.data(), quiet.size(), 48000), -70.0f);
    EXPECT_EQ(analysis_loudness(nullptr, 0, 48000), -70.0f);
    // A rate of 0 has to give the same floor of -70 as silence and empty input.
    EXPECT_EQ(analysis_loudness(quiet.data(), quiet.size(), 0), -70.0f);
}

TEST(AnalysisLoudness, AgreesWithFfmpegEbur128) {
    if (!loudness_tool("sox") || !loudness_tool("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg is not installed";
    // The process id keeps test runs at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("tovu-loudness-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* freq;
        const char* gain;
    };
    // The frequency names the file, so each case needs its own.
    for (const Case& c : {Case{"1000", "-6"}, Case{"100", "-20"}, Case{"5000", "-12"}}) {
        const std::string path = (dir / (std::string(c.freq) + ".wav")).string();
        auto made = platform::run_process({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path, "synth", "6", "sine",
                                           c.freq, "gain", c.gain});
        ASSERT_TRUE(made.started && made.exit_code == 0);
        // ffmpeg writes its summary to standard error; the path goes in as $0.
        auto oracle = platform::run_process(
            {"sh", "-c", "ffmpeg -hide_banner -nostats -i \"$0\" -af ebur128 -f null - 2>&1", path});
        ASSERT_TRUE(oracle.started);
        // The running lines come first; the summary's value is the last one.
        const std::string out = oracle.out;
        // Group 1 captures the signed number, so "I: -23.0 LUFS" yields "-23.0".
        const std::regex integrated(R"(I:\s+(-?[0-9.]+) LUFS)");
        std::string last;
        // The iterator refers to the searched text without copying it, so out has to outlive the
        // loop.
        for (auto it = std::sregex_iterator(out.begin(), out.end(), integrated); it != std::sregex_iterator(); ++it)
            last = (*it)[1].str();
        // Also catches a failed ffmpeg run, whose exit code is not checked above.
        ASSERT_FALSE(last.empty()) << out;
        const double expected = std::stod(last);
        auto head = daw::decode_audio_head(path, 60);
        // std::get throws if the variant holds something else, so the type is checked first.
        ASSERT_TRUE(std::holds_alternative<daw::AudioHead>(head));
        const auto& a = std::get<daw::AudioHead>(head).audio;
        EXPECT_NEAR(analysis_loudness(a.stereo.data(), a.stereo.size(), static_cast<float>(a.rate)), expected, 0.5)
            << c.freq << " Hz at " << c.gain << " dB";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovu::songan
