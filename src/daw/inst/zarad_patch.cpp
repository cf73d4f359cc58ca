// The Zarad's patch: defaults, the quantised modulation depths, the
// built-in tables, the factory bank and the style-and-seed generator.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/inst/param_names.h"
#include "daw/inst/synth_support.h"
#include "daw/inst/zarad.h"
#include "daw/inst/zarad_index.h"
#include "daw/patch/bank_texts.h"
#include "daw/patch/patch_text.h"
#include "daw/patch/preset_fx_table.h"

namespace tovu::daw {
namespace {

// Rows follow the order of the target enum in zarad_index.h and columns are step counts one to
// four, so growl_step_depth can index by target and steps minus one. A new target needs its row at
// the matching place, or its depth is read in another target's unit.
constexpr std::array<std::array<float, 4>, 16> kStepDepth = {{
    {50.0f, 300.0f, 1200.0f, 2400.0f},   // p pitch, cents
    {0.1f, 0.25f, 0.5f, 1.0f},           // w position
    {0.1f, 0.25f, 0.5f, 1.0f},           // f oscillator B FM
    {600.0f, 1500.0f, 3000.0f, 6000.0f}, // c cutoff, cents
    {1.6f, 4.0f, 8.0f, 16.0f},           // q
    {0.1f, 0.25f, 0.5f, 1.0f},           // v vowel
    {3.0f, 7.5f, 15.0f, 30.0f},          // d drive
    {0.1f, 0.25f, 0.5f, 1.0f},           // a amplitude
    {0.1f, 0.25f, 0.5f, 1.0f},           // n pan
    {240.0f, 600.0f, 1200.0f, 2400.0f},  // r LFO 1 rate, cents
    {100.0f, 300.0f, 1200.0f, 2400.0f},  // k comb, cents
    {0.1f, 0.25f, 0.5f, 1.0f},           // o fold
    {10.0f, 50.0f, 200.0f, 800.0f},      // s shift, Hz
    {0.1f, 0.25f, 0.5f, 1.0f},           // i FM index
    {0.1f, 0.25f, 0.5f, 1.0f},           // e reverb send
    {0.1f, 0.25f, 0.5f, 1.0f},           // y delay send
}};

// One xorshift32 step per draw; u in [0, 1).
struct GrowlDraw {
    // Must not be zero: xorshift maps zero to zero, and every later draw would be 0. growl_patch
    // replaces a zero start state by 1.
    std::uint32_t state;
    double u() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 4294967296.0;
    }
    // Uses exactly one draw whatever the limits are. The sequence of calls is therefore part of
    // what a seed means: adding, dropping or moving one changes the values drawn after it.
    float range(double lo, double hi) { return static_cast<float>(lo + (hi - lo) * u()); }
    int coin() { return static_cast<int>(std::floor(2.0 * u())); }
    bool one_in_three() { return std::floor(3.0 * u()) == 0.0; }
    // Entries are equally likely, so repeating one raises its weight: in {0, 1, 1, 7, 8} the value
    // 1 comes up two times in five. The cap at N - 1 keeps the index inside the list whatever the
    // multiplication rounds to.
    template <std::size_t N>
    float pick(const std::array<double, N>& list) {
        const auto i = std::min(static_cast<std::size_t>(std::floor(static_cast<double>(N) * u())), N - 1);
        return static_cast<float>(list[i]);
    }
};

// Keeps the presets in the order of the bank text and moves the parameter vectors out of the split
// result instead of copying them.
std::vector<BankPreset> build_growl_bank() {
    std::vector<BankPreset> bank;
    for (auto& [name, patch] : split_named_patch_bank(zarad_bank_text()))
        bank.push_back(BankPreset{name, std::move(patch.params)});
    return bank;
}

}  // namespace

// Starts from zeros and sets just the values that differ, so a position missing below means 0.
// Depth cells are the exception to zero meaning off, which is why they get their own loop.
GrowlPatch growl_patch_default() {
    using namespace gz;
    GrowlPatch p(kGrowlParams, 0.0f);
    // Fractions put a stepped control exactly on a choice. b_rat 1/7 times 7 rounds to index 1,
    // which is ratio 1 in the render code, and tempo 4/7 gives 60 + 140 * 4/7 = 140 BPM.
    const std::pair<std::size_t, float> fixed[] = {
        {detn, 0.2f},  {b_rat, 1.0f / 7.0f}, {sub, 0.5f},    {cut, 0.4f},     {res, 0.3f},
        {vow, 0.5f},   {drv, 0.3f},          {amp_a, 0.02f}, {amp_d, 0.4f},   {amp_s, 1.0f},
        {amp_r, 0.2f}, {env_a, 0.01f},       {env_d, 0.35f}, {env_s, 0.0f},   {env_r, 0.2f},
        {glid, 0.15f}, {wide, 0.2f},         {verb, 0.1f},   {out, 0.8f},     {tempo, 4.0f / 7.0f},
        {bend, 0.5f},  {t_rate, 0.5f},       {t_glid, 0.3f}, {t_len, 1.0f},   {t_res, 0.4f},
        {t_sh, 0.5f},  {c_tune, 0.5f},       {c_fb, 0.8f},   {c_damp, 0.25f}, {fshift, 0.5f},
        {penv, 0.5f},  {pdec, 0.3f},         {mb_xo, 0.4f},  {formant, 0.5f}, {s_width, 0.5f},
        {tilt, 0.5f},  {fm_r1, 1.0f / 15.0f}, {fm_r2, 1.0f / 15.0f}, {fm_r3, 0.2f},
        {fm_r4, 1.0f / 15.0f}, {fm_2, 0.6f}, {fm_idx, 0.5f},
    };
    for (const auto& [i, v] : fixed) p[i] = v;
    // Length 0.2 is index 1 of 0..5, one beat; 0.5 is linear interpolation; 1 turns looping on.
    // The trigger flag and the sixteen points stay zero, so an untouched LFO puts out 0.
    for (std::size_t l = 0; l < 4; ++l) {
        const std::size_t b = kGrowlLfoBase + 20 * l;
        p[b] = 0.2f;
        p[b + 1] = 0.5f;
        p[b + 2] = 1.0f;
    }
    // Seven sources times sixteen targets. The neutral depth is 0.5, which growl_depth_step reads
    // as zero steps; a cell left at 0 would mean minus four steps, the deepest negative
    // modulation.
    for (std::size_t i = 0; i < 112; ++i) p[kGrowlDepthBase + i] = 0.5f;
    constexpr float kSteps[16] = {0.0f, 0.5f, 1.0f, 0.75f, 0.25f, 0.5f, 0.75f, 1.0f,
                                  0.0f, 0.25f, 0.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (std::size_t i = 0; i < 16; ++i) p[kGrowlTalkSteps + i] = kSteps[i];
    return p;
}

// Gives the size of a depth without its sign. Zero steps give 0, and larger arguments are capped
// at the last row or column: target 3 with two steps is 1500 cents, and nine steps count as four.
float growl_step_depth(unsigned target, unsigned steps) {
    if (steps == 0) return 0.0f;
    return kStepDepth[std::min(target, 15u)][std::min(steps, 4u) - 1];
}

int growl_depth_step(float v) { return static_cast<int>(std::round(v * 8.0f - 4.0f)); }

// The first call computes the tables, and the language makes that initialisation happen once even
// with several threads. Later calls return the same object, so pointers into it, such as the one
// render keeps in its Frame, stay valid.
const GrowlTables& growl_builtin_tables() {
    static const GrowlTables tables = [] {
        GrowlTables t;
        // Highest partial kept at each level. voice_sources chooses a level by how many harmonics
        // fit under its frequency limit, so its thresholds must match this list.
        constexpr int kLimit[6] = {32, 16, 8, 4, 2, 1};
        const auto& sine = [](double x) { return std::sin(2.0 * std::numbers::pi * x); };
        for (unsigned shape = 0; shape < 4; ++shape)
            for (unsigned frame = 0; frame < 2; ++frame) {
                const auto a = wave_partials(shape, frame == 1);
                std::array<std::vector<double>, 6> sums;
                for (auto& s : sums) s.assign(2048, 0.0);
                for (std::size_t i = 0; i < 2048; ++i)
                    for (int k = 1; k <= 32; ++k) {
                        const double v = a[static_cast<std::size_t>(k)] * sine(static_cast<double>(k) * i / 2048.0);
                        // Each partial is computed once and added to the levels that admit it:
                        // partial 5 goes into levels 0, 1 and 2 and is left out from level 3 on.
                        for (std::size_t l = 0; l < 6; ++l)
                            if (k <= kLimit[l]) sums[l][i] += v;
                    }
                // The small start value prevents a division by zero if a spectrum has no partials.
                double peak = 1e-6;
                for (double v : sums[0]) peak = std::max(peak, std::fabs(v));
                // All levels are divided by the peak of the full one. With a peak of its own per
                // level, the shared partials would change loudness whenever a rising note moves to
                // the next level.
                for (std::size_t l = 0; l < 6; ++l) {
                    auto& out = t.cycles[shape][frame][l];
                    out.resize(2048);
                    for (std::size_t i = 0; i < 2048; ++i) out[i] = static_cast<float>(sums[l][i] / peak);
                }
            }
        return t;
    }();
    return tables;
}

// The text is parsed on the first call. The vector is not changed afterwards, so the returned span
// stays valid for later use.
std::span<const BankPreset> growl_factory_bank() {
    static const std::vector<BankPreset> bank = build_growl_bank();
    return bank;
}

// Writes one LFO's four header values and sixteen points. The state is passed by reference because
// shapes 5 and 6 draw from the caller's random sequence, eight and sixteen numbers; the other
// shapes draw none.
void growl_set_lfo_shape(GrowlPatch& patch, unsigned lfo, unsigned length, float interpolation, bool loop,
                         bool trig, unsigned shape, std::uint32_t& state) {
    const std::size_t b = kGrowlLfoBase + 20 * std::min(lfo, 3u);
    // Stored as a fraction of the highest index, 5, which compute_lfo_values multiplies back and
    // rounds: index 2 becomes 0.4 and selects two beats.
    patch[b] = static_cast<float>(std::min(length, 5u)) / 5.0f;
    patch[b + 1] = interpolation;
    patch[b + 2] = loop ? 1.0f : 0.0f;
    patch[b + 3] = trig ? 1.0f : 0.0f;
    GrowlDraw g{state};
    constexpr float kPattern[8] = {0.0f, 1.0f, 0.25f, 0.75f, 0.5f, 1.0f, 0.0f, 0.5f};
    float pair = 0.0f;
    for (unsigned i = 0; i < 16; ++i) {
        // Runs from 0 to 15/16, so the rising ramp of shape 2 ends at 0.9375. In a loop,
        // interpolation leads from the last point back to the first.
        const float x = static_cast<float>(i) / 16.0f;
        float v;
        switch (shape) {
            case 0: v = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * x); break;
            case 1: v = 1.0f - std::fabs(2.0f * x - 1.0f); break;
            case 2: v = x; break;
            case 3: v = 1.0f - x; break;
            case 4: v = x < 0.5f ? 1.0f : 0.0f; break;
            case 5:
                // Draws on even points and repeats the value on the odd one, so gates last at
                // least two points. A point pair is high with a chance of 55 percent.
                if (i % 2 == 0) pair = g.u() > 0.45 ? 1.0f : 0.0f;
                v = pair;
                break;
            case 6: v = static_cast<float>(g.u()); break;
            case 7: v = kPattern[i % 8]; break;
            // Rises to 1 at point 8, then falls half as fast, to 0.5625 at point 15.
            default: v = x < 0.5f ? std::min(2.0f * x, 1.0f) : 1.0f - (x - 0.5f); break;
        }
        patch[b + 4 + i] = v;
    }
    // Hands the advanced state back. Without this the caller's next draws would repeat the numbers
    // just used for the points.
    state = g.state;
}

// Rebuilds the whole patch from a seed and returns the style used. Common values are drawn first,
// the style then overrides some, and a few extras follow. An overridden draw still counts, since
// the later values depend on how many came before.
unsigned Zarad::growl_patch(std::uint32_t seed, std::optional<unsigned> style_in) {
    using namespace gz;
    // The unsigned arithmetic wraps, and the odd multiplier maps different seeds to different
    // states. Exactly one seed lands on zero, which the next step replaces by 1.
    std::uint32_t s = seed * 0x9E3779B1u + 0x9E3779B9u;
    if (s == 0) s = 1;
    GrowlDraw g{s};
    // Discards six draws, so the first value used comes from a state that has already been mixed
    // several times.
    for (int i = 0; i < 6; ++i) g.u();
    // Output level, tempo, both wheels and hold belong to the player's setup, so they survive the
    // reset to defaults.
    const float keep[5] = {patch_[out], patch_[tempo], patch_[bend], patch_[whl], patch_[hold]};
    patch_ = growl_patch_default();
    auto& p = patch_;
    p[out] = keep[0];
    p[tempo] = keep[1];
    p[bend] = keep[2];
    p[whl] = keep[3];
    p[hold] = keep[4];
    // The style is drawn only if none was given. An explicit style thus shifts the sequence by one
    // draw, and passing back the returned style with the same seed does not recreate the same
    // patch.
    unsigned style = style_in ? std::min(*style_in, 9u)
                              : static_cast<unsigned>(std::min(std::floor(10.0 * g.u()), 9.0));
    p[table] = g.pick(std::array<double, 4>{0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0});
    p[pos] = g.range(0.0, 0.7);
    p[detn] = g.range(0.1, 0.55);
    p[sub] = g.range(0.3, 0.7);
    p[cut] = g.range(0.3, 0.7);
    p[res] = g.range(0.2, 0.5);
    p[drv] = g.range(0.25, 0.55);
    p[shaper] = g.pick(std::array<double, 3>{0.0, 0.5, 1.0});
    p[glid] = g.range(0.05, 0.3);
    p[wide] = g.range(0.1, 0.4);
    p[verb] = g.range(0.05, 0.25);
    // One draw shared by the styles: each uses it for one leading trait, such as the LFO length in
    // wobble or the sync amount in screech.
    const double o = g.u();
    auto lfo = [&](unsigned k, unsigned len, float interp, bool loop, bool trig, unsigned shape) {
        growl_set_lfo_shape(p, k, len, interp, loop, trig, shape, g.state);
    };
    const auto vowels = std::array<double, 5>{0.0, 0.25, 0.5, 0.75, 1.0};
    switch (style) {
        case 0: {  // wobble
            // Lengths 1 and 2 appear twice and so are twice as likely as 0 and 3.
            constexpr unsigned kLen[6] = {0, 1, 1, 2, 2, 3};
            const unsigned len = kLen[std::min(static_cast<int>(std::floor(6.0 * o)), 5)];
            const float interp = g.coin() == 1 ? 0.5f : 1.0f;
            const auto shape = static_cast<unsigned>(g.pick(std::array<double, 5>{0, 1, 1, 7, 8}));
            lfo(0, len, interp, true, false, shape);
            const auto shape2 = static_cast<unsigned>(g.pick(std::array<double, 3>{0, 1, 6}));
            // Successive length indices double in beats, so the second LFO lasts twice as long as
            // the first.
            lfo(1, std::min(len + 1, 4u), 0.5f, true, false, shape2);
            p[cut] = g.range(0.12, 0.35);
            p[res] = g.range(0.3, 0.6);
            p[drv] = g.range(0.35, 0.7);
            p[sub] = g.range(0.5, 0.85);
            p[depth(0, 3)] = g.pick(std::array<double, 3>{0.75, 0.875, 1.0});
            p[depth(1, 1)] = g.pick(std::array<double, 3>{0.625, 0.75, 0.875});
            if (g.one_in_three()) p[depth(0, 6)] = 0.625f;
            break;
        }
        case 1: {  // talk
            p[talk] = static_cast<float>(0.7 + 0.3 * o);
            p[t_rate] = g.pick(std::array<double, 3>{0.5, 0.75, 1.0});
            p[t_glid] = g.range(0.05, 0.55);
            p[t_res] = g.range(0.3, 0.8);
            p[t_sh] = g.range(0.4, 0.7);
            p[kGrowlTalkSteps] = g.pick(vowels);
            // Step 0 is drawn beforehand so that there is something to repeat. Later steps pick
            // afresh with a chance of 65 percent or hold the vowel before them, which gives longer
            // syllables.
            for (std::size_t i = 1; i < 16; ++i)
                p[kGrowlTalkSteps + i] = g.u() > 0.35 ? g.pick(vowels) : p[kGrowlTalkSteps + i - 1];
            p[cut] = g.range(0.45, 0.75);
            p[detn] = g.range(0.2, 0.5);
            p[wide] = g.range(0.15, 0.5);
            break;
        }
        case 2: {  // screech
            p[sync] = static_cast<float>(0.3 + 0.45 * o);
            p[s_mod] = g.range(0.3, 1.0);
            const auto l3 = static_cast<unsigned>(g.pick(std::array<double, 3>{0, 1, 2}));
            const auto shape = static_cast<unsigned>(g.pick(std::array<double, 3>{2, 1, 7}));
            // The third LFO needs no matrix depth here: voice_sources adds it to the sync ratio
            // directly, scaled by s_mod.
            lfo(2, l3 + 1, 0.5f, true, false, shape);
            const int c = g.coin();
            lfo(0, c ? 2 : 1, 1.0f, true, false, 0);
            p[table] = g.pick(std::array<double, 3>{1.0 / 3.0, 2.0 / 3.0, 1.0});
            p[cut] = g.range(0.6, 0.85);
            p[drv] = g.range(0.5, 0.8);
            p[shaper] = g.coin() ? 1.0f : 0.5f;
            p[depth(0, 3)] = 0.75f;
            break;
        }
        case 3: {  // riddim
            lfo(0, std::floor(2.0 * o) >= 1.0 ? 2 : 1, 0.0f, true, false, 5);
            const auto l2 = static_cast<unsigned>(g.pick(std::array<double, 3>{0, 1, 2}));
            const auto shape = static_cast<unsigned>(g.pick(std::array<double, 3>{0, 1, 2}));
            lfo(1, l2 + 1, 1.0f, true, false, shape);
            // Zero is not off: it reads as minus four steps on amplitude, while 0.5 would leave
            // the level alone.
            p[depth(0, 7)] = 0.0f;
            p[depth(1, 3)] = g.coin() ? 0.875f : 0.75f;
            p[cut] = g.range(0.35, 0.6);
            p[drv] = g.range(0.5, 0.75);
            p[shaper] = g.coin() ? 1.0f : 0.5f;
            if (g.one_in_three()) {
                p[talk] = g.range(0.25, 0.5);
                p[t_rate] = 0.75f;
            }
            break;
        }
        case 4: {  // lead
            p[stack] = static_cast<float>(std::min(std::floor(5.0 * o), 4.0) / 4.0);
            p[detn] = g.range(0.4, 0.85);
            p[sub] = g.range(0.0, 0.2);
            p[cut] = g.range(0.55, 0.85);
            p[amp_s] = 1.0f;
            p[amp_r] = g.range(0.15, 0.35);
            p[glid] = g.range(0.15, 0.4);
            p[verb] = g.range(0.2, 0.4);
            p[dely] = g.range(0.0, 0.3);
            lfo(0, 2, 1.0f, true, false, 0);
            p[depth(0, 0)] = 0.625f;
            if (g.coin() == 0) p[sync] = g.range(0.3, 0.6);
            break;
        }
        case 5: {  // pad
            // The added 1 skips the first choice, plain unison, so a pad gets one of the four
            // stacked intervals.
            p[stack] = static_cast<float>((std::min(std::floor(4.0 * o), 3.0) + 1.0) / 4.0);
            p[detn] = g.range(0.45, 0.8);
            p[amp_a] = g.range(0.4, 0.65);
            p[amp_d] = 0.5f;
            p[amp_s] = 1.0f;
            p[amp_r] = g.range(0.45, 0.7);
            p[sub] = g.range(0.1, 0.3);
            p[cut] = g.range(0.45, 0.7);
            p[wide] = g.range(0.4, 0.7);
            p[verb] = g.range(0.35, 0.6);
            p[drv] = g.range(0.05, 0.25);
            lfo(0, 4, 1.0f, true, false, g.coin() == 1 ? 8 : 0);
            p[depth(0, 3)] = 0.75f;
            if (g.coin() == 0) {
                p[talk] = g.range(0.3, 0.6);
                p[t_rate] = 0.0f;
                p[t_glid] = g.range(0.7, 0.95);
            }
            break;
        }
        case 6: {  // pluck
            p[amp_d] = static_cast<float>(0.25 + 0.2 * o);
            p[amp_s] = 0.0f;
            p[amp_r] = g.range(0.05, 0.2);
            p[env_d] = g.range(0.2, 0.4);
            p[cut] = g.range(0.3, 0.55);
            p[res] = g.range(0.3, 0.55);
            p[depth(4, 3)] = g.coin() ? 1.0f : 0.875f;
            if (g.one_in_three()) p[sync] = g.range(0.3, 0.6);
            break;
        }
        case 7: {  // sub
            p[table] = 0.0f;
            p[pos] = 0.0f;
            p[sub] = static_cast<float>(0.75 + 0.2 * o);
            p[cut] = g.range(0.14, 0.28);
            p[drv] = g.range(0.15, 0.5);
            p[amp_d] = g.range(0.6, 0.9);
            p[amp_s] = g.range(0.6, 0.95);
            const int c = g.coin();
            // Looping is off, so the falling ramp runs through once and then holds its last point,
            // bending the pitch down at the start of a note.
            lfo(0, c ? 2 : 1, 0.5f, false, true, 3);
            p[depth(0, 0)] = g.coin() ? 1.0f : 0.875f;
            break;
        }
        case 8: {  // fm
            p[b_wave] = std::floor(2.0 * o) >= 1.0 ? 1.0f : 0.0f;
            // The listed numbers are indices into the ratio table, not ratios: 3 / 7 selects index
            // 3, which is ratio 2.
            p[b_rat] = g.pick(std::array<double, 5>{1, 3, 4, 5, 7}) / 7.0f;
            p[b_fm] = g.range(0.35, 0.85);
            p[b_lvl] = g.range(0.0, 0.3);
            p[cut] = g.range(0.6, 0.9);
            p[drv] = g.range(0.1, 0.4);
            p[amp_d] = g.range(0.35, 0.7);
            p[amp_s] = g.range(0.0, 0.4);
            p[amp_r] = g.range(0.25, 0.5);
            p[verb] = g.range(0.25, 0.5);
            // Values below 0.5 are negative, one to three steps, so the envelope lowers oscillator
            // B's FM while it is open.
            p[depth(4, 2)] = g.pick(std::array<double, 3>{0.375, 0.25, 0.125});
            lfo(0, 2, 1.0f, true, false, 0);
            p[depth(0, 2)] = g.coin() ? 0.75f : 0.625f;
            break;
        }
        default: {  // vox
            style = 9;
            p[ftype] = 1.0f;
            p[res] = static_cast<float>(0.35 + 0.3 * o);
            p[vow] = g.range(0.0, 0.3);
            p[talk] = g.range(0.3, 0.6);
            p[t_rate] = g.pick(std::array<double, 3>{0.25, 0.5, 0.75});
            p[t_glid] = g.range(0.3, 0.8);
            for (std::size_t i = 0; i < 16; ++i) p[kGrowlTalkSteps + i] = g.pick(vowels);
            const int c = g.coin();
            const auto shape = static_cast<unsigned>(g.pick(std::array<double, 3>{2, 7, 8}));
            lfo(0, c ? 2 : 1, 0.5f, true, true, shape);
            p[depth(0, 5)] = g.coin() ? 1.0f : 0.875f;
            break;
        }
    }
    const bool comb_styles = style == 0 || style == 3 || style == 2 || style == 8;
    // The short circuit means that only these styles use up a draw. Swapping the operands would
    // change the later values of the other styles.
    if (comb_styles && g.one_in_three()) {
        p[comb] = g.range(0.25, 0.6);
        // Around 0.5 the range is 48 semitones, so the choices tune the comb to the note, an
        // octave above it or six semitones above it.
        p[c_tune] = g.pick(std::array<double, 3>{0.5, 0.75, 0.625});
        p[c_fb] = g.range(0.75, 0.95);
        p[depth(1, 10)] = g.pick(std::array<double, 3>{0.625, 0.75, 0.875});
    }
    if ((style == 1 || style == 3 || style == 2) && g.one_in_three()) p[fold] = g.range(0.15, 0.5);
    if ((style == 4 || style == 7 || style == 6) && g.one_in_three()) {
        p[penv] = g.range(0.55, 0.75);
        p[pdec] = g.range(0.1, 0.25);
    }
    if (style == 4 || style == 5) p[uni] = g.pick(std::array<double, 3>{1.0 / 3.0, 2.0 / 3.0, 1.0});
    if (g.coin() == 0) p[depth(5, 6)] = 0.625f;
    p[depth(6, 3)] = 0.75f;
    // Without this flag render would go on using the depths derived from the previous patch.
    matrix_dirty_ = true;
    // Clears the echoes of the old patch and restarts the four LFO clocks, so the new sound begins
    // from a defined point.
    std::fill(delay_line_.begin(), delay_line_.end(), 0.0f);
    lfo_clock_.fill(0.0);
    return style;
}

bool Zarad::randomize(std::uint32_t seed) {
    growl_patch(seed, std::nullopt);
    return true;
}

}  // namespace tovu::daw
