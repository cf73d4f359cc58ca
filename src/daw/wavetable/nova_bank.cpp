/*
 * Computes 48 built-in wavetables from formulas and keeps each one after its first use.
 * nova_bank_table clamps the number, has nova_bank_frame called for a series of positions x, and
 * stores the finished table in a static slot shared by later callers. A frame is made either in
 * time, sample by sample, or as a list of harmonic amplitudes that harmonics_with_phases_to_frame
 * turns into one cycle by an inverse FFT. The formulas are written for x from 0 to 1, and
 * nova_bank_frame doesn't clamp it.
 */
#include "daw/wavetable/nova_bank.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "daw/dsp/fft.h"
#include "seqhelp/partial_spectra.h"
#include "seqhelp/wavetable_frames.h"

namespace tovu::daw {
namespace {

// The literals 2048, 1024 and 1023 further down assume a frame size of 2048 and have to change
// with it.
constexpr std::size_t kNb = kWavetableFrameSize;
constexpr float kNbPi = 3.14159265358979323846f;
constexpr float kNbTwoPi = 6.28318530717958647692f;

// The position in this list is the table's number. nova_bank_frame picks its formula by comparing
// the name, so renaming an entry here without its branch there would send it to the final fallback
// formula.
constexpr NovaTableEntry kNovaTables[48] = {
    {"Basic Shapes", "basic"},    {"Saw Stack", "basic"},        {"Pulse Width", "basic"},
    {"Mirror Saw", "basic"},      {"Harmonic Sweep", "harmonic"}, {"Odd Harmonics", "harmonic"},
    {"Even Harmonics", "harmonic"}, {"Sine Partials", "harmonic"}, {"Saw Octaves", "harmonic"},
    {"Hollow Saw", "harmonic"},   {"Sync Saw", "sync"},          {"Sync Sine", "sync"},
    {"Sync Square", "sync"},      {"Vowel AEIOU", "vowel"},      {"Talk Box", "vowel"},
    {"Yoi", "vowel"},             {"Choir Ah", "vowel"},         {"Zarad Formant", "growl"},
    {"Riddim Square", "growl"},   {"Neuro Grind", "growl"},      {"Screech", "growl"},
    {"Wub Sweep", "growl"},       {"FM 1:1", "fm"},              {"FM 2:1", "fm"},
    {"FM 3:2", "fm"},             {"FM Feedback", "fm"},         {"FM Bass", "fm"},
    {"Metallic", "metal"},        {"Bell Partials", "metal"},    {"Glass", "metal"},
    {"Spectral Noise", "metal"},  {"Chip Pulse", "digital"},     {"4-bit Ramp", "digital"},
    {"Bitcrush Saw", "digital"},  {"Digital Steps", "digital"},  {"Fold Sine", "dist"},
    {"Fold Saw", "dist"},         {"Tanh Drive", "dist"},        {"Asym Drive", "dist"},
    {"Dirty Square", "dist"},     {"Organ Drawbars", "organ"},   {"Additive Pad", "organ"},
    {"Brass Swell", "organ"},     {"Pluck Decay", "organ"},      {"Phase Distort", "phase"},
    {"Reso Saw", "phase"},        {"Comb Saw", "phase"},         {"Formant Pulse", "phase"},
};

// Each row is one vowel as three pairs of frequency and amplitude. Neighbouring rows are blended
// by vowel_formants, so the order of the rows is the path of a sweep.
constexpr float kNovaBankVowels[5][6] = {
    {800, 1.0f, 1150, 0.5f, 2900, 0.12f}, {400, 1.0f, 1700, 0.35f, 2600, 0.15f},
    {280, 1.0f, 2250, 0.25f, 2950, 0.15f}, {450, 1.0f, 800, 0.6f, 2830, 0.05f},
    {325, 1.0f, 700, 0.2f, 2530, 0.03f},
};

inline float nb_frac(float u) { return seqhelp::frame_frac(u); }
inline float nb_saw(float u) { return seqhelp::frame_saw(u); }
inline float nb_sq(float u) { return nb_frac(u) < 0.5f ? 1.0f : -1.0f; }
// A wrapped phase of 0 gives -1, 0.25 gives 0 and 0.5 gives the peak of 1.
inline float nb_tri(float u) { return 1.0f - 4.0f * std::fabs(nb_frac(u) - 0.5f); }
inline float nb_round(float v) { return std::round(v); }  // halves away from zero
inline float nb_clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// The cap lets x = 1 fall in the last segment, with fraction 1, instead of opening one more. Zero
// and negative values give 0 before the unsigned cast.
inline std::size_t nb_index(float v, std::size_t max) {
    const float f = std::floor(v);
    return f <= 0.0f ? 0 : std::min(static_cast<std::size_t>(f), max);
}

float formant_weight(float h, float f0, float q, std::span<const std::pair<float, float>> fs) {
    float w = 0.0f;
    for (const auto& [f, a] : fs) {
        const float width = (0.08f * f + 60.0f) / q;
        const float d = (f0 * h - f) / width;
        w += a / (1.0f + d * d);
    }
    return w;
}

// A frame drawn sample by sample from the phase t.
template <class F>
WavetableFrame nb_drawn(F&& f) {
    WavetableFrame out(kNb);
    // The phase stops at 2047/2048 and never reaches 1, so the first sample isn't repeated when
    // the cycle loops.
    for (std::size_t n = 0; n < kNb; ++n) out[n] = f(static_cast<float>(n) * (1.0f / 2048.0f));
    return out;
}

// A frame from one of the per-sample generators, over the whole cycle.
template <class G, class... P>
WavetableFrame nb_generated(G&& generator, const P&... params) {
    WavetableFrame out;
    // reserve leaves the frame empty; the generator itself has to append the kNb samples.
    out.reserve(kNb);
    generator(params..., 0, static_cast<seqhelp::FrameIndex>(kNb), out);
    return out;
}

// A frame from one of the partial-list steps over partials 1..count.
template <class Step>
WavetableFrame nb_partials(Step step, float x, seqhelp::Partial count) {
    std::vector<float> a;
    a.reserve(static_cast<std::size_t>(count));
    // The step fills a so that a[0] belongs to partial 1, the layout harmonics_to_frame expects.
    step(x, 1, count, a);
    return harmonics_to_frame(a);
}

// The law gets the harmonic number twice: as a float for arithmetic and as an integer for exact
// tests such as odd or even.
WavetableFrame nb_spectrum(std::size_t count, const auto& law) {
    std::vector<float> a(count);
    for (std::size_t h = 1; h <= count; ++h) a[h - 1] = law(static_cast<float>(h), h);
    return harmonics_to_frame(a);
}

}  // namespace

std::span<const NovaTableEntry> nova_table_list() { return kNovaTables; }

// The product wraps modulo 2^32, and because the factor is odd, different n stay different. The
// same n gives the same value on each call, so tables built from it are repeatable.
float table_hash01(std::uint32_t n) { return seqhelp::partial_noise(n * 0x9E3779B9u); }

WavetableFrame harmonics_to_frame(std::span<const float> amps) {
    // No phases means phase 0 for each harmonic, a sum of plain sines.
    return harmonics_with_phases_to_frame(amps, {});
}

WavetableFrame harmonics_with_phases_to_frame(std::span<const float> amps,
                                              std::span<const float> phases) {
    std::vector<float> re(kNb, 0.0f), im(kNb, 0.0f);
    // Harmonic 1024 would be its own mirror bin in a 2048 frame, so the list is cut at 1023 and
    // further amplitudes are ignored. Bin 0 stays zero, which keeps the frame free of a constant
    // offset.
    const std::size_t m = std::min<std::size_t>(amps.size(), 1023);
    for (std::size_t h = 1; h <= m; ++h) {
        const float a = amps[h - 1];
        if (a == 0.0f) continue;
        // A phase list shorter than the amplitudes is allowed; the harmonics beyond it get phase
        // 0.
        const float phi = h <= phases.size() ? phases[h - 1] : 0.0f;
        // Bin h and its mirror are complex conjugates, which makes the inverse transform real, so
        // re alone is the frame. The pair adds up to a * sin(2 pi h n / 2048 + phi); the factor
        // 1024, half the frame size, suits an inverse that divides by the size.
        re[h] = re[kNb - h] = 1024.0f * a * std::sin(phi);
        im[h] = -1024.0f * a * std::cos(phi);
        im[kNb - h] = 1024.0f * a * std::cos(phi);
    }
    fft_radix2(re, im, true);
    return re;
}

Formants vowel_formants(float p) {
    const float pp = nb_clamp(p, 0.0f, 1.0f) * 4.0f;
    // The cap at 3 keeps row i + 1 inside the table: p = 1 uses rows 3 and 4 with u = 1, which is
    // exactly row 4.
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(pp), 3);
    const float u = pp - static_cast<float>(i);
    Formants out;
    for (std::size_t k = 0; k < 3; ++k) {
        const float f0 = kNovaBankVowels[i][2 * k], f1 = kNovaBankVowels[i + 1][2 * k];
        const float a0 = kNovaBankVowels[i][2 * k + 1], a1 = kNovaBankVowels[i + 1][2 * k + 1];
        // Frequencies move by equal ratios and amplitudes in a straight line. For p = 0.375, pp is
        // 1.5, so the first formant lies halfway between 400 and 280 by ratio, at about 335.
        out[k] = {f0 * std::pow(f1 / f0, u), a0 + (a1 - a0) * u};
    }
    return out;
}

// The same blend as in vowel_formants, between two given sets. Frequencies in a must not be zero,
// because the ratio divides by them.
Formants interpolate_formants(const Formants& a, const Formants& b, float u) {
    Formants out;
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = {a[k].first * std::pow(b[k].first / a[k].first, u),
                  a[k].second + (b[k].second - a[k].second) * u};
    return out;
}

WavetableFrame formant_source_frame(std::span<const std::pair<float, float>> formants, float f0,
                                    float q) {
    return nb_spectrum(200, [&](float h, std::size_t) {
        // The constant 0.015 keeps harmonics far from a formant faintly present, and the power of
        // h makes higher ones weaker.
        return (0.015f + formant_weight(h, f0, q, formants)) / std::pow(h, 0.6f);
    });
}

// A number above 47 gives the last table's frame. The branches are tried in turn by name, and x
// moves each formula from one end of its sound to the other.
WavetableFrame nova_bank_frame(unsigned i, float x) {
    const std::string_view name = kNovaTables[std::min(i, 47u)].name;
    // Splits x into three equal segments for a crossfade through four shapes. x = 0.5 gives 1.5,
    // so segment 1 with f = 0.5. The segment is at most 2, so callers can read entry s + 1 of a
    // four-entry array.
    auto seg3 = [&](float& f) {
        const std::size_t s = nb_index(3.0f * x, 2);
        f = 3.0f * x - static_cast<float>(s);
        return s;
    };
    if (name == "Basic Shapes") {
        float f;
        const std::size_t s = seg3(f);
        return nb_drawn([&](float t) {
            // The order is the order of the sweep: sine at x = 0, triangle at 1/3, saw at 2/3 and
            // square at 1.
            const float shapes[4] = {std::sin(kNbTwoPi * t), nb_tri(t), nb_saw(t), nb_sq(t)};
            return (1.0f - f) * shapes[s] + f * shapes[s + 1];
        });
    }
    if (name == "Saw Stack") {
        std::vector<float> a, ph;
        seqhelp::saw_stack_amplitude(x, 1, 256, a);
        // This table needs its own phases, so amplitudes and phases are made over the same range
        // of partials and passed on together.
        seqhelp::saw_stack_phase(x, 1, 256, ph);
        return harmonics_with_phases_to_frame(a, ph);
    }
    if (name == "Pulse Width") {
        const float w = 0.5f - 0.47f * x;
        return nb_generated(seqhelp::nova_frame_pulse_width, w);
    }
    if (name == "Mirror Saw") {
        const float w = 0.999f - 0.499f * x;
        return nb_generated(seqhelp::nova_frame_mirror_saw, w);
    }
    if (name == "Harmonic Sweep") {
        // n reaches 64 at x = 1, equal to the number of partials requested below; raising one
        // calls for raising the other.
        const float n = 1.0f + 63.0f * x;
        return nb_partials(seqhelp::harmonic_sweep_amplitude, n, 64);
    }
    if (name == "Odd Harmonics") {
        const float n = 1.0f + 80.0f * x;
        return nb_partials(seqhelp::odd_harmonics_amplitude, n, 81);
    }
    if (name == "Even Harmonics") return nb_partials(seqhelp::even_harmonics_amplitude, x, 64);
    if (name == "Sine Partials") {
        // One moving partial is shared between two neighbours over a fixed fundamental. x = 0.25
        // gives p = 5.5, so partials 5 and 6 get 0.35 each. The 17th slot exists because x = 1
        // gives n = 16 and still writes a[16], with weight 0.
        std::vector<float> a(17, 0.0f);
        a[0] = 1.0f;
        const float p = 2.0f + 14.0f * x;
        const std::size_t n = static_cast<std::size_t>(p);
        const float f = p - static_cast<float>(n);
        a[n - 1] += 0.7f * (1.0f - f);
        if (n < 17) a[n] += 0.7f * f;
        return harmonics_to_frame(a);
    }
    if (name == "Saw Octaves") return nb_generated(seqhelp::nova_frame_saw_octaves, x);
    if (name == "Hollow Saw") {
        const float w = 0.05f + 0.45f * x;
        return nb_generated(seqhelp::nova_frame_hollow_saw, w);
    }
    if (name == "Sync Saw") {
        const float k = 1.0f + 7.0f * x;
        return nb_generated(seqhelp::nova_frame_sync_saw, k);
    }
    if (name == "Sync Sine") {
        const float k = 1.0f + 6.0f * x;
        return nb_generated(seqhelp::nova_frame_sync_sine, k);
    }
    if (name == "Sync Square") {
        const float k = 1.0f + 5.0f * x;
        return nb_generated(seqhelp::nova_frame_sync_square, k);
    }
    if (name == "Vowel AEIOU") {
        const auto f = vowel_formants(x);
        return formant_source_frame(f, 110.0f, 1.0f);
    }
    if (name == "Talk Box") {
        // Positions on the vowel scale that fall exactly on rows 3, 0, 2, 0 and 4. Each quarter of
        // x blends straight from one stop to the next without passing the rows between: x = 0.375
        // is halfway between rows 0 and 2.
        constexpr float kStops[5] = {0.75f, 0.0f, 0.5f, 0.0f, 1.0f};
        const std::size_t i2 = nb_index(4.0f * x, 3);
        const float f = 4.0f * x - static_cast<float>(i2);
        const auto fs = interpolate_formants(vowel_formants(kStops[i2]), vowel_formants(kStops[i2 + 1]), f);
        return formant_source_frame(fs, 90.0f, 1.8f);
    }
    if (name == "Yoi") {
        // Runs backwards through the vowels, from 1 to 0.75 in the first half of x and on to 0.25
        // in the second, twice as fast. Both expressions give 0.75 at x = 0.5, so there is no
        // jump.
        const float p = x < 0.5f ? 1.0f - 0.5f * x : 1.25f - x;
        const auto fs = vowel_formants(p);
        std::vector<float> a(200);
        for (std::size_t k = 1; k <= 200; ++k) {
            const float h = static_cast<float>(k);
            // Even harmonics are reduced to 0.55, which leans the tone towards the odd ones.
            a[k - 1] = (0.015f + formant_weight(h, 80.0f, 1.6f, fs)) / std::pow(h, 0.45f) * (k % 2 == 0 ? 0.55f : 1.0f);
        }
        // The fundamental is raised after the formula, so it stays strong wherever the formants
        // are.
        a[0] += 0.3f;
        return harmonics_to_frame(a);
    }
    if (name == "Choir Ah") {
        // The factor 0.2 keeps the sweep between the first two vowel rows, ending four fifths of
        // the way to the second.
        const auto fs = vowel_formants(0.2f * x);
        return nb_spectrum(120, [&](float h, std::size_t) {
            return (0.015f + formant_weight(h, 220.0f, 1.0f, fs)) / std::pow(h, 1.1f);
        });
    }
    if (name == "Zarad Formant") {
        // F rises three octaves, from 300 to 2400, and the second peak follows at 2.6 times that,
        // up to 6240. The 220 harmonics of 70 reach 15,400, so both peaks stay inside the
        // spectrum.
        const float F = 300.0f * std::exp2(3.0f * x);
        const std::pair<float, float> fs[2] = {{F, 1.0f}, {2.6f * F, 0.5f}};
        std::vector<float> a(220);
        for (std::size_t k = 1; k <= 220; ++k) {
            const float h = static_cast<float>(k);
            a[k - 1] = (0.015f + formant_weight(h, 70.0f, 2.2f, fs)) / std::pow(h, 0.3f);
        }
        a[0] += 0.5f;
        return harmonics_to_frame(a);
    }
    if (name == "Riddim Square") {
        const std::pair<float, float> fs[1] = {{200.0f * std::pow(10.0f, x), 1.0f}};
        return nb_spectrum(220, [&](float h, std::size_t k) {
            // Even harmonics are zero, as in a square wave, and one peak moving from 200 to 2000
            // colours the odd ones.
            return k % 2 == 1 ? 2.0f * (0.365f + formant_weight(h, 60.0f, 3.0f, fs)) / h : 0.0f;
        });
    }
    if (name == "Neuro Grind") {
        // r is rounded to whole numbers from 1 to 12 and so moves in jumps, while e glides from 0
        // to 0.9.
        const float r = nb_round(1.0f + 11.0f * x), e = 0.9f * x;
        return nb_generated(seqhelp::nova_frame_neuro_grind, e, r, x);
    }
    if (name == "Screech") {
        // With q = 4 the peak at 1200 is only 39 wide, less than the spacing of 100 between
        // harmonics, so it lifts just a few of them at a time.
        const float F = 1200.0f * std::pow(3.0f, x);
        const std::pair<float, float> fs[2] = {{F, 1.0f}, {1.5f * F, 0.6f}};
        return nb_spectrum(250, [&](float h, std::size_t) {
            return (0.055f + formant_weight(h, 100.0f, 4.0f, fs)) / std::pow(h, 0.25f);
        });
    }
    if (name == "Wub Sweep") {
        const float c = 1.5f * std::pow(60.0f, x);
        return nb_spectrum(200, [&](float h, std::size_t) {
            const float r = h / c;
            const float d = (1.0f - r * r);
            // A resonant low-pass over a 1/h spectrum. At the cutoff, r = 1, the resonance is 1 /
            // 0.25 = 4, and the cap trims the slightly higher peak just below it. The term with r
            // to the fourth halves the level there and steepens the fall above.
            return std::min(1.0f / std::sqrt(0.0625f * r * r + d * d), 4.0f) / (1.0f + r * r * r * r) / h;
        });
    }
    if (name == "FM 1:1") {
        const float I = 6.0f * x;
        return nb_generated(seqhelp::nova_frame_fm_one_one, I);
    }
    if (name == "FM 2:1") {
        const float I = 5.0f * x;
        return nb_generated(seqhelp::nova_frame_fm_two_one, I);
    }
    if (name == "FM 3:2") {
        const float I = 4.0f * x;
        return nb_generated(seqhelp::nova_frame_fm_three_two, I);
    }
    if (name == "FM Feedback") {
        const float b = 1.4f * x;
        return nb_generated(seqhelp::nova_frame_fm_feedback, b);
    }
    if (name == "FM Bass") {
        // b grows with the square of x, so it comes in later than a: x = 0.5 gives a = 1.5 but b =
        // 0.625.
        const float a = 3.0f * x, b = 2.5f * x * x;
        return nb_generated(seqhelp::nova_frame_fm_bass, a, b);
    }
    if (name == "Metallic") {
        std::vector<float> a(128, 0.0f);
        a[0] = 0.6f;
        for (std::uint32_t h = 2; h <= 128; ++h) {
            // Each harmonic has two fixed pseudo-random values, one for each end of the sweep, and
            // x blends between them. Those at or below 0.72 are silenced, so the set of sounding
            // harmonics changes along the table.
            const float v = x * table_hash01(17 * h + 99) + (1.0f - x) * table_hash01(31 * h + 3);
            a[h - 1] = v > 0.72f ? v / std::sqrt(static_cast<float>(h)) : 0.0f;
        }
        return harmonics_to_frame(a);
    }
    if (name == "Bell Partials") {
        std::vector<float> a(22, 0.0f);
        a[0] = 1.0f;
        const float g = 0.2f + 0.8f * x;
        constexpr std::pair<std::size_t, float> kP[] = {{2, 0.55f}, {3, 0.5f}, {5, 0.45f}, {7, 0.4f},
                                                        {9, 0.35f}, {13, 0.3f}, {17, 0.25f}, {21, 0.2f}};
        // x scales the upper partials together from 0.2 to 1 of their listed levels; the
        // fundamental stays at 1.
        for (auto [h, v] : kP) a[h - 1] = v * g;
        return harmonics_to_frame(a);
    }
    if (name == "Glass") {
        const float k = 4.0f + 20.0f * x;
        return nb_spectrum(64, [&](float h, std::size_t i) {
            // The fundamental is fixed, so the pitch stays anchored while a bump centred on k
            // moves from harmonic 4 to 24. Three harmonics from its centre the bump has dropped
            // from 0.8 to about 0.29.
            if (i == 1) return 0.5f;
            const float d = (h - k) / 3.0f;
            return 0.8f * std::exp(-d * d);
        });
    }
    if (name == "Spectral Noise") {
        // The seed is a whole number from 0 to 15, shared by amplitudes and phases. Positions that
        // round to the same seed give the same frame.
        const auto s = static_cast<std::uint32_t>(nb_round(15.0f * x));
        std::vector<float> a, ph;
        seqhelp::spectral_noise_amplitude(s, 1, 250, a);
        seqhelp::spectral_noise_phase(s, 1, 250, ph);
        return harmonics_with_phases_to_frame(a, ph);
    }
    if (name == "Chip Pulse") {
        float f;
        const std::size_t s = seg3(f);
        return nb_drawn([&](float t) {
            auto P = [&](float w) { return t < w ? 1.0f : -1.0f; };
            // Three pulses with 50, 25 and 12.5 percent duty, then a triangle rounded to quarter
            // steps: 0.6 becomes 2.4, rounds to 2 and gives 0.5.
            const float shapes[4] = {P(0.5f), P(0.25f), P(0.125f), nb_round(4.0f * nb_tri(t)) / 4.0f};
            return (1.0f - f) * shapes[s] + f * shapes[s + 1];
        });
    }
    if (name == "4-bit Ramp") {
        const float L = 16.0f - 12.0f * x;
        return nb_generated(seqhelp::nova_frame_four_bit_ramp, L);
    }
    if (name == "Bitcrush Saw") {
        // L falls exponentially from 128 at x = 0 to about 1.41 at x = 1.
        const float L = std::exp2(7.0f - 6.5f * x);
        return nb_generated(seqhelp::nova_frame_bitcrush_saw, L);
    }
    if (name == "Digital Steps") {
        // S halves with each quarter of x, from 64 down to 4 at x = 1.
        const float S = std::max(64.0f * std::exp2(-4.0f * x), 3.0f);
        return nb_generated(seqhelp::nova_frame_digital_steps, S);
    }
    if (name == "Fold Sine") {
        const float g = 1.0f + 7.0f * x;
        return nb_generated(seqhelp::nova_frame_fold_sine, g);
    }
    if (name == "Fold Saw") {
        const float g = 1.0f + 5.0f * x;
        return nb_generated(seqhelp::nova_frame_fold_saw, g, x);
    }
    if (name == "Tanh Drive") {
        const float d = 1.0f + 20.0f * x;
        return nb_generated(seqhelp::nova_frame_tanh_drive, d);
    }
    if (name == "Asym Drive") {
        const float d = 1.0f + 10.0f * x;
        return nb_generated(seqhelp::nova_frame_asym_drive, d, x);
    }
    if (name == "Dirty Square") {
        const float d = 1.0f + 8.0f * x, L = std::exp2(10.0f - 6.0f * x);
        return nb_generated(seqhelp::nova_frame_dirty_square, x, d, L);
    }
    if (name == "Organ Drawbars") {
        // The harmonic each of the nine bars sounds; the highest, 16, sets the size of the
        // amplitude list below.
        constexpr std::size_t kBars[9] = {1, 2, 3, 4, 6, 8, 10, 12, 16};
        constexpr float kReg[4][9] = {{8, 8, 0, 0, 0, 0, 0, 0, 0}, {8, 8, 8, 0, 0, 0, 0, 0, 0},
                                      {8, 8, 8, 6, 0, 4, 0, 0, 0}, {8, 8, 8, 8, 8, 8, 8, 8, 8}};
        float f;
        const std::size_t s = seg3(f);
        std::vector<float> a(16, 0.0f);
        for (std::size_t b = 0; b < 9; ++b)
            a[kBars[b] - 1] = (kReg[s][b] * (1.0f - f) + kReg[s + 1][b] * f) * 0.125f * 0.6f;
        return harmonics_to_frame(a);
    }
    if (name == "Additive Pad") return nb_partials(seqhelp::additive_pad_amplitude, x, 48);
    if (name == "Brass Swell") {
        const float N = 3.0f + 40.0f * x;
        return nb_spectrum(120, [&](float h, std::size_t) {
            const float d = (h - 12.0f) / 6.0f;
            // N widens the spectrum from about 3 to 43 harmonics, and the bump around harmonic 12
            // grows with x up to a factor of 1.8.
            return (1.0f + 0.8f * x * std::exp(-d * d)) * std::exp(-(h / N) * (h / N)) / h;
        });
    }
    if (name == "Pluck Decay") {
        // The sweep goes from bright to dull: k falls from 122 at x = 0 to 2 at x = 1.
        const float k = 2.0f + 120.0f * (1.0f - x);
        return nb_spectrum(200, [&](float h, std::size_t) { return std::exp(-h / k) / h; });
    }
    if (name == "Phase Distort") {
        const float d = 0.5f - 0.48f * x;
        return nb_generated(seqhelp::nova_frame_phase_distort, d);
    }
    if (name == "Reso Saw") {
        const float r = 1.0f + 12.0f * x;
        return nb_generated(seqhelp::nova_frame_reso_saw, r);
    }
    if (name == "Comb Saw") {
        const float c = 0.02f + 0.3f * x;
        // Harmonics vanish where h * c is a whole number and a half: with c = 0.02 at x = 0 these
        // are 25, 75, 125 and 175. A larger c moves the notches closer together.
        return nb_spectrum(200, [&](float h, std::size_t) { return std::fabs(0.5f * std::cos(kNbTwoPi * h * c) + 0.5f) / h; });
    }
    // "Formant Pulse"
    const float w = 0.5f - 0.4f * x, F = 400.0f * std::pow(6.0f, x);
    return nb_spectrum(200, [&](float h, std::size_t) {
        const float d = (100.0f * h - F) / ((0.08f * F + 60.0f) / 2.0f);
        return (0.415f + 1.0f / (1.0f + d * d)) * std::fabs(std::sin(kNbPi * h * w)) / h;
    });
}

WavetablePtr nova_bank_table(unsigned number) {
    const unsigned i = std::min(number, 47u);
    // One flag per table, so a thread building one table doesn't hold up threads asking for
    // another. Threads that want the same table wait until it is finished and then read the slot
    // without a lock.
    static std::array<std::once_flag, 48> once;
    static std::array<WavetablePtr, 48> slots;
    std::call_once(once[i], [i] {
        std::vector<WavetableFrame> frames;
        seqhelp::nova_table_frame_set([i](float position) { return nova_bank_frame(i, position); }, 0, 16, frames);
        auto built = wavetable_from_samples(frames, "");
        // The std::get below throws unless built holds a Wavetable, so when the frames are refused
        // a single plain sine cycle is built in their place.
        if (!std::holds_alternative<Wavetable>(built)) {
            WavetableFrame sine(kNb);
            for (std::size_t n = 0; n < kNb; ++n) sine[n] = std::sin(kNbTwoPi * static_cast<float>(n) / 2048.0f);
            built = wavetable_from_samples(std::vector<WavetableFrame>{sine}, "");
        }
        // The table is const from here on, since all callers share it. The static slot keeps it
        // alive after the callers release their pointers.
        slots[i] = std::make_shared<const Wavetable>(std::move(std::get<Wavetable>(built)));
    });
    return slots[i];
}

}  // namespace tovu::daw
