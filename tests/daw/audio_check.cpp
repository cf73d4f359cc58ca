/*
 * Makes stereo test signals, measures them without calling the code under test, and asks ffmpeg
 * for a second opinion. Buffers are interleaved left then right, so n frames take 2n floats. The
 * ffmpeg functions work on a file, which write_float_wav can make from a buffer; they chain
 * find_program, run_capture and a search of the captured text. An empty optional means that no
 * figure could be had, for instance because ffmpeg is not on PATH.
 */
#include "daw/audio_check.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

extern char** environ;

namespace tovu::daw::testing {

std::vector<float> stereo_sine(double freq, double peak, float rate, std::size_t frames,
                               double phase) {
    std::vector<float> b(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Each value comes from its index, not from a running phase, so rounding does not build
        // up. With freq 12000, rate 48000 and phase pi/4 every sample lies at 0.707 of peak in
        // magnitude, though the wave between them reaches peak.
        const float v = static_cast<float>(
            peak * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
        b[2 * i] = b[2 * i + 1] = v;
    }
    return b;
}

// A point lies p/4 of a frame after frame f and is the weighted sum of the 64 frames f - 31 to f +
// 32. A buffer of 64 frames or fewer has no such point and gives 0.
double reference_true_peak(std::span<const float> stereo) {
    constexpr int kHalf = 32;
    const std::size_t frames = stereo.size() / 2;
    double taps[4][2 * kHalf];
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 2 * kHalf; ++i) {
            const double t = (i - kHalf + 1) - p / 4.0;  // offset of sample i from the point
            // The quotient is 0/0 at t = 0, which phase 0 meets at i = 31; its limit is 1. The
            // window is 1 there too, so phase 0 gives back the sample itself.
            const double s = std::abs(t) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double x = (t + kHalf) / (2.0 * kHalf);
            const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * x) +
                             0.08 * std::cos(4 * std::numbers::pi * x);
            taps[p][i] = s * w;
        }
    }
    double best = 0.0;
    for (int ch = 0; ch < 2; ++ch) {
        auto at = [&](long k) -> double { return stereo[2 * k + ch]; };
        // Points whose window reaches past either end are left out: a buffer
        // cut off mid-signal would ring there without the signal doing so.
        for (std::size_t f = kHalf; f + kHalf < frames; ++f) {
            for (int p = 0; p < 4; ++p) {
                double y = 0.0;
                for (int i = 0; i < 2 * kHalf; ++i)
                    y += taps[p][i] * at(static_cast<long>(f) + i - kHalf + 1);
                best = std::max(best, std::abs(y));
            }
        }
    }
    return best;
}

bool write_float_wav(const std::filesystem::path& path, std::span<const float> stereo, int rate) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t data = static_cast<std::uint32_t>(stereo.size() * 4);
    out.write("RIFF", 4);
    // Counts what follows this field: 4 for WAVE, 8 + 18 for the format chunk and 8 for the data
    // header make 38, then the samples.
    u32(38 + data);
    out.write("WAVEfmt ", 8);
    u32(18);
    u16(3);  // IEEE float
    u16(2);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 8);
    u16(8);
    u16(32);
    u16(0);  // no extension: float formats carry the size field
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(stereo.data()), data);
    return static_cast<bool>(out);
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// argv must not be empty, and argv[0] has to be a path, since posix_spawn does not search PATH.
// Output goes to a file rather than a pipe, so waiting before reading cannot leave the child stuck
// on a full pipe.
std::optional<std::string> run_capture(const std::vector<std::string>& argv) {
    char tmpl[] = "/tmp/tovu-run-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams share one open file and its offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    std::optional<std::string> result;
    if (rc == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::ifstream in(tmpl, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            result = text.str();
        }
    }
    ::unlink(tmpl);
    return result;
}

std::optional<double> ffmpeg_integrated_lufs(const std::filesystem::path& wav) {
    const auto ffmpeg = find_program("ffmpeg");
    if (!ffmpeg) return std::nullopt;
    const auto out = run_capture({ffmpeg->string(), "-hide_banner", "-nostats", "-i", wav.string(),
                                  "-af", "ebur128", "-f", "null", "-"});
    if (!out) return std::nullopt;
    // The summary at the end: "Integrated loudness:\n    I:  -20.0 LUFS".
    const auto summary = out->rfind("Integrated loudness:");
    if (summary == std::string::npos) return std::nullopt;
    // Starting at the last heading passes over any "I:" logged earlier. The 2 skips the label and
    // strtod skips the blanks, so "I:  -20.0 LUFS" gives -20.0.
    const auto i = out->find("I:", summary);
    if (i == std::string::npos) return std::nullopt;
    return std::strtod(out->c_str() + i + 2, nullptr);
}

std::optional<double> ffmpeg_true_peak_db(const std::filesystem::path& wav) {
    const auto ffmpeg = find_program("ffmpeg");
    if (!ffmpeg) return std::nullopt;
    const auto out = run_capture({ffmpeg->string(), "-hide_banner", "-nostats", "-i", wav.string(),
                                  "-af", "ebur128=peak=true", "-f", "null", "-"});
    if (!out) return std::nullopt;
    // The summary at the end: "True peak:\n    Peak:  -1.2 dBFS".
    const auto summary = out->rfind("True peak:");
    if (summary == std::string::npos) return std::nullopt;
    // The search minds case, so it does not stop inside the heading "True peak:" itself.
    const auto i = out->find("Peak:", summary);
    if (i == std::string::npos) return std::nullopt;
    return std::strtod(out->c_str() + i + 5, nullptr);
}

}  // namespace tovu::daw::testing
