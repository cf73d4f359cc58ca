/*
 * Keeps the sample ring filled ahead of the device. Each pass first looks at the underrun counter
 * and may raise the fill target, then compares the ring's fill with that target and either sleeps
 * or renders 256 device frames. Rendering draws engine output through pending_, which carries
 * unread samples from one block to the next, and publishes the result to the ring. The loop's own
 * fields have no lock, so one thread at a time must drive it; the device side is reached only
 * through the atomics in the ring and the stats.
 */
#include "daw/live/render_loop.h"

#include <cmath>
#include <limits>

#include "daw/engine/render.h"
#include "daw/live/audio_settings.h"
#include "platform/clock.h"

namespace tovu::daw {

RenderLoop::RenderLoop(std::shared_ptr<SharedEngine> engine, std::shared_ptr<SampleRing> ring,
                       std::shared_ptr<RenderStats> stats, std::uint32_t target, float step, float device_rate,
                       platform::Clock& clock)
    : engine_(std::move(engine)),
      ring_(std::move(ring)),
      stats_(std::move(stats)),
      clock_(clock),
      block_(512, 0.0f),
      step_(step),
      target_(target),
      upper_(fill_target_upper_bound(target, device_rate)),
      block_seconds_(256.0f / device_rate),
      last_growth_ns_(clock.monotonic_ns()) {
    pending_.reserve(4096);
}

// Raises the target by half when new underruns appear, up to upper_: 1024 becomes 1536, then 2304.
// Underruns seen within 251 ms of the last growth are marked as seen without growing, so one burst
// of dropouts raises the target once and not on every pass.
void RenderLoop::grow_on_underrun() {
    const std::uint32_t seen = stats_->underruns.load(std::memory_order_relaxed);
    if (!seen_full_ || seen <= last_underruns_) return;
    const std::uint64_t since_ms = clock_.elapsed_ns(last_growth_ns_) / 1'000'000;
    if (since_ms >= static_cast<std::uint64_t>(kGrowthSpacingMs)) {
        target_ = std::min(upper_, target_ + target_ / 2);
        stats_->target_frames.store(target_, std::memory_order_relaxed);
        last_growth_ns_ = clock_.monotonic_ns();
    }
    last_underruns_ = seen;
}

RenderLoop::Pass RenderLoop::pass() {
    grow_on_underrun();
    // The acquire pairs with the reader's release: slots counted as free here have really been
    // copied out before this thread writes over them.
    const std::uint64_t fill =
        ring_->write.load(std::memory_order_relaxed) - ring_->read.load(std::memory_order_acquire);
    // The fill counts samples, the target frames, hence the halving. With a target of 2048 a block
    // is rendered while at most 1792 frames are queued, since 256 more just reach the target.
    // Targets under 512 count as 512, two blocks.
    if (fill >= SampleRing::kFull || fill / 2 + 256 > std::max<std::uint64_t>(target_, 512)) {
        if (!seen_full_) {
            // Underruns while the queue first filled up are not the user's.
            stats_->underruns.store(0, std::memory_order_relaxed);
            last_underruns_ = 0;
            seen_full_ = true;
        }
        // Sleeps until the device has taken what stands above the target,
        // at least kWaitNs: a fixed short wait woke the thread thousands of
        // times a second to find the queue still full.
        const std::uint64_t level = std::max<std::uint64_t>(target_, 512);
        const std::uint64_t above = fill / 2 + 256 > level ? fill / 2 + 256 - level : 0;
        // The surplus in frames becomes playing time: 256 frames above the level at 48 kHz sleep
        // about 5.3 ms.
        const double ns = static_cast<double>(above) * block_seconds_ / 256.0 * 1e9;
        clock_.sleep_ns(std::max<std::int64_t>(kWaitNs, ns < 1e12 ? static_cast<std::int64_t>(ns) : kWaitNs));
        return Pass::Waited;
    }
    const std::int64_t start = clock_.monotonic_ns();
    render_block();
    const std::uint64_t ns = clock_.elapsed_ns(start);
    const float seconds = static_cast<float>(ns / 1'000'000'000) + static_cast<float>(ns % 1'000'000'000) / 1e9f;
    const float load = seconds / block_seconds_;
    // A slow block shows at once, then the value sinks by half a percent of the difference per
    // block, so short spikes stay readable.
    if (load > load_avg_) load_avg_ = load;
    else load_avg_ = load_avg_ * 0.995f + load * 0.005f;
    const float permille = load_avg_ * 1000.0f;
    std::uint32_t stored = 0;
    // Converting a float beyond the integer's range is undefined, so large loads are pinned to the
    // maximum first; a NaN fails both tests and stores 0.
    if (permille >= 4294967295.0f) stored = std::numeric_limits<std::uint32_t>::max();
    else if (permille > 0.0f) stored = static_cast<std::uint32_t>(permille);
    stats_->load_permille.store(stored, std::memory_order_relaxed);
    return Pass::Rendered;
}

void RenderLoop::pull_engine() {
    if (head_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    engine_mix_block(*engine_, block_, pending_);
}

// Consumes samples by moving head_ and shifts the vector only once 1024 have gathered, so the cost
// of moving the rest is not paid on every frame.
void RenderLoop::drop_front(std::size_t samples) {
    head_ += samples;
    if (head_ >= 1024) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

void RenderLoop::render_block() {
    SampleRing& ring = *ring_;
    std::uint64_t w = ring.write.load(std::memory_order_relaxed);
    for (int frame = 0; frame < 256; ++frame) {
        float left = 0.0f, right = 0.0f;
        if (step_ == 1.0f) {
            // Reads the second pending frame and keeps the first as the one before it, so at least
            // three frames must be there. The four zeros pending_ starts with make the first
            // output frame silent.
            if (pending_size() < 6) pull_engine();
            left = pending()[2];
            right = pending()[3];
            drop_front(2);
        } else {
            auto whole = static_cast<std::size_t>(std::floor(position_));
            while (pending_size() < 2 * whole + 4) pull_engine();
            // Blends the two frames around the read position: 1.25 takes three quarters of frame 1
            // and a quarter of frame 2, and so needs six samples pending.
            const float f = static_cast<float>(position_ - static_cast<double>(whole));
            const float* q = pending();
            left = q[2 * whole] + (q[2 * whole + 2] - q[2 * whole]) * f;
            right = q[2 * whole + 1] + (q[2 * whole + 3] - q[2 * whole + 1]) * f;
            position_ += static_cast<double>(step_);
            whole = static_cast<std::size_t>(std::floor(position_));
            // Whole frames already passed are dropped from the queue and from position_ together,
            // so the position keeps pointing at the same sample and stays small enough to keep its
            // fraction exact.
            if (whole >= 512) {
                drop_front(2 * whole);
                position_ -= static_cast<double>(whole);
            }
        }
        ring.samples[w & SampleRing::kMask] = left;
        ring.samples[(w + 1) & SampleRing::kMask] = right;
        w += 2;
        // Release after both samples are stored, so a reader that sees the new count also sees the
        // whole frame.
        ring.write.store(w, std::memory_order_release);
    }
}

}  // namespace tovu::daw
