/*
 * Multiplies stereo audio by a gain curve that repeats in time with the song. rebuild() renders
 * the chosen shape, or the 32 points of user_, into the lookup table_, which process()
 * interpolates at the phase it takes from clock_. Depth, smoothing and mix act while the gain is
 * formed, so changing them needs no rebuild, whereas a change to the curve being played does.
 * query() writes the drawn points as JSON and load_state() reads them back.
 */
#include "daw/fx/volume_shaper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "daw/param.h"
#include "seqhelp/effect_curves.h"
#include "json/error.h"
#include "json/value.h"

namespace tovu::daw {
namespace {

// Cycle lengths in beats, indexed by rate_: halvings from 16 down to 1/8, then triplet lengths,
// then dotted ones. The default index 4 is one beat.
constexpr double kVolumeShaperCycleBeats[15] = {16.0, 8.0,       4.0,       2.0,       1.0,       0.5, 0.25, 0.125,
                                    4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75, 0.375};

// A sixteen-step pattern. Bit m of mask, lowest bit first, opens step m, and open is the fraction
// of the step the gate stays up: 0x5555 opens the even steps for 85 percent of their length.
struct Gate {
    std::uint16_t mask;
    float open;
};
constexpr Gate kGates[4] = {{0xD6DB, 0.8f}, {0xCCCC, 0.9f}, {0x5555, 0.85f}, {0x5F4F, 0.7f}};

float raw_value(unsigned shape, float p, const float (&user)[32]) {
    constexpr float half_pi = std::numbers::pi_v<float> / 2.0f;
    // These three shapes end at full level, so the last 1.5 percent of the cycle ramps back to 0
    // and the wrap into the next cycle makes no jump.
    if (shape <= 2 && p >= 0.985f) return (1.0f - p) / 0.015f;
    switch (shape) {
        case 0: return std::sin(std::min(p / 0.55f, 1.0f) * half_pi);
        case 1: return std::pow(std::min(p / 0.45f, 1.0f), 1.6f);
        case 2: return std::pow(std::sin(std::min(p / 0.8f, 1.0f) * half_pi), 0.7f);
        case 3: return 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * p);
        case 4: return p;
        case 5: return 1.0f - p;
        case 6: return p < 0.5f ? std::min({p / 0.02f, 1.0f, (0.5f - p) / 0.02f}) : 0.0f;
        case 7:
        case 8:
        case 9:
        case 10: {
            const Gate& g = kGates[shape - 7];
            // With shape 9 and p = 0.14, 16p = 2.24 gives step 2 and c = 0.24. Bit 2 of 0x5555 is
            // set and c is clear of both 3 percent edge ramps, so the gain is 1.
            const unsigned m = std::min(static_cast<unsigned>(std::floor(16.0f * p)), 15u);
            const float c = 16.0f * p - static_cast<float>(m);
            if (((g.mask >> m) & 1u) && c < g.open) return std::max(0.0f, std::min({c / 0.03f, 1.0f, (g.open - c) / 0.03f}));
            return 0.0f;
        }
        default: {
            // Past point 31 the curve blends toward point 0, which closes the loop: p = 0.99 gives
            // d = 31.68, so 0.32 of user[31] plus 0.68 of user[0]. The cap on k covers a phase
            // that has rounded up to 1.
            const float d = 32.0f * p;
            const unsigned k = std::min(static_cast<unsigned>(std::floor(d)), 31u);
            const float f = d - static_cast<float>(k);
            return user[k] * (1.0f - f) + user[(k + 1) % 32] * f;
        }
    }
}

float shaper_frac(float v) { return v - std::floor(v); }

}  // namespace

float shaper_curve_value(unsigned shape, float phase, const float (&user)[32]) {
    const float v = raw_value(shape, shaper_frac(phase), user);
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

VolumeShaper::VolumeShaper(float sample_rate) : sample_rate_(sample_rate) {
    const float none[32] = {};
    // Shape 0 does not read the user points, so a zero array will do here. query() repeats this
    // expression to recognise the untouched curve, so the two must stay identical.
    for (int k = 0; k < 32; ++k) user_[k] = shaper_curve_value(0, static_cast<float>(k) / 32.0f, none);
    rebuild();
}

void VolumeShaper::rebuild() {
    for (int i = 0; i < 256; ++i) table_[i] = shaper_curve_value(shape_, static_cast<float>(i) / 256.0f, user_);
    // The extra entry lets process() read table_[i + 1] at i = 255 and blend smoothly into the
    // next cycle.
    table_[256] = table_[0];
}

void VolumeShaper::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    if (name == "shape") {
        // An x of 1 gives 12, hence the cap; 11 is the user curve.
        const unsigned s = std::min(static_cast<unsigned>(std::floor(12.0f * x)), 11u);
        if (s != shape_) {
            shape_ = s;
            rebuild();
        }
    } else if (name == "rate") {
        rate_ = std::min(static_cast<unsigned>(std::floor(15.0f * x)), 14u);
    } else if (name == "depth") {
        depth_ = x;
    } else if (name == "phase") {
        offset_ = x;
    } else if (name == "smooth") {
        smooth_ = x;
    } else if (name == "mix") {
        mix_ = x;
    }
}

void VolumeShaper::process(std::span<float> block) {
    const double cycle = kVolumeShaperCycleBeats[rate_];
    const double per_frame = clock_.tempo / 60.0 / sample_rate_;
    // One-pole smoothing factor. The default smooth of 0.15 gives a time constant of 2 ms; below
    // 0.005 the factor is 1 and the gain follows the curve at once.
    const float s = smooth_ < 0.005f ? 1.0f : 1.0f - std::exp(-1.0f / ((0.012f * smooth_ + 0.0002f) * sample_rate_));
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const float phase = shaper_frac(static_cast<float>(clock_.position / cycle) + offset_);
        const float z = 256.0f * phase;
        const unsigned i = std::min(static_cast<unsigned>(z), 255u);
        const float fr = z - static_cast<float>(i);
        const float curve = table_[i] * (1.0f - fr) + table_[i + 1] * fr;
        // Depth limits how far the curve can pull the gain down: a curve value of 0 at depth 0.85
        // leaves 0.15.
        const float target = 1.0f - (1.0f - curve) * depth_;
        gain_ += (target - gain_) * s;
        const float g = (gain_ - 1.0f) * mix_ + 1.0f;
        for (int ch = 0; ch < 2; ++ch) {
            const float v = block[2 * f + ch] * g;
            block[2 * f + ch] = std::isfinite(v) ? std::clamp(v, -8.0f, 8.0f) : 0.0f;
        }
        clock_.position += per_frame;
        last_phase_ = phase;
    }
}

std::vector<float> VolumeShaper::meters() const {
    std::vector<float> out;
    out.reserve(65);
    seqhelp::shaper_gain_curve(0, 64, table_, offset_, depth_, out);
    out.push_back(last_phase_);
    return out;
}

std::vector<double> VolumeShaper::command(std::string_view name, std::span<const double> numbers,
                                          std::string_view text) {
    if (name == "point") {
        if (numbers.size() < 2) return {};
        // The index is limited while still a double, because converting a negative or oversized
        // value to unsigned is undefined. 40.7 becomes 31, and -3 becomes 0.
        const double idx = std::isnan(numbers[0]) ? 0.0 : std::floor(std::max(numbers[0], 0.0));
        const unsigned k = static_cast<unsigned>(std::min(idx, 31.0));
        const float v = static_cast<float>(numbers[1]);
        user_[k] = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        // Other shapes do not read user_, and switching to shape 11 later rebuilds anyway.
        if (shape_ == 11) rebuild();
        return {1.0};
    }
    if (name == "points") return std::vector<double>(user_, user_ + 32);
    if (name == "from_shape") {
        // Shape 11 reads the same points this loop overwrites, so it samples a copy. No rebuild is
        // needed: shape 11 yields its own points again, and the other shapes leave table_
        // unaffected.
        float before[32];
        std::copy(user_, user_ + 32, before);
        for (int k = 0; k < 32; ++k) user_[k] = shaper_curve_value(shape_, static_cast<float>(k) / 32.0f, before);
        return {1.0};
    }
    if (name == "load_config") load_state(text);
    return {};
}

std::string VolumeShaper::query(std::string_view key) const {
    if (key != "config") return {};
    const float none[32] = {};
    bool built = true;
    for (int k = 0; k < 32; ++k) built = built && user_[k] == shaper_curve_value(0, static_cast<float>(k) / 32.0f, none);
    if (built) return {};
    std::string out = "{\"points\":[";
    char buf[32];
    for (int k = 0; k < 32; ++k) {
        std::snprintf(buf, sizeof buf, "%s%.4f", k ? "," : "", static_cast<double>(user_[k]));
        out += buf;
    }
    return out + "]}";
}

bool VolumeShaper::load_state(std::string_view text) {
    json::Value root;
    try {
        root = json::parse(text);
    } catch (const json::ParseError&) {
        return false;
    }
    const json::Value* points = root.is_object() ? root.find("points") : nullptr;
    if (!points || !points->is_array()) return false;
    const auto& items = points->items();
    // Entries beyond 32 are ignored, and a shorter list leaves the remaining points as they were.
    // An entry that is not a number becomes 1, full level.
    for (std::size_t k = 0; k < 32 && k < items.size(); ++k) {
        const float v = items[k].is_number() ? static_cast<float>(items[k].as_double()) : 1.0f;
        user_[k] = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    }
    rebuild();
    return true;
}

std::unique_ptr<Effect> volume_shaper_new(float sample_rate) { return std::make_unique<VolumeShaper>(sample_rate); }

}  // namespace tovu::daw
