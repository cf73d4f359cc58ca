// The shipped General MIDI bank on real songs: its level leaves the master
// limiter little to cut. The bank is built once per process, from the
// instruments folder chosen before its first use, so this test has an
// executable of its own: in one shared with other workstation tests, an
// earlier test would already have built the bank from the plain patches
// that stand in when no folder holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "daw/patch/gm_bank.h"
#include "daw_cmd/daw_fixture.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBankBlupi = "/usr/share/planetblupi/music/";
constexpr const char* kBankDink = "/usr/share/games/dink/dink/Sound/";

class GmLevels : public DawCommands {};

// The same spans: the built-in sounds leave the master limiter little to do.
// At the bank's old level every song summed far above full scale and the
// limiter cut over 6.5 dB in both Planet Blupi spans, flattening the songs.
TEST_F(GmLevels, ImportedSongsLeaveTheLimiterLittleToCut) {
    struct Song {
        std::string path;
        double start, end;
    };
    const Song songs[] = {{std::string(kBankBlupi) + "music001.mid", 128, 160},
                          {std::string(kBankBlupi) + "music003.mid", 64, 96},
                          {std::string(kBankDink) + "7.mid", 32, 64}};
    // The shipped bank, not the plain patches that stand in when it is missing.
    tovu::daw::set_instruments_folder(fs::path(TOVU_SOURCE_DIR) / "instruments");
    for (const Song& s : songs) {
        if (!fs::exists(s.path)) GTEST_SKIP() << s.path << " missing (scripts/install-deps.sh)";
        in = interp_new();
        ASSERT_GT(num("daw_midi_import", {S(s.path)}), 0) << s.path;
        const fs::path wav = dir() / "song.wav";
        ASSERT_EQ(num("daw_bounce", {S(wav.string()), N(s.start), N(s.end)}), 1) << c("daw_status");
        auto g = state().lock();
        // 0.52 is 5.7 dB of gain reduction at the loudest moment.
        EXPECT_GE(state().engine().limiter_min_gain, 0.52f) << s.path;
    }
}

}  // namespace
}  // namespace daw_cmd_test
