// Real modules from Debian's game data packages (installed by
// scripts/install-deps.sh), checked against the field's own players:
// an imported module lasts as long as openmpt123 plays it, and a module
// written from that project opens in openmpt123 and xmp and imports back
// with every note and the title.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "builtins/daw/daw_state.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

struct TrmModule {
    const char* package;
    const char* path;
    // The exports' rows per beat: as fine as the song's own rows.
    const char* options;
    const char* formats;
};

// One module of each package: an XM at 528 BPM (speed 2), a 4-channel
// MOD of 31 samples that imports as 40 tracks, an XM from powermanga, and
// an S3M and an IT from pingus.
const TrmModule kTrmModules[] = {
    {"ceferino-data", "/usr/share/games/ceferino/music/menu.xm", "rpb=8", "mod,s3m,xm,it,mptm"},
    // Its 40 tracks are the most the formats of 32 channels and 31 samples
    // must hold (IT and MPTM have room for all of them).
    {"tecnoballz-data", "/usr/share/games/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod", "rpb=4", "mod,s3m,xm"},
    {"powermanga-data", "/usr/share/games/powermanga/sounds/music_menu.zik", "rpb=4", "mod,s3m,xm,it,mptm"},
    {"pingus-data", "/usr/share/games/pingus/data/music/gd-giirm.s3m", "rpb=4", "mod,s3m,xm,it,mptm"},
    {"pingus-data", "/usr/share/games/pingus/data/music/gd-matth.it", "rpb=4", "mod,s3m,xm,it,mptm"},
    // Tempo slides (T0x, T1x) and a last pattern at speed 255: tempos that
    // no single speed of an export can play.
    {"pingus-data", "/usr/share/games/pingus/data/music/pingus-2.it", "rpb=4", "mod,s3m,xm,it,mptm"},
    // Speeds from 1 to 31 and pattern delays.
    {"tecnoballz-data", "/usr/share/games/tecnoballz/musics/mon-lapin_reg-zbb.mod", "rpb=4", "mod,s3m,xm,it,mptm"},
};

bool trm_have(const char* program) {
    return tovu::platform::run_process({program, "--version"}).started;
}

// openmpt123's length of the first subsong, in seconds.
std::optional<double> trm_openmpt_seconds(const std::string& path) {
    const tovu::platform::ProcessResult r = tovu::platform::run_process({"openmpt123", "--info", "--subsong", "0", path});
    std::smatch m;
    if (r.exit_code != 0 || !std::regex_search(r.out, m, std::regex("Duration\\.*: *(?:([0-9]+):)?([0-9]+):([0-9.]+)")))
        return std::nullopt;
    return (m[1].matched ? std::stod(m[1]) * 3600 : 0.0) + std::stod(m[2]) * 60 + std::stod(m[3]);
}

// The project's song: every note's key, in order, the time in seconds at
// which the last note ends, and its tempos (the first one, then the map's).
struct TrmSong {
    std::vector<int> keys;
    double seconds = 0;
    std::string name;
    std::vector<double> tempos;
};

TrmSong trm_song(DawState& st) {
    TrmSong s;
    auto lock = st.lock();
    const tovu::daw::Project& p = st.engine().project;
    double end = 0;
    for (const tovu::daw::Track& t : p.tracks)
        for (const tovu::daw::Clip& c : t.clips)
            for (const tovu::daw::Note& n : c.notes) {
                s.keys.push_back(n.key);
                end = std::max(end, c.start + n.start + n.len);
            }
    std::sort(s.keys.begin(), s.keys.end());
    s.seconds = tovu::daw::tempo_map_seconds(p, 0, end);
    s.name = p.name;
    s.tempos.push_back(p.tempo_bpm);
    for (const tovu::daw::TempoPoint& tp : p.tempo_map) s.tempos.push_back(tp.bpm);
    return s;
}

class TrackerRealModules : public DawCommands {
protected:
    // The module at the path, or a skip when its package is missing.
    bool trm_present(const TrmModule& m) {
        if (std::filesystem::exists(m.path)) return true;
        ADD_FAILURE() << m.path << " is missing: scripts/install-deps.sh installs " << m.package;
        return false;
    }
};

TEST_F(TrackerRealModules, ImportLastsAsLongAsOpenmptPlaysIt) {
    if (!trm_have("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
    for (const TrmModule& m : kTrmModules) {
        if (!trm_present(m)) continue;
        c("daw_new");
        ASSERT_GT(num("daw_midi_import", {S(m.path)}), 0) << m.path << ": " << state().status;
        const std::optional<double> want = trm_openmpt_seconds(m.path);
        ASSERT_TRUE(want) << m.path;
        const TrmSong got = trm_song(state());
        std::printf("%s: imported %.3f s, openmpt123 %.3f s\n", m.path, got.seconds, *want);
        EXPECT_NEAR(got.seconds, *want, *want * 0.01) << m.path;
    }
}

TEST_F(TrackerRealModules, EveryExportKeepsEveryNoteAndTheTitle) {
    const bool openmpt = trm_have("openmpt123"), xmp = trm_have("xmp");
    for (const TrmModule& m : kTrmModules) {
        if (!trm_present(m)) continue;
        c("daw_new");
        ASSERT_GT(num("daw_midi_import", {S(m.path)}), 0) << m.path << ": " << state().status;
        const TrmSong source = trm_song(state());
        const std::string out = (dir() / std::filesystem::path(m.path).stem()).string();
        BuiltinResult r = raw("daw_trk_export", {S(out), S("song"), S(m.formats), S(m.options)});
        ASSERT_TRUE(r.ok()) << outcome(std::move(r));
        const auto& items = r.value().as_list().items();
        ASSERT_GE(items.size(), 2u) << m.path << ": " << state().status;
        const std::size_t files = items.size() - 1;
        const std::string answer(items[files].as_str());
        std::printf("%s: %zu notes\n%s\n", m.path, source.keys.size(), answer.c_str());
        // A beat is 24 ticks at every rows-per-beat the options offer, so a
        // tempo byte holds the project's tempo when it is within 32..255;
        // the answer says when its first tempo is not (the speed then
        // changes, so the module still plays as long as the project).
        const bool first_in_range = source.tempos.front() >= 31.5 && source.tempos.front() <= 255.5;
        EXPECT_EQ(answer.find("BPM is outside the tracker tempo range") == std::string::npos, first_in_range) << answer;
        for (std::size_t i = 0; i < files; ++i) {
            const std::string file = (std::filesystem::path(out) / std::string(items[i].as_str())).string();
            if (openmpt) {
                EXPECT_EQ(tovu::platform::run_process({"openmpt123", "--info", file}).exit_code, 0) << file;
            }
            if (xmp) { EXPECT_EQ(tovu::platform::run_process({"xmp", "--load-only", file}).exit_code, 0) << file; }
            c("daw_new");
            ASSERT_GT(num("daw_midi_import", {S(file)}), 0) << file << ": " << state().status;
            const TrmSong back = trm_song(state());
            // MOD's periods hold keys 48 to 83: a sample played outside them
            // is moved whole (resampled, so that it sounds the same).
            const bool mod_range = source.keys.empty() || (source.keys.front() >= 48 && source.keys.back() <= 83);
            if (file.ends_with(".mod") && !mod_range) EXPECT_EQ(back.keys.size(), source.keys.size()) << file;
            else EXPECT_EQ(back.keys, source.keys) << file << ": " << back.keys.size() << " notes of " << source.keys.size();
            EXPECT_EQ(back.name, source.name) << file;
            if (openmpt) {
                const std::optional<double> played = trm_openmpt_seconds(file);
                ASSERT_TRUE(played) << file;
                std::printf("  %s: openmpt123 %.3f s, project %.3f s\n", file.c_str(), *played, source.seconds);
                EXPECT_NEAR(*played, source.seconds, source.seconds * 0.01) << file;
            }
        }
    }
}

}  // namespace
}  // namespace daw_cmd_test
