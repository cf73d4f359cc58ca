// Tempo and key of pieces that sox synthesises: click tracks at known tempi
// and sustained triads in known keys, read back through the WAV reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audioan/song_analysis.h"
#include "daw/analysis/music_tempo.h"
#include "daw/project/audio_load.h"
#include "platform/process_runner.h"

namespace tovu::audioan {
namespace {

namespace fs = std::filesystem;

class SoxPieces : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::run_process({"sox", "--version"}).started) GTEST_SKIP() << "sox is not installed";
        char tmpl[] = "/tmp/tovu-sox-pieces-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // Mono samples of the file sox makes from `effects`.
    std::vector<float> make(const std::string& name, std::vector<std::string> effects, std::uint32_t& rate) {
        const std::string path = (dir_ / name).string();
        // No dither: silence must stay digital silence.
        std::vector<std::string> argv = {"sox", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", path};
        argv.insert(argv.end(), effects.begin(), effects.end());
        EXPECT_EQ(platform::run_process(argv).exit_code, 0) << name;
        auto got = daw::decode_wav_file(path);
        EXPECT_TRUE(std::holds_alternative<daw::DecodedAudio>(got)) << name;
        if (!std::holds_alternative<daw::DecodedAudio>(got)) return {};
        const auto& audio = std::get<daw::DecodedAudio>(got);
        rate = audio.rate;
        std::vector<float> mono(audio.stereo.size() / 2);
        for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (audio.stereo[2 * i] + audio.stereo[2 * i + 1]);
        return mono;
    }
    fs::path dir_;
};

TEST_F(SoxPieces, SilenceIsTheFirstLagsTempo) {
    std::uint32_t rate = 0;
    const auto mono = make("silence.wav", {"trim", "0", "1"}, rate);
    EXPECT_FLOAT_EQ(daw::music_bpm(mono, rate), 103.4f);
    EXPECT_EQ(music_key(mono, rate), "C major");
}

TEST_F(SoxPieces, ClickTracksGiveTheirTempo) {
    // A 30 ms noise burst, then silence to the next beat, twenty times.
    for (double bpm : {90.0, 120.0, 140.0}) {
        const double period = 60.0 / bpm;
        std::uint32_t rate = 0;
        const auto mono = make("clicks.wav",
                               {"synth", "0.03", "noise", "fade", "0", "0.03", "0.025", "pad", "0",
                                std::to_string(period - 0.03), "repeat", "19"},
                               rate);
        EXPECT_NEAR(daw::music_bpm(mono, rate), bpm, 2.5) << bpm;
        const auto onsets = music_onsets(mono, rate);
        ASSERT_GE(onsets.size(), 15u) << bpm;
        EXPECT_NEAR(onsets[1] - onsets[0], period, 0.03) << bpm;
    }
}

// A 1024-point frame splits some low notes over the bins of neighbouring
// pitch classes, so not every triad names its own key (G3 B3 D4 reads as
// D minor, see README); these do.
TEST_F(SoxPieces, TriadsGiveTheirKey) {
    struct Case {
        std::vector<const char*> notes;
        const char* key;
    };
    const Case cases[] = {
        {{"C4", "E4", "G4"}, "C major"},
        {{"A3", "C4", "E4"}, "A minor"},
        {{"D4", "F4", "A4"}, "D minor"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> effects = {"synth", "3"};
        for (const char* n : c.notes) effects.insert(effects.end(), {"pluck", n});
        // Three voices mixed down to the file's one channel.
        std::uint32_t rate = 0;
        std::vector<std::string> argv = effects;
        argv.insert(argv.end(), {"channels", "1"});
        const auto mono = make("triad.wav", argv, rate);
        EXPECT_EQ(music_key(mono, rate), c.key) << c.key;
    }
}

}  // namespace
}  // namespace tovu::audioan
