#include "daw/live/null_clock.h"

#include <algorithm>
#include <mutex>

#include "daw/engine/render.h"

namespace tovu::daw {

namespace {
constexpr double kBlockFrames = 256.0;
}

void NullClock::advance(SharedEngine& engine, float rate, std::int64_t now_ns) {
    const double seconds = last_ns_ ? static_cast<double>(std::max<std::int64_t>(now_ns - *last_ns_, 0)) / 1e9 : 0.0;
    last_ns_ = now_ns;
    bool playing = false;
    {
        std::lock_guard<std::mutex> hold(engine.lock);
        playing = engine.engine.playing;
    }
    if (playing) tail_frames_ = kTailSeconds * rate;
    if (!playing && tail_frames_ <= 0.0) {
        owed_frames_ = 0.0;
        return;
    }
    owed_frames_ = std::min(owed_frames_ + seconds * rate, kMostSeconds * rate);
    while (owed_frames_ >= kBlockFrames && (playing || tail_frames_ > 0.0)) {
        out_.clear();
        engine_mix_block(engine, scratch_, out_);
        owed_frames_ -= kBlockFrames;
        if (!playing) tail_frames_ -= kBlockFrames;
        // The tail is over and no more blocks run to let the meters fall:
        // left as they are, they would show the last release for good.
        if (!playing && tail_frames_ <= 0.0) {
            std::lock_guard<std::mutex> hold(engine.lock);
            if (!engine.engine.playing) rest_meters(engine.engine.project);
        }
    }
}

}  // namespace tovu::daw
