/*
 * Turns numbers, samples and effect settings into flat vectors for saving, analysis and display.
 * Analysis helpers cut a frame or chunk from a sample span and treat whatever lies past its end as
 * silence or as a shorter window. Display helpers sample a curve or a set of gains, and the
 * decibel ones share one mapping from -24..+24 dB to 0..1. Delay lines are sized from base delays
 * by one common builder. Each function depends on its arguments alone, so calls may come in any
 * order.
 */
#include "imp/collection_rules_more.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tovu::imp {

namespace {

// The product is formed in double and then cut: d = 1116, spread 23 and scale 0.5 give 569.5,
// hence 569 samples. A zero, negative or NaN result gives an empty buffer, so code that indexes
// the line must allow for length 0.
std::vector<DelayLineBuffer> scaled_lines(std::span<const std::size_t> bases, std::size_t spread, float scale) {
    std::vector<DelayLineBuffer> out;
    out.reserve(bases.size());
    for (std::size_t d : bases) {
        const double len = std::trunc(static_cast<double>(d + spread) * static_cast<double>(scale));
        out.push_back({std::vector<float>(len > 0 ? static_cast<std::size_t>(len) : 0, 0.0f), 0, 0.0f});
    }
    return out;
}

// Maps -24 dB to 0, 0 dB to 0.5 and +24 dB to 1; gains beyond those ends stick to them.
float meter_value(double db) { return static_cast<float>(std::clamp((db + 24.0) / 48.0, 0.0, 1.0)); }

}  // namespace

std::vector<std::string> texts_of_numbers_4dp(std::span<const float> values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (float v : values) {
        // The largest finite float has 39 digits before the point; with sign, point, four decimals
        // and terminator that is 46 characters, so 64 bytes never truncate.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
        out.emplace_back(buf);
    }
    return out;
}

std::vector<std::string> texts_of_bytes(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> out;
    out.reserve(bytes.size());
    // The byte is promoted to int, so 65 becomes "65" and not the letter A.
    for (std::uint8_t b : bytes) out.push_back(std::to_string(b));
    return out;
}

// The layout is fixed at 1 + 4n numbers. The leading count lets a reader find segment i at index 1
// + 4i, so adding a field changes every later position.
std::vector<double> harmony_timeline_numbers(const std::vector<HarmonySegment>& segments) {
    std::vector<double> out;
    out.reserve(1 + 4 * segments.size());
    out.push_back(static_cast<double>(segments.size()));
    for (const HarmonySegment& s : segments) {
        out.push_back(s.start);
        out.push_back(s.end > 1e12 ? -1.0 : s.end);
        // Tonic 9 with mode 1 gives 21 and tonic 14 with mode 0 gives 2. An absent key and one
        // that reports itself not present both give -1.
        out.push_back(s.key && s.key->present() ? static_cast<double>(s.key->tonic % 12 + (s.key->mode == 1 ? 12 : 0))
                                                : -1.0);
        std::uint32_t mask = 0;
        // Pitch classes 0, 4 and 7 give 1 + 16 + 128 = 145, and duplicates set the same bit again.
        // The remainder keeps the shift below 32, where it would otherwise be undefined.
        for (std::uint8_t pc : s.pitch_classes) mask |= 1u << (pc % 32);
        out.push_back(static_cast<double>(mask));
    }
    return out;
}

std::vector<DelayLineBuffer> comb_lines(std::span<const std::size_t> bases, std::size_t spread, float scale) {
    return scaled_lines(bases, spread, scale);
}

std::vector<DelayLineBuffer> allpass_lines(std::span<const std::size_t> bases, std::size_t spread, float scale) {
    return scaled_lines(bases, spread, scale);
}

std::vector<std::vector<float>> equal_delay_lines(std::size_t length, std::size_t count) {
    return std::vector<std::vector<float>>(count, std::vector<float>(std::max<std::size_t>(length, 16), 0.0f));
}

// Dividing by n and not n - 1 makes the window periodic: n = 4 gives 0, 0.5, 1, 0.5, with the
// closing zero belonging to the next period.
std::vector<float> hann_window(std::size_t n) {
    std::vector<float> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
    return w;
}

// The window keeps its full length even when the samples run out, so a frame at the end is padded
// with zeros and not re-windowed to fit.
std::vector<float> hann_frame(std::span<const float> samples, std::size_t offset, std::size_t n) {
    const std::vector<float> w = hann_window(n);
    std::vector<float> out(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        if (offset + i < samples.size()) out[i] = samples[offset + i] * w[i];
    return out;
}

std::vector<float> windowed_mono_frame(std::span<const float> stereo, std::size_t offset, std::span<const float> window) {
    std::vector<float> out(window.size(), 0.0f);
    for (std::size_t i = 0; i < window.size(); ++i) {
        const std::size_t f = offset + i;
        // Both channels of a frame must exist; a lone trailing left sample reads as silence.
        if (2 * f + 1 < stereo.size()) out[i] = (stereo[2 * f] + stereo[2 * f + 1]) * 0.5f * window[i];
    }
    return out;
}

// The window starts half a hop before k x hop, whatever its length: hop 4 and window 4 at k = 1
// cover samples 2 to 5, while k = 0 covers 0 to 3.
std::vector<float> rms_envelope(std::span<const float> mono, std::size_t hop, std::size_t window, std::size_t first,
                                std::size_t last) {
    std::vector<float> out;
    const std::size_t n = mono.size();
    for (std::size_t k = first; k < last; ++k) {
        const std::size_t centre = k * hop, half = hop / 2;
        // The comparison comes before the subtraction because these are unsigned and a negative
        // start would wrap to a huge index.
        const std::size_t s = std::min(centre > half ? centre - half : 0, n);
        const std::size_t e = std::min(s + window, n);
        if (s >= e) {
            // An index past the end still yields a value, so entry j always belongs to k = first +
            // j.
            out.push_back(0.0f);
            continue;
        }
        double sum = 0;
        for (std::size_t i = s; i < e; ++i) sum += static_cast<double>(mono[i]) * mono[i];
        // Divides by the samples actually read, so a window cut short at the end is not made
        // quieter.
        out.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(e - s))));
    }
    return out;
}

std::vector<float> downmix_frames(std::span<const float> interleaved, std::size_t channels) {
    // At least 2 guarantees that sample i + 1 lies inside the frame, and a count of 0 would
    // otherwise divide by zero below. With more channels, just the first two are mixed.
    channels = std::max<std::size_t>(channels, 2);
    std::vector<float> out;
    out.reserve(interleaved.size() / channels);
    for (std::size_t i = 0; i + channels <= interleaved.size(); i += channels)
        out.push_back((interleaved[i] + interleaved[i + 1]) / 2.0f);
    return out;
}

std::vector<float> mid_of_chunks(std::span<const float> stereo) { return downmix_frames(stereo, 2); }

// Half the difference, matching the mid's half sum, so mid + side restores the left sample and mid
// - side the right.
std::vector<float> side_of_chunks(std::span<const float> stereo) {
    std::vector<float> out;
    out.reserve(stereo.size() / 2);
    for (std::size_t i = 0; i + 2 <= stereo.size(); i += 2) out.push_back((stereo[i] - stereo[i + 1]) / 2.0f);
    return out;
}

// Pairs are compared inside a chunk only, so a crossing between one chunk's last sample and the
// next one's first is not counted. A chunk length of 0 returns early because the loop would never
// advance.
std::vector<float> upward_crossings(std::span<const float> mono, std::size_t chunk) {
    std::vector<float> out;
    if (chunk == 0) return out;
    for (std::size_t a = 0; a < mono.size(); a += chunk) {
        const std::size_t b = std::min(a + chunk, mono.size());
        float n = 0;
        for (std::size_t i = a + 1; i < b; ++i)
            if (mono[i - 1] <= 0.0f && mono[i] > 0.0f) n += 1.0f;
        out.push_back(n);
    }
    return out;
}

std::vector<float> eq_curve_points(const std::function<double(double hz)>& response_db) {
    std::vector<float> out(64);
    for (std::size_t i = 0; i < 64; ++i)
        out[i] = meter_value(response_db(20.0 * std::pow(1000.0, static_cast<double>(i) / 63.0)));
    return out;
}

// An empty table gives a flat line at 1. Depth 0 also gives 1 everywhere, and depth 1 gives the
// table's own values.
std::vector<float> shaper_curve_points(std::span<const float> table, float phase, float depth) {
    std::vector<float> out(64, 1.0f);
    if (table.empty()) return out;
    const std::size_t top = std::min<std::size_t>(table.size(), 256) - 1;
    for (std::size_t i = 0; i < 64; ++i) {
        double pos = static_cast<double>(i) / 64.0 + phase;
        // Subtracting the floor wraps negative phases as well: -0.25 becomes 0.75.
        pos -= std::floor(pos);
        const double x = pos * 256.0;
        // Positions count in 256ths even for a shorter table. Past its last entry both
        // interpolation ends are that entry, so the value is held, however large the weight gets.
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(std::floor(x)), top);
        const double w = x - static_cast<double>(k);
        const double s = table[k] + (table[std::min(k + 1, top)] - table[k]) * w;
        out[i] = static_cast<float>(1.0 - (1.0 - s) * depth);
    }
    return out;
}

std::vector<float> band_meter_points(const std::vector<std::vector<float>>& stage_gains_db, std::size_t first_band,
                                     std::size_t last_band) {
    std::vector<float> out;
    // At least 1 avoids dividing by zero when there are no stages; the loop's second test then
    // keeps the empty list from being indexed.
    const std::size_t stages = std::clamp<std::size_t>(stage_gains_db.size(), 1, 3);
    for (std::size_t band = first_band; band < std::min<std::size_t>(last_band, 3); ++band) {
        double sum = 0;
        for (std::size_t s = 0; s < stages && s < stage_gains_db.size(); ++s)
            if (band < stage_gains_db[s].size()) sum += stage_gains_db[s][band];
        out.push_back(meter_value(sum / static_cast<double>(stages)));
    }
    return out;
}

std::vector<float> gate_step_points(std::span<const bool> steps) {
    std::vector<float> out;
    out.reserve(steps.size());
    for (bool on : steps) out.push_back(on ? 1.0f : 0.0f);
    return out;
}

std::vector<double> cents_steps_200(std::size_t first, std::size_t last) {
    std::vector<double> out;
    for (std::size_t i = first; i < last; ++i) out.push_back(static_cast<double>(i) * 200.0);
    return out;
}

// Splits 1901.955 cents, the 3:1 ratio, into 13 equal steps of about 146.3 cents.
std::vector<double> cents_steps_tritave13(std::size_t first, std::size_t last) {
    std::vector<double> out;
    for (std::size_t i = first; i < last; ++i) out.push_back(static_cast<double>(i) * 1901.955 / 13.0);
    return out;
}

// Bit 0 is step 0 and indices wrap after 16: pattern 5 over 0 to 4 gives 1, 0, 1, 0, and step 16
// reads bit 0 again.
std::vector<float> step_bits(std::uint16_t pattern, std::size_t first, std::size_t last) {
    std::vector<float> out;
    for (std::size_t i = first; i < last; ++i) out.push_back((pattern >> (i % 16)) & 1u ? 1.0f : 0.0f);
    return out;
}

}  // namespace tovu::imp
