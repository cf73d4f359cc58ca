/*
 * Tunes the incoming sound to a chord by running it through a set of resonators, one slot per
 * chord note. process folds the linked keys into a 12-bit pitch-class mask, and retune turns mask,
 * low note and span into slot targets. update_slots glides pitch and level towards them and
 * derives what the sample loop needs for band-pass filters (mode 0) or feedback combs (mode 1).
 * Setters that affect the notes raise notes_changed_, so the slots are retuned at the start of the
 * next block.
 */
#include "daw/fx/colour_bass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"
#include "seqhelp/effect_curves.h"

namespace tovu::daw {
namespace {

constexpr const char* kPitchNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// Room for one period at 20 Hz and a margin: 2408 samples at 48 kHz. The lowest note retune can
// pick, 24 (32.7 Hz), needs under 1500.
std::size_t comb_capacity(float fs) {
    const float n = std::floor(fs / 20.0f);
    return (n > 0.0f ? static_cast<std::size_t>(n) : 0) + 8;
}

float note_hz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

}  // namespace

ColourBass::ColourBass(float sample_rate) : sample_rate_(sample_rate) {
    keys_.link.kind = 1;  // the other tracks, until "follow" says otherwise
    lines_.reserve(12);
    // process indexes the lines with side * 6 + j: 0 to 5 are left, 6 to 11 right.
    seqhelp::delay_bank_min16(0, 12, comb_capacity(sample_rate), lines_);
}

std::string colour_bass_chord_text(const ColourBass& fx) {
    std::string out;
    for (int p = 0; p < 12; ++p) {
        if (!((fx.mask() >> p) & 1u)) continue;
        if (!out.empty()) out += ' ';
        out += kPitchNames[p];
    }
    return out;
}

void ColourBass::relink() {
    // The knob's order differs from the link's kind numbers: 0 becomes 1, 1 becomes 0 and 2 stays.
    keys_.relink(follow_ == 0 ? 1 : (follow_ == 1 ? 0 : 2), static_cast<int>(track_));
}

void ColourBass::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    if (name == "q") q_ = 8.0f * std::exp2(5.0f * v);
    else if (name == "low") {
        low_ = std::round(36.0f * v) + 24.0f;
        notes_changed_ = true;
    } else if (name == "glide") glide_ = 0.002f * std::pow(150.0f, v);
    else if (name == "tilt") {
        tilt_ = v;
        notes_changed_ = true;
    } else if (name == "keep lo") keep_low_ = v < 0.02f ? 0.0f : 40.0f * std::exp2(3.0f * v);
    else if (name == "spread") spread_ = 15.0f * v;
    else if (name == "drive") drive_ = v;
    else if (name == "out") trim_db_ = (v - 0.5f) * 24.0f;
    else if (name == "mix") mix_ = v;
    else if (name == "mode") {
        const unsigned m = v >= 0.5f ? 1u : 0u;
        if (m != mode_) {
            mode_ = m;
            // With the levels at zero, retune starts the slots right at their notes with cleared
            // filters instead of gliding over from the other mode's notes.
            for (Slot& s : slots_) s.amp = 0.0f;
            notes_changed_ = true;
        }
    } else if (name == "span") {
        span_ = static_cast<unsigned>(std::round(4.0f * v)) + 1;
        notes_changed_ = true;
    } else if (name == "follow") {
        // Thirds of the knob; the min catches 1.0, which would give 3.
        follow_ = std::min(static_cast<unsigned>(std::floor(3.0f * v)), 2u);
        relink();
    } else if (name == "track") {
        track_ = static_cast<unsigned>(std::round(31.0f * v));
        relink();
    }
}

void ColourBass::set_link(std::span<const std::uint8_t> keys, double beat, double span_end) {
    keys_.take(keys, beat, span_end);
}

std::vector<float> ColourBass::meters() const {
    std::vector<float> out;
    out.reserve(13);
    seqhelp::pitch_class_flags(0, 12, mask_, out);
    // Make-up gain on a scale of 0 to 30 dB: a ratio of 10 is 20 dB and shows as 0.67, a cut shows
    // as 0.
    out.push_back(std::clamp(20.0f * std::log10(std::max(ratio_, 1e-9f)) / 30.0f, 0.0f, 1.0f));
    return out;
}

std::string ColourBass::query(std::string_view key) const {
    return key == "chord" ? colour_bass_chord_text(*this) : std::string();
}

std::vector<float> ColourBass::target_notes() const {
    std::vector<float> out;
    for (const Slot& s : slots_)
        if (s.active) out.push_back(s.target);
    return out;
}

// Notes fill the slots in ascending order, so a sounding slot glides to the new note of the same
// rank. With low_ at 36, pitch classes C and G and a span of 2, mode 0 gives 36, 43, 48 and 55.
void ColourBass::retune() {
    const int b = static_cast<int>(std::round(low_));
    int notes[24];
    std::size_t count = 0;
    if (mode_ == 0) {
        for (int n = b; n < b + 12 * static_cast<int>(span_) && count < 24; ++n)
            if (((mask_ >> (((n % 12) + 12) % 12)) & 1u) && note_hz(static_cast<float>(n)) < 0.42f * sample_rate_)
                notes[count++] = n;
    } else {
        // One octave and at most six notes, as a side has six comb lines.
        for (int n = b; n <= b + 11 && count < 6; ++n)
            if ((mask_ >> (((n % 12) + 12) % 12)) & 1u) notes[count++] = n;
    }
    const float tilt_db = (tilt_ - 0.5f) * 12.0f;
    for (std::size_t j = 0; j < 24; ++j) {
        Slot& s = slots_[j];
        if (j < count) {
            const float note = static_cast<float>(notes[j]);
            s.target = note;
            // A silent slot jumps to its note with a cleared filter; a sounding one keeps its
            // pitch and state and glides.
            if (s.amp < 0.001f) {
                s.note = note;
                std::memset(s.s, 0, sizeof s.s);
            }
            s.active = true;
            // At full tilt this is 6 dB per octave, so a note one octave above low_ gets a gain of
            // about 2.
            s.target_amp = mode_ == 0 ? std::pow(10.0f, ((note - low_) / 12.0f) * tilt_db / 20.0f) : 1.0f;
        } else {
            // target is left alone, so a dropped slot fades out at its last note.
            s.active = false;
            s.target_amp = 0.0f;
        }
    }
}

void ColourBass::update_slots(float glide, float amp_factor) {
    const float fs = sample_rate_;
    const float k = 1.0f / q_;
    for (Slot& s : slots_) {
        // An exact zero lets the sample loop skip the slot's resonator.
        if (!s.active && s.amp < 1e-5f) {
            s.amp = 0.0f;
            continue;
        }
        s.note += (s.target - s.note) * glide;
        s.amp += (s.target_amp - s.amp) * amp_factor;
        for (int side = 0; side < 2; ++side) {
            // Spread is in cents and notes are in semitones, hence the 100; left goes flat, right
            // sharp.
            const float cents = side == 0 ? -spread_ / 100.0f : spread_ / 100.0f;
            const float f = std::min(note_hz(s.note + cents), 0.45f * fs);
            const float g = std::tan(std::numbers::pi_v<float> * f / fs);
            const float a1 = 1.0f / ((k + g) * g + 1.0f);
            s.c[side][0] = a1;
            s.c[side][1] = g * a1;
            s.c[side][2] = g * g * a1;
            s.c[side][3] = k;
            // The comb's delay is one period in samples: 436.4 for 110 Hz at 48 kHz.
            s.delay[side] = std::max(fs / std::max(f, 15.0f), 2.0f);
            if (!std::isfinite(s.s[side][0]) || !std::isfinite(s.s[side][1])) s.s[side][0] = s.s[side][1] = 0.0f;
        }
    }
}

void ColourBass::process(std::span<float> block) {
    const float fs = sample_rate_;
    if (keys_.changed) {
        keys_.changed = false;
        std::uint16_t m = 0;
        for (std::size_t i = 0; i < keys_.count; ++i) m = static_cast<std::uint16_t>(m | (1u << (keys_.keys[i] % 12)));
        // A lone pitch class gets its fifth added: A (9) brings (9 + 7) % 12 = 4, which is E.
        if (std::popcount(static_cast<unsigned>(m)) == 1) {
            const int p = std::countr_zero(static_cast<unsigned>(m));
            m = static_cast<std::uint16_t>(m | (1u << ((p + 7) % 12)));
        }
        // An empty key set leaves the mask alone, so the last chord stays tuned after the keys are
        // gone.
        if (m != 0 && m != mask_) {
            mask_ = m;
            notes_changed_ = true;
        }
    }
    if (notes_changed_) {
        notes_changed_ = false;
        retune();
    }
    // The 16 is the number of samples between update_slots calls and must match the modulo of
    // counter_, or the glide time shifts.
    const float cg = 1.0f - std::exp(-16.0f / (glide_ * fs));
    const float ca = std::max(cg, 0.2f);
    const float cp = 1.0f - std::exp(-1.0f / (0.08f * fs));
    const float cr = 1.0f - std::exp(-1.0f / (0.04f * fs));
    const float ct = 1.0f - std::exp(-1.0f / (0.02f * fs));
    const float split_g = std::tan(std::numbers::pi_v<float> * std::min(std::max(keep_low_, 20.0f), 0.45f * fs) / fs);
    const float out_gain = std::pow(10.0f, trim_db_ / 20.0f);
    const float gate_target = mask_ != 0 ? 1.0f : 0.0f;
    // Comb feedback grows with q, from 0.625 at 8 to 0.988 at 256, and stays below 1 so that the
    // loop dies away.
    const float fb = std::clamp(1.0f - 3.0f / q_, 0.5f, 0.995f);
    const float damp = 0.7f * tilt_ + 0.25f;
    const float X = 16.0f * drive_ * drive_ + 1.0f;
    const float drive_norm = 1.0f / std::sqrt(X);
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        // counter_ carries over between blocks, so the spacing does not depend on block size. A
        // slot starting from zero stays silent until this call has set its coefficients, because
        // its level rises there.
        if (counter_ == 0) update_slots(cg, ca);
        counter_ = (counter_ + 1) % 16;
        const float dry[2] = {safe_sample(block[2 * f]), safe_sample(block[2 * f + 1])};
        float low[2] = {0.0f, 0.0f}, fed[2] = {dry[0], dry[1]};
        if (keep_low_ > 1.0f) {
            for (int ch = 0; ch < 2; ++ch) {
                const auto [lo, hi] = svf_tick(split_[ch], dry[ch], split_g);
                low[ch] = lo;
                fed[ch] = hi;
            }
        }
        if (drive_ > 0.001f)
            for (float& v : fed) v = std::tanh(v * X) * drive_norm;
        float wet[2] = {0.0f, 0.0f};
        if (mode_ == 0) {
            for (Slot& s : slots_) {
                if (!(s.amp > 0.0f)) continue;
                for (int side = 0; side < 2; ++side) {
                    const float* c = s.c[side];
                    const SvfStageOut o = svf_stage(s.s[side][0], s.s[side][1], fed[side], c[0], c[1], c[2]);
                    // c[3] is the damping 1 / q_, which brings the band-pass peak back to unity.
                    wet[side] += s.amp * c[3] * o.bp;
                }
            }
        } else {
            for (int j = 0; j < 6; ++j) {
                Slot& s = slots_[j];
                for (int side = 0; side < 2; ++side) {
                    DelayLine& line = lines_[side * 6 + j];
                    const float in = std::isfinite(fed[side]) ? fed[side] : 0.0f;
                    if (s.amp > 0.0f) {
                        const float y = delay_line_read(line, s.delay[side]);
                        float& z = comb_z_[side * 6 + j];
                        // Low-pass inside the feedback loop; a larger damp keeps more treble in
                        // the ringing.
                        z += (y - z) * damp;
                        if (!std::isfinite(z)) z = 0.0f;
                        const float w = z * fb + in;
                        line.write(std::isfinite(w) ? w : 0.0f);
                        wet[side] += s.amp * y;
                    } else {
                        // The line of a silent slot is still fed, so it holds recent input when
                        // the slot comes in.
                        line.write(in);
                    }
                }
            }
        }
        in_power_ += ((fed[0] * fed[0] + fed[1] * fed[1]) / 2.0f - in_power_) * cp;
        out_power_ += ((wet[0] * wet[0] + wet[1] * wet[1]) / 2.0f - out_power_) * cp;
        // Steers the wet power to that of the signal fed in. It holds still in near silence;
        // otherwise a ringing tail would be pulled down towards 0.05 as the input power falls
        // away.
        if (in_power_ > 1e-10f)
            ratio_ += (std::clamp(std::sqrt(in_power_ / (out_power_ + 1e-12f)), 0.05f, 31.6f) - ratio_) * cr;
        gate_ += (gate_target - gate_) * ct;
        // With an empty mask gate_ sinks to 0 and the dry signal passes alone. The output trim
        // acts on the wet share, which includes the kept lows.
        const float w = gate_ * mix_;
        for (int ch = 0; ch < 2; ++ch)
            block[2 * f + ch] = safe_sample((low[ch] + wet[ch] * ratio_) * w * out_gain + dry[ch] * (1.0f - w));
    }
    // A non-finite value would stay in these running averages for good, so they restart with a
    // neutral gain.
    if (!std::isfinite(in_power_) || !std::isfinite(out_power_) || !std::isfinite(ratio_)) {
        in_power_ = out_power_ = 0.0f;
        ratio_ = 1.0f;
    }
}

std::unique_ptr<Effect> colour_bass_new(float sample_rate) { return std::make_unique<ColourBass>(sample_rate); }

}  // namespace tovu::daw
