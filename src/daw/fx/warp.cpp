/*
 * Plays each stereo frame from a moving position in the recorded past and shapes its level by the
 * beat. process writes a frame into the ring, settles which slot and cycle apply, and asks
 * slot_eval for a read phase and a gate, which warp_time_map and warp_gate_shape supply. The phase
 * lag becomes a delay in frames, and a jump in that delay is hidden by crossfading two read heads.
 * set_param and set_tempo feed the state that process reads, and meters runs the same slot_eval,
 * so the display follows the sound. Nothing here locks, so calls on one effect must not overlap.
 */
#include "daw/fx/warp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "daw/fx/effect_factory.h"
#include "json/error.h"
#include "json/value.h"

namespace tovu::daw {
namespace {

// Phases stop just short of 1, so floor(4 * p) stays at 3 or less and a fractional part does not
// wrap back to the start of the cycle.
constexpr double kTopPhase = 0.999999;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kMixA = 0xC2B2AE3D27D4EB4Full;

// The order is a contract: 11 globals, then five parts for each of eight slots, 51 in all.
// set_param turns an index back into slot and part by arithmetic, and the enum below repeats the
// order of the globals, so all three must change together.
const std::array<std::string, WarpEffect::kParamCount>& param_names() {
    static const auto names = [] {
        std::array<std::string, WarpEffect::kParamCount> n;
        const char* globals[] = {"slot", "switch", "warp", "depth", "swing", "human", "vary", "seed", "xfade", "res", "mix"};
        std::size_t i = 0;
        for (const char* g : globals) n[i++] = g;
        for (int s = 1; s <= 8; ++s)
            for (const char* part : {"time", "gate", "len", "filter", "cut"})
                n[i++] = "s" + std::to_string(s) + " " + part;
        return n;
    }();
    return names;
}

enum : std::size_t { kSlot, kSwitch, kWarp, kDepth, kSwing, kHuman, kVary, kWarpSeed, kXfade, kWarpRes, kWarpMix };

double warp_frac(double v) { return v - std::floor(v); }

// floor(v) held to the 64-bit range, so a far-off host beat cannot overflow.
std::int64_t floor_i64(double v) {
    // Just inside the int64 limits of about 9.22e18, so the cast is defined, and no result can
    // equal the minimum value that cycle_ and beat_index_ start with.
    constexpr double lim = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(std::floor(v), -lim, lim));
}

// A fraction in 0..1 from the top 24 bits of a mixed hash.
double rnd(std::uint64_t h) {
    return static_cast<double>(((h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull) >> 40) * (1.0 / 16777216.0);
}

// Turns a 0..1 control into a choice from 0 to top. With 8 steps, 0.5 gives 4, while 1.0 gives 8
// and needs the cap to land on 7.
std::uint64_t pick(double v, double steps, std::uint64_t top) {
    const double f = std::floor(v * steps);
    return std::min(f > 0.0 ? static_cast<std::uint64_t>(f) : 0, top);
}

double table_read(const std::array<float, 64>& t, double pos, bool always_interpolate) {
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(std::max(std::floor(pos), 0.0)), 63);
    const double a = t[i];
    // The last cell has no right neighbour, so the line from t[62] to t[63] is carried on. With
    // the straight default, 63/64 and 62/64 lead to 1.0.
    const double b = i == 63 ? 2.0 * a - t[62] : t[i + 1];
    // For time curves a step of more than 0.1 is kept as a hard edge, because interpolating it
    // would sweep quickly through the audio in between. Gate curves pass true and are always
    // joined up.
    if (!always_interpolate && std::fabs(b - a) > 0.1) return a;
    return a + (pos - static_cast<double>(i)) * (b - a);
}

double pulse(double v, double d) { return warp_frac(v) < d ? 1.0 : 0.0; }

// Fill rows: the map a fill plays from its threshold on.
constexpr std::uint64_t kFillMap[7] = {13, 14, 12, 5, 9, 1, 16};
// Pairs by index with kFillMap: entry 1 plays map 14 over the last quarter of the cycle.
constexpr double kFillThreshold[7] = {0.5, 0.75, 0.75, 0.75, 0.75, 0.5, 0.5};

constexpr double kLengths[4] = {1.0, 2.0, 4.0, 8.0};

}  // namespace

// Phases are in cycles: 0 is the start of the current cycle and a negative result lies in the one
// before. The slope of r over p is the playback speed, so p * 0.5 runs at half speed and -p runs
// backwards from the cycle start.
double warp_time_map(std::uint64_t map, double p, const std::array<float, 64>& table) {
    p = std::clamp(p, 0.0, kTopPhase);
    double r;
    switch (map) {
        case 0: r = p; break;
        case 1: r = p * 0.5; break;
        case 2: r = p < 0.5 ? p : (p - 0.5) * 0.5 + 0.5; break;
        case 3: r = p * 0.5 - 0.5; break;
        // Starts one whole cycle back at double speed and catches up with the present exactly as
        // the cycle ends.
        case 4: r = 2.0 * p - 1.0; break;
        // The speed is 1 - p, so playback slows to a stop at the end, having covered only half a
        // cycle.
        case 5: r = p - 0.5 * p * p; break;
        case 6: {
            const double q = (p - 0.75) * 4.0;
            r = p < 0.75 ? p : (q - 0.5 * q * q) * 0.25 + 0.75;
            break;
        }
        case 7: r = 0.5 * p * p; break;
        case 8: {
            const double s = 2.0 * p;
            r = p < 0.5 ? (s - 0.5 * s * s) * 0.5 : (s - 1.0) * (s - 1.0) * 0.25 + 0.25;
            break;
        }
        case 9: r = -p; break;
        case 10: r = p < 0.5 ? p : 1.0 - p; break;
        // Reverses each quarter from its own start: p = 0.3 has f = 0.25 and reads 0.2.
        case 11: {
            const double f = std::floor(4.0 * p) * 0.25;
            r = f - (p - f);
            break;
        }
        case 12: r = std::fmod(p, 0.5); break;
        case 13: r = std::fmod(p, 0.25); break;
        case 14: r = std::fmod(p, 0.125); break;
        case 15: r = std::fmod(p, 0.0625); break;
        // Plays the first half straight, then loops from 0.5 in ever shorter pieces of 1/8, 1/16
        // and 1/32 cycle. At p = 0.8 the read phase is 0.5 + fmod(0.05, 0.0625) = 0.55.
        case 16:
            if (p < 0.5)
                r = p;
            else if (p < 0.75)
                r = 0.5 + std::fmod(p - 0.5, 0.125);
            else if (p < 0.875)
                r = 0.5 + std::fmod(p - 0.75, 0.0625);
            else
                r = 0.5 + std::fmod(p - 0.875, 0.03125);
            break;
        case 17: {
            const double f = std::floor(4.0 * p) * 0.25, s = std::sin((p - f) * 4.0 * 2.0 * std::numbers::pi);
            r = f + 0.055 * s * s;
            break;
        }
        case 18: {
            const double f = std::floor(4.0 * p) * 0.25, s = std::sin((p - f) * 4.0 * 4.0 * std::numbers::pi);
            r = f + 0.03 * s * s;
            break;
        }
        // Swings each quarter: its first half is stretched over two thirds of the time and the
        // rest hurries at 1.5 times speed, so both pieces meet at y = 0.5 and the quarter still
        // ends on time.
        case 19: {
            const double f = std::floor(4.0 * p), x = (p - f * 0.25) * 4.0;
            const double y = x < 2.0 / 3.0 ? x * 0.75 : (x - 2.0 / 3.0) * 1.5 + 0.5;
            r = (f + y) * 0.25;
            break;
        }
        case 20: {
            const double f = std::floor(8.0 * p), x = 8.0 * p - f;
            const double y = x < 0.6 ? x * 0.5 / 0.6 : (x - 0.6) * 1.25 + 0.5;
            r = (f + y) * 0.125;
            break;
        }
        case 21: {
            // No entry exceeds its own index, since a later eighth has not been recorded yet. At p
            // = 0.3, k is 2 and order[2] is 0, so the read phase is 0.05.
            constexpr int order[8] = {0, 1, 0, 3, 4, 2, 6, 5};
            const int k = std::min(static_cast<int>(std::floor(8.0 * p)), 7);
            r = p - k * 0.125 + order[k] * 0.125;
            break;
        }
        case 22: r = p - 0.5; break;
        case 23: r = p - 1.0; break;
        default: r = table_read(table, 64.0 * p, false); break;
    }
    // The upper bound stops any map or drawn curve from reading ahead of the input; the lower one
    // limits the reach to two cycles back.
    return std::clamp(r, p - 2.0, p);
}

double warp_gate_shape(std::uint64_t shape, double x, const std::array<float, 64>& table) {
    x = std::clamp(x, 0.0, kTopPhase);
    switch (shape) {
        case 0: return 1.0;
        // The divisor is 1 - exp(-7), which brings each quarter's rise to full level just as the
        // next one drops to zero.
        case 1: return (1.0 - std::exp(-7.0 * warp_frac(4.0 * x))) / 0.9990881;
        case 2: {
            const double g = std::clamp((warp_frac(4.0 * x) - 0.06) / 0.62, 0.0, 1.0);
            return (3.0 - 2.0 * g) * g * g;
        }
        case 3: return (1.0 - std::exp(-7.0 * warp_frac(4.0 * x))) / 0.9990881 * 0.55 + 0.45;
        case 4: return (1.0 - std::exp(-7.0 * warp_frac(8.0 * x))) / 0.9990881;
        case 5: return pulse(8.0 * x, 0.55);
        case 6: return pulse(16.0 * x, 0.5);
        case 7: {
            const int k = std::min(static_cast<int>(std::floor(16.0 * x)), 15);
            // Bit k of the mask opens sixteenth k, lowest bit first, and an open step sounds for
            // 85% of its length.
            return ((0xAD6Du >> k) & 1u) ? pulse(16.0 * x, 0.85) : 0.0;
        }
        case 8: return (static_cast<long>(std::floor(8.0 * x)) % 2 == 1) ? pulse(8.0 * x, 0.9) : 0.0;
        case 9: return (static_cast<long>(std::floor(12.0 * x)) % 3 != 2) ? pulse(12.0 * x, 0.8) : 0.0;
        // Cuts the cycle into twelve steps and silences the last of every three.
        case 10: return pulse(16.0 * x / 3.0, 0.5);
        case 11: return x;
        case 12: return 1.0 - x;
        case 13: return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x);
        case 14: return x < 0.875 ? 1.0 : 0.0;
        case 15: return x < 0.5 ? 1.0 : (x < 0.75 ? pulse(16.0 * x, 0.5) : pulse(32.0 * x, 0.5));
        default: return std::clamp(table_read(table, 64.0 * x, true), 0.0, 1.0);
    }
}

WarpEffect::WarpEffect(float sample_rate)
    : host_beat_(std::numeric_limits<double>::quiet_NaN()),
      cycle_(std::numeric_limits<std::int64_t>::min()),
      beat_index_(std::numeric_limits<std::int64_t>::min()),
      sample_rate_(std::isfinite(sample_rate) && sample_rate >= 1.0f ? sample_rate : 48000.0f) {
    // The ring is sized here and not in the initialiser list because left_ and right_ are declared
    // before sample_rate_ and would be built before it is set. The rate is at least 1, so n is at
    // least 20 and the n - 8 and n - 16 limits used later cannot wrap below zero.
    const auto n = static_cast<std::size_t>(std::floor(20.0 * static_cast<double>(sample_rate_)));
    left_.assign(n, 0.0f);
    right_.assign(n, 0.0f);
    for (WarpSlot& s : slots_)
        for (std::size_t k = 0; k < 64; ++k) {
            // A straight ramp reads the present moment and a gate of 1 stays open, so an undrawn
            // curve changes nothing. config_text compares against these exact values.
            s.time_table[k] = static_cast<float>(k) / 64.0f;
            s.gate_table[k] = 1.0f;
        }
    for (const ParamDefault& d : effect_default_params("Tovu Warp")) set_param(d.name, d.value);
    // The defaults may have moved the target, and copying it lets the effect start on that slot
    // without waiting for a beat or cycle boundary.
    current_slot_ = target_slot_;
}

// Unknown names and non-finite values are dropped, and others are clamped to 0..1. Choices are
// decoded to integers here, once, so process need not do it for each frame.
void WarpEffect::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const auto& names = param_names();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return;
    const auto i = static_cast<std::size_t>(it - names.begin());
    const float v = std::clamp(value, 0.0f, 1.0f);
    params_[i] = v;
    if (i == kSlot) target_slot_ = pick(v, 8.0, 7);
    if (i == kSwitch) switch_mode_ = pick(v, 3.0, 2);
    if (i == kWarpSeed) seed_ = static_cast<std::uint32_t>(std::floor(v * 1000.0f));
    if (i < 11) return;
    // Index 17, for example, gives 6 / 5 = 1 and 6 % 5 = 1, which is the gate shape of the second
    // slot, named "s2 gate".
    WarpSlot& s = slots_[(i - 11) / 5];
    switch ((i - 11) % 5) {
        case 0: s.time_map = pick(v, 25.0, 24); break;
        case 1: s.gate_shape = pick(v, 17.0, 16); break;
        case 2: s.length = pick(v, 4.0, 3); break;
        case 3: s.filter = pick(v, 4.0, 3); break;
        default: s.cut = v; break;
    }
}

void WarpEffect::set_tempo(double bpm, double beat) {
    if (std::isfinite(bpm) && bpm > 20.0) bpm_ = bpm;
    if (std::isfinite(beat)) {
        // The clock is moved only when the host reports a beat other than its last one. A host
        // that keeps sending the same position therefore leaves beat_ running freely in process.
        // The NaN start value makes the first report count.
        if (std::isnan(host_beat_) || std::fabs(beat - host_beat_) > 1e-9) beat_ = beat;
        host_beat_ = beat;
    }
}

// Gives the read phase and gate for cycle phase x in cycle n. It keeps no state of its own: the
// random parts are hashes of seed and position, so the same spot gives the same result on every
// call.
WarpEffect::Eval WarpEffect::slot_eval(const WarpSlot& s, double x, std::int64_t n) const {
    // Sixteenth notes in the cycle, at four to the beat; a 4-beat slot has 16.
    const double c = kLengths[s.length] * 4.0;
    const double swing = param(kSwing), human = param(kHuman);
    const double o = 0.25 * swing + 0.5;
    double xr = x;
    if (swing > 0.0) {
        const double d = x * c * 0.5, f = warp_frac(d);
        // Swing delays the second sixteenth of each pair from 0.5 to o. At full swing o is 0.75,
        // so the first one plays on until then and the read jumps back to 0.5. The result is never
        // later than x.
        xr = ((f < o ? f : f - (o - 0.5)) + std::floor(d)) * 2.0 / c;
    }
    double m = warp_time_map(s.time_map, xr, s.time_table);
    if (fill_active_ == 1) {
        const double thr = kFillThreshold[fill_index_];
        // Squeezes a whole fill map into what is left of the cycle. With map 14 and a threshold of
        // 0.75, x = 0.875 becomes 0.5 inside the fill, maps to 0, and so reads phase 0.75 again.
        if (x >= thr) m = warp_time_map(kFillMap[fill_index_], (x - thr) / (1.0 - thr), s.time_table) * (1.0 - thr) + thr;
    }
    double xg = x;
    if (swing > 0.0) {
        const double h = x * c * 0.5, f = warp_frac(h);
        // The gate is bent, not cut: 0..o stretches over the first step and o..1 over the second,
        // so no part of the shape is skipped or repeated.
        xg = (std::floor(h) + (f < o ? f * 0.5 / o : (f - o) * 0.5 / (1.0 - o) + 0.5)) * 2.0 / c;
    }
    double level = 1.0;
    if (human > 0.0) {
        const auto step = static_cast<std::uint64_t>(floor_i64(xg * c));
        // Numbers the steps across cycles, so each cycle gets its own variation. Unsigned
        // arithmetic lets negative cycles wrap without undefined behaviour.
        const std::uint64_t w = kGolden * (step + static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(n));
        const std::uint64_t u = seed_;
        const std::uint64_t h1 = ((u ^ 0x51EDull) * kMixA) ^ w;
        // Moves the gate by up to 0.175 of a sixteenth either way; the clamp keeps it inside this
        // cycle.
        xg = std::clamp(xg + (rnd(h1) - 0.5) * human * 0.35 / c, 0.0, kTopPhase);
        const std::uint64_t h2 = w ^ ((u ^ 0xACCull) * kMixA);
        level = 1.0 - rnd(h2) * human * 0.3;
    }
    // At warp 0 this is x itself, which means no delay; at warp 1 it is the full map.
    const double t = param(kWarp) * (m - x) + x;
    const double gate = 1.0 - (1.0 - warp_gate_shape(s.gate_shape, xg, s.gate_table) * level) * param(kDepth);
    return {t, gate};
}

// Reads between samples with a four-point Catmull-Rom cubic. Positions count frames since the
// start and are wrapped only on access.
double WarpEffect::read_at(const std::vector<float>& buf, double pos) const {
    const auto n = static_cast<std::uint64_t>(buf.size());
    const double wp = static_cast<double>(write_pos_);
    // Stays 8 frames clear of the oldest data, so the neighbour at i - 1 has not been overwritten,
    // and never goes past the newest frame.
    pos = std::clamp(pos, std::max(0.0, wp - static_cast<double>(n - 8)), wp);
    const double fi = std::floor(pos);
    const double a = pos - fi;
    const auto i = static_cast<std::int64_t>(fi);
    auto sample = [&](std::int64_t j) -> double {
        if (j < 0) return 0.0;
        const std::uint64_t idx = std::min(static_cast<std::uint64_t>(j), write_pos_);
        return buf[idx % n];
    };
    const double y0 = sample(i - 1), y1 = sample(i), y2 = sample(i + 1), y3 = sample(i + 2);
    // Whole positions return the stored sample untouched, so an undelayed read is exact.
    if (a == 0.0) return y1;
    return y1 + a * ((y2 - y0) * 0.5 +
                     a * (y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3 + a * ((y3 - y0) * 0.5 + 1.5 * (y1 - y2))));
}

// Works in place on interleaved left and right samples; an odd value at the end is left as it was.
void WarpEffect::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const double sr = sample_rate_;
    const auto n_buf = static_cast<std::uint64_t>(left_.size());
    // Crossfade length in frames, from 1 ms to 20 ms, and at least 1 because the fade step divides
    // by it.
    const double X = std::max(sr * (param(kXfade) * 0.019 + 0.001), 1.0);
    // One-pole smoothing factors for time constants of 1.2, 4 and 12 ms.
    const double a1 = 1.0 - std::exp(-1.0 / (0.0012 * sr));
    const double a4 = 1.0 - std::exp(-1.0 / (0.004 * sr));
    const double a12 = 1.0 - std::exp(-1.0 / (0.012 * sr));
    const double k = 2.0 - 1.85 * param(kWarpRes);
    const double per_frame = bpm_ / 60.0 / sr;
    const double mix = param(kWarpMix), vary = param(kVary);
    const std::uint64_t u = seed_;
    for (std::size_t f = 0; f < frames; ++f) {
        float in[2];
        for (int c = 0; c < 2; ++c) {
            const float v = block[2 * f + c];
            in[c] = std::isfinite(v) ? std::clamp(v, -8.0f, 8.0f) : 0.0f;
        }
        if (!std::isfinite(beat_)) beat_ = 0.0;  // an absurd tempo ran the clock off the scale
        // The input is stored before the read, because a delay of zero reads this very frame.
        left_[write_pos_ % n_buf] = in[0];
        right_[write_pos_ % n_buf] = in[1];
        const auto beat_now = std::isnan(beat_) ? 0 : floor_i64(beat_);
        // A requested slot waits for its moment: mode 0 switches at once, mode 1 on the next beat,
        // and mode 2 when the current slot's cycle ends. These tests need beat_index_ and cycle_
        // from the previous frame, so both are updated further down.
        if (target_slot_ != current_slot_) {
            bool go = switch_mode_ == 0;
            if (switch_mode_ == 1) go = beat_now != beat_index_;
            if (switch_mode_ == 2)
                go = floor_i64(beat_ / kLengths[slots_[current_slot_].length]) != cycle_;
            if (go) current_slot_ = target_slot_;
        }
        beat_index_ = beat_now;
        const WarpSlot& s = slots_[current_slot_];
        const double L = kLengths[s.length];
        const auto n = floor_i64(beat_ / L);
        if (n != cycle_) {
            cycle_ = n;
            // C++ remainders can be negative, so the second step brings n = -1 to 3.
            const std::int64_t m4 = ((n % 4) + 4) % 4;
            double v = vary;
            // The last cycle of every four has the full chance of a fill, the second 35% of it and
            // the other two 12%. The draw lies in 0 up to but not including 1, so vary = 0 never
            // fills and vary = 1 always fills the fourth.
            if (m4 != 3) v *= (m4 % 2 == 1) ? 0.35 : 0.12;
            const std::uint64_t ha = static_cast<std::uint64_t>(n) * kGolden;
            const std::uint64_t hb = (u ^ 0xF111ull) * kMixA;
            const double z = rnd(ha ^ hb);
            if (v > z) {
                fill_active_ = 1;
                fill_index_ = std::min<std::uint64_t>(
                    static_cast<std::uint64_t>(std::floor(7.0 * rnd(ha ^ ((u ^ 0x7E57ull) * kMixA)))), 6);
            } else {
                fill_active_ = 0;
            }
        }
        const double phase = beat_ / L - static_cast<double>(n);
        phase_ = static_cast<float>(phase);
        const Eval e = slot_eval(s, phase, n);
        const double wp = static_cast<double>(write_pos_);
        // Turns the phase lag into frames. At 120 bpm, 48 kHz and 4 beats a cycle lasts 96000
        // frames, so a lag of 0.25 is 24000. The upper limit matters at slow tempos, where the lag
        // can exceed the ring.
        const double D = std::clamp(L * 60.0 / bpm_ * sr * (phase - e.t), 0.0, static_cast<double>(n_buf - 16));
        const double P = wp - D;
        // Where the head would land if it kept its speed. A target within 3 frames of it counts as
        // smooth motion, anything further as a jump.
        const double E = read_pos_ + read_inc_;
        if (xfade_ >= 1.0f) {
            if (std::fabs(P - E) > 3.0) {
                // The old head carries on at its own speed and fades out while the new one starts
                // at the target.
                old_read_pos_ = read_pos_;
                old_read_inc_ = read_inc_;
                read_pos_ = P;
                read_inc_ = 1.0;
                xfade_ = 0.0f;
            } else {
                read_inc_ = std::clamp(P - read_pos_, -4.0, 4.0);
                read_pos_ = P;
            }
        } else {
            // A second jump during a fade cannot get a third head. The new head then runs straight
            // on until the fade ends, after which the test above compares it with the target
            // again.
            if (std::fabs(P - E) > 3.0 || hold_) {
                hold_ = true;
                read_pos_ = std::min(wp, E);
            } else {
                read_inc_ = std::clamp(P - read_pos_, -4.0, 4.0);
                read_pos_ = P;
            }
            old_read_pos_ = std::min(wp, old_read_pos_ + old_read_inc_);
            xfade_ += static_cast<float>(1.0 / X);
            if (xfade_ >= 1.0f) {
                xfade_ = 1.0f;
                hold_ = false;
            }
        }
        double g_new = 1.0, g_old = 0.0;
        if (xfade_ < 1.0f) {
            // Sine and cosine gains keep the summed power constant; halfway through, both are
            // about 0.707.
            g_new = std::sin(xfade_ * std::numbers::pi / 2.0);
            g_old = std::cos(xfade_ * std::numbers::pi / 2.0);
        }
        double wet[2];
        wet[0] = g_new * read_at(left_, read_pos_);
        wet[1] = g_new * read_at(right_, read_pos_);
        if (g_old > 0.0) {
            wet[0] += g_old * read_at(left_, old_read_pos_);
            wet[1] += g_old * read_at(right_, old_read_pos_);
        }
        speed_ = static_cast<float>(std::fabs(read_inc_) * g_new + g_old * std::fabs(old_read_inc_));
        gate_smooth_ += static_cast<float>((e.gate - gate_smooth_) * a1);
        // Fades the sound out below a third of normal speed, since a nearly stopped head would
        // hold a constant level. A speed of 1/12 gives sqrt(0.25) = 0.5.
        speed_smooth_ += static_cast<float>((std::sqrt(std::min(1.0, 3.0 * speed_)) - speed_smooth_) * a4);
        for (double& w : wet) w *= static_cast<double>(gate_smooth_) * speed_smooth_;
        for (std::size_t i = 0; i < 4; ++i) {
            // The weights glide towards the chosen type (0 unfiltered, 1 low-pass, 2 high-pass, 3
            // band-pass), so a change of type blends instead of clicking.
            const float target = i == s.filter ? 1.0f : 0.0f;
            filter_weights_[i] += static_cast<float>((target - filter_weights_[i]) * a12);
        }
        cut_smooth_ += static_cast<float>((s.cut - cut_smooth_) * a12);
        if (filter_weights_[0] < 0.9999f) {
            // Maps the control exponentially from 20 Hz to 20 kHz, with 0.5 near 632 Hz. The cap
            // at 0.45 of the sample rate keeps tan below its pole at one half.
            const double fc = std::clamp(20.0 * std::pow(1000.0, static_cast<double>(cut_smooth_)), 10.0, 0.45 * sr);
            const double g = std::tan(std::numbers::pi * fc / sr);
            const double G = 1.0 / (1.0 + g * (g + k));
            std::array<float, 2>* states[2] = {&filter_l_, &filter_r_};
            for (int c = 0; c < 2; ++c) {
                auto& st = *states[c];
                const double x = wet[c] - st[1];
                // A state-variable filter solved without a delay in its feedback path. st holds
                // the two integrator states, and the high-pass is what remains after low and k *
                // band are taken away.
                const double band = G * st[0] + g * G * x;
                const double low = st[1] + g * G * st[0] + g * g * G * x;
                st[0] = static_cast<float>(2.0 * band - st[0]);
                st[1] = static_cast<float>(2.0 * low - st[1]);
                // A non-finite state would feed itself for ever, so the channel restarts from
                // silence.
                if (!std::isfinite(st[0]) || !std::isfinite(st[1])) st = {0.0f, 0.0f};
                wet[c] = filter_weights_[0] * wet[c] + filter_weights_[1] * low +
                         filter_weights_[2] * (wet[c] - k * band - low) + filter_weights_[3] * k * band;
            }
        }
        for (int c = 0; c < 2; ++c) {
            const double out = in[c] * (1.0 - mix) + wet[c] * mix;
            block[2 * f + c] = std::isfinite(out) ? static_cast<float>(std::clamp(out, -8.0, 8.0)) : 0.0f;
        }
        // Advanced last, so throughout a frame write_pos_ is the index of the newest sample.
        ++write_pos_;
        beat_ += per_frame;
    }
}

// Returns 135 values in a fixed order: 64 read phases, 64 gates, then 7 status numbers. Read
// phases -1..1 are rescaled to 0..1, so anything more than a cycle back shows as 0.
std::vector<float> WarpEffect::meters() const {
    std::vector<float> m;
    m.reserve(135);
    const WarpSlot& s = slots_[current_slot_];
    // cycle_ holds the minimum integer until the first frame has been processed.
    const std::int64_t n = std::max<std::int64_t>(cycle_, 0);
    for (int k = 0; k < 64; ++k)
        m.push_back(static_cast<float>(std::clamp((slot_eval(s, k / 64.0, n).t + 1.0) * 0.5, 0.0, 1.0)));
    for (int k = 0; k < 64; ++k)
        m.push_back(static_cast<float>(std::clamp(slot_eval(s, (k + 0.5) / 64.0, n).gate, 0.0, 1.0)));
    m.push_back(phase_);
    m.push_back(static_cast<float>(current_slot_));
    m.push_back(static_cast<float>(target_slot_));
    m.push_back(static_cast<float>(fill_active_));
    m.push_back(fill_active_ ? static_cast<float>(kFillThreshold[fill_index_]) : 1.0f);
    m.push_back(std::min(speed_, 4.0f));
    m.push_back(static_cast<float>(kLengths[s.length]));
    return m;
}

// Edits reach the slot that is playing now, not one still waiting to take over. They change only
// the tables, which are heard through time map 24 and gate shape 16. A result of {1.0} reports an
// edit; load_config returns nothing, even on success.
std::vector<double> WarpEffect::command(std::string_view name, std::span<const double> numbers,
                                        std::string_view text) {
    WarpSlot& s = slots_[current_slot_];
    if (name == "from_time") {
        for (int k = 0; k < 64; ++k) s.time_table[k] = static_cast<float>(warp_time_map(s.time_map, k / 64.0, s.time_table));
        return {1.0};
    }
    if (name == "from_gate") {
        for (int k = 0; k < 64; ++k)
            s.gate_table[k] = static_cast<float>(warp_gate_shape(s.gate_shape, (k + 0.5) / 64.0, s.gate_table));
        return {1.0};
    }
    if (name == "tpoint" || name == "gpoint") {
        if (numbers.size() < 2) return {};
        // fmax prefers a number to NaN, so a NaN index becomes 0. The value below is treated the
        // same way and ends at the table's lower limit.
        const double kk = std::min(std::fmax(numbers[0], 0.0), 63.0);
        const auto k = static_cast<std::size_t>(std::floor(kk));
        if (name == "tpoint")
            s.time_table[k] = static_cast<float>(std::fmin(static_cast<double>(k) / 64.0, std::fmax(numbers[1], -1.0)));
        else
            s.gate_table[k] = static_cast<float>(std::fmin(std::fmax(numbers[1], 0.0), 1.0));
        return {1.0};
    }
    if (name == "load_config") load_config(text);
    return {};
}

// Text that does not parse, or has no "slots" array, leaves the tables alone. Slots beyond eight
// and points beyond 64 are ignored, and a short array changes only the points it has.
void WarpEffect::load_config(std::string_view text) {
    json::Value doc;
    try {
        doc = json::parse(text);
    } catch (const json::ParseError&) {
        return;
    }
    const json::Value* slots = doc.is_object() ? doc.find("slots") : nullptr;
    if (!slots || !slots->is_array()) return;
    const auto& items = slots->items();
    for (std::size_t i = 0; i < std::min<std::size_t>(items.size(), 8); ++i) {
        // Skipping keeps the later entries matched to their own slot numbers.
        if (!items[i].is_object()) continue;
        auto fill = [](const json::Value* arr, std::array<float, 64>& table, float missing, float lo) {
            if (!arr || !arr->is_array()) return;
            const auto& v = arr->items();
            for (std::size_t k = 0; k < std::min<std::size_t>(v.size(), 64); ++k) {
                const double x = v[k].is_number() ? v[k].as_double() : missing;
                // Entries that are not finite numbers take the neutral value, 0 for time and 1 for
                // gate, and the rest are clamped to the table's range.
                table[k] = static_cast<float>(std::clamp(std::isfinite(x) ? x : missing, static_cast<double>(lo), 1.0));
            }
        };
        fill(items[i].find("t"), slots_[i].time_table, 0.0f, -1.0f);
        fill(items[i].find("g"), slots_[i].gate_table, 1.0f, 0.0f);
    }
}

// Writes only the drawn tables, since maps and shapes are parameters, and nothing at all while
// every table is at its default. Four decimals are kept, so 1/64 is stored as 0.0156 and does not
// reload exactly.
std::string WarpEffect::config_text() const {
    bool defaults = true;
    for (const WarpSlot& s : slots_)
        for (std::size_t k = 0; k < 64 && defaults; ++k)
            if (s.time_table[k] != static_cast<float>(k) / 64.0f || s.gate_table[k] != 1.0f) defaults = false;
    if (defaults) return {};
    std::string out = "{\"slots\":[";
    char buf[32];
    auto list = [&](const std::array<float, 64>& t) {
        for (std::size_t k = 0; k < 64; ++k) {
            std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(t[k]));
            if (k) out += ',';
            out += buf;
        }
    };
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (i) out += ',';
        out += "{\"t\":[";
        list(slots_[i].time_table);
        out += "],\"g\":[";
        list(slots_[i].gate_table);
        out += "]}";
    }
    out += "]}";
    return out;
}

std::string WarpEffect::query(std::string_view key) const {
    if (key == "latency") return "0";
    if (key == "config") return config_text();
    return {};
}

}  // namespace tovu::daw
