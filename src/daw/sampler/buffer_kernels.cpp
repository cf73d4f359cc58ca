/*
 * Reduces sample buffers to shorter or rescaled lists, decodes 16-bit samples, and selects and
 * labels SoundFont records. The functions share no state and can be called in any order. Those
 * that take a from..to range size their result with range_count and fill it from index 0, adding
 * `from` back to reach the source. window_abs_peaks hands each window to abs_peak_of for the
 * actual search.
 */
#include "daw/sampler/buffer_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "daw/sampler/soundfont_bank.h"
#include "seqhelp/command_lines.h"

namespace tovu::daw {

namespace {

// Compares before subtracting because the types are unsigned: from 5 to 3 would otherwise wrap to
// a huge count.
std::size_t range_count(std::size_t from, std::size_t to) { return to > from ? to - from : 0; }

// Written as a comparison that keeps the old value when `v` is NaN, so that
// the loop compiles to packed max instructions and NaN never wins.
inline float keep_larger(float best, float v) { return v > best ? v : best; }

// Eight separate running maxima let a block be compared in parallel; the leftovers and the lanes
// are then folded into one value. With n = 19 the blocks cover 0 to 15 and the tail loop 16 to 18.
float abs_peak_of(const float* x, std::size_t n) {
    constexpr std::size_t kLanes = 8;
    std::array<float, kLanes> lanes{};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (std::size_t j = 0; j < kLanes; ++j) lanes[j] = keep_larger(lanes[j], std::fabs(x[i + j]));
    float peak = 0.0f;
    for (; i < n; ++i) peak = keep_larger(peak, std::fabs(x[i]));
    for (float v : lanes) peak = keep_larger(peak, v);
    return peak;
}

}  // namespace

std::vector<float> mono_mixdown(std::span<const float> buffer, std::size_t stride) {
    std::vector<float> out(buffer.size() / stride);
    const float* x = buffer.data();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (x[stride * i] + x[stride * i + 1]) * 0.5f;
    return out;
}

std::vector<float> quarter_rate_mono(std::span<const float> stereo, std::size_t from, std::size_t to) {
    std::vector<float> out(range_count(from, to));
    for (std::size_t k = 0; k < out.size(); ++k) {
        // Four stereo frames are eight floats, so from = 10 and k = 2 read stereo[96] and
        // stereo[97]. The buffer must reach at least index 8 * (to - 1) + 1.
        const std::size_t i = 8 * (from + k);
        out[k] = (stereo[i] + stereo[i + 1]) * 0.5f;
    }
    return out;
}

std::vector<float> window_abs_peaks(std::span<const float> buffer, std::size_t offset, std::size_t window,
                                    std::size_t from, std::size_t to) {
    std::vector<float> out(range_count(from, to));
    const std::size_t n = buffer.size();
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::size_t lo = offset + (from + k) * window;
        // The last window may be short: 10 values in windows of 4 from offset 0 give window 2 the
        // range 8 to 10.
        const std::size_t hi = std::min(n, lo + window);
        out[k] = lo < hi ? abs_peak_of(buffer.data() + lo, hi - lo) : 0.0f;
    }
    return out;
}

std::vector<float> positive_differences(std::span<const float> x, std::size_t from, std::size_t to) {
    std::vector<float> out(range_count(from, to));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::size_t i = from + k;
        // Index 0 has no predecessor, so its slot keeps the initial 0. A range starting later does
        // read x[from - 1], so computing a buffer in pieces gives the same values as one call.
        if (i == 0) continue;
        const float d = x[i] - x[i - 1];
        out[k] = d > 0.0f ? d : 0.0f;
    }
    return out;
}

std::vector<float> scaled_copy(std::span<const float> buffer, float gain) {
    std::vector<float> out(buffer.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = buffer[i] * gain;
    return out;
}

std::vector<std::int16_t> read_i16_pairs(std::string_view bytes, std::size_t stride) {
    std::vector<std::int16_t> out(bytes.size() / stride);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = stride * i;
        // The unsigned bytes prevent sign extension while they are joined; only the finished
        // 16-bit value becomes signed. Bytes 0x00, 0x80 give -32768.
        out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
    }
    return out;
}

std::vector<SfRegion> soundfont_zones_for_note(std::span<const SfRegion> zones, std::uint8_t key,
                                               std::uint8_t velocity) {
    // Zones may overlap, and each one that holds the note is returned, so one note can yield
    // several.
    const auto holds = [key, velocity](const SfRegion& z) {
        return z.key_lo <= key && key <= z.key_hi && z.vel_lo <= velocity && velocity <= z.vel_hi;
    };
    // Counting first reads only the ranges; the copies then fill one
    // allocation of the exact size.
    std::vector<SfRegion> out;
    out.reserve(static_cast<std::size_t>(std::count_if(zones.begin(), zones.end(), holds)));
    for (const SfRegion& z : zones)
        if (holds(z)) out.push_back(z);
    return out;
}

std::vector<std::string> soundfont_preset_labels(std::span<const SfPreset> presets) {
    std::vector<std::string> out;
    out.reserve(presets.size());
    for (const SfPreset& p : presets) out.push_back(seqhelp::soundfont_preset_line(p.bank, p.program, p.name));
    return out;
}

}  // namespace tovu::daw
