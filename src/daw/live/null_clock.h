// Without a device stream nothing pulls the engine along, and play would
// stand still. The null clock renders the engine in step with a clock
// instead, throwing the samples away: the transport moves, automation and
// clip launches run and the meters read levels, only nothing is heard.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "daw/engine/engine.h"

namespace tovu::daw {

class NullClock {
public:
    // Renders the engine (256 frames at a time, at `rate` frames a second)
    // for the time since the previous call, while it plays and for a second
    // after it stops, so the meters fall back. More than a second of lag is
    // dropped: a program that stopped asking for a while gets no burst.
    void advance(SharedEngine& engine, float rate, std::int64_t now_ns);

    static constexpr double kTailSeconds = 1.0;
    static constexpr double kMostSeconds = 1.0;

private:
    std::optional<std::int64_t> last_ns_;
    double owed_frames_ = 0.0;
    double tail_frames_ = 0.0;
    std::vector<float> scratch_, out_;
};

}  // namespace tovu::daw
