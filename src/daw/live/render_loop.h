// The render thread's work, one pass at a time: keep the sample ring at
// its fill target by rendering the engine in blocks of 256 frames,
// converting them to the device's rate by linear interpolation, and grow
// the target when the device runs dry. The thread runs pass() until told
// to stop; tests call it on their own thread with a manual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/live/sample_ring.h"

namespace tovu::platform {
class Clock;
}

namespace tovu::daw {

class RenderLoop {
public:
    RenderLoop(std::shared_ptr<SharedEngine> engine, std::shared_ptr<SampleRing> ring,
               std::shared_ptr<RenderStats> stats, std::uint32_t target, float step, float device_rate,
               platform::Clock& clock);

    enum class Pass : std::uint8_t { Waited, Rendered };
    // One pass of the loop: either the ring holds enough (the loop sleeps on
    // the clock until the device has taken what stands above the fill
    // target, at least 0.4 ms) or 256 device frames are rendered into it.
    Pass pass();

    std::uint32_t target() const { return target_; }
    std::uint32_t upper_bound() const { return upper_; }
    bool steady() const { return seen_full_; }
    float load_average() const { return load_avg_; }
    double position() const { return position_; }
    float step() const { return step_; }

    static constexpr std::int64_t kWaitNs = 400'000;
    static constexpr std::int64_t kGrowthSpacingMs = 251;

private:
    void grow_on_underrun();
    void render_block();
    void pull_engine();
    std::size_t pending_size() const { return pending_.size() - head_; }
    const float* pending() const { return pending_.data() + head_; }
    void drop_front(std::size_t samples);

    std::shared_ptr<SharedEngine> engine_;
    std::shared_ptr<SampleRing> ring_;
    std::shared_ptr<RenderStats> stats_;
    platform::Clock& clock_;

    // Engine output not yet consumed, from head_ on.
    std::vector<float> pending_{0.0f, 0.0f, 0.0f, 0.0f};
    std::size_t head_ = 0;
    std::vector<float> block_;
    double position_ = 0.0;
    float step_;
    std::uint32_t target_;
    std::uint32_t upper_;
    float block_seconds_;
    float load_avg_ = 0.0f;
    std::int64_t last_growth_ns_;
    bool seen_full_ = false;
    std::uint32_t last_underruns_ = 0;
};

}  // namespace tovu::daw
