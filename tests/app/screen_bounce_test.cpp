// The workstation's screen, driven headless by scripted input: a track, a
// clip, two notes drawn in the piano roll and a bounce to WAV through the
// file bar, and the song writer's run from a sentence to a bounce. The
// program waits for the render before it closes; the file must hold sound,
// read here sample by sample and, where sox is installed, by
// `sox ... -n stat`. A volume lane drawn in the automation pane must be
// heard: the same song bounced with and without it differ in loudness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

// Clicks on + Track, + Clip, two cells of the piano roll, the WAV button,
// and Enter on the suggested name.
constexpr const char* kBounceInput =
    "2 move 100 90\n2 button left down\n3 button left up\n"
    "5 move 919 347\n5 button left down\n6 button left up\n"
    "8 move 58 500\n8 button left down\n9 button left up\n"
    "11 move 212 416\n11 button left down\n12 button left up\n"
    "14 move 311 15\n14 button left down\n15 button left up\n"
    "17 press 13\n18 release 13\n";

// Peak of the 16-bit samples of a WAV file's data chunk, 0..1; -1 when the
// file is not such a WAV file.
double wav_peak(const fs::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    std::size_t at = 12;
    int bits = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size())
            bits = static_cast<unsigned char>(bytes[at + 22]) | static_cast<unsigned char>(bytes[at + 23]) << 8;
        if (bytes.compare(at, 4, "data") == 0) {
            if (bits != 16) return -1;
            double peak = 0;
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
            for (std::size_t i = at + 8; i + 1 < end; i += 2) {
                std::int16_t v = 0;
                std::memcpy(&v, bytes.data() + i, 2);
                peak = std::max(peak, std::fabs(v / 32768.0));
            }
            return peak;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

// RMS of the 16-bit samples of a WAV file's data chunk, 0..1; -1 when the
// file is not such a WAV file.
double wav_rms(const fs::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "data") == 0) {
            double sum = 0;
            std::size_t n = 0;
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
            for (std::size_t i = at + 8; i + 1 < end; i += 2, ++n) {
                std::int16_t v = 0;
                std::memcpy(&v, bytes.data() + i, 2);
                sum += (v / 32768.0) * (v / 32768.0);
            }
            return n == 0 ? 0 : std::sqrt(sum / static_cast<double>(n));
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

// What sox measures of a file: the number after `label` in `sox FILE -n stat`,
// -1 when sox is not installed or did not say.
double sox_stat(const fs::path& path, const std::string& label) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) return -1;
    const std::string command = "sox '" + path.string() + "' -n stat 2>&1";
    std::string report;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) report += buf;
        ::pclose(p);
    }
    const std::size_t at = report.find(label);
    if (at == std::string::npos) return -1;
    return std::stod(report.substr(at + label.size()));
}

// Runs the shipped screen on scripted input for some frames and answers the
// bounced projects/<name>.wav (empty when the run failed): a project saved
// under a name bounces under that name.
fs::path run_screen_bounce(const std::string& input, const char* frames, std::string& out,
                           bool shipped_instruments = false, const std::string& name = "Untitled") {
    const fs::path dir = make_temp_dir("tovu-screen-bounce");
    const fs::path cwd = make_temp_dir("tovu-screen-bounce-cwd");
    if (dir.empty() || cwd.empty()) return {};
    place_executable(dir);
    fs::copy(TOVU_SHIPPED_PROGRAM_DIR, dir / "tovu", fs::copy_options::recursive);
    fs::create_directory(dir / "assets");
    // The kits and patch files the run folder ships, where the picker finds them.
    if (shipped_instruments)
        fs::create_directory_symlink(fs::absolute(fs::path(TOVU_SHIPPED_PROGRAM_DIR) / ".." / "instruments"),
                                     dir / "instruments");
    else
        fs::create_directory(dir / "instruments");
    std::ofstream(dir / "tovu" / "input.txt") << input;
    std::vector<std::string> env = child_environment(dir / "no-env-file");
    env.insert(env.end(), {"TOVU_HEADLESS=1", "TOVU_HEADLESS_INPUT=tovu/input.txt", std::string("TOVU_SCREEN_FRAMES=") + frames,
                           "TOVU_SCREEN_TRACE=1"});
    ChildOutcome got = run_child(dir / "tovudesk", cwd, env);
    std::error_code ec;
    fs::remove_all(cwd, ec);
    out = got.out + got.failure;
    if (!got.failure.empty() || got.status != 0) return {};
    return dir / "projects" / (name + ".wav");
}

void expect_sound(const fs::path& wav, const std::string& out) {
    ASSERT_FALSE(wav.empty()) << out;
    EXPECT_NE(out.find("status: Rendered projects/" + wav.filename().string() + "\n"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(wav)) << out;
    EXPECT_GT(wav_peak(wav), 0.05);
    const double sox = sox_stat(wav, "Maximum amplitude:");
    if (sox >= 0) {
        EXPECT_GT(sox, 0.05);
    }
    std::error_code ec;
    fs::remove_all(wav.parent_path().parent_path(), ec);
}

// A volume lane drawn low in the automation pane (the tab, + Lane, one
// point near the bottom) is heard in the bounce: the same song bounced
// without it is several times louder.
TEST(ScreenBounce, ADrawnVolumeLaneIsHeardInTheBounce) {
    const std::string song =
        "2 move 100 90\n2 button left down\n3 button left up\n"
        "5 move 919 347\n5 button left down\n6 button left up\n"
        "8 move 58 500\n8 button left down\n9 button left up\n"
        "11 move 212 416\n11 button left down\n12 button left up\n";
    const std::string lane =
        "14 move 1226 372\n14 button left down\n15 button left up\n"
        "17 move 610 372\n17 button left down\n18 button left up\n"
        "20 move 300 675\n20 button left down\n21 button left up\n";
    const std::string bounce = "24 move 311 15\n24 button left down\n25 button left up\n27 press 13\n28 release 13\n";
    std::string plain_out, lane_out;
    const fs::path plain = run_screen_bounce(song + bounce, "30", plain_out);
    const fs::path drawn = run_screen_bounce(song + lane + bounce, "30", lane_out);
    ASSERT_FALSE(plain.empty()) << plain_out;
    ASSERT_FALSE(drawn.empty()) << lane_out;
    EXPECT_NE(lane_out.find("status: Point at beat 1.00: 0.10\n"), std::string::npos) << lane_out;
    const double loud = wav_rms(plain);
    const double soft = wav_rms(drawn);
    EXPECT_GT(loud, 0.01);
    EXPECT_GT(soft, 0.0);
    EXPECT_LT(soft, loud * 0.3) << "plain " << loud << " with the lane " << soft;
    const double sox_loud = sox_stat(plain, "RMS     amplitude:");
    const double sox_soft = sox_stat(drawn, "RMS     amplitude:");
    if (sox_loud >= 0 && sox_soft >= 0) { EXPECT_LT(sox_soft, sox_loud * 0.3) << sox_loud << " " << sox_soft; }
    std::error_code ec;
    fs::remove_all(plain.parent_path().parent_path(), ec);
    fs::remove_all(drawn.parent_path().parent_path(), ec);
}

// A drum kit the run folder ships, found in the instrument picker by typing
// and picked, then a beat drawn on it (four notes, one a beat) and bounced:
// the kit plays the beat.
TEST(ScreenBounce, AKitFromThePickerPlaysTheBeatDrawnOnIt) {
    std::string input =
        "2 move 100 90\n2 button left down\n3 button left up\n"      // + Track
        "5 move 70 135\n5 button left down\n6 button left up\n"      // its instrument button
        "8 press 84\n9 release 84\n9 press 82\n10 release 82\n"    // typed: trap
        "10 press 65\n11 release 65\n11 press 80\n12 release 80\n"
        "14 move 734 199\n14 button left down\n15 button left up\n"  // the one sound found
        "17 move 1021 119\n17 button left down\n18 button left up\n" // Close
        "20 move 919 347\n20 button left down\n21 button left up\n";  // + Clip
    for (int beat = 0; beat < 4; ++beat) {
        const int f = 23 + 3 * beat;
        // A kit's grid starts right of its drum names (124 px) and spans the
        // clip's 16 beats over the rest of the pane.
        input += std::to_string(f) + " move " + std::to_string(128 + (289 * beat) / 4) + " 500\n" + std::to_string(f) +
                 " button left down\n" + std::to_string(f + 1) + " button left up\n";
    }
    input += "35 move 311 15\n35 button left down\n36 button left up\n38 press 13\n39 release 13\n";
    std::string out;
    const fs::path wav = run_screen_bounce(input, "44", out, true);
    EXPECT_NE(out.find("status: Synth 1 plays Kit Trap\n"), std::string::npos) << out;
    for (int beat = 1; beat <= 4; ++beat)
        EXPECT_NE(out.find("status: Note Open Hi-Hat at beat " + std::to_string(beat) + "\n"), std::string::npos) << out;
    expect_sound(wav, out);
}

// Keys typed one a frame from `frame` on: the virtual-key codes of a text
// of lower-case letters, digits and / . - _ ; false for any other character.
bool type_keys(const std::string& text, int& frame, std::string& input) {
    for (const char ch : text) {
        int vk = 0;
        bool shift = false;
        if (ch >= 'a' && ch <= 'z') vk = ch - 'a' + 65;
        else if (ch >= '0' && ch <= '9') vk = ch;
        else if (ch == '/') vk = 191;
        else if (ch == '.') vk = 190;
        else if (ch == '-') vk = 189;
        else if (ch == '_') vk = 189, shift = true;
        else return false;
        const std::string at = std::to_string(frame), next = std::to_string(frame + 1);
        if (shift) input += at + " press 160\n";
        input += at + " press " + std::to_string(vk) + "\n" + next + " release " + std::to_string(vk) + "\n";
        if (shift) input += next + " release 160\n";
        ++frame;
    }
    return true;
}

// A sampler track as a musician makes it on the screen (+ Track, Sampler...
// with a recording, + Clip, two notes), saved as smp1, then New, Open smp1
// and a bounce: the reopened track plays its sample.
TEST(ScreenBounce, ASamplerTrackSoundsAfterSaveNewAndOpen) {
    const std::string sample = fs::absolute(fs::path(TOVU_PROGRAMS_DIR) / "screen-samples" / "tovu" / "loop.wav").string();
    std::string input =
        "2 move 100 90\n2 button left down\n3 button left up\n"     // + Track
        "5 move 70 135\n5 button left down\n6 button left up\n"     // its instrument button
        "8 move 467 551\n8 button left down\n9 button left up\n";   // Sampler...
    int f = 11;
    if (!type_keys(sample, f, input)) GTEST_SKIP() << "the sample's path cannot be typed: " << sample;
    const auto at = [&](int d) { return std::to_string(f + d); };
    input += at(1) + " press 13\n" + at(2) + " release 13\n";
    input += at(4) + " move 919 347\n" + at(4) + " button left down\n" + at(5) + " button left up\n";  // + Clip
    input += at(7) + " move 58 500\n" + at(7) + " button left down\n" + at(8) + " button left up\n";  // two notes
    input += at(10) + " move 212 416\n" + at(10) + " button left down\n" + at(11) + " button left up\n";
    // Ctrl+Shift+S, smp1, Enter
    input += at(13) + " press 162\n" + at(13) + " press 160\n" + at(13) + " press 83\n" + at(14) + " release 83\n" +
             at(14) + " release 160\n" + at(14) + " release 162\n";
    int g = f + 16;
    type_keys("smp1", g, input);
    input += std::to_string(g + 1) + " press 13\n" + std::to_string(g + 2) + " release 13\n";
    f = g + 2;
    // Ctrl+N, then Ctrl+O and Enter on the project just saved
    input += at(2) + " press 162\n" + at(2) + " press 78\n" + at(3) + " release 78\n" + at(3) + " release 162\n";
    input += at(5) + " press 162\n" + at(5) + " press 79\n" + at(6) + " release 79\n" + at(6) + " release 162\n";
    input += at(8) + " press 13\n" + at(9) + " release 13\n";
    // WAV and Enter
    input += at(11) + " move 311 15\n" + at(11) + " button left down\n" + at(12) + " button left up\n";
    input += at(14) + " press 13\n" + at(15) + " release 13\n";
    std::string out;
    const fs::path wav = run_screen_bounce(input, at(18).c_str(), out, false, "smp1");
    EXPECT_NE(out.find("status: Synth 1 plays 1 sample, root C4 (1 zone in all)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status: Saved projects/smp1.tovuproj\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status: Opened projects/smp1.tovuproj\n"), std::string::npos) << out;
    expect_sound(wav, out);
}

TEST(ScreenBounce, TheBouncedWavHoldsSound) {
    std::string out;
    const fs::path wav = run_screen_bounce(kBounceInput, "20", out);
    expect_sound(wav, out);
}

// The song writer's golden run (a sentence, its plan, the build, play and
// a bounce): the song it builds has several tracks and sounds.
TEST(ScreenBounce, TheSongWritersBounceHoldsSound) {
    const std::string input = read_file(fs::path(TOVU_PROGRAMS_DIR) / "screen-song-writer" / "tovu" / "input.txt");
    ASSERT_FALSE(input.empty());
    std::string out;
    const fs::path wav = run_screen_bounce(input, "90", out);
    EXPECT_NE(out.find("status: Built the song: 7 tracks added"), std::string::npos) << out;
    expect_sound(wav, out);
}

}  // namespace
