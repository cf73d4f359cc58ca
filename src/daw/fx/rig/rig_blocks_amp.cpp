// Amp, Cab, EQ and Wah.
#include "daw/fx/rig/rig_dsp.h"
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw::rig {
namespace {

// One channel of a two-stage amp. The bass, mid and treble filters sit between the clippers, so
// they change what the power stage distorts, while presence and top cut shape the already clipped
// sound.
struct AmpChannel {
    Biquad input_cut, bright;
    float pre_gain = 2.0f;
    OversampledShaper pre_stage;
    Biquad interstage, bass, mid, treble;
    float power_drive = 1.0f;
    OversampledShaper power_stage;
    float sag_env = 0.0f, sag = 0.3f, sag_attack = 0.01f, sag_release = 0.001f;
    Biquad presence, top_cut;
    float level = 1.0f;

    // The shapers are designed here only; set recomputes the filters and sag times but leaves the
    // shapers alone.
    AmpChannel(float sr, float) {
        pre_stage.design(sr);
        power_stage.design(sr);
    }
    void set(std::span<const float> p, float sr) {
        const float gain = p[0], channel = p[6];
        float in_cut, inter, scale;
        // The channel control picks one of three voicings. Gain 0.5 gives a pre_gain of 3.3, 10 or
        // 33.5, and the low cuts rise with it so that bass does not swamp the clippers. The
        // smaller scale offsets the louder output of the driven voicings.
        if (channel < 0.34f) {
            pre_gain = 5.0f * gain + 0.8f, in_cut = 60.0f, inter = 40.0f, power_drive = 1.0f, scale = 1.0f;
        } else if (channel < 0.67f) {
            pre_gain = 16.0f * gain + 2.0f, in_cut = 70.0f, inter = 80.0f, power_drive = 3.0f, scale = 0.55f;
        } else {
            pre_gain = 55.0f * gain + 6.0f, in_cut = 90.0f, inter = 150.0f, power_drive = 8.0f, scale = 0.45f;
        }
        highpass_coeffs(input_cut, sr, in_cut, 1.4f);
        // Bright fades as gain rises: with p[8] at 1 the shelf goes from 9 at zero gain to 2.7 at
        // full gain.
        high_shelf_coeffs(bright, sr, 3200.0f, 9.0f * p[8] * (1.0f - 0.7f * gain));
        highpass_coeffs(interstage, sr, inter, 1.4f);
        low_shelf_coeffs(bass, sr, 110.0f, (p[1] - 0.5f) * 24.0f);
        peaking_coeffs(mid, sr, 550.0f, 1.4f, (p[2] - 0.5f) * 20.0f);
        high_shelf_coeffs(treble, sr, 3000.0f, (p[3] - 0.5f) * 24.0f);
        // Neutral at 0.4 rather than 0.5, so the range is -8 to +12.
        high_shelf_coeffs(presence, sr, 4500.0f, (p[4] - 0.4f) * 20.0f);
        // The first term takes over at sample rates below 18750, keeping the cutoff under half the
        // rate.
        lowpass_coeffs(top_cut, sr, std::min(0.4f * sr, 7500.0f), 1.414f);
        sag = p[7];
        level = db((p[5] - 0.5f) * 18.0f) * scale;
        sag_attack = time_coeff(0.04f, sr);
        sag_release = time_coeff(0.25f, sr);
    }
    float tick(float x) {
        const float a = bright.step(input_cut.step(x)) * pre_gain;
        const float b = pre_stage.step(a, [](float v) { return soft_clip3_asym(v, 0.8f); });
        const float c = treble.step(mid.step(bass.step(interstage.step(b)))) * power_drive;
        const float p = power_stage.step(c, soft_clip3);
        // The envelope is taken before the sag divider, so sag does not feed back into its own
        // measurement.
        sag_env = follow_envelope(sag_env, p, sag_attack, sag_release);
        // A loud passage lowers the level going into the last clipper. With sag and sag_env both
        // 1, the factor on p drops from 1.6 to about 0.73, and it recovers at the release speed.
        const float q = soft_clip3(1.6f * p / (1.0f + 1.2f * sag * sag_env)) / 1.6f;
        return top_cut.step(presence.step(q)) * level;
    }
};

// Frequencies, Q and gains for one cabinet; set turns them into the first six filter sections.
struct CabModel {
    float thump, res_f, res_q, res_g, mid_f, mid_g, pres_f, pres_g, top_f;
};
constexpr CabModel kCabs[5] = {
    {90, 110, 1.2f, 4, 700, -2, 2800, 4, 5500},  {80, 100, 1.1f, 3, 600, -3, 2500, 4, 5200},
    {75, 95, 1.0f, 5, 450, -3, 2200, 5, 4800},   {110, 150, 0.9f, 2, 900, -2, 3000, 3, 5800},
    {100, 120, 1.1f, 3, 1000, -1, 1800, 5, 4200},
};

// A cabinet as eight filters in series, followed by two short echoes for the room.
struct CabChannel {
    DelayLine room_line;
    Biquad sections[8];
    float room = 0.0f, tap1 = 30.0f, tap2 = 80.0f, level = 1.0f;

    CabChannel(float sr, float) { room_line.init(0.006f, sr, 8); }
    void set(std::span<const float> p, float sr) {
        // Adding 0.5 before the floor rounds to the nearest model: p[0] of 0.25 gives 1.5 and so
        // model 1. A negative or NaN position falls to model 0, and the upper limit keeps k inside
        // kCabs.
        const float pos = 4.0f * p[0] + 0.5f;
        const unsigned k = std::min(pos > 0.0f ? static_cast<unsigned>(std::floor(pos)) : 0u, 4u);
        const CabModel& m = kCabs[k];
        const float mic = p[1];
        highpass_coeffs(sections[0], sr, m.thump, 1.6f);
        peaking_coeffs(sections[1], sr, m.res_f, 2.0f * m.res_q, m.res_g + 2.0f * mic);
        peaking_coeffs(sections[2], sr, m.mid_f, 2.0f, m.mid_g);
        // Raising mic lowers this peak from +3 to -3 around the model's value, while the resonance
        // grows and the top cutoff falls from 1.3 to 0.7 times top_f, so the sound darkens.
        peaking_coeffs(sections[3], sr, m.pres_f, 2.4f, m.pres_g + 3.0f - 6.0f * mic);
        const float top = m.top_f * (1.3f - 0.6f * mic);
        // Both lowpasses share one cutoff. 1.0824 and 2.6132 are twice the two Q values of a
        // fourth-order Butterworth filter, so the pair acts as a single steeper rolloff.
        lowpass_coeffs(sections[4], sr, top, 1.0824f);
        lowpass_coeffs(sections[5], sr, top, 2.6132f);
        // User low cut from 20 to 300 Hz, followed by a user high cut from 2500 to 12000 Hz, both
        // with even steps in pitch.
        highpass_coeffs(sections[6], sr, 20.0f * std::pow(15.0f, clamp01(p[2])), 1.414f);
        lowpass_coeffs(sections[7], sr, 2500.0f * std::pow(4.8f, clamp01(p[3])), 1.414f);
        room = p[5];
        tap1 = 0.0008f * sr;
        tap2 = 0.0021f * sr;
        level = db((p[4] - 0.5f) * 20.0f + 1.0f);
    }
    float tick(float x) {
        float y = x;
        for (Biquad& b : sections) y = b.step(y);
        const float n2 = room_line.max_delay();
        // The taps are read before y is pushed, so they hold earlier filtered samples only. The
        // clamp keeps them within the line.
        const float t1 = room_line.read(std::clamp(tap1, 1.0f, n2), room_line.w);
        const float t2 = room_line.read(std::clamp(tap2, 1.0f, n2), room_line.w);
        room_line.push(y);
        return (y + room * (0.3f * t1 + 0.18f * t2)) * level;
    }
};

struct EqChannel {
    Biquad bands[5];
    float level = 1.0f;

    EqChannel(float, float) {}
    void set(std::span<const float> p, float sr) {
        constexpr float kFreqs[5] = {100, 400, 800, 1600, 3200};
        // Each band is flat at 0.5 and spans -12 to +12; 0.75 gives +6.
        for (int i = 0; i < 5; ++i) peaking_coeffs(bands[i], sr, kFreqs[i], 2.0f, (p[i] - 0.5f) * 24.0f);
        level = db((p[5] - 0.5f) * 24.0f);
    }
    float tick(float x) {
        for (Biquad& b : bands) x = b.step(x);
        return x * level;
    }
};

// A resonant bandpass built as a state-variable filter. ic1 and ic2 are its integrator states, and
// a1 to a3 are derived from cutoff and k.
struct WahChannel {
    float ic1 = 0.0f, ic2 = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float envelope = 0.0f, attack = 0.1f, release = 0.01f;
    float position = 0.5f, position_coeff = 0.01f;
    float pedal = 0.5f, autow = 0.0f, sens = 0.5f, q = 4.0f, mix = 1.0f, level = 1.0f;
    std::uint32_t counter = 0;
    float sample_rate;

    WahChannel(float sr, float) : sample_rate(sr) {}
    void set(std::span<const float> p, float sr) {
        sample_rate = sr;
        pedal = p[0], autow = p[1], sens = p[2];
        attack = time_coeff(0.003f, sr);
        release = time_coeff(0.02f * std::pow(20.0f, clamp01(p[3])), sr);
        q = 9.0f * p[4] + 1.5f;
        mix = p[5];
        level = db((p[6] - 0.5f) * 18.0f);
        position_coeff = time_coeff(0.004f, sr);
    }
    float tick(float x) {
        envelope = follow_envelope(envelope, x, attack, release);
        // The envelope part is capped at 1 before autow scales it, so autow sets how far playing
        // can push the pedal. With pedal 0.2, autow 0.5, sens 0.5 and envelope 0.1 the target is
        // 0.6 * 0.5 + 0.2 = 0.5.
        const float target = std::clamp(std::min(12.0f * sens * envelope, 1.0f) * autow + pedal, 0.0f, 1.0f);
        position += (target - position) * position_coeff;
        // The power and tangent are costly, so they run once in eight samples. The counter starts
        // at 0, which fills the coefficients before their first use.
        if (counter == 0) {
            // Position 0 to 1 covers 350 to 2200 Hz.
            const float fc = std::clamp(350.0f * std::pow(6.285714f, clamp01(position)), 20.0f, 0.45f * sample_rate);
            const float g = std::tan(kPi * fc / sample_rate);
            k = 1.0f / std::max(q, 0.3f);
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }
        counter = (counter + 1) % 8;
        const float e = x - ic2;
        const float bp = a1 * ic1 + a2 * e;
        const float lp = ic2 + a2 * ic1 + a3 * e;
        // Trapezoidal integrator update: each state is reflected about its new output, so bp and
        // lp must both be computed from the old states first.
        ic1 = flush(2.0f * bp - ic1);
        ic2 = flush(2.0f * lp - ic2);
        // The bandpass peaks at 1 / k, so multiplying by k holds the peak at 2.5 for whatever q is
        // set.
        const float wah = 2.5f * k * bp;
        return (x + (wah - x) * mix) * level;
    }
};

}  // namespace

std::unique_ptr<RigBlock> make_amp(float sr) { return std::make_unique<PerChannel<AmpChannel>>(sr); }
std::unique_ptr<RigBlock> make_cab(float sr) { return std::make_unique<PerChannel<CabChannel>>(sr); }
std::unique_ptr<RigBlock> make_eq(float sr) { return std::make_unique<PerChannel<EqChannel>>(sr); }
std::unique_ptr<RigBlock> make_wah(float sr) { return std::make_unique<PerChannel<WahChannel>>(sr); }

}  // namespace tovu::daw::rig
