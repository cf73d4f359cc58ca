/*
 * Two stereo effects that record their input into ring buffers and play it back altered. Stutter
 * divides the clock into steps; at each new step it asks gate_step whether to fire and how, then
 * repeats, reverses, chops or slows the sound until the next step. TapeStop lets its read position
 * lag behind the write position as the speed drops, then fades back to the live input. Both size
 * their buffers in the constructor, and process relies on those being non-empty.
 */
#include "daw/fx/stutter.h"

#include <algorithm>
#include <cmath>

#include "daw/dsp/safe_sample.h"
#include "daw/fx/sample_count.h"
#include "daw/param.h"
#include "seqhelp/effect_curves.h"

namespace tovu::daw {
namespace {

constexpr double kStutterStepBeats[5] = {0.5, 1.0, 2.0, 4.0, 8.0};
// Straight lengths first, then triplet and dotted ones. The rate index is capped at 10 to match
// the eleven entries.
constexpr double kRepeatBeats[11] = {2.0,       1.0,       0.5,       0.25,     0.125, 1.0 / 16.0,
                                     2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 0.75,     0.375};

// The shift leaves 24 bits, and dividing by 2^24 gives a value from 0 up to but not including 1.
// So a chance of 1 passes every draw and a chance of 0 none.
double hash_unit(std::uint64_t g) {
    return static_cast<double>(((g ^ (g >> 31)) * 0xBF58476D1CE4E5B9ull) >> 40) / 16777216.0;
}

// Cuts 0..1 into n equal parts; x = 0.5 with n = 5 gives 2. The min is for x = 1, which would give
// n itself.
unsigned stutter_index_of(float x, float n, unsigned top) { return std::min(static_cast<unsigned>(std::floor(n * x)), top); }

std::size_t clamp_round(double v, std::size_t lo, std::size_t hi) {
    const double r = std::round(v);
    // Written as a negation so that NaN lands on lo. Infinity is caught by the next test, before
    // the cast.
    if (!(r >= static_cast<double>(lo))) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<std::size_t>(r);
}

float read_linear(const std::vector<float>& buf, double pos) {
    const double len = static_cast<double>(buf.size());
    double p = std::fmod(pos, len);
    // fmod keeps the sign of pos, so negative positions are lifted into the buffer. For a tiny
    // negative value the sum can round up to len itself, which the index check below turns into 0.
    if (p < 0.0) p += len;
    std::size_t i = static_cast<std::size_t>(p);
    if (i >= buf.size()) i = 0;
    const std::size_t j = i + 1 == buf.size() ? 0 : i + 1;
    const float f = static_cast<float>(p - std::floor(p));
    return buf[i] * (1.0f - f) + buf[j] * f;
}

}  // namespace

Stutter::Stutter(float sample_rate) : sample_rate_(sample_rate) {
    const std::size_t n = bounded_buffer_length(6.0f, sample_rate);
    buf_[0].assign(n, 0.0f);
    buf_[1].assign(n, 0.0f);
}

void Stutter::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    if (name == "mix") mix_ = x;
    else if (name == "rate") rate_ = stutter_index_of(x, 11.0f, 10);
    else if (name == "grid") grid_ = stutter_index_of(x, 5.0f, 4);
    else if (name == "mode") mode_ = stutter_index_of(x, 5.0f, 4);
    else if (name == "pattern") pattern_ = stutter_index_of(x, 5.0f, 4);
    else if (name == "gate") gate_ = x;
    else if (name == "decay") decay_ = 0.5f * x;
    else if (name == "chance") chance_ = x;
    else if (name == "seed") seed_ = static_cast<std::uint32_t>(std::round(1000.0f * x));
    else if (name == "trigger") held_ = x > 0.5f;
}

// Depends on the step number and the settings alone, so a given step decides the same way each
// time it is asked. That lets meters evaluate steps without disturbing playback.
GateStep Stutter::gate_step(std::int64_t n) const {
    const double b = kStutterStepBeats[grid_];
    const double nb = static_cast<double>(n) * b;
    double c = std::fmod(nb, 4.0);
    if (c < 0.0) c += 4.0;
    const double f = std::min(b, 4.0);
    bool pass = true;
    switch (pattern_) {
        // Passes the last step of every four beats: with one-beat steps, c = 3. The small
        // tolerance absorbs rounding in c.
        case 1: pass = c >= 4.0 - f - 1e-9; break;
        case 2: {
            const double fl = std::floor(c);
            pass = fl == 1.0 || fl == 3.0;
            break;
        }
        case 3: pass = c < 1.999999999; break;
        case 4: {
            // The same idea over sixteen beats, so one-beat steps pass at m = 15.
            double m = std::fmod(nb, 16.0);
            if (m < 0.0) m += 16.0;
            pass = m >= 16.0 - f - 1e-9;
            break;
        }
        default: break;
    }
    // A held trigger overrides both the pattern and the chance draw.
    if (!pass && !held_) return {};
    const std::uint64_t un = static_cast<std::uint64_t>(n);
    if (!held_) {
        const std::uint64_t g = (un * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(seed_) * 0xC2B2AE3D27D4EB4Full);
        if (hash_unit(g) >= chance_) return {};
    }
    GateStep s{true, mode_};
    // Mode 4 picks one of the four treatments per step. It hashes with altered step and seed
    // values, so the pick does not simply follow the chance draw.
    if (mode_ >= 4) {
        const std::uint64_t g2 = ((un ^ 0x5BD1ull) * 0x9E3779B97F4A7C15ull) ^
                                 ((static_cast<std::uint64_t>(seed_) + 17) * 0xC2B2AE3D27D4EB4Full);
        s.treatment = static_cast<unsigned>(std::floor(4.0 * hash_unit(g2))) & 3u;
    }
    return s;
}

std::vector<float> Stutter::meters() const {
    std::vector<float> out;
    out.reserve(17);
    const auto fires = [this](std::uint64_t n) { return gate_step(static_cast<std::int64_t>(n)).fire; };
    seqhelp::gate_step_flags(0, 16, step_, fires, out);
    // The flag of the step now playing goes last, after the step flags.
    out.push_back(current_.fire ? 1.0f : 0.0f);
    return out;
}

// At 120 beats per minute and 48 kHz a sample is 1/24000 beat, so a quarter-beat repeat is 6000
// samples. The cap at half the buffer also catches a tempo of zero.
std::size_t Stutter::slice_samples() const {
    const double per_sample = clock_.tempo / 60.0 / sample_rate_;
    return clamp_round(kRepeatBeats[rate_] / per_sample, 16, buf_[0].size() / 2);
}

// About 1.5 ms, but at most a quarter of the slice, so both fades fit inside it. The minimum of 4
// keeps the divisions by this length valid.
std::size_t Stutter::fade_samples() const {
    const std::size_t x = slice_samples();
    const std::size_t ms = saturating_count(std::floor(0.0015f * sample_rate_));
    return std::max<std::size_t>(4, std::min(ms, x / 4));
}

void Stutter::process(std::span<float> block) {
    const std::size_t len = buf_[0].size();
    const double per_sample = clock_.tempo / 60.0 / sample_rate_;
    const double step_beats = kStutterStepBeats[grid_];
    const std::size_t X = slice_samples();
    const std::size_t T = clamp_round(step_beats / per_sample, 16, len - 1);
    const std::size_t O = fade_samples();
    // The gated part is never shorter than two fades, leaving room to rise and fall.
    const std::size_t G = std::max(saturating_count(std::floor(static_cast<float>(X) * std::clamp(gate_, 0.05f, 1.0f))),
                                   2 * O);
    const float a = 1.0f - std::exp(-1.0f / (0.002f * sample_rate_));
    const float of = static_cast<float>(O), xf = static_cast<float>(X), gf = static_cast<float>(G);
    const float tf = static_cast<float>(T);
    const std::size_t frames = block.size() / 2;
    for (std::size_t fr = 0; fr < frames; ++fr) {
        const float x[2] = {safe_sample(block[2 * fr]), safe_sample(block[2 * fr + 1])};
        // Recording comes before the step check, so capture_ points at a sample that is already
        // stored.
        buf_[0][write_] = x[0];
        buf_[1][write_] = x[1];
        // The position is a running sum, and the tiny offset keeps one that lands just under a
        // boundary from counting as the previous step.
        const double sf = std::floor(clock_.position / step_beats + 1e-9);
        const std::int64_t step = std::isfinite(sf) ? static_cast<std::int64_t>(std::clamp(sf, -9.0e18, 9.0e18)) : 0;
        // The decision is taken once per step, so changes to chance, pattern, mode or trigger wait
        // for the next one.
        if (step != step_) {
            step_ = step;
            current_ = gate_step(step);
            capture_ = write_;
            since_ = 0;
            tape_ = static_cast<double>(capture_);
        }
        float wet[2] = {x[0], x[1]};
        float target = 0.0f;
        if (current_.fire) {
            const std::size_t k = static_cast<std::size_t>(since_);
            // Place within the slice and number of finished repeats: k = 13000 with X = 6000 gives
            // r = 1000 and p = 2.
            const std::size_t r = k % X, p = k / X;
            const float rf = static_cast<float>(r);
            const float g_in = std::min(rf / of, 1.0f);
            const float g_out = (xf - rf) / of;
            const float fade = std::pow(1.0f - decay_, static_cast<float>(p));
            switch (current_.treatment) {
                case 0:
                    // On the first pass this reads the sample just written, so the live sound is
                    // heard; later passes replay it.
                    for (int ch = 0; ch < 2; ++ch) wet[ch] = buf_[ch][(capture_ + r) % len] * fade * std::min(g_in, g_out);
                    break;
                case 1:
                    // Starts one sample before the capture point and runs backwards, so it plays
                    // what came before the step.
                    for (int ch = 0; ch < 2; ++ch)
                        wet[ch] = buf_[ch][(capture_ + len - 1 - r % len) % len] * fade * std::min(g_in, g_out);
                    break;
                case 2: {
                    const float g = r < G ? std::min(g_in, (gf - rf) / of) : 0.0f;
                    for (int ch = 0; ch < 2; ++ch) wet[ch] = x[ch] * fade * g;
                    break;
                }
                default: {
                    const float kf = static_cast<float>(k);
                    const float g = std::min(std::max(tf - kf, 0.0f) / of, 1.0f);
                    for (int ch = 0; ch < 2; ++ch) wet[ch] = read_linear(buf_[ch], tape_) * g;
                    // Speed falls as the square of the time left in the step: a quarter at the
                    // halfway point, zero at T. The gain reaches zero at the same moment.
                    const double adv = std::max(1.0 - static_cast<double>(k) / static_cast<double>(T), 0.0);
                    tape_ += adv * adv;
                    break;
                }
            }
            ++since_;
            target = 1.0f;
        }
        // Eases the wet signal in over about 2 ms. When no step fires, wet equals the input, so
        // the output is dry whatever env_ still holds.
        env_ += (target - env_) * a;
        const float m = mix_ * env_;
        for (int ch = 0; ch < 2; ++ch) block[2 * fr + ch] = safe_sample(wet[ch] * m + x[ch] * (1.0f - m));
        write_ = write_ + 1 == len ? 0 : write_ + 1;
        // Advancing the clock per frame lets a step begin in the middle of a block.
        clock_.position += per_sample;
    }
}

TapeStop::TapeStop(float sample_rate) : sample_rate_(sample_rate) {
    const std::size_t n = bounded_buffer_length(12.0f, sample_rate);
    buf_[0].assign(n, 0.0f);
    buf_[1].assign(n, 0.0f);
}

void TapeStop::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    if (name == "stop") stop_ = x;
    else if (name == "time") time_ = x;
    else if (name == "start") start_ = x;
    else if (name == "curve") curve_ = x;
    else if (name == "filter") filter_ = x;
    else if (name == "mix") mix_ = x;
}

void TapeStop::process(std::span<float> block) {
    const float rate = sample_rate_;
    const std::size_t len = buf_[0].size();
    // The exponent runs from 0.4 to 3. Stop times span 0.05 to 4 s and start times 0.02 to 2.02 s,
    // squared for finer control at the short end.
    const float e = 0.4f + 2.6f * curve_;
    const float stop_time = 0.05f + 3.95f * time_ * time_;
    const float start_time = 0.02f + 2.0f * start_ * start_;
    const float xfade = 1.0f / (0.03f * rate);
    const float fexp = 1.0f + 2.0f * filter_;
    const bool stopping = stop_ > 0.5f;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const float x[2] = {safe_sample(block[2 * f]), safe_sample(block[2 * f + 1])};
        buf_[0][write_] = x[0];
        buf_[1][write_] = x[1];
        // Recovers the linear ramp position from the stored speed, so a curve changed mid-ramp
        // continues from the current speed without a jump.
        float phase = std::pow(speed_, 1.0f / e);
        if (stopping) {
            blend_ = 0.0f;
            phase -= 1.0f / (stop_time * rate);
            speed_ = std::pow(std::max(phase, 0.0f), e);
            read_ += speed_;
        } else {
            phase += 1.0f / (start_time * rate);
            speed_ = std::pow(std::min(phase, 1.0f), e);
            // The exact comparison works because min assigns 1.0f itself. Once the live input is
            // fully back, the read position follows the write position, so the next stop starts
            // from the present sound.
            if (blend_ == 1.0f) read_ = static_cast<double>(write_);
            else read_ += speed_;
        }
        if (read_ >= static_cast<double>(len)) read_ = std::fmod(read_, static_cast<double>(len));
        // The low-pass closes as the tape slows, down to 300 Hz at standstill.
        const float cutoff = std::min(300.0f + 18000.0f * std::pow(speed_, fexp), 0.45f * rate);
        const float coef = 1.0f - std::exp(-2.0f * 3.14159265f * cutoff / rate);
        for (int ch = 0; ch < 2; ++ch) {
            lp_[ch] += coef * (read_linear(buf_[ch], read_) - lp_[ch]);
            if (!std::isfinite(lp_[ch])) lp_[ch] = 0.0f;
        }
        // The live signal fades in over 30 ms, and not before the tape is back near full speed.
        // The threshold just below 1 allows for rounding in the power.
        if (blend_ < 1.0f && !stopping && speed_ >= 0.999f) blend_ = std::min(blend_ + xfade, 1.0f);
        // Level follows speed: a quarter speed plays at half level, and a stopped tape is silent
        // instead of holding its last sample.
        const float root = std::sqrt(speed_);
        for (int ch = 0; ch < 2; ++ch)
            block[2 * f + ch] =
                safe_sample((x[ch] * blend_ + root * lp_[ch] * (1.0f - blend_)) * mix_ + x[ch] * (1.0f - mix_));
        write_ = write_ + 1 == len ? 0 : write_ + 1;
    }
}

std::unique_ptr<Effect> stutter_new(float sample_rate) { return std::make_unique<Stutter>(sample_rate); }
std::unique_ptr<Effect> tape_stop_new(float sample_rate) { return std::make_unique<TapeStop>(sample_rate); }

}  // namespace tovu::daw
