/*
 * Records the input into a circular buffer and plays overlapping windowed pieces of it at other
 * speeds. process counts down to the next spawn, which fills a free grain slot, then sums the
 * active grains, records the input plus feedback and mixes the output. The grains are read before
 * the frame is recorded, so feedback comes from the frame before. Freezing stops the recording
 * while the grains play on.
 */
#include "daw/fx/granular_cloud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "daw/dsp/safe_sample.h"
#include "daw/fx/sample_count.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// These indices, the name table below and the defaults of p_ share one order; set_param stores by
// table position, so the three must change together.
enum { kSize, kDensity, kPitch, kSpread, kQuantize, kJitter, kPosition, kReverse, kFreeze, kFeedback, kCloudWidth, kGranularCloudMix };

constexpr std::array<std::string_view, 12> kGranularCloudNames = {"size",    "density",  "pitch",  "spread",
                                                     "quantize", "jitter",  "position", "reverse",
                                                     "freeze",  "feedback", "width",  "mix"};

// Each kind of choice has its own salt, so one spawn number gives unrelated values for pitch,
// direction, jitter, pan and interval.
constexpr std::uint64_t kSaltPitch = 0x48180AB7777EC1EDull;
constexpr std::uint64_t kSaltStep = 0x5DAD7CA0B6261C65ull;
constexpr std::uint64_t kSaltReverse = 0xCD7D6731C728988Bull;
constexpr std::uint64_t kSaltJitter = 0x52E2C3AC16D26F29ull;
constexpr std::uint64_t kSaltPan = 0xD8482026667C45C7ull;
constexpr std::uint64_t kSaltInterval = 0x1C8BB1390FCB5A0Cull;

double draw(std::uint64_t n, std::uint64_t salt) {
    std::uint64_t z = (n * 0x9E3779B97F4A7C15ull) ^ salt;
    z ^= z >> 31;
    z *= 0xBF58476D1CE4E5B9ull;
    // The top 24 bits divided by 2^24 give a value from 0 to just below 1, so floor(6 * draw) is
    // at most 5.
    return static_cast<double>(z >> 40) / 16777216.0;
}

double wrap(double v, double len) {
    double r = std::fmod(v, len);
    // fmod keeps the sign of v, so -10 in a length of 100 gives -10 and is moved to 90.
    if (r < 0.0) r += len;
    return r;
}

}  // namespace

GranularCloud::GranularCloud(float sample_rate) : sample_rate_(sample_rate) {
    const std::size_t n = bounded_buffer_length(4.0f, sample_rate);
    buf_[0].assign(n, 0.0f);
    buf_[1].assign(n, 0.0f);
}

void GranularCloud::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (std::size_t i = 0; i < kGranularCloudNames.size(); ++i)
        if (kGranularCloudNames[i] == name) p_[i] = clamp01(value);
}

std::size_t GranularCloud::active_grains() const {
    std::size_t n = 0;
    for (const Grain& g : grains_) n += g.active ? 1 : 0;
    return n;
}

std::vector<float> GranularCloud::meters() const { return {static_cast<float>(active_grains()) / 48.0f}; }

// Starts a grain in the first free slot and sets the time to the next one. With all 48 slots busy
// the grain is dropped and counter_ stays, but the countdown is still extended.
void GranularCloud::spawn() {
    const float rate = sample_rate_;
    const double len = static_cast<double>(buf_[0].size());
    Grain* slot = nullptr;
    for (Grain& g : grains_)
        if (!g.active) {
            slot = &g;
            break;
        }
    if (slot) {
        const std::uint64_t n = ++counter_;
        // Grain length in output samples, from 10 ms at size 0 to about 485 ms at size 1, and
        // never under 32 samples.
        const double L = std::floor(std::max(0.01 * std::exp2(5.6 * p_[kSize]) * rate, 32.0));
        const double r1 = draw(n, kSaltPitch);
        double offset = (2.0 * r1 - 1.0) * p_[kSpread] * 12.0;
        if (p_[kQuantize] > 0.5f) {
            static constexpr double kSteps[6] = {-12.0, -5.0, 0.0, 7.0, 12.0, 19.0};
            // Spread sets how often a grain leaves the root. At 0.5 with r1 = 0.9, a is floor(2.7)
            // = 2, and b = 3 then picks kSteps[5], 19 semitones. Below a sixth, a is always 0.
            const int a = static_cast<int>(std::floor(6.0 * p_[kSpread] * r1));
            if (a == 0) {
                offset = 0.0;
            } else {
                const int b = static_cast<int>(std::floor(6.0 * draw(n, kSaltStep)));
                offset = kSteps[(a + b) % 6];
            }
        }
        const double ratio = std::exp2(((p_[kPitch] - 0.5) * 24.0 + offset) / 12.0);
        const bool reversed = draw(n, kSaltReverse) < p_[kReverse];
        // Distance behind the write head: the ratio * L samples the grain will cross (at least L),
        // up to 1 s of jitter and 2 s of position. The upper limit leaves room for that span
        // before the buffer comes round to the write head again.
        double back = std::min(std::max(ratio, 1.0) * L + p_[kJitter] * draw(n, kSaltJitter) * rate +
                                   2.0 * p_[kPosition] * rate + 64.0,
                               len - L * ratio - 64.0);
        back = std::max(back, 64.0);
        double start = wrap(static_cast<double>(write_) - back, len);
        Grain& g = *slot;
        if (reversed) {
            // A reversed grain starts at the far end of the same stretch and runs back to start.
            g.pos = wrap(start + L * ratio, len);
            g.inc = -ratio;
        } else {
            g.pos = start;
            g.inc = ratio;
        }
        // Equal-power pan: width 0 keeps the angle at 45 degrees and both gains near 1, while
        // width 1 reaches fully left or right.
        const double angle = (1.0 + (2.0 * draw(n, kSaltPan) - 1.0) * p_[kCloudWidth]) * std::numbers::pi / 4.0;
        g.gain_l = static_cast<float>(1.414 * std::cos(angle));
        g.gain_r = static_cast<float>(1.414 * std::sin(angle));
        g.age = 0;
        g.len = static_cast<std::uint64_t>(L);
        g.active = true;
    }
    const double per_second = std::exp2(6.6 * p_[kDensity]);
    // Adding to the countdown, not replacing it, carries the fraction over and keeps the average
    // density exact. The interval varies from 0.5 to 1.5 times the mean, which is 1 s at density 0
    // and about 1/97 s at 1.
    countdown_ += static_cast<float>((rate / per_second) * (0.5 + draw(counter_, kSaltInterval)));
}

void GranularCloud::process(std::span<float> block) {
    const std::size_t len = buf_[0].size();
    const double lenf = static_cast<double>(len);
    const float per_second = std::exp2(6.6f * p_[kDensity]);
    // Grain seconds times grains per second is the average number sounding. The gain falls with
    // its square root, as for unrelated signals: at most about 47 grains, gain 0.15. Sparse clouds
    // are not boosted.
    const float overlap = 0.01f * std::exp2(5.6f * p_[kSize]) * per_second;
    const float cloud_gain = 1.0f / std::sqrt(std::max(overlap, 1.0f));
    const float fb_amount = 0.85f * p_[kFeedback];
    const float mix = p_[kGranularCloudMix];
    const bool frozen = p_[kFreeze] > 0.5f;
    constexpr double two_pi = 2.0 * std::numbers::pi;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const float x[2] = {safe_sample(block[2 * f]), safe_sample(block[2 * f + 1])};
        countdown_ -= 1.0f;
        if (countdown_ <= 0.0f) spawn();
        float sum[2] = {0.0f, 0.0f};
        for (Grain& g : grains_) {
            if (!g.active) continue;
            const float w = static_cast<float>(0.5 - 0.5 * std::cos(two_pi * static_cast<double>(g.age) /
                                                                   static_cast<double>(g.len)));
            const double p = wrap(g.pos, lenf);
            std::size_t i = static_cast<std::size_t>(p);
            // Adding len to a tiny negative position can round to len itself, one past the last
            // sample.
            if (i >= len) i = 0;
            const std::size_t j = i + 1 == len ? 0 : i + 1;
            const float fr = static_cast<float>(p - std::floor(p));
            sum[0] += g.gain_l * w * ((1.0f - fr) * buf_[0][i] + fr * buf_[0][j]);
            sum[1] += g.gain_r * w * ((1.0f - fr) * buf_[1][i] + fr * buf_[1][j]);
            g.pos += g.inc;
            if (++g.age >= g.len) g.active = false;
        }
        for (int ch = 0; ch < 2; ++ch) {
            sum[ch] *= cloud_gain;
            // A slow running mean of the cloud; subtracting it below keeps a constant offset out
            // of the output and from building up in the feedback.
            avg_[ch] += (sum[ch] - avg_[ch]) * 0.0005f;
        }
        if (!frozen) {
            for (int ch = 0; ch < 2; ++ch) {
                // tanh holds the fed-back part within +-1, however loud the cloud gets.
                const float v = std::tanh(fb_amount * fb_[ch]) + x[ch];
                buf_[ch][write_] = std::isfinite(v) ? v : 0.0f;
            }
            write_ = write_ + 1 == len ? 0 : write_ + 1;
        }
        for (int ch = 0; ch < 2; ++ch) {
            fb_[ch] = sum[ch] - avg_[ch];
            if (!std::isfinite(fb_[ch])) fb_[ch] = avg_[ch] = 0.0f;
            block[2 * f + ch] = safe_sample(mix * (sum[ch] - avg_[ch]) + (1.0f - mix) * x[ch]);
        }
    }
}

std::unique_ptr<Effect> granular_cloud_new(float sample_rate) { return std::make_unique<GranularCloud>(sample_rate); }

}  // namespace tovu::daw
