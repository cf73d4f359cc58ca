// Levels of what the workstation writes, on real songs: General MIDI files
// of Debian's game packages imported with the built-in sounds and bounced,
// and a built song with its stems, stay under -1 dBTP as ffmpeg's loudness
// meter finds it; a pad held over repeated notes plays on as FluidSynth
// plays it; the built song keeps the quiet sections of its plan quieter.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "builtins/daw/daw_commands.h"
#include "daw/audio_io/audio_decoder.h"
#include "daw/patch/gm_bank.h"
#include "daw/project/model.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBlupi = "/usr/share/planetblupi/music/";
constexpr const char* kDink = "/usr/share/games/dink/dink/Sound/";
constexpr const char* kGmBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The largest true peak (dBTP) ffmpeg's ebur128 meter reports over the file.
std::optional<double> gm_levels_true_peak(const fs::path& wav) {
    const tovu::platform::ProcessResult r = tovu::platform::run_process(
        {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", wav.string(), "-af",
         "ebur128=peak=true:metadata=1,ametadata=mode=print:file=/dev/stdout", "-f", "null", "-"},
        {}, std::size_t{64} << 20);
    if (!r.started || r.exit_code != 0) return std::nullopt;
    double peak = 0.0;
    bool any = false;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string key = "lavfi.r128.true_peak=";
        const auto at = line.find(key);
        if (at == std::string::npos) continue;
        peak = std::max(peak, std::strtod(line.c_str() + at + key.size(), nullptr));
        any = true;
    }
    if (!any) return std::nullopt;
    return 20.0 * std::log10(std::max(peak, 1e-9));
}

// Interleaved stereo samples of a WAV file.
std::vector<float> gm_levels_samples(const fs::path& wav) {
    auto decoded = tovu::daw::decode_audio_file(wav.string());
    auto* audio = std::get_if<tovu::daw::DecodedAudio>(&decoded);
    return audio ? audio->stereo : std::vector<float>{};
}

// RMS (dB) of 50 ms windows of the frames [from, to).
std::vector<double> gm_levels_envelope(const std::vector<float>& stereo, double rate, double from_s, double to_s) {
    std::vector<double> out;
    const std::size_t w = static_cast<std::size_t>(0.05 * rate);
    for (std::size_t f = static_cast<std::size_t>(from_s * rate); f + w <= static_cast<std::size_t>(to_s * rate); f += w) {
        double sum = 0.0;
        for (std::size_t k = f; k < f + w && 2 * k + 1 < stereo.size(); ++k)
            sum += 0.5 * (stereo[2 * k] * stereo[2 * k] + stereo[2 * k + 1] * stereo[2 * k + 1]);
        out.push_back(10.0 * std::log10(sum / static_cast<double>(w) + 1e-20));
    }
    return out;
}

class GmLevels : public DawCommands {
protected:
    bool have(const char* song) {
        return fs::exists(song) && tovu::platform::run_process({"ffmpeg", "-version"}).started;
    }
};

// A span of each song where its parts play together, bounced as a user
// bounces the whole song.
TEST_F(GmLevels, ImportedSongsBounceUnderMinusOneDbtp) {
    struct Song {
        std::string path;
        double start, end;
    };
    const Song songs[] = {{std::string(kBlupi) + "music005.mid", 64, 96},
                          {std::string(kBlupi) + "music001.mid", 128, 160},
                          {std::string(kDink) + "7.mid", 32, 64}};
    for (const Song& s : songs) {
        if (!have(s.path.c_str())) GTEST_SKIP() << s.path << " or ffmpeg missing (scripts/install-deps.sh)";
        in = interp_new();
        ASSERT_GT(num("daw_midi_import", {S(s.path)}), 0) << s.path;
        const fs::path wav = dir() / "song.wav";
        ASSERT_EQ(num("daw_bounce", {S(wav.string()), N(s.start), N(s.end)}), 1) << c("daw_status");
        const std::optional<double> peak = gm_levels_true_peak(wav);
        ASSERT_TRUE(peak) << s.path;
        EXPECT_LE(*peak, -1.0) << s.path;
    }
}

// The pad of 7.mid (channel 2, New Age Pad) plays one key after another, each note ending where the
// next one on the same key begins. Through FluidSynth it sounds without a
// break; the built-in pad must too, not in bursts of note starts.
TEST_F(GmLevels, PadOverRepeatedKeysPlaysOnAsFluidSynthPlaysIt) {
    const std::string song = std::string(kDink) + "7.mid";
    if (!fs::exists(song) || !fs::exists(kGmBank) || !tovu::platform::run_process({"fluidsynth", "--version"}).started)
        GTEST_SKIP() << "freedink-data, fluid-soundfont-gm or fluidsynth missing (scripts/install-deps.sh)";
    ASSERT_GT(num("daw_midi_import", {S(song)}), 0);
    std::size_t pad = SIZE_MAX;
    {
        auto g = state().lock();
        auto& tracks = state().engine().project.tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // The file names the pad's track "Synthesizer".
            const bool is_pad = tracks[i].name == "Synthesizer";
            if (is_pad && pad == SIZE_MAX) pad = i;
            tracks[i].muted = !is_pad;
        }
    }
    ASSERT_NE(pad, SIZE_MAX) << "no pad track";
    // Beats 16 to 40 at 100 BPM: 14.4 seconds of held pad.
    const fs::path ours = dir() / "pad.wav", mid = dir() / "pad.mid", theirs = dir() / "fluid.wav";
    ASSERT_EQ(num("daw_bounce", {S(ours.string()), N(16), N(40)}), 1) << c("daw_status");
    ASSERT_EQ(num("daw_midi_export", {N(static_cast<double>(pad)), S(mid.string())}), 1) << c("daw_status");
    const auto r = tovu::platform::run_process(
        {"fluidsynth", "-ni", "-q", "-r", "48000", "-T", "wav", "-F", theirs.string(), kGmBank, mid.string()});
    ASSERT_TRUE(r.started && r.exit_code == 0);
    // The exported file starts at beat 0; the pad's first note is at beat 16.
    const std::vector<double> a = gm_levels_envelope(gm_levels_samples(ours), 48000, 0.3, 14.1);
    const std::vector<double> b = gm_levels_envelope(gm_levels_samples(theirs), 48000, 9.6 + 0.3, 9.6 + 14.1);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    auto dip = [](const std::vector<double>& env) {
        return *std::max_element(env.begin(), env.end()) - *std::min_element(env.begin(), env.end());
    };
    EXPECT_LT(dip(b), 20.0);  // FluidSynth holds it
    EXPECT_LT(dip(a), dip(b) + 6.0);
}

// A sung pop song: no part keeps clips whose notes all made way for the
// voice (they bounced a silent stem), and the part the plan holds back for
// the last chorus ("the pluck waits for the last chorus") plays there.
TEST_F(GmLevels, BuiltSongPlaysWhatItsPlanSays) {
    setenv("TOVU_SONG_LEVEL", "off", 1);
    c("daw_song_build", {S("voice=mei"), S("a pop song"), S(""), S(""), N(4), S(""), N(0), S("1:30")});
    unsetenv("TOVU_SONG_LEVEL");
    auto g = state().lock();
    const auto& p = state().engine().project;
    double last_chorus = -1;
    for (const auto& [key, value] : p.meta) {
        if (key != "sections") continue;
        std::stringstream items(value);
        for (std::string item; std::getline(items, item, ';');)
            if (item.substr(item.rfind(':') + 1) == "chorus") last_chorus = std::stod(item.substr(0, item.find(':')));
    }
    ASSERT_GE(last_chorus, 0.0);
    for (const auto& t : p.tracks)
        for (const auto& clip : t.clips) EXPECT_TRUE(clip.is_audio() || !clip.notes.empty()) << t.name << " " << clip.name;
    const auto pluck = std::find_if(p.tracks.begin(), p.tracks.end(), [](const auto& t) { return t.name == "Pluck"; });
    ASSERT_NE(pluck, p.tracks.end());
    EXPECT_TRUE(std::any_of(pluck->clips.begin(), pluck->clips.end(),
                            [&](const auto& clip) { return clip.start == last_chorus && !clip.notes.empty(); }));
}

// A song built with its level pass, bounced whole and as stems: every file
// stays under -1 dBTP. The drums once clipped in their stem, which skipped
// the limit stage, and the mix let the peaks between samples through.
TEST_F(GmLevels, BuiltSongAndItsStemsStayUnderMinusOneDbtp) {
    if (!tovu::platform::run_process({"ffmpeg", "-version"}).started) GTEST_SKIP() << "ffmpeg missing";
    c("daw_song_build", {S(""), S("a pop song"), S(""), S(""), N(4), S(""), N(0), S("0:30")});
    // The verse and the bridge, where the drums play.
    const double start = 16, end = 48;
    const fs::path mix = dir() / "song.wav";
    ASSERT_EQ(num("daw_bounce", {S(mix.string()), N(start), N(end)}), 1) << c("daw_status");
    const fs::path stems = dir() / "stems" / "song.wav";
    ASSERT_EQ(num("daw_render_start", {S(stems.string()), N(start), N(end), N(0), N(16), S("wav"), N(0.5), N(1)}), 1);
    for (int i = 0; i < 60000 && num("daw_render_state") == 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(num("daw_render_state"), 2) << c("daw_render_message");
    std::vector<fs::path> files{mix};
    for (const auto& entry : fs::directory_iterator(stems.parent_path())) files.push_back(entry.path());
    EXPECT_GT(files.size(), 5u);
    for (const fs::path& f : files) {
        const std::optional<double> peak = gm_levels_true_peak(f);
        ASSERT_TRUE(peak) << f;
        EXPECT_LE(*peak, -1.0) << f.filename();
    }
}

// The default pop song's plan makes its intro and its bridge pad-led and
// restrained. The level pass pushed the master so hard into its limiter
// that both came out as loud as the chorus; they must stay 3 dB quieter.
TEST_F(GmLevels, BuiltSongKeepsItsQuietSectionsQuieter) {
    c("daw_song_build");
    const fs::path wav = dir() / "song.wav";
    ASSERT_EQ(num("daw_bounce", {S(wav.string())}), 1) << c("daw_status");
    const std::vector<float> x = gm_levels_samples(wav);
    std::map<std::string, std::vector<double>> levels;  // per section name, one RMS (dB) per occurrence
    {
        auto g = state().lock();
        const auto& p = state().engine().project;
        for (const auto& [key, value] : p.meta) {
            if (key != "sections") continue;
            std::stringstream items(value);
            for (std::string item; std::getline(items, item, ';');) {
                const auto a = item.find(':'), b = item.rfind(':');
                const double from = tovu::daw::tempo_map_seconds(p, 0, std::stod(item.substr(0, a)));
                const double to = tovu::daw::tempo_map_seconds(p, 0, std::stod(item.substr(a + 1, b - a - 1)));
                double sum = 0;
                std::size_t n = 0;
                for (std::size_t k = static_cast<std::size_t>(from * 48000) * 2; k < x.size() && k < static_cast<std::size_t>(to * 48000) * 2; ++k, ++n)
                    sum += static_cast<double>(x[k]) * x[k];
                levels[item.substr(b + 1)].push_back(10.0 * std::log10(sum / std::max<double>(n, 1) + 1e-20));
            }
        }
    }
    ASSERT_TRUE(levels.count("chorus") && levels.count("intro") && levels.count("bridge"));
    std::string all;
    for (const auto& [name, dbs] : levels)
        for (double db : dbs) all += name + " " + std::to_string(db) + "; ";
    const double chorus = *std::max_element(levels["chorus"].begin(), levels["chorus"].end());
    EXPECT_LE(levels["intro"][0], chorus - 3.0) << all;
    EXPECT_LE(levels["bridge"][0], chorus - 3.0) << all;
}

}  // namespace
}  // namespace daw_cmd_test
