/*
 * Holds the Razuv instrument's parameters and everything set up outside rendering: voices, effect
 * lines, presets, user wavetables and display curves. The sound is one vector of values in 0..1,
 * and set_param only marks the tuning or the matrix dirty; rebuild_tables later derives both from
 * the vector. Presets and whole parameter sets go through reset_to, which starts from the defaults
 * so that nothing of the previous sound remains in the vector.
 */
#include "daw/inst/razuv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "daw/fx/comb_reverb.h"
#include "daw/inst/delay_pair.h"
#include "daw/inst/razuv_block.h"
#include "daw/inst/param_names.h"
#include "daw/wavetable/wavetable_file.h"

namespace tovu::daw {
namespace {

// Slots of the switches that make oscillator A and B use the loaded table; above 0.5 is on.
constexpr std::size_t kAUser = 100, kBUser = 101;

// The value of a built-in shape position: shape min(floor(7 v), 6) blended
// toward the next by 7 v - shape, read from level 0 after the knee warp.
float builtin_wave_point(float pos, float warp, float phase) {
    const auto& bank = razuv_wave_tables();
    const float s7 = 7.0f * clamp01(pos);
    // The cap at 6 keeps shape s + 1 inside the eight shapes: position 1 gives shape 6 with weight
    // 1, which is shape 7, and position 0.5 gives shape 3 with weight 0.5.
    const int s = std::min(static_cast<int>(s7), 6);
    const float w = s7 - static_cast<float>(s);
    const float x = knee_warp(phase, warp) * 2048.0f;
    const float fl = std::floor(x);
    // The signed step lets a negative position wrap, -1 to 2047; converting a negative float
    // straight to an unsigned type is undefined.
    const std::size_t i0 = static_cast<std::size_t>(static_cast<std::int64_t>(fl) & 2047);
    const std::size_t i1 = (i0 + 1) & 2047;
    const float r = x - fl;
    const auto& a = bank.levels[static_cast<std::size_t>(s)][0];
    const auto& b = bank.levels[static_cast<std::size_t>(s) + 1][0];
    const float va = a[i0] + (a[i1] - a[i0]) * r;
    const float vb = b[i0] + (b[i1] - b[i0]) * r;
    return (1.0f - w) * va + w * vb;
}

}  // namespace

// Each comb line holds one period of a 12 Hz tone plus eight samples, 4008 at 48000 Hz. The ratio
// arrays and cached_pitch have no initializer in the struct, so they must be set here.
RazuvVoice::RazuvVoice(float sample_rate) {
    const std::size_t len =
        std::max<std::size_t>(16, static_cast<std::size_t>(std::floor(sample_rate / 12.0f)) + 8);
    comb[0].assign(len, 0.0f);
    comb[1].assign(len, 0.0f);
    a_ratio.fill(1.0f);
    b_ratio.fill(1.0f);
    // NaN equals no pitch, so no real pitch can pass for one already cached.
    cached_pitch = std::nanf("");
}

// A zero, negative or NaN rate falls back to 48000. sample_rate_ is declared before inv_rate_ and
// dc_pole_, whose initializers read it.
TovuRazuv::TovuRazuv(float sample_rate) : sample_rate_(sample_rate > 0.0f ? sample_rate : 48000.0f) {
    const float sr = sample_rate_;
    std::copy_n(razuv_params_default().begin(), kRazuvParams, params_.begin());
    voices_.reserve(kVoices);
    for (int i = 0; i < kVoices; ++i) voices_.emplace_back(sr);
    for (std::size_t k = 0; k < shift_lines_.size(); ++k) {
        std::array<ShiftDelayLine, 2> pair = stereo_delay_pair(sr);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            shift_lines_[k][ch] = std::move(pair[ch].buffer);
            shift_index_[k][ch] = pair[ch].position;
            shift_phase_[k][ch] = pair[ch].phase;
        }
    }
    const std::size_t chorus_len = std::max<std::size_t>(16, static_cast<std::size_t>(std::floor(0.06f * sr)));
    for (auto& line : chorus_lines_) line.assign(chorus_len, 0.0f);
    // At 48000 Hz this is 105600 samples a channel, against 2880 for a chorus line.
    const std::size_t delay_len = std::max<std::size_t>(16, static_cast<std::size_t>(std::floor(2.2f * sr)));
    for (auto& line : delay_lines_) line.assign(delay_len, 0.0f);
    // The shared shapes are built here, on the command side, not by the
    // first block on the render thread.
    razuv_wave_tables();
    reverb_ = std::make_unique<CombReverb>(sr);
    reverb_->set_param("mix", 1.0f);
    reverb_->set_param("damp", 0.4f);
    // Both dirty flags start true, so this first call fills the tuning and the matrix before
    // anything reads them.
    rebuild_tables();
}

TovuRazuv::~TovuRazuv() = default;

// Each part is rebuilt only when its flag is set, so many parameter writes in a row cost one
// rebuild.
void TovuRazuv::rebuild_tables() {
    if (tuning_dirty_) {
        tuning_ = razuv_build_tuning(params_);
        tuning_dirty_ = false;
    }
    if (matrix_dirty_) {
        matrix_.clear();
        for (std::uint8_t s = 0; s < 13; ++s)
            for (std::uint8_t d = 0; d < 24; ++d) {
                // Source s and destination d sit at 390 + 24 s + d, so source 2 to destination 5
                // is slot 443. A stored 0.5 means no modulation and 0.75 an amount of +0.5;
                // amounts within 0.004 of zero get no entry, which keeps the list short.
                const float a = (params_[kRazuvMatrixBase + 24u * s + d] - 0.5f) * 2.0f;
                if (std::fabs(a) > 0.004f) matrix_.push_back({s, d, a});
            }
        matrix_dirty_ = false;
    }
}

ParamViews TovuRazuv::params() const {
    const auto& names = razuv_param_layout().names;
    ParamViews out;
    out.reserve(kRazuvParams);
    for (std::size_t i = 0; i < kRazuvParams; ++i) out.push_back({names[i], params_[i]});
    return out;
}

void TovuRazuv::set_param(std::string_view name, float value) {
    // A write to "bend range" is dropped before the lookup, as is an unusable value.
    if (!param_value_usable(value) || name == "bend range") return;
    const auto& index = razuv_param_layout().index;
    const auto it = index.find(name);
    if (it == index.end()) return;
    const std::size_t i = it->second;
    params_[i] = clamp01(value);
    // Slots 53 to 67 mark the tuning for a rebuild; the matrix fills the vector from slot 390 to
    // its end.
    if (i >= 53 && i <= 67) tuning_dirty_ = true;
    if (i >= kRazuvMatrixBase) matrix_dirty_ = true;
}

std::optional<float> TovuRazuv::get_param(std::string_view name) const {
    const auto& index = razuv_param_layout().index;
    const auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    return params_[it->second];
}

std::span<const std::string_view> TovuRazuv::preset_names() const { return razuv_preset_names(); }

std::vector<PresetEntry> TovuRazuv::preset_entries() const {
    return razuv_catalogue_entries(razuv_catalogue_text());
}

// Names that the pairs leave out keep their defaults, unknown names are skipped by set_param, and
// the last of two equal names wins. A loaded user table stays in memory.
void TovuRazuv::reset_to(std::span<const std::pair<std::string, float>> pairs) {
    std::copy_n(razuv_params_default().begin(), kRazuvParams, params_.begin());
    for (const auto& [key, value] : pairs) set_param(key, value);
    // Copying the defaults bypasses set_param, so both flags are set here even when no pair
    // touches those slots.
    tuning_dirty_ = matrix_dirty_ = true;
    // Clears the echoes of the previous sound so that they don't repeat under the new one.
    for (auto& line : delay_lines_) std::fill(line.begin(), line.end(), 0.0f);
}

void TovuRazuv::load_preset(std::string_view name) {
    // Names match exactly: a preset browser may offer near-misses, and a
    // near-miss must not reset the sound.
    const BankPreset* preset = find_bank_preset(razuv_factory_bank(), name);
    if (preset) reset_to(preset->params);
}

void TovuRazuv::set_params(std::span<const OwnedParam> pairs) {
    std::vector<std::pair<std::string, float>> list;
    list.reserve(pairs.size());
    for (const auto& p : pairs) list.emplace_back(p.name, p.value);
    reset_to(list);
}

// Gives a shortened list for saving. Slots 0 to 82 are always kept and 83 to 101 only when they
// differ from their defaults. A modulator's 36 slots are kept together when its matrix row is in
// use: slot 150 belongs to modulator (150 - 102) / 36 = 1. Settings of a modulator with no route
// are left out.
OwnedParams TovuRazuv::params_owned() const {
    const auto& names = razuv_param_layout().names;
    const auto defaults = razuv_params_default();
    std::array<bool, 8> used{};
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t d = 0; d < 24; ++d)
            if (std::fabs(params_[kRazuvMatrixBase + 24 * k + d] - 0.5f) > 0.004f) used[k] = true;
    OwnedParams out;
    for (std::size_t i = 0; i < kRazuvParams; ++i) {
        bool keep;
        if (i <= 82)
            keep = true;
        else if (i < kRazuvModBase)
            keep = std::fabs(params_[i] - defaults[i]) >= 0.0001f;
        else if (i < kRazuvMatrixBase)
            keep = used[(i - kRazuvModBase) / 36];
        else
            keep = std::fabs(params_[i] - 0.5f) >= 0.001f;
        if (keep) out.push_back({names[i], params_[i]});
    }
    return out;
}

std::vector<double> TovuRazuv::command(std::string_view name, std::span<const double>,
                                       std::string_view text) {
    // Both names load a table, but only "wt_load" also switches oscillator A to it. A failed load
    // returns 0 and leaves the current table in place.
    if (name == "load" || name == "wt_load") {
        auto r = load_wavetable_file(std::string(text));
        if (auto* err = std::get_if<std::string>(&r)) {
            std::fprintf(stderr, "razuv: %s\n", err->c_str());
            return {0.0};
        }
        user_table_ = std::get<WavetablePtr>(r);
        if (name == "wt_load") params_[kAUser] = 1.0f;
        return {1.0, static_cast<double>(user_table_->frames.size())};
    }
    if (name == "unload" || name == "wt_unload") {
        user_table_.reset();
        // Both switches go off with the table. Writing the slots directly is enough, since they
        // lie outside the ranges that mark the tuning or matrix dirty.
        params_[kAUser] = 0.0f;
        params_[kBUser] = 0.0f;
        return {1.0};
    }
    return {};
}

std::string TovuRazuv::query(std::string_view key) const {
    if (key == "file" || key == "wavetable" || key == "config")
        return user_table_ ? user_table_->name : std::string();
    if (key == "frames") return user_table_ ? std::to_string(user_table_->frames.size()) : std::string();
    return {};
}

std::vector<float> TovuRazuv::plot(std::string_view kind, unsigned points) const {
    // At least two points, because the filter curve divides by n - 1.
    const std::size_t n = std::clamp<unsigned>(points, 2, 1024);
    std::vector<float> out;
    if (kind == "wave" || kind == "wave_b") {
        const bool b = kind == "wave_b";
        const float pos = params_[b ? 8 : 0];
        const float warp = params_[b ? 9 : 1];
        if (user_table_ && params_[b ? kBUser : kAUser] > 0.5f) {
            out = wavetable_cycle_warped(*user_table_, pos, warp, n);
        } else {
            out.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                out[i] = builtin_wave_point(pos, warp, static_cast<float>(i) / static_cast<float>(n));
        }
        // The display draws 0..1: 0.5 is the zero line.
        for (float& v : out) v = clamp01(0.5f + 0.5f * v);
        return out;
    }
    if (kind == "filter") {
        // The cut-off spans ten octaves: 0.5 gives 640 Hz and 1 gives 20480 Hz. The next line lets
        // the damping fall from 2 to 0.03 as resonance rises.
        const float fc = 20.0f * std::exp2(10.0f * params_[26]);
        const float k = 2.0f - 1.97f * std::sqrt(params_[27]);
        const int type = std::min(static_cast<int>(std::lround(params_[25] * 4.0f)), 4);
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Points are spaced evenly in pitch from 20 Hz to 20 kHz.
            const float f = 20.0f * std::pow(1000.0f, static_cast<float>(i) / static_cast<float>(n - 1));
            const float w = f / fc;
            const float c = 1.0f - w * w;
            const float d = w * k;
            const float e = std::max(std::sqrt(c * c + d * d), 1e-6f);
            float r;
            // Magnitudes of a second-order filter at w = f / cut-off: low-pass, the same low-pass
            // twice, band-pass, high-pass and notch. At w = 1 the band-pass gives 1 and the notch
            // 0.
            switch (type) {
                case 0: r = 1.0f / e; break;
                case 1: r = 1.0f / (e * e); break;
                case 2: r = d / e; break;
                case 3: r = w * w / e; break;
                default: r = std::fabs(c) / e; break;
            }
            // Maps -24..+24 dB to 0..1 with 0 dB in the middle; a resonant peak beyond that is cut
            // flat.
            out[i] = clamp01((20.0f * std::log10(std::max(r, 1e-6f)) + 24.0f) / 48.0f);
        }
        return out;
    }
    if (kind == "scale") {
        // Steps as fractions of the period, so 700 of 1200 cents draws at 0.583. This reads the
        // tuning as last rebuilt, so a parameter change shows only after rebuild_tables has run.
        for (float s : tuning_.steps) out.push_back(clamp01(s / tuning_.period));
        return out;
    }
    return out;
}

}  // namespace tovu::daw
