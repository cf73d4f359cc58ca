/*
 * Moves stereo frames from the ring into the device's buffer, for float and 16-bit devices alike.
 * Both callbacks share one template and differ only in the converter each sample passes through,
 * silence included.
 */
#include "daw/live/sample_ring.h"

#include <algorithm>
#include <cmath>

#include "seqhelp/sample_format_steps.h"

namespace tovu::daw {

namespace {

struct AsFloat {
    float operator()(float v) const { return v; }
};
struct AsI16 {
    std::int16_t operator()(float v) const { return seqhelp::clipped_i16_sample(v); }
};

template <class T, class Convert>
void drain(SampleRing& ring, RenderStats& stats, std::span<T> out, std::uint16_t channels, Convert convert) {
    const std::size_t c = channels ? channels : 1;
    const std::size_t frames = out.size() / c;
    // The write count is read once, so frames that arrive during the callback wait for the next
    // one. With 300 frames queued and 512 asked for, 300 are copied, 212 are silent and underruns
    // rises by one. Missing frames leave r alone, so late audio is delayed, not skipped.
    const std::uint64_t written = ring.write.load(std::memory_order_acquire);
    std::uint64_t r = ring.read.load(std::memory_order_relaxed);
    bool missing = false;
    for (std::size_t f = 0; f < frames; ++f) {
        T* frame = out.data() + f * c;
        if (written - r < 2) {
            missing = true;
            std::fill(frame, frame + c, convert(0.0f));
            continue;
        }
        const float left = ring.samples[r & SampleRing::kMask];
        const float right = ring.samples[(r + 1) & SampleRing::kMask];
        r += 2;
        frame[0] = convert(left);
        if (c >= 2) frame[1] = convert(right);
        for (std::size_t k = 2; k < c; ++k) frame[k] = convert(0.0f);
    }
    // Published only after all copying, because the render thread may reuse the slots as soon as
    // it sees this count.
    ring.read.store(r, std::memory_order_release);
    stats.callback_frames.store(static_cast<std::uint32_t>(frames), std::memory_order_relaxed);
    if (missing) stats.underruns.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void output_callback(SampleRing& ring, RenderStats& stats, std::span<float> out, std::uint16_t channels) {
    drain(ring, stats, out, channels, AsFloat{});
}

void output_callback_i16(SampleRing& ring, RenderStats& stats, std::span<std::int16_t> out,
                         std::uint16_t channels) {
    drain(ring, stats, out, channels, AsI16{});
}

}  // namespace tovu::daw
