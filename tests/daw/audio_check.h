// Test helpers for judging rendered audio: stereo sines, an independent
// true-peak measurement, a float WAV writer and a runner for outside tools
// (argument vector, output captured) such as ffmpeg.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::daw::testing {

// Interleaved stereo sine, the same on both channels.
std::vector<float> stereo_sine(double freq, double peak, float rate, std::size_t frames,
                               double phase = 0.0);

// Largest magnitude of a stereo buffer upsampled 4x with a long (64-tap per
// phase) Blackman-windowed sinc, far finer than the 12-tap detector under test.
// The first and last 32 frames only feed their neighbours.
double reference_true_peak(std::span<const float> stereo);

// 32-bit float stereo WAV.
bool write_float_wav(const std::filesystem::path& path, std::span<const float> stereo, int rate);

// The program found on PATH, or nothing.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Runs argv (no shell); returns stdout and stderr together, or nothing when
// the program could not start or failed.
std::optional<std::string> run_capture(const std::vector<std::string>& argv);

// Integrated loudness that ffmpeg's ebur128 filter reports for a file.
std::optional<double> ffmpeg_integrated_lufs(const std::filesystem::path& wav);

// The true peak (dBTP) that ffmpeg's ebur128 filter reports for a file.
std::optional<double> ffmpeg_true_peak_db(const std::filesystem::path& wav);

}  // namespace tovu::daw::testing
