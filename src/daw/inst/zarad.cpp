/*
 * Receives note, expression and parameter events and stores them as the state the synthesizer
 * plays from, and also produces saved parameter lists and display curves. Notes pass through
 * held_, the list of pressed keys, before a voice is chosen, so a release can fall back to an
 * earlier key or be deferred while hold is on. Sound settings all live in patch_; named edits go
 * through set_param, while presets and saved lists first restore the defaults. Edits to modulation
 * depths only raise matrix_dirty_, and update_matrix must run before depths_ reflects them.
 */
#include "daw/inst/zarad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "daw/dsp/tables.h"
#include "daw/fx/comb_reverb.h"
#include "daw/inst/param_names.h"
#include "daw/inst/preset_names.h"
#include "daw/inst/zarad_index.h"
#include "daw/wavetable/wavetable_file.h"

namespace tovu::daw {
namespace {

// Linear search by exact name; kGrowlParams means not found, so callers must test the result
// before using it as an index.
std::size_t growl_index_of(std::string_view name) {
    const auto names = growl_param_names();
    for (std::size_t i = 0; i < names.size() && i < kGrowlParams; ++i)
        if (names[i] == name) return i;
    return kGrowlParams;
}

// Splits 0..1 into k + 1 choices by rounding, so the two end choices get half-width ranges. With k
// = 5, 0.09 gives 0, 0.5 gives round(2.5) = 3, and 1.0 gives 5.
int choice(float v, int k) { return std::min(static_cast<int>(std::round(v * static_cast<float>(k))), k); }

// Each row holds three formant frequencies in Hz for one vowel. The plot blends neighbouring rows,
// so row order decides which vowels lie between two settings.
constexpr float kFormants[5][3] = {
    {300.0f, 870.0f, 2240.0f}, {570.0f, 840.0f, 2410.0f}, {730.0f, 1090.0f, 2440.0f},
    {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
};

}  // namespace

GrowlVoice::GrowlVoice(float sample_rate, unsigned index) {
    // Holds 0.06 seconds, about 2880 samples at 48 kHz; the minimum of 8 keeps the line from being
    // empty at very low rates.
    comb.assign(std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.06f * sample_rate)), 8), 0.0f);
    // The multiplier is odd, so different voice indexes give different seeds and the voices do not
    // share one noise sequence.
    noise = index * 0x85EBCA6Bu + 0x9E3779B9u;
    if (noise == 0) noise = 1;
}

// A zero, negative or non-finite rate falls back to 48 kHz, because the buffer lengths below are
// computed from it.
Zarad::Zarad(float sample_rate)
    : patch_(growl_patch_default()), sample_rate_(sample_rate > 0.0f && std::isfinite(sample_rate) ? sample_rate : 48000.0f) {
    const float sr = sample_rate_;
    // The shared tables are built here, on the command side, not by the
    // first block on the render thread.
    growl_builtin_tables();
    sine_table();
    growl_param_names();
    voices_.reserve(kGrowlVoices);
    for (unsigned i = 0; i < static_cast<unsigned>(kGrowlVoices); ++i) voices_.emplace_back(sr, i);
    const auto wide_len = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.05f * sr)), 8);
    for (auto& line : wide_lines_) line.assign(wide_len, 0.0f);
    delay_line_.assign(std::max<std::size_t>(static_cast<std::size_t>(std::floor(1.4f * sr)), 8), 0.0f);
    reverb_ = std::make_unique<CombReverb>(sr);
    reverb_->set_param("mix", 1.0f);
    reverb_->set_param("size", 0.83f);  // comb feedback 0.8984
    reverb_->set_param("damp", 0.35f);
    update_matrix();
}

Zarad::~Zarad() = default;

// Converts 112 stored depths, in rows of 16 targets, to signed amounts. A stored 0.75 is step 2,
// 0.25 is step -2 with the same size but negated, and 0.5 is step 0, no modulation.
void Zarad::update_matrix() {
    for (std::size_t i = 0; i < 112; ++i) {
        const int n = growl_depth_step(patch_[kGrowlDepthBase + i]);
        const unsigned steps = static_cast<unsigned>(std::abs(n));
        // For n = 0 this is called with a step count of 0, but the next line discards the result.
        const float d = growl_step_depth(static_cast<unsigned>(i % 16), steps);
        depths_[i] = n > 0 ? d : (n < 0 ? -d : 0.0f);
    }
    matrix_dirty_ = false;
}

bool Zarad::mono() const { return choice(patch_[gz::poly], 5) == 0; }

// A looping LFO without trigger keeps its clock and runs freely across notes; one-shot or
// triggered LFOs start again from zero.
void Zarad::reset_lfo_clocks() {
    for (std::size_t k = 0; k < 4; ++k)
        if (!(patch_[gz::lfo_loop(k)] > 0.5f) || patch_[gz::lfo_trig(k)] > 0.5f) lfo_clock_[k] = 0.0;
}

void Zarad::note_on(std::uint8_t key, float velocity) {
    // Removing the key first keeps each key in the list once and moves a repeated key to the back,
    // which note_off reads as the most recent.
    std::erase_if(held_, [key](const auto& h) { return h.first == key; });
    const float vel = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
    held_.emplace_back(key, vel);
    const int m = choice(patch_[gz::poly], 5);
    // Setting the first_ flags makes the next expression value jump instead of gliding from what
    // the previous note left behind.
    auto reset_expression = [](GrowlVoice& v) {
        v.first_bend = v.first_pressure = v.first_timbre = true;
        v.bend = v.bend_target = v.bend_ramp = 0.0f;
        v.pressure = v.pressure_target = v.pressure_ramp = 0.0f;
        v.timbre = v.timbre_target = 0.5f;
        v.timbre_ramp = 0.0f;
    };
    std::size_t chosen = 0;
    if (m == 0) {
        GrowlVoice& v = voices_[0];
        v.target = key;
        v.velocity = vel;
        v.key = key;
        reset_expression(v);
        // Legato: a voice that is still gated only gets a new target, key and velocity. Envelopes,
        // LFO clocks and the current pitch carry on, so pitch can move to the target from where it
        // is.
        if (v.gate) {
            newest_.store(0, std::memory_order_release);
            return;
        }
        reset_lfo_clocks();
        talk_clock_ = 0.0;
        v.pitch = v.target;
    } else {
        // Maps choices 1..5 to the number of voices that may be allocated.
        constexpr std::size_t kPoly[5] = {2, 3, 4, 6, 8};
        const std::size_t n = kPoly[m - 1];
        bool first = true;
        // Checks all the voices, not just the first n, since higher ones may still be gated after
        // the voice count was lowered.
        for (const auto& v : voices_) first = first && !v.gate;
        // n stands for "nothing chosen yet"; the searches below run in order of preference and
        // stop as soon as pick changes.
        std::size_t pick = n;
        // A key that is already sounding takes its own voice again, so one key does not occupy
        // two.
        for (std::size_t i = 0; i < n && pick == n; ++i)
            if (voices_[i].gate && voices_[i].key == key) pick = i;
        for (std::size_t i = 0; i < n && pick == n; ++i)
            if (!voices_[i].gate && voices_[i].amp_stage == 0) pick = i;
        if (pick == n) {
            bool all_gated = true;
            for (std::size_t i = 0; i < n; ++i) all_gated = all_gated && voices_[i].gate;
            // With every usable voice gated, the one started longest ago is taken; otherwise the
            // quietest releasing voice is, as cutting it is least audible.
            if (all_gated) {
                pick = 0;
                for (std::size_t i = 1; i < n; ++i)
                    if (voices_[i].age < voices_[pick].age) pick = i;
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    if (!voices_[i].gate && (pick == n || voices_[i].amp < voices_[pick].amp)) pick = i;
            }
        }
        ++note_counter_;
        if (first) {
            reset_lfo_clocks();
            talk_clock_ = 0.0;
        }
        GrowlVoice& v = voices_[pick];
        v.age = note_counter_;
        v.key = key;
        reset_expression(v);
        v.target = v.pitch = key;
        v.velocity = vel;
        chosen = pick;
    }
    GrowlVoice& v = voices_[chosen];
    // Only the stages restart. The levels amp and env are not zeroed here, so a reused voice
    // attacks from where it stands rather than dropping to silence.
    v.amp_stage = v.env_stage = 1;
    v.sync_phase = 0.0f;
    v.since = 0.0f;
    v.gate = true;
    // Stored last with release order, so a thread that reads this index with acquire order also
    // sees the voice fields written above.
    newest_.store(static_cast<int>(chosen), std::memory_order_release);
}

// Pan, cutoff and resonance are ignored; the note plays as a plain note_on.
void Zarad::note_on_expr(std::uint8_t key, float velocity, float, float, float) { note_on(key, velocity); }

void Zarad::note_on_lyric(std::uint8_t key, float velocity, float, float, float, std::string_view, float) {
    note_on(key, velocity);
}

// An idle envelope, stage 0, stays idle, so releasing a voice that never played does not start a
// release phase.
void Zarad::release_voice(GrowlVoice& v) {
    v.gate = false;
    if (v.amp_stage != 0) v.amp_stage = 4;
    if (v.env_stage != 0) v.env_stage = 4;
}

void Zarad::note_off(std::uint8_t key) {
    std::erase_if(held_, [key](const auto& h) { return h.first == key; });
    const bool holding = patch_[gz::hold] >= 0.5f;
    if (!mono()) {
        // The voice stays gated although its key has left held_; that mismatch is how set_param
        // finds the voices to release when hold is switched off.
        if (holding) return;
        for (auto& v : voices_)
            if (v.gate && v.key == key) release_voice(v);
        return;
    }
    GrowlVoice& v = voices_[0];
    // Mono falls back to the latest key still pressed, without restarting the envelopes. Pressing
    // 40 then 43 and releasing 43 sends the target back to 40.
    if (!held_.empty()) {
        const auto [k, vel] = held_.back();
        v.target = k;
        v.velocity = vel;
        if (k != v.key) {
            v.key = k;
            // The old key's bend must not stick to the new one, so it returns to zero. Clearing
            // first_bend makes the next bend glide as well.
            v.bend_target = 0.0f;
            v.first_bend = false;
        }
    } else if (!holding) {
        release_voice(v);
    }
}

namespace {

// The first value of an expression jumps; later ones glide over the next
// block (the render sets the ramp).
struct ExprFields {
    // Member pointers let one function update bend, pressure and timbre, which share the same
    // four-field layout.
    float GrowlVoice::*current;
    float GrowlVoice::*target;
    float GrowlVoice::*ramp;
    bool GrowlVoice::*first;
};

// Non-finite values are dropped and others clamped. Only gated voices on this key respond, so a
// releasing tail keeps its last expression.
void growl_expression(std::vector<GrowlVoice>& voices, std::uint8_t key, float value, float lo, float hi,
                      const ExprFields& f) {
    if (!std::isfinite(value)) return;
    const float x = std::clamp(value, lo, hi);
    for (auto& v : voices)
        if (v.gate && v.key == key) {
            if (v.*f.first) {
                v.*f.current = x;
                v.*f.ramp = 0.0f;
            }
            v.*f.target = x;
            v.*f.first = false;
        }
}

}  // namespace

void Zarad::note_bend(std::uint8_t key, float semitones) {
    growl_expression(voices_, key, semitones, -48.0f, 48.0f,
                     {&GrowlVoice::bend, &GrowlVoice::bend_target, &GrowlVoice::bend_ramp, &GrowlVoice::first_bend});
}

void Zarad::note_pressure(std::uint8_t key, float value) {
    growl_expression(voices_, key, value, 0.0f, 1.0f,
                     {&GrowlVoice::pressure, &GrowlVoice::pressure_target, &GrowlVoice::pressure_ramp,
                      &GrowlVoice::first_pressure});
}

void Zarad::note_timbre(std::uint8_t key, float value) {
    growl_expression(voices_, key, value, 0.0f, 1.0f,
                     {&GrowlVoice::timbre, &GrowlVoice::timbre_target, &GrowlVoice::timbre_ramp,
                      &GrowlVoice::first_timbre});
}

// Releases voices directly, so hold does not keep them; their release phases still run.
void Zarad::all_notes_off() {
    held_.clear();
    for (auto& v : voices_) release_voice(v);
}

ParamViews Zarad::params() const {
    const auto names = growl_param_names();
    ParamViews out;
    const std::size_t n = std::min(names.size(), patch_.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back({names[i], patch_[i]});
    return out;
}

// Unusable values, unknown names and "bend range" are ignored without notice; accepted values are
// clamped to 0..1.
void Zarad::set_param(std::string_view name, float value) {
    if (!param_value_usable(value) || name == "bend range") return;
    const std::size_t i = growl_index_of(name);
    if (i >= kGrowlParams) return;
    patch_[i] = clamp01(value);
    if (i >= kGrowlDepthBase && i < kGrowlDepthBase + 112) matrix_dirty_ = true;
    // Lowering hold releases the voices whose keys were let go while it was on; keys still pressed
    // keep sounding.
    if (i == gz::hold && patch_[i] < 0.5f)
        for (auto& v : voices_) {
            if (!v.gate) continue;
            const bool still_held =
                std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h.first == v.key; });
            if (held_.empty() || !still_held) release_voice(v);
        }
}

std::optional<float> Zarad::get_param(std::string_view name) const {
    const std::size_t i = growl_index_of(name);
    if (i >= kGrowlParams) return std::nullopt;
    return patch_[i];
}

// Builds a shortened list: settings before the LFO block are kept regardless of value, later ones
// only when they carry information. Reloading works because reset_patch fills the gaps with
// defaults.
OwnedParams Zarad::params_owned() const {
    const auto names = growl_param_names();
    const GrowlPatch defaults = growl_patch_default();
    OwnedParams out;
    for (std::size_t i = 0; i < kGrowlParams; ++i) {
        bool keep;
        if (i < kGrowlLfoBase) {
            keep = true;
        } else if (i < kGrowlDepthBase) {
            // Each LFO takes 20 entries, 4 header values and then 16 points. For i = 60, at is 27
            // % 20 = 7 and first is 57, so points 57..72 are examined.
            const std::size_t at = (i - kGrowlLfoBase) % 20;
            if (at < 4) {
                keep = true;
            } else {
                const std::size_t first = i - at + 4;
                keep = false;
                // The points are kept or dropped as a group: one nonzero point saves all 16, zeros
                // included.
                for (std::size_t k = 0; k < 16; ++k) keep = keep || patch_[first + k] != 0.0f;
            }
        } else if (i < gz::talk) {
            // Depths are compared with 0.5 because that value encodes step 0.
            keep = std::fabs(patch_[i] - 0.5f) >= 0.001f;
        } else {
            keep = std::fabs(patch_[i] - defaults[i]) >= 0.001f;
        }
        if (keep) out.push_back({names[i], patch_[i]});
    }
    return out;
}

// Starts from the defaults, so settings absent from the list do not survive from the previous
// sound; if a name repeats, the last value wins.
void Zarad::reset_patch(std::span<const std::pair<std::string, float>> pairs) {
    patch_ = growl_patch_default();
    for (const auto& [key, value] : pairs) set_param(key, value);
    // Assigning patch_ directly bypasses set_param, so the depths must be marked stale even if the
    // list contains none.
    matrix_dirty_ = true;
    // Clears the delay and comb memory so that echoes of the old sound do not ring into the new
    // one.
    std::fill(delay_line_.begin(), delay_line_.end(), 0.0f);
    for (auto& v : voices_) std::fill(v.comb.begin(), v.comb.end(), 0.0f);
    lfo_clock_.fill(0.0);
}

void Zarad::set_params(std::span<const OwnedParam> pairs) {
    std::vector<std::pair<std::string, float>> list;
    list.reserve(pairs.size());
    for (const auto& p : pairs) list.emplace_back(p.name, p.value);
    reset_patch(list);
}

std::span<const std::string_view> Zarad::preset_names() const { return growl_preset_names(); }

// An unknown name leaves the current patch untouched.
void Zarad::load_preset(std::string_view name) {
    const BankPreset* preset = find_bank_preset(growl_factory_bank(), name);
    if (preset) reset_patch(preset->params);
}

// Replies with 0 for a failed load, 1 and the frame count for a successful one, 1 for an unload,
// and an empty list for an unknown command.
std::vector<double> Zarad::command(std::string_view name, std::span<const double>, std::string_view text) {
    if (name == "load" || name == "wt_load") {
        auto r = load_wavetable_file(std::string(text));
        // Returning before the assignment keeps any previously loaded table in use after a failed
        // load.
        if (auto* err = std::get_if<std::string>(&r)) {
            std::fprintf(stderr, "growl: %s\n", err->c_str());
            return {0.0};
        }
        user_table_ = std::get<WavetablePtr>(r);
        // Only "wt_load" also switches the oscillator to the user table; "load" leaves that
        // setting alone.
        if (name == "wt_load") patch_[gz::user] = 1.0f;
        return {1.0, static_cast<double>(user_table_->frames.size())};
    }
    if (name == "unload" || name == "wt_unload") {
        user_table_.reset();
        patch_[gz::user] = 0.0f;
        return {1.0};
    }
    return {};
}

std::string Zarad::query(std::string_view key) const {
    if (!user_table_) return {};
    if (key == "file" || key == "config" || key == "wavetable") return user_table_->name;
    if (key == "frames") return std::to_string(user_table_->frames.size());
    return {};
}

std::vector<float> Zarad::plot(std::string_view what, unsigned points) const {
    // At least two points are needed, because the filter sweep divides by n - 1.
    const std::size_t n = std::clamp<unsigned>(points, 2, 1024);
    std::vector<float> out;
    if (what == "wave") {
        const float p = patch_[gz::pos];
        if (patch_[gz::user] > 0.5f && user_table_) return wavetable_cycle(*user_table_, p, n);
        const auto& t = growl_builtin_tables().cycles[static_cast<std::size_t>(std::min(choice(patch_[gz::table], 3), 3))];
        // Equal-power blend of the table's two frames: at position 0.5 both weights are about
        // 0.707.
        const float th = p * std::numbers::pi_v<float> / 2.0f;
        const float c0 = std::cos(th), c1 = std::sin(th);
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Spreads n points over one 2048-sample cycle with linear interpolation; k1 wraps to 0
            // so the last sample joins the first.
            const float x = 2048.0f * static_cast<float>(i) / static_cast<float>(n);
            const std::size_t k = static_cast<std::size_t>(std::max(0.0f, std::floor(x))) % 2048;
            const std::size_t k1 = (k + 1) % 2048;
            const float r = x - std::floor(x);
            const float s0 = t[0][0][k] + (t[0][0][k1] - t[0][0][k]) * r;
            const float s1 = t[1][0][k] + (t[1][0][k1] - t[1][0][k]) * r;
            out[i] = c0 * s0 + c1 * s1;
        }
        return out;
    }
    if (what == "filter") {
        const int mode = std::min(choice(patch_[gz::ftype], 4), 4);
        // Exponential cutoff: 30 Hz at 0, about 728 Hz at 0.5 and about 17.6 kHz at 1.
        const double fc = 30.0 * std::exp2(9.2 * patch_[gz::cut]);
        const double q = patch_[gz::res] * patch_[gz::res] * 18.0 + 0.5;
        const double l = 4.0 * patch_[gz::vow];
        // Capped at 3 so that row e + 1 exists. A vowel setting of 0.6 gives l = 2.4, so rows 2
        // and 3 blend with m = 0.4 and the first formant is 650 Hz; a setting of 1 gives e = 3, m
        // = 1, exactly the last row.
        const int e = std::min(static_cast<int>(std::floor(l)), 3);
        const double m = l - e;
        // In vowel mode the cutoff shifts all formants together, from one octave down at 0 to one
        // octave up at 1.
        const double o = std::exp2(2.0 * (patch_[gz::cut] - 0.5));
        const double qf = 12.0 * patch_[gz::res] + 5.0;
        const std::complex<double> i1(0.0, 1.0);
        out.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            // Logarithmic sweep from 20 Hz to 20 kHz, giving each octave equal width.
            const double f = 20.0 * std::pow(1000.0, static_cast<double>(j) / static_cast<double>(n - 1));
            std::complex<double> h;
            if (mode == 4) {
                constexpr double kGain[3] = {1.6, 1.1, 0.7};
                for (int k = 0; k < 3; ++k) {
                    const double fk = (kFormants[e][k] + (kFormants[e + 1][k] - kFormants[e][k]) * m) * o;
                    const double w = f / fk;
                    // The three band-pass responses are summed as complex numbers, so their phases
                    // affect the curve between the peaks.
                    h += kGain[k] * (i1 * w / qf) / ((1.0 - w * w) + i1 * w / qf);
                }
            } else {
                const double w = f / fc;
                // Second-order response at normalized frequency w; the modes share this
                // denominator and differ in numerator: low-pass by default, then band-pass,
                // high-pass and notch.
                const std::complex<double> d = (1.0 - w * w) + i1 * w / q;
                std::complex<double> num = 1.0;
                if (mode == 1) num = i1 * w / q;
                else if (mode == 2) num = -w * w;
                else if (mode == 3) num = 1.0 - w * w;
                h = num / d;
            }
            // The floor avoids the logarithm of zero, for instance at the notch centre. The range
            // -24..24 dB maps to 0..1, so unity gain draws at 0.5.
            const double db = 20.0 * std::log10(std::max(std::abs(h), 1e-6));
            out[j] = static_cast<float>(std::clamp((db + 24.0) / 48.0, 0.0, 1.0));
        }
        return out;
    }
    return out;
}

}  // namespace tovu::daw
