/*
 * Prepares a recorded stereo take and puts it on disk. Level and channel fix-ups change the
 * caller's samples in place and are separate from saving, so they must run first if the file is to
 * contain them. Saving picks an unused name in the wanted folder and tries the fallback folder
 * only when that attempt fails.
 */
#include "daw/live/take_file.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/util/workstation_text.h"

namespace tovu::daw {

void prepare_take(std::vector<float>& samples, bool normalise) {
    double left = 0.0, right = 0.0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        left += static_cast<double>(samples[i]) * samples[i];
        right += static_cast<double>(samples[i + 1]) * samples[i + 1];
    }
    // Energy goes with the square of the level, so 1% means one side is about 20 dB quieter.
    // Energies 4 and 0.03 give 0.03 < 0.04 and copy the left side over the right. Two silent sides
    // compare 0 < 0 and stay as they are.
    if (std::min(left, right) < 0.01 * std::max(left, right)) {
        const std::size_t from = left >= right ? 0 : 1;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) samples[i + 1 - from] = samples[i + from];
    }
    if (!normalise) return;
    float peak = 0.0f;
    for (float v : samples)
        if (!std::isnan(v)) peak = std::max(peak, std::fabs(v));
    // A peak of 0.25 gives a factor of 2.8. Peaks from 0.5 up are left alone, so this never lowers
    // a take, and the lower bound keeps near silence from being blown up.
    if (peak > 0.00001f && peak < 0.5f) {
        const float factor = 0.7f / peak;
        for (float& v : samples) v *= factor;
    }
}

std::filesystem::path free_take_path(const std::filesystem::path& folder, std::uint64_t now_ms) {
    const std::string stem = "take_" + std::to_string(now_ms);
    std::filesystem::path p = folder / (stem + ".wav");
    std::error_code ec;
    // A failed lookup counts as a free name, so the loop ends there and any real problem surfaces
    // when the file is written.
    for (unsigned k = 1; std::filesystem::exists(p, ec); ++k) p = folder / (stem + "_" + std::to_string(k) + ".wav");
    return p;
}

namespace {

std::variant<std::filesystem::path, std::string> write_into(std::span<const float> samples, std::uint32_t rate,
                                                            const std::filesystem::path& folder,
                                                            std::uint64_t now_ms) {
    if (folder.empty()) return std::string("no folder to write the take in");
    std::error_code ec;
    // A folder that already exists is no error here; only a real failure sets ec.
    std::filesystem::create_directories(folder, ec);
    if (ec) return explain_fs_error("could not create " + folder.string() + ": " + ec.message());
    const std::filesystem::path path = free_take_path(folder, now_ms);
    if (auto err = write_wav_file(path.string(), samples, rate, 32)) return explain_fs_error(*err);
    return path;
}

}  // namespace

std::variant<SavedTake, std::string> save_take(std::span<const float> samples, std::uint32_t sample_rate,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& fallback, std::uint64_t now_ms) {
    auto first = write_into(samples, sample_rate, folder, now_ms);
    if (auto* p = std::get_if<std::filesystem::path>(&first)) return SavedTake{*p, {}};
    std::string first_error = std::get<std::string>(first);
    if (fallback.empty() || fallback == folder) return first_error;
    auto second = write_into(samples, sample_rate, fallback, now_ms);
    // The take was saved, but the first folder's error goes along so the caller can tell why it
    // landed elsewhere.
    if (auto* p = std::get_if<std::filesystem::path>(&second)) return SavedTake{*p, std::move(first_error)};
    return std::get<std::string>(second);
}

}  // namespace tovu::daw
