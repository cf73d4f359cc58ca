/*
 * Filters a stereo block in place through up to six bands in series and then applies the output
 * trim. set_param only stores a band's settings and marks them dirty; process and level_db
 * redesign the bands before they use them. Each band's sections hold both coefficients and running
 * memory, so a redesign has to carry the memory over. The meters evaluate the same coefficients as
 * a response curve, on a copy of the effect.
 */
#include "daw/fx/param_eq.h"

#include <algorithm>
#include <cmath>

#include "daw/dsp/reverb_core.h"
#include "daw/param.h"
#include "seqhelp/effect_curves.h"

namespace tovu::daw {
namespace {

// Parses "b<n> <field>" with n = 1..6; returns the band index or -1 and the
// field word.
int band_of(std::string_view name, std::string_view& field) {
    // The shortest valid name, such as "b1 q", has four characters. "b3 freq" returns 2 with
    // "freq" in field, which is a view into name and lives no longer than it does.
    if (name.size() < 4 || name[0] != 'b') return -1;
    std::size_t i = 1;
    unsigned n = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
        // Leaving at the first value over 6 also keeps a long row of digits from overflowing n.
        if (n > 6) return -1;
        ++i;
    }
    if (i == 1 || n < 1 || i >= name.size() || name[i] != ' ') return -1;
    field = name.substr(i + 1);
    return static_cast<int>(n) - 1;
}

unsigned param_eq_index_of(float v, unsigned steps) {
    // Cuts 0..1 into equal steps: with 8 steps, 0.5 gives 4. The min matters at v = 1, where the
    // floor is 8 and the last index is 7. v must not be negative, as the cast is to unsigned.
    return std::min(static_cast<unsigned>(std::floor(static_cast<float>(steps) * v)), steps - 1);
}

void design_band(ParamEqBand& b, float rate) {
    // A design replaces the whole section, filter memory included, so the memory is saved here and
    // put back at the end. Without that, turning a knob during playback would break the signal's
    // continuity.
    const BiquadSection keep[2] = {b.sections[0], b.sections[1]};
    b.active = 0;
    const double f = b.freq, g = b.gain, q = b.q, fs = rate;
    // A bell or shelf under 0.01 dB is left inactive and costs nothing in process. The passes
    // below ignore gain, so they skip this test.
    const bool audible = std::abs(b.gain) >= 0.01f;
    switch (b.type) {
        case 1:
        case 2:
        case 3:
            if (audible) {
                b.sections[0] = biquad_design(b.type, f, g, q, fs);
                b.active = 1;
            }
            break;
        case 4:
            b.sections[0] = biquad_design(kBiquadHighPass, f, 0.0, q, fs);
            b.active = 1;
            break;
        case 5:
            b.sections[0] = biquad_design(kBiquadLowPass, f, 0.0, q, fs);
            b.active = 1;
            break;
        case 6:
        case 7: {
            const unsigned kind = b.type == 6 ? kBiquadHighPass : kBiquadLowPass;
            // Two second-order sections with the fourth-order Butterworth Qs, both scaled by m.
            // Their product is 0.7071 * m * m = q, so q = 0.7071 gives the plain Butterworth slope
            // and q = 2.83 doubles both Qs.
            const double m = std::sqrt(q / 0.7071067811865476);
            b.sections[0] = biquad_design(kind, f, 0.0, 0.5411961 * m, fs);
            b.sections[1] = biquad_design(kind, f, 0.0, 1.306563 * m, fs);
            b.active = 2;
            break;
        }
        default: break;
    }
    for (int s = 0; s < 2; ++s) {
        b.sections[s].a_s1 = keep[s].a_s1;
        b.sections[s].a_s2 = keep[s].a_s2;
        b.sections[s].b_s1 = keep[s].b_s1;
        b.sections[s].b_s2 = keep[s].b_s2;
    }
}

// Bands in series multiply their magnitudes. The channel setting is not consulted, so a mid-only
// band counts in full.
double response(const std::array<ParamEqBand, 6>& bands, double freq, double rate) {
    double product = 1.0;
    for (const auto& b : bands)
        for (unsigned s = 0; s < b.active; ++s) product *= biquad_magnitude(b.sections[s], freq, rate);
    return product;
}

}  // namespace

void ParamEq::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    if (name == "out") {
        // No redesign is needed, since the trim is in no band's coefficients; process and level_db
        // read it directly.
        trim_ = (v - 0.5f) * 24.0f;
        return;
    }
    std::string_view field;
    const int bi = band_of(name, field);
    if (bi < 0) return;
    ParamEqBand& b = bands_[static_cast<std::size_t>(bi)];
    if (field == "type")
        b.type = param_eq_index_of(v, 8);
    else if (field == "freq")
        b.freq = 20.0f * std::exp2(10.0f * v);
    else if (field == "gain")
        b.gain = (v - 0.5f) * 36.0f;
    else if (field == "q")
        b.q = 0.1f * std::pow(100.0f, v);
    else if (field == "ch")
        b.channel = param_eq_index_of(v, 3);
    else
        return;
    // Reached only when a known field was stored. The redesign waits for the next use, so several
    // changes between two blocks cost one.
    dirty_ = true;
}

void ParamEq::recompute() {
    for (auto& b : bands_) design_band(b, sample_rate_);
    dirty_ = false;
}

void ParamEq::process(std::span<float> block) {
    if (dirty_) recompute();
    const float out_gain = std::pow(10.0f, trim_ / 20.0f);
    bool any = false;
    for (const auto& b : bands_) any |= b.active != 0;
    // A flat EQ leaves the block exactly as it came.
    if (trim_ == 0.0f && !any) return;

    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        double l = safe_sample(block[2 * f]);
        double r = safe_sample(block[2 * f + 1]);
        for (auto& b : bands_) {
            if (b.active == 0) continue;
            // The a memory serves left or mid and the b memory right or side, so both signals can
            // share one set of coefficients.
            if (b.channel == 0) {
                for (unsigned s = 0; s < b.active; ++s) {
                    BiquadSection& c = b.sections[s];
                    l = biquad_step(c, c.a_s1, c.a_s2, l);
                    r = biquad_step(c, c.b_s1, c.b_s2, r);
                }
            } else {
                double m = (l + r) * 0.5;
                double side = (l - r) * 0.5;
                for (unsigned s = 0; s < b.active; ++s) {
                    BiquadSection& c = b.sections[s];
                    if (b.channel == 1)
                        m = biquad_step(c, c.a_s1, c.a_s2, m);
                    else
                        side = biquad_step(c, c.b_s1, c.b_s2, side);
                }
                // Undoes the split: l = 1 and r = 0.5 give m = 0.75 and side = 0.25, which add and
                // subtract back to 1 and 0.5. The half that was not filtered passes through as it
                // was.
                l = m + side;
                r = m - side;
            }
        }
        block[2 * f] = safe_sample(static_cast<float>(l * out_gain));
        block[2 * f + 1] = safe_sample(static_cast<float>(r * out_gain));
    }
    for (auto& b : bands_) {
        for (auto& c : b.sections) {
            // Recursive memory that has become infinite or NaN would feed itself forever, so it is
            // cleared after each block. The two pairs are checked apart, so one channel's failure
            // leaves the other's memory alone.
            if (!std::isfinite(c.a_s1) || !std::isfinite(c.a_s2)) c.a_s1 = c.a_s2 = 0.0;
            if (!std::isfinite(c.b_s1) || !std::isfinite(c.b_s2)) c.b_s1 = c.b_s2 = 0.0;
        }
    }
}

float ParamEq::level_db(float freq) {
    if (dirty_) recompute();
    const double p = response(bands_, freq, sample_rate_);
    // The floor of 1e-9 limits the bands' part to -180 dB and keeps a zero response away from the
    // logarithm. The trim is already in dB, so it is added.
    return static_cast<float>(20.0 * std::log10(std::max(p, 1e-9)) + trim_);
}

std::vector<float> ParamEq::meters() const {
    // On a copy, so the running filter is not touched.
    ParamEq copy = *this;
    // Makes the first of the 64 points redesign the copy's bands; that clears the flag, and the
    // other points reuse the result.
    copy.dirty_ = true;
    std::vector<float> out;
    out.reserve(64);
    seqhelp::eq_response_curve(0, 64, [&copy](float f) { return copy.level_db(f); }, out);
    return out;
}

std::unique_ptr<Effect> param_eq_new(float sample_rate) {
    return std::make_unique<ParamEq>(sample_rate);
}

}  // namespace tovu::daw
