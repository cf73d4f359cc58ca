// What becomes of a stopped take: the channel and level fix-ups, and the
// WAV file it is kept in. Nothing recorded is lost on the way: a take that
// cannot be written beside the project goes to the fallback folder, and
// one that cannot be written at all stays with the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tovu::daw {

// A take with one silent side (its energy under 1% of the other's) gets
// the live side on both; with `normalise`, a peak between 0.00001 and 0.5
// is raised to 0.7.
void prepare_take(std::vector<float>& samples, bool normalise);

// The first free "take_<ms>.wav", "take_<ms>_1.wav", ... in the folder.
std::filesystem::path free_take_path(const std::filesystem::path& folder, std::uint64_t now_ms);

struct SavedTake {
    std::filesystem::path path;
    // Set when the first folder refused the file; what it said.
    std::string first_error;
};

// Writes the take as a 32-bit float stereo WAV into `folder` (made when
// missing), else into `fallback` (none when empty). The file written, or the error (with the
// folder-access hint) of the last attempt.
std::variant<SavedTake, std::string> save_take(std::span<const float> samples, std::uint32_t sample_rate,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& fallback, std::uint64_t now_ms);

}  // namespace tovu::daw
