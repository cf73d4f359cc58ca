/*
 * Runs one interleaved stereo buffer through a chain of effects, so each module hears what the one
 * before it left. On each call process sorts the modules, hands each running one its slot values
 * as eight floats, and blends the result with a copy of the input, so the module functions write
 * only the wet signal. Filter states, delay lines and held samples carry on from call to call, so
 * one object serves one stream and chunks must come in playing order.
 */
#include "daw/inst/nova_fx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "daw/dsp/tables.h"
#include "daw/fx/effect_factory.h"

namespace tovu::daw {
namespace {

constexpr float kNovaFxPi = std::numbers::pi_v<float>;

// The workstation effect each reused module runs, and its parameter names
// in module slot order.
struct Reused {
    std::string_view effect;
    // Entry k receives the value of layout slot k, so the order must follow the module's row in
    // fx_rows: slot 2 of the OTT is "up" there and "upward" here.
    std::array<std::string_view, 8> names;
};
const std::array<Reused, 12>& reused_table() {
    static const std::array<Reused, 12> t = {{
        {"", {}},
        {"", {}},
        {"Flanger", {"rate", "depth", "feedback", "delay"}},
        {"Phaser", {"rate", "depth", "feedback", "center", "stages"}},
        {"Hyper Chorus", {"voices", "detune", "rate", "spread"}},
        {"Chorus", {"rate", "depth"}},
        {"OTT", {"depth", "time", "upward", "downward", "stages", "out", "low", "high"}},
        {"Compressor", {"threshold", "ratio", "attack", "release", "makeup"}},
        {"EQ", {"low", "mid", "high"}},
        {"", {}},
        {"", {}},
        {"Imager", {"width", "mono below"}},
    }};
    return t;
}

// State-variable filter. The caller owns the state, two integrators per channel, so one set of
// coefficients serves both channels. g is tan(pi * f / rate), and callers cap f at 0.45 of the
// rate because the tangent runs off to infinity at half of it. kk is the damping: smaller rings
// more.
struct Svf {
    float a1, a2, a3, k;
    Svf(float g, float kk) : k(kk) {
        a1 = 1.0f / (1.0f + g * (g + kk));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns (low, band); resets the state when it stops being finite.
    std::pair<float, float> run(float x, std::array<float, 2>& s) const {
        const float t = x - s[1];
        const float band = a1 * s[0] + a2 * t;
        const float low = s[1] + a2 * s[0] + a3 * t;
        s[0] = 2.0f * band - s[0];
        s[1] = 2.0f * low - s[1];
        if (!std::isfinite(s[0]) || !std::isfinite(s[1])) s = {0.0f, 0.0f};
        return {low, band};
    }
};

float one_pole(float f, float sr) { return 1.0f - std::exp(-2.0f * kNovaFxPi * f / sr); }

// With c above zero, modes 4 and 5 give a constant even for silence, which the slow average in
// distortion removes; mode 0 subtracts its own rest value. Modes 6 and 7 are handled in
// distortion, so the default serves mode 8.
float nova_fx_shape(std::size_t mode, float x, float c) {
    switch (mode) {
        case 0: return std::tanh(x + 0.15f + c) - std::tanh(0.15f + c);
        case 1: return x / (1.0f + std::abs(x));
        case 2: return std::clamp(x, -1.0f, 1.0f);
        case 3: return x > 0.0f ? 1.0f - std::exp(-1.5f * x) : -0.8f * (1.0f - std::exp(0.8f * x));
        case 4: {
            // Triangle fold with period 4: x = 1.5 and c = 0 give t = 2.5 and so 0.5. fmod keeps
            // the sign of its argument, hence the wrap for negative t.
            float t = std::fmod(x + c + 1.0f, 4.0f);
            if (t < 0.0f) t += 4.0f;
            return t < 2.0f ? t - 1.0f : 3.0f - t;
        }
        case 5: return std::sin((x + c) * kNovaFxPi / 2.0f);
        default: return (x > 0.0f ? std::tanh(1.5f * x) : std::tanh(0.6f * x)) + 0.5f * c * std::abs(x);
    }
}

}  // namespace

// Insertion sort on the raw positions, without modulation. The strict comparison stops at an equal
// position: if module 10 is set to 0 beside module 0, the result is 0, 10, 1, 2 and so on.
std::array<std::size_t, 12> nova_fx_order(std::span<const float> values) {
    const NovaLayout& L = nova_layout();
    std::array<std::size_t, 12> order{};
    for (std::size_t i = 0; i < 12; ++i) order[i] = i;
    auto pos = [&](std::size_t i) { return L.fx[i].pos < values.size() ? values[L.fx[i].pos] : 0.0f; };
    for (std::size_t i = 1; i < 12; ++i) {
        const std::size_t m = order[i];
        std::size_t j = i;
        while (j > 0 && pos(m) < pos(order[j - 1])) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = m;
    }
    return order;
}

NovaFx::NovaFx(float sample_rate)
    : sr_(sample_rate), dry_(512, 0.0f), core_(reverb_core_new(sample_rate)) {
    const auto& t = reused_table();
    for (std::size_t i = 0; i < 12; ++i)
        if (!t[i].effect.empty()) effects_[i] = make_effect(t[i].effect, sample_rate);
    // NaN equals nothing, so the first comparison in process fails and every named parameter
    // reaches its effect once.
    for (auto& c : cache_) c.fill(std::numeric_limits<float>::quiet_NaN());
    const auto n = static_cast<std::size_t>(std::max(4.0f * sample_rate, 0.0f)) + 8;
    lines_[0].assign(n, 0.0f);
    lines_[1].assign(n, 0.0f);
}

NovaFx::~NovaFx() = default;

void NovaFx::process(std::span<float> run, std::span<const float> values, std::span<const float> mod, float tempo) {
    const NovaLayout& L = nova_layout();
    tempo = std::max(tempo, 20.0f);
    auto value = [&](std::size_t i) -> float {
        if (i == kNovaNone || i >= values.size()) return 0.0f;
        const std::size_t d = L.param_dest[i];
        if (d != kNovaNone && d < mod.size() && L.dest_fx[d]) return std::clamp(values[i] + mod[d], 0.0f, 1.0f);
        return values[i];
    };
    // Drops an odd last sample and anything beyond the 512 floats of the dry buffer, so a longer
    // run must be split by the caller or its tail stays unprocessed.
    run = run.first(std::min<std::size_t>(run.size() & ~std::size_t{1}, dry_.size()));
    const auto order = nova_fx_order(values);
    const auto& reused = reused_table();
    for (const std::size_t m : order) {
        const NovaFxIndex& x = L.fx[m];
        const float on = value(x.on), mix = value(x.mix);
        // A skipped module keeps its state frozen: a delay switched off and on again resumes with
        // the echoes still in its lines.
        if (on < 0.5f || mix <= 0.001f) continue;
        std::copy(run.begin(), run.end(), dry_.begin());
        std::array<float, 8> v{};
        for (std::size_t k = 0; k < 8; ++k) v[k] = value(x.slots[k]);
        if (effects_[m]) {
            Effect& e = *effects_[m];
            for (std::size_t k = 0; k < 8; ++k) {
                if (reused[m].names[k].empty()) continue;
                if (!(cache_[m][k] == v[k])) {
                    e.set_param(reused[m].names[k], v[k]);
                    cache_[m][k] = v[k];
                }
            }
            e.process(run);
        } else if (m == 0) {
            distortion(run, v.data());
        } else if (m == 1) {
            filter(run, v.data());
        } else if (m == 9) {
            delay(run, v.data(), tempo);
        } else if (m == 10) {
            reverb(run, v.data());
        }
        if (mix < 0.999f)
            for (std::size_t i = 0; i < run.size(); ++i) run[i] = dry_[i] + (run[i] - dry_[i]) * mix;
        for (float& s : run)
            if (!std::isfinite(s)) s = 0.0f;
    }
}

void NovaFx::distortion(std::span<float> run, const float* v) {
    const std::size_t mode = nova_choice_index(v[0], 9);
    const std::size_t filt = nova_choice_index(v[6], 7);
    const float d = v[1], c = 0.8f * v[2];
    const float G = std::pow(10.0f, 1.8f * d);
    const float O = std::pow(10.0f, 1.2f * (v[5] - 0.5f));
    const float steps = std::exp2(15.0f - 14.0f * d);
    const float H = 1.0f + 40.0f * d * d;
    const float f = std::clamp(40.0f * std::pow(400.0f, v[3]), 10.0f, 0.45f * sr_);
    const float k = 2.0f - 1.9f * v[4];
    const Svf svf(std::tan(kNovaFxPi * f / sr_), k);
    const float comp = (mode == 4 || mode == 5) ? 0.8f : (mode == 6 || mode == 7) ? 1.0f : 1.0f / (1.0f + 0.3f * d);
    const auto taps = halfband_taps();
    auto pick = [&](std::size_t which, float x, std::array<float, 2>& s) {
        const auto [low, band] = svf.run(x, s);
        return which == 0 ? low : which == 1 ? band : x - k * band - low;
    };
    for (std::size_t i = 0; i + 1 < run.size(); i += 2) {
        if (mode == 6) {
            // Sample and hold with a fractional period. Subtracting H instead of zeroing keeps the
            // remainder: d = 0.2 gives H = 2.6, and captures fall 3, 3, then 2 frames apart.
            dist_.hold += 1.0f;
            if (dist_.hold >= H) {
                dist_.hold -= H;
                dist_.held = {run[i], run[i + 1]};
            }
        }
        for (int ch = 0; ch < 2; ++ch) {
            float x = run[i + ch];
            // Choices 1 to 3 filter before the shaper and 4 to 6 after it, so a sample passes the
            // one shared state once at most.
            if (filt >= 1 && filt <= 3) x = pick(filt - 1, x, dist_.svf[ch]);
            float y;
            if (mode == 6) {
                y = dist_.held[ch] * comp;
            } else if (mode == 7) {
                y = std::round(x * steps) / steps * comp;
            } else {
                // Two-times oversampling: u is the midpoint between the last input and the current
                // one, w the current one. Both shaped points enter the end of the 31-point
                // history, and the half-band sum yields one output per frame, which lowers
                // aliasing.
                const float u = 0.5f * (dist_.prev[ch] + x) * G, w = x * G;
                auto& h = dist_.hist[ch];
                std::move(h.begin() + 2, h.end(), h.begin());
                h[29] = nova_fx_shape(mode, u, c);
                h[30] = nova_fx_shape(mode, w, c);
                float acc = 0.0f;
                for (std::size_t t = 0; t < 31; ++t) acc += taps[t] * h[t];
                y = acc * comp;
            }
            // Stored in modes 6 and 7 too, so a switch to a curve mode does not interpolate from
            // an old sample.
            dist_.prev[ch] = x;
            if (filt >= 4) y = pick(filt - 4, y, dist_.svf[ch]);
            dist_.dc[ch] += 0.0005f * (y - dist_.dc[ch]);
            run[i + ch] = (y - dist_.dc[ch]) * O;
        }
    }
}

void NovaFx::filter(std::span<float> run, const float* v) {
    const std::size_t type = nova_choice_index(v[3], 4);
    const float fc = std::clamp(20.0f * std::pow(1000.0f, v[0]), 10.0f, 0.45f * sr_);
    const float k = 2.0f - 1.95f * std::sqrt(v[1]);
    const float D = 1.0f + 8.0f * v[2];
    const Svf svf(std::tan(kNovaFxPi * fc / sr_), k);
    for (std::size_t i = 0; i < run.size(); ++i) {
        const int ch = static_cast<int>(i & 1);
        float x = run[i];
        if (D > 1.01f) x = std::tanh(D * x) / std::sqrt(D);
        const auto [low, band] = svf.run(x, flt_[ch]);
        run[i] = type == 0 ? low : type == 1 ? k * band : type == 2 ? x - k * band - low : x - k * band;
    }
}

void NovaFx::delay(std::span<float> run, const float* v, float tempo) {
    float T;
    // An eighth is 0.5 beats, so 0.25 seconds at tempo 120; 8 bars would be 16 seconds there and
    // hits the cap below, which keeps the time inside the four-second lines.
    if (v[1] > 0.5f) T = nova_division_beats()[nova_choice_index(v[2], 18)] * 60.0f / tempo;
    else T = 0.001f * std::pow(2000.0f, v[0]);
    T = std::min(T, 3.9f);
    const float b = 0.95f * v[3];
    const bool pp = v[4] > 0.5f;
    const float lo = one_pole(20.0f * std::pow(50.0f, v[5]), sr_);
    const float hi = one_pole(std::min(500.0f * std::pow(40.0f, v[6]), 0.45f * sr_), sr_);
    const std::size_t N = lines_[0].size();
    for (std::size_t i = 0; i + 1 < run.size(); i += 2) {
        // Glides over about 2000 frames, so a changed time bends the pitch of the echoes instead
        // of jumping to another place in the line with a click.
        smoothed_ += (T - smoothed_) * 0.0005f;
        // Adding N keeps the position positive before the modulo. The delay is at least one sample
        // because the place at write_ is not filled until later in this frame.
        const float p = static_cast<float>(write_ + N) - std::clamp(smoothed_ * sr_, 1.0f, static_cast<float>(N - 2));
        const float fl = std::floor(p);
        const std::size_t a = static_cast<std::size_t>(fl) % N;
        const std::size_t bidx = a + 1 == N ? 0 : a + 1;
        const float r = p - fl;
        float wet[2];
        for (int ch = 0; ch < 2; ++ch) {
            const float tap = lines_[ch][a] * (1.0f - r) + lines_[ch][bidx] * r;
            dly_lp_[ch] += (tap - dly_lp_[ch]) * hi;
            dly_hp_[ch] += (dly_lp_[ch] - dly_hp_[ch]) * lo;
            wet[ch] = dly_lp_[ch] - dly_hp_[ch];
        }
        if (pp) {
            // Ping-pong: the mono sum enters the left line alone, the left echo feeds the right
            // line, and the right echo returns to the left. With b at most 0.95 the repeats die
            // away.
            lines_[0][write_] = 0.5f * (run[i] + run[i + 1]) + b * wet[1];
            lines_[1][write_] = b * wet[0];
        } else {
            lines_[0][write_] = run[i] + b * wet[0];
            lines_[1][write_] = run[i + 1] + b * wet[1];
        }
        run[i] = wet[0];
        run[i + 1] = wet[1];
        write_ = (write_ + 1) % N;
    }
}

void NovaFx::reverb(std::span<float> run, const float* v) {
    const float plate = v[3] > 0.5f ? 1.0f : 0.0f;
    // applied_ starts at -1, outside the parameter range, so the first call sets the core; later
    // calls do so just when a setting changes.
    if (applied_[0] != v[0] || applied_[1] != v[1] || applied_[2] != v[2] || applied_[3] != plate) {
        applied_ = {v[0], v[1], v[2], plate};
        if (plate > 0.5f)
            reverb_core_set(core_, 0.05f + 0.3f * v[0], 0.3f + 5.0f * v[1] * v[1], 0.5f * v[2]);
        else
            reverb_core_set(core_, 0.3f + 0.7f * v[0], 0.3f + 9.0f * v[1] * v[1], 0.15f + 0.75f * v[2]);
    }
    const float c = one_pole(20.0f * std::pow(30.0f, v[4]), sr_);
    // The low cut in place, then the tank over the whole run.
    const std::size_t n = run.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < n; i += 2) {
        rev_lo_[0] += (run[i] - rev_lo_[0]) * c;
        rev_lo_[1] += (run[i + 1] - rev_lo_[1]) * c;
        run[i] -= rev_lo_[0];
        run[i + 1] -= rev_lo_[1];
    }
    const std::span<float> frames = run.first(n);
    cinefx_run(core_, frames, frames);
    for (float& x : frames) x *= 1.4f;
}

}  // namespace tovu::daw
