// Compressor, Boost, Overdrive, Distortion and Fuzz.
#include "daw/fx/rig/rig_dsp.h"
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw::rig {
namespace {

// A feed-forward compressor: the envelope of the raw input sets the gain. The tone shelf comes
// after the dry/wet mix and so colours the dry part too.
struct CompressorChannel {
    float threshold = -25.0f, ratio = 6.0f, makeup = 1.0f, mix = 1.0f;
    float attack = 0.05f, release = 0.001f, envelope = 0.0f;
    Biquad tone;
    float reduction = 0.0f;

    // Neither argument is needed, but the signature matches the other channel types.
    CompressorChannel(float, float) {}
    void set(std::span<const float> p, float sr) {
        // One control moves threshold and ratio together: 0.5 gives -25 dB and 7.5 to 1.
        threshold = -34.0f * p[0] - 8.0f;
        ratio = 9.0f * p[0] + 3.0f;
        attack = time_coeff(0.0005f * std::pow(80.0f, clamp01(p[1])), sr);
        release = time_coeff(0.03f * std::pow(33.333332f, clamp01(p[2])), sr);
        // Automatic makeup returns 45 percent of the reduction a 0 dB signal would get. At
        // threshold -25 and ratio 7.5 that is 0.45 * 0.867 * 25, about 9.75 dB. It reads threshold
        // and ratio, so they must be updated first.
        makeup = db((p[3] - 0.5f) * 24.0f - 0.45f * (1.0f - 1.0f / ratio) * threshold);
        mix = p[4];
        high_shelf_coeffs(tone, sr, 3000.0f, (p[5] - 0.5f) * 12.0f);
    }
    float tick(float x) {
        envelope = follow_envelope(envelope, x, attack, release);
        // The small offset avoids the logarithm of zero; silence reads as -180 dB, far below the
        // knee.
        const float over = 20.0f * std::log10(envelope + 1e-9f) - threshold;
        float k;
        // A 6 dB wide soft knee. The quadratic is 0 at -3 and 3 at +3, so it joins both straight
        // parts without a step; exactly at the threshold it gives 0.75.
        if (over < -3.0f)
            k = 0.0f;
        else if (over <= 3.0f)
            k = (over + 3.0f) * (over + 3.0f) / 12.0f;
        else
            k = over;
        reduction = (1.0f - 1.0f / ratio) * k;
        const float y = x + (x * std::pow(10.0f, -reduction / 20.0f) * makeup - x) * mix;
        return tone.step(y);
    }
    // Full scale means 20 dB of reduction or more.
    float meter() const { return std::clamp(reduction / 20.0f, 0.0f, 1.0f); }
};

struct BoostChannel {
    Biquad bass_cut, treble;
    float drive = 1.0f, grit = 0.0f, level = 1.0f;

    BoostChannel(float, float) {}
    void set(std::span<const float> p, float sr) {
        // Runs from 20 to 400 Hz and sits before the drive, so removed bass never reaches the soft
        // clipper.
        highpass_coeffs(bass_cut, sr, 20.0f * std::pow(20.0f, clamp01(p[2])), 1.4f);
        high_shelf_coeffs(treble, sr, 2200.0f, 12.0f * p[1]);
        drive = db(26.0f * p[0]);
        grit = p[4];
        level = db((p[3] - 0.5f) * 18.0f);
    }
    float tick(float x) {
        const float a = bass_cut.step(x) * drive;
        const float c = treble.step(a);
        // Grit fades from the linear signal at 0 to the soft-clipped one at 1. The clipper is
        // called directly here, without an oversampled stage.
        return (c + (soft_clip3(c) - c) * grit) * level;
    }
};

// The low cut and mid boost come before the clipper and decide which notes distort; the remaining
// filters smooth the harmonics it adds.
struct OverdriveChannel {
    Biquad tight, mid;
    float drive = 1.0f;
    OversampledShaper shaper;
    float h = 1.0f;
    Biquad tone, top_cut, low_cut;
    float level = 0.5f;

    OverdriveChannel(float sr, float) { shaper.design(sr); }
    void set(std::span<const float> p, float sr) {
        highpass_coeffs(tight, sr, 40.0f * std::pow(12.5f, clamp01(p[5])), 1.4f);
        peaking_coeffs(mid, sr, 720.0f, 1.6f, 14.0f * p[3]);
        drive = db(34.0f * p[0] + 6.0f);
        lowpass_coeffs(tone, sr, 700.0f * std::pow(10.0f, clamp01(p[1])), 1.414f);
        lowpass_coeffs(top_cut, sr, std::min(0.4f * sr, 9000.0f), 1.414f);
        highpass_coeffs(low_cut, sr, 20.0f, 1.414f);
        h = 1.0f + 1.5f * p[4];
        level = 0.5f * db((p[2] - 0.5f) * 20.0f);
    }
    float tick(float x) {
        const float a = mid.step(tight.step(x)) * drive;
        // A local copy lets the lambda capture the value itself instead of this.
        const float hh = h;
        const float b = shaper.step(a, [hh](float v) { return soft_clip3_asym(v, hh); });
        // Asymmetric clipping shifts the average of the wave, and the final 20 Hz highpass removes
        // that offset.
        return low_cut.step(top_cut.step(tone.step(b))) * level;
    }
};

struct DistortionChannel {
    Biquad tight, pre;
    float drive = 1.0f;
    OversampledShaper shaper;
    float clip = 0.5f;
    Biquad filter, tone;
    float level = 0.5f;

    DistortionChannel(float sr, float) { shaper.design(sr); }
    void set(std::span<const float> p, float sr) {
        highpass_coeffs(tight, sr, 30.0f * std::pow(13.333333f, clamp01(p[4])), 1.4f);
        // The more drive, the darker the input: the cutoff falls from 10000 Hz at p[0] = 0 to 3000
        // Hz at 1, which restrains fizz at high gain.
        lowpass_coeffs(pre, sr, 3000.0f * std::pow(3.3333333f, clamp01(1.0f - p[0])), 1.4f);
        drive = db(38.0f * p[0] + 12.0f);
        clip = p[5];
        // This control works backwards: 0 leaves the filter open at 8000 Hz and 1 closes it to 500
        // Hz.
        lowpass_coeffs(filter, sr, 500.0f * std::pow(2.0f, 4.0f * clamp01(1.0f - p[1])), 1.414f);
        high_shelf_coeffs(tone, sr, 2000.0f, (p[2] - 0.5f) * 16.0f);
        level = 0.5f * db((p[3] - 0.5f) * 20.0f);
    }
    float tick(float x) {
        const float a = pre.step(tight.step(x)) * drive;
        const float blend = clip;
        const float b = shaper.step(a, [blend](float v) {
            const float s = soft_clip3(v);
            // Crossfades from the soft curve at blend 0 to a hard limit at 1, where an input of 3
            // becomes exactly 1.
            return s + (std::clamp(v, -1.0f, 1.0f) - s) * blend;
        });
        return tone.step(filter.step(b)) * level;
    }
};

// Two fuzz voicings share this state. One uses a single asymmetric clipper and a lowpass; the
// other cascades two clippers and blends a low and a high band.
struct FuzzChannel {
    Biquad input_cut;
    float gate = 0.0f, gain = 1.0f, h = 1.0f;
    bool two_stage = false;
    OversampledShaper stage1, stage2;
    Biquad tone_low, tone_high;
    float blend = 0.5f;
    Biquad low_cut;
    float level = 0.4f;

    FuzzChannel(float sr, float) {
        stage1.design(sr);
        stage2.design(sr);
    }
    void set(std::span<const float> p, float sr) {
        two_stage = p[5] >= 0.5f;
        // p[1] changes meaning with the voicing: low/high blend when two_stage is set, otherwise a
        // lowpass cutoff from 1000 to 8000 Hz. tone_high is not updated in the second case because
        // tick does not use it there.
        if (two_stage) {
            highpass_coeffs(input_cut, sr, 40.0f, 1.4f);
            gain = db(30.0f * p[0] + 10.0f);
            lowpass_coeffs(tone_low, sr, 1500.0f, 1.414f);
            highpass_coeffs(tone_high, sr, 1500.0f, 1.414f);
        } else {
            highpass_coeffs(input_cut, sr, 60.0f, 1.4f);
            gain = db(38.0f * p[0] + 8.0f);
            lowpass_coeffs(tone_low, sr, 1000.0f * std::pow(2.0f, 3.0f * clamp01(p[1])), 1.414f);
        }
        h = 0.8f * p[3] + 0.6f;
        // Squaring gives finer control of small gates: 0.5 yields 0.0625.
        gate = 0.25f * p[4] * p[4];
        blend = p[1];
        highpass_coeffs(low_cut, sr, 20.0f, 1.414f);
        level = 0.45f * db((p[2] - 0.5f) * 20.0f);
    }
    float tick(float x) {
        const float u = input_cut.step(x);
        // Subtracting the gate from the magnitude, rather than just muting below it, avoids a jump
        // at the edge. With gate 0.1, an input of -0.3 becomes -0.2.
        float v = std::fabs(u) < gate ? 0.0f : std::copysign(std::fabs(u) - gate, u);
        v *= gain;
        float w;
        if (!two_stage) {
            const float hh = h;
            w = tone_low.step(stage1.step(v, [hh](float s) { return soft_clip3_asym(s, hh); }));
        } else {
            const float w1 = stage1.step(v, soft_clip3);
            // The extra factor of 8 drives the second clipper much harder than the first one's
            // output alone would.
            const float w2 = stage2.step(8.0f * w1, soft_clip3);
            const float lo = tone_low.step(w2), hi = tone_high.step(w2);
            w = (lo + (hi - lo) * blend) * 0.8f;
        }
        return low_cut.step(w) * level;
    }
};

}  // namespace

std::unique_ptr<RigBlock> make_compressor(float sr) { return std::make_unique<PerChannel<CompressorChannel>>(sr); }
std::unique_ptr<RigBlock> make_boost(float sr) { return std::make_unique<PerChannel<BoostChannel>>(sr); }
std::unique_ptr<RigBlock> make_overdrive(float sr) { return std::make_unique<PerChannel<OverdriveChannel>>(sr); }
std::unique_ptr<RigBlock> make_distortion(float sr) { return std::make_unique<PerChannel<DistortionChannel>>(sr); }
std::unique_ptr<RigBlock> make_fuzz(float sr) { return std::make_unique<PerChannel<FuzzChannel>>(sr); }

}  // namespace tovu::daw::rig
