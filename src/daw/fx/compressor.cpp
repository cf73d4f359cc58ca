#include "daw/fx/compressor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "daw/dsp/log_exp_poly.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// |v| of each lane: the sign bit cleared, as std::abs clears it.
inline Floats4 abs_lanes(Floats4 v) {
    const Bits4 magnitude = Bits4{} + 0x7FFFFFFFu;
    return reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(v) & magnitude);
}

}  // namespace

void Compressor::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "threshold")
        threshold_ = 60.0f * x - 60.0f;
    else if (name == "ratio")
        ratio_ = 19.0f * x + 1.0f;
    else if (name == "attack")
        attack_ = (199.0f * x + 1.0f) / 1000.0f;
    else if (name == "release")
        release_ = (990.0f * x + 10.0f) / 1000.0f;
    else if (name == "makeup")
        makeup_ = 24.0f * x - 12.0f;
}

// The coefficients follow the settings; a block of the engine's is 64
// frames, so they are taken again only when a setting moves.
void Compressor::take_coefficients() {
    const std::array<float, 6> settings = {attack_, release_, makeup_, ratio_, threshold_, sample_rate_};
    if (coefficients_ready_ && settings == coefficients_for_) return;
    coefficients_ready_ = true;
    coefficients_for_ = settings;
    attack_coefficient_ = std::exp(-1.0f / (attack_ * sample_rate_));
    release_coefficient_ = std::exp(-1.0f / (sample_rate_ * release_));
    makeup_gain_ = std::pow(10.0f, makeup_ / 20.0f);
    // Below this envelope the level is surely under the threshold (a
    // margin of 0.01 dB against rounding), the gain is the makeup alone.
    quiet_below_ = std::pow(10.0f, (threshold_ - 0.01f) / 20.0f);
}

// What process does with a silent run: the detector reads zero on every
// frame (its own signal, or a trigger level of zero), the envelope only
// falls and the samples are left alone.
bool Compressor::pass_silence(std::size_t frames) {
    if (trigger_on_ != 0 && trigger_level_ != 0.0f) return false;
    if (!(envelope_ >= 0.0f && envelope_ <= std::numeric_limits<float>::max())) return false;
    take_coefficients();
    const float r = release_coefficient_;
    float env = envelope_;
    for (std::size_t f = 0; f < frames && env != 0.0f; ++f) env *= r;
    envelope_ = env;
    return true;
}

void Compressor::process(std::span<float> block) {
    take_coefficients();
    const float a = attack_coefficient_;
    const float r = release_coefficient_;
    const float g = makeup_gain_;
    const float h = 1.0f - 1.0f / ratio_;
    const float quiet_below = quiet_below_;
    // The threshold on the base-2 scale of log2_poly: level - threshold in
    // dB is (log2(env) - this) * 20 log10(2), and the gain
    // 10^(-over dB * h / 20) is 2^(-over octaves * h).
    constexpr float kDbPerOctave = 6.0205999132796239f;
    const float threshold_log2 = threshold_ / kDbPerOctave;
    const std::size_t frames = block.size() / 2;
    // The envelope is one chain from frame to frame: kept in a register, not
    // stored to the member and read back on every frame (the block may alias
    // it as far as the compiler knows).
    float env = envelope_;
    const bool triggered = trigger_on_ != 0;
    const float trigger = trigger_level_;
    const float threshold = threshold_;
    float* x = block.data();
    // Runs of frames: the detectors of a run first, then its envelopes and
    // gains four frames at a time, then the samples.
    constexpr std::size_t kRun = 64;
    float envs[kRun];
    float gains[kRun];
    for (std::size_t at = 0; at < frames; at += kRun) {
        const std::size_t run = std::min(kRun, frames - at);
        float* y = x + 2 * at;
        // Detectors first (no chain between frames).
        float detectors[kRun];
        if (triggered) {
            std::fill(detectors, detectors + run, trigger);
        } else {
            for (std::size_t f = 0; f < run; ++f) {
                // A NaN right sample falls back to the left one.
                const float left = std::abs(y[2 * f]);
                const float right = y[2 * f + 1];
                const float louder = std::max(left, std::abs(right));
                detectors[f] = std::isnan(right) ? left : louder;
            }
        }
        // Over silence the envelope only falls, (env - 0) r + 0 = env r,
        // and the silence times any finite gain is the same silence: no
        // gain is needed, and a settled envelope stays at zero.
        unsigned sound = 0;
        for (std::size_t f = 0; f < run; ++f) sound |= detectors[f] != 0.0f;
        if (sound == 0 && env >= 0.0f && env <= std::numeric_limits<float>::max()) {
            for (std::size_t f = 0; f < run && env != 0.0f; ++f) env *= r;
            continue;
        }
        // The envelope is a chain from frame to frame (a compare, a select,
        // a multiply and an add: about a dozen cycles a frame), the gains of
        // four frames are a longer run of independent steps. Each group of
        // four frames takes its envelopes and then its gains, so that the
        // processor works the gains of one group while the chain of the next
        // goes on. The envelope lives in every lane of a vector register: its
        // choice of attack or release is a mask, not a branch that the signal
        // makes unpredictable.
        const Floats4 rise = Floats4{} + a, fall = Floats4{} + r;
        const Floats4 floor4 = Floats4{} + 1e-6f;
        const Floats4 largest = Floats4{} + std::numeric_limits<float>::max();
        Floats4 chain = Floats4{} + env;
        Ints4 finite4 = Ints4{} - 1;
        Floats4 loudest4 = Floats4{};
        std::size_t f = 0;
        for (; f + 4 <= run; f += 4) {
            Floats4 steps[4];
            for (std::size_t j = 0; j < 4; ++j) {
                const Floats4 detector = Floats4{} + detectors[f + j];
                const Floats4 coefficient = chain < detector ? rise : fall;
                chain = (chain - detector) * coefficient + detector;
                steps[j] = chain;
            }
            const Floats4 low = __builtin_shufflevector(steps[0], steps[1], 0, 4, 0, 4);
            const Floats4 high = __builtin_shufflevector(steps[2], steps[3], 0, 4, 0, 4);
            const Floats4 envs4 = __builtin_shufflevector(low, high, 0, 1, 4, 5);
            std::memcpy(envs + f, &envs4, sizeof envs4);
            finite4 &= abs_lanes(envs4) <= largest;
            loudest4 = loudest4 < envs4 ? envs4 : loudest4;
            // The gains as the run of finite envelopes takes them below.
            Floats4 e = envs4 < floor4 ? floor4 : envs4;
            Floats4 over = log2_poly(e) - threshold_log2;
            over = over < 0.0f ? Floats4{} : over;
            Floats4 power = -over * h;
            power = power < -126.0f ? Floats4{} - 126.0f : power;
            const Floats4 gain = e < quiet_below ? Floats4{} + g : exp2_poly(power) * g;
            std::memcpy(gains + f, &gain, sizeof gain);
        }
        bool finite = finite4[0] && finite4[1] && finite4[2] && finite4[3];
        float loudest = 0.0f;
        for (int j = 0; j < 4; ++j) loudest = std::max(loudest, loudest4[j]);
        const std::size_t grouped = f;
        float last = chain[0];
        for (; f < run; ++f) {
            const float detector = detectors[f];
            last = (last - detector) * (last < detector ? a : r) + detector;
            envs[f] = last;
            finite &= std::abs(last) <= std::numeric_limits<float>::max();
            loudest = std::max(loudest, last);
        }
        env = last;
        if (finite && loudest < quiet_below) {
            // The whole run under the threshold: the makeup alone.
            std::fill(gains, gains + run, g);
        } else if (!finite) {
            // Infinite or NaN envelopes: the library's functions, whose
            // answers for them the polynomials do not give.
            for (std::size_t k = 0; k < run; ++k) {
                const float e = std::max(envs[k], 1e-6f);
                const float over = 20.0f * std::log10(e) - threshold;
                gains[k] = e < quiet_below ? g : std::pow(10.0f, -std::max(over, 0.0f) * h / 20.0f) * g;
            }
        } else {
            // The frames after the last group of four, one by one.
            for (std::size_t k = grouped; k < run; ++k) {
                const float e = std::max(envs[k], 1e-6f);
                const float over = std::max(log2_poly(e) - threshold_log2, 0.0f);
                const float gain = exp2_poly(std::max(-over * h, -126.0f)) * g;
                gains[k] = e < quiet_below ? g : gain;
            }
        }
        for (std::size_t f = 0; f < run; ++f) {
            y[2 * f] *= gains[f];
            y[2 * f + 1] *= gains[f];
        }
    }
    envelope_ = env;
}

}  // namespace tovu::daw
