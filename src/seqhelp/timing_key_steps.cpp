/*
 * Finds a band peak and decodes sample bytes.
 */
#include "seqhelp/timing_key_steps.h"

namespace tovu::seqhelp {

// Passing the result back as `start` carries the peak across runs.
float band_frames_peak(std::span<const BandFrame> frames, float start) {
    for (const BandFrame& f : frames)
        for (const float e : f)
            if (!std::isnan(e) && e > start) start = e;
    return start;
}

void sample_block_to_i16(std::span<const std::uint8_t> bytes, const std::size_t& chunk, std::vector<std::int16_t>& out) {
    // A chunk of 0 would loop forever, and 1 would read past the last byte.
    if (chunk < 2) return;
    for (std::size_t at = 0; at + chunk <= bytes.size(); at += chunk)
        out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8))));
}

}  // namespace tovu::seqhelp
