/*
 * Records converted input blocks into shared buffers and summarises them for a waveform display.
 * start_audio_take opens a capture whose sink calls take_sink for each block; readers then fetch
 * length, samples or overview points from the same buffers. Samples and overview have separate
 * locks, so drawing the waveform does not need the sample lock.
 */
#include "daw/live/audio_take.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

float take_gain_factor(float gain_db) {
    // NaN is replaced first because clamp would pass it through; it counts as 0 dB, a factor of 1,
    // while the 60 dB limit gives 1,000.
    const float db = std::isnan(gain_db) ? 0.0f : std::clamp(gain_db, -24.0f, 60.0f);
    return std::pow(10.0f, db / 20.0f);
}

double AudioTake::length_seconds() const {
    std::lock_guard<std::mutex> hold(buffers_->samples_lock);
    // Two floats make one frame: 88,200 floats at 44,100 Hz last one second. A rate of 0 is
    // divided as 1.
    return static_cast<double>(buffers_->samples.size()) / 2.0 /
           static_cast<double>(std::max<std::uint32_t>(sample_rate_, 1));
}

std::vector<float> AudioTake::take_samples() {
    std::lock_guard<std::mutex> hold(buffers_->samples_lock);
    // The storage changes hands without copying, so the lock is held briefly; a block that arrives
    // later starts a new vector.
    return std::exchange(buffers_->samples, std::vector<float>());
}

void take_sink(TakeBuffers& take, float gain, const float* values, std::size_t n, std::uint16_t channels) {
    const std::size_t c = channels ? channels : 1;
    // The division drops an incomplete last frame: 5 values in 2 channels record 2 frames.
    const std::size_t frames = n / c;
    // Both locks are held for the whole block, so samples and overview advance together. The
    // readers take only one of them, so no lock order can conflict with this one.
    std::lock_guard<std::mutex> hold_samples(take.samples_lock);
    std::lock_guard<std::mutex> hold_overview(take.overview_lock);
    TakeOverview& ov = take.overview;
    float level = 0.0f;
    for (std::size_t f = 0; f < frames; ++f) {
        const float left = values[f * c] * gain;
        const float right = c >= 2 ? values[f * c + 1] * gain : left;
        take.samples.push_back(left);
        take.samples.push_back(right);
        const float v = (left + right) * 0.5f;
        // The first frame seeds both ends, so the pair holds the window's real range and not one
        // stretched to zero. An unfinished window carries over into the next block.
        if (ov.pending == 0) {
            ov.low = ov.high = v;
            ov.pending = 1;
        } else {
            ov.low = std::min(ov.low, v);
            ov.high = std::max(ov.high, v);
            ++ov.pending;
        }
        if (ov.pending == TakeBuffers::kOverviewFrames) {
            ov.pairs.emplace_back(ov.low, ov.high);
            ov.pending = 0;
        }
        if (!std::isnan(left)) level = std::max(level, std::fabs(left));
        if (!std::isnan(right)) level = std::max(level, std::fabs(right));
    }
    take.level.store(level, std::memory_order_relaxed);
}

std::variant<std::unique_ptr<AudioTake>, std::string> start_audio_take(platform::AudioHost& host,
                                                                       const std::string& device, float gain_db,
                                                                       const LiveOptions& options) {
    const float gain = take_gain_factor(gain_db);
    auto capture = std::make_unique<MicCapture>(device.empty() ? std::nullopt : std::optional<std::string>(device));
    auto buffers = std::make_shared<TakeBuffers>();
    buffers->samples.reserve(TakeBuffers::kReserved);
    // The sink holds its own share of the buffers, so they outlive any callback still using them.
    auto sink = [buffers, gain](const float* values, std::size_t n, std::uint16_t channels) {
        take_sink(*buffers, gain, values, n, channels);
    };
    if (auto err = capture_open(*capture, host, sink, options)) return err->message();
    // Read only after a successful open, because the meters hold a default rate until the device's
    // configuration is known.
    const std::uint32_t rate = capture->meters().sample_rate();
    return std::make_unique<AudioTake>(std::move(buffers), std::move(capture), rate);
}

std::vector<float> take_overview_points(TakeBuffers& take, std::size_t n) {
    std::lock_guard<std::mutex> hold(take.overview_lock);
    const TakeOverview& ov = take.overview;
    const std::size_t c = ov.pairs.size() + (ov.pending > 0 ? 1 : 0);
    std::vector<float> out;
    if (c == 0) return out;
    const std::size_t m = n == 0 ? 1 : std::min(n, c);
    out.reserve(2 * m);
    auto pair_at = [&](std::size_t i) {
        return i < ov.pairs.size() ? ov.pairs[i] : std::make_pair(ov.low, ov.high);
    };
    for (std::size_t e = 0; e < m; ++e) {
        // Splits c pairs into m nearly equal runs without gaps: 10 pairs into 4 points gives 0-2,
        // 2-5, 5-7 and 7-10, ends excluded. As m is at most c, every run has at least one pair.
        const std::size_t from = c * e / m;
        const std::size_t to = std::min(c, std::max(c * (e + 1) / m, from + 1));
        // Starting from zero keeps the zero line inside each point; a run of purely positive
        // values reports a low of 0.
        float low = 0.0f, high = 0.0f;
        for (std::size_t i = from; i < to; ++i) {
            const auto [lo, hi] = pair_at(i);
            if (!std::isnan(lo)) low = std::min(low, lo);
            if (!std::isnan(hi)) high = std::max(high, hi);
        }
        out.push_back(low);
        out.push_back(high);
    }
    return out;
}

}  // namespace tovu::daw
