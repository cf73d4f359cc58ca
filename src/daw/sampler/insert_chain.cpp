/*
 * Runs a stereo signal, one sample pair per call, through a chain of effects whose settings can be
 * reached by name or by index. insert_chain_process applies the stages in a fixed order and skips
 * those at their neutral setting. Filter memories, envelopes and delay lines live in InsertChain
 * and carry over between calls, so separate signals need separate chains. The echo and reverb
 * lines are sized from the sample rate on first use, so the rate must be set before then.
 */
#include "daw/sampler/insert_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
namespace {

// The order must match the cases of field(): the name at position i labels the setting that case i
// returns.
constexpr std::array<std::string_view, 14> kInsertChainNames = {
    "fx filter", "fx cutoff", "fx reso", "fx drive", "fx crush", "fx rate", "fx punch",
    "fx squash", "fx echo",   "fx time", "fx fb",    "fx verb",  "fx size", "fx widen",
};

// One template serves both const and mutable settings. An index above 12 falls through to widen,
// so range checks are left to the callers.
template <typename P>
auto& field(P& p, std::size_t i) {
    switch (i) {
        case 0: return p.filter;
        case 1: return p.cutoff;
        case 2: return p.reso;
        case 3: return p.drive;
        case 4: return p.crush;
        case 5: return p.rate;
        case 6: return p.punch;
        case 7: return p.squash;
        case 8: return p.echo;
        case 9: return p.time;
        case 10: return p.fb;
        case 11: return p.verb;
        case 12: return p.size;
        default: return p.widen;
    }
}

}  // namespace

std::span<const std::string_view> insert_param_names() { return kInsertChainNames; }

// Writing through this reference bypasses the clamping that the two setters apply.
float& insert_param_at(InsertParams& p, std::size_t index) { return field(p, index); }
float insert_param_at(const InsertParams& p, std::size_t index) { return field(p, index); }

std::array<ParamView, 14> insert_params_list(const InsertParams& p) {
    std::array<ParamView, 14> out{};
    for (std::size_t i = 0; i < kInsertChainNames.size(); ++i) out[i] = {kInsertChainNames[i], field(p, i)};
    return out;
}

// The result tells whether the name is known, not whether the value was stored: a value that
// param_value_usable rejects leaves the setting alone and still returns true.
bool insert_params_set(InsertParams& p, std::string_view name, float value) {
    for (std::size_t i = 0; i < kInsertChainNames.size(); ++i) {
        if (kInsertChainNames[i] != name) continue;
        if (param_value_usable(value)) field(p, i) = clamp01(value);
        return true;
    }
    return false;
}

bool insert_params_set_index(InsertParams& p, std::size_t index, float value) {
    if (index >= kInsertChainNames.size()) return false;
    if (param_value_usable(value)) field(p, index) = clamp01(value);
    return true;
}

// Cutoff, reso, time, fb and size are left out because they only shape a stage that another
// setting switches on. The thresholds must agree with those in insert_chain_process, or a stage
// could be skipped while set.
bool insert_chain_is_active(const InsertParams& p) {
    return !(p.filter < 0.25f && p.drive <= 0.0f && p.crush <= 0.0f && p.rate <= 0.0f &&
             std::fabs(p.punch - 0.5f) < 0.01f && p.squash <= 0.0f && p.echo <= 0.0f && p.verb <= 0.0f &&
             std::fabs(p.widen - 0.5f) < 0.01f);
}

InsertChain insert_chain_new(float sample_rate) {
    InsertChain c;
    c.sample_rate = sample_rate;
    return c;
}

namespace {

// Delay lengths in samples at 44100 Hz. They differ so that the repeats of the parallel combs do
// not fall on the same samples.
constexpr unsigned kCombBases[4] = {1116, 1188, 1277, 1356};
constexpr unsigned kAllPassBases[2] = {556, 441};
constexpr std::size_t kInsertChainStereoSpread = 23;

// At 48000 Hz base 1116 becomes 1214, and 1237 with the stereo spread. The minimum of 8 means a
// line is never empty, so index 0 is valid from the start.
std::size_t insert_line_length(unsigned base, float scale, std::size_t extra) {
    return std::max<std::size_t>(static_cast<std::size_t>(std::floor(static_cast<float>(base) * scale)), 8) + extra;
}

// Stores the four left combs before the four right ones, and the all-passes likewise;
// insert_reverb finds them by side * 4 + i and side * 2 + i.
void make_reverb(InsertChain& c) {
    const float z = std::max(c.sample_rate / 44100.0f, 0.25f);
    for (std::size_t side = 0; side < 2; ++side)
        for (unsigned b : kCombBases)
            c.combs.push_back({std::vector<float>(insert_line_length(b, z, side * kInsertChainStereoSpread)), 0, 0.0f});
    for (std::size_t side = 0; side < 2; ++side)
        for (unsigned b : kAllPassBases)
            c.all_passes.push_back({std::vector<float>(insert_line_length(b, z, side * kInsertChainStereoSpread)), 0});
}

// The old value is read before its slot is overwritten, which makes the delay equal to the line's
// length. The smoothed store in the feedback path makes high frequencies fade sooner than low
// ones.
float comb_step(CombLine& comb, float in, float feedback) {
    const float y = comb.line[comb.index];
    comb.store = 0.3f * comb.store + 0.7f * y;
    comb.line[comb.index] = in + feedback * comb.store;
    if (++comb.index == comb.line.size()) comb.index = 0;
    return y;
}

float all_pass_step(AllPassLine& ap, float x) {
    const float y = ap.line[ap.index];
    ap.line[ap.index] = x + 0.5f * y;
    if (++ap.index == ap.line.size()) ap.index = 0;
    return y - x;
}

void insert_filter(InsertChain& c, float& L, float& R) {
    const InsertParams& s = c.settings;
    const float sr = c.sample_rate;
    // The cutoff rises exponentially: 0 gives 30 Hz, 0.5 about 735 Hz and 1 gives 18000 Hz. The
    // cap on the next line keeps the tangent away from its pole at half the sample rate.
    float fc = 30.0f * std::pow(600.0f, clamp01(s.cutoff));
    fc = std::min(fc, 0.45f * sr);
    const float g = std::tan(std::numbers::pi_v<float> * fc / sr);
    // Damping runs from 2 down to 0.1; it stays above zero, so full resonance still dies away.
    const float k = 2.0f - 1.9f * clamp01(s.reso);
    const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    float* ch[2] = {&L, &R};
    for (int i = 0; i < 2; ++i) {
        const float x = *ch[i];
        const float t = x - c.ic2[i];
        const float band = a1 * c.ic1[i] + a2 * t;
        const float low = c.ic2[i] + a2 * c.ic1[i] + a3 * t;
        // Both memories are updated only after band and low have been computed from their old
        // values.
        c.ic1[i] = 2.0f * band - c.ic1[i];
        c.ic2[i] = 2.0f * low - c.ic2[i];
        // Below 0.5 the output is low-pass, below 0.75 high-pass, and from there band-pass, scaled
        // by k so that its peak stays at unity gain.
        if (s.filter < 0.5f) *ch[i] = low;
        else if (s.filter < 0.75f) *ch[i] = x - k * band - low;
        else *ch[i] = k * band;
    }
}

void insert_rate_crush(InsertChain& c, float& L, float& R) {
    const InsertParams& s = c.settings;
    if (s.rate > 0.0f) {
        c.hold_count += 1.0f;
        const float T = 1.0f + 15.0f * s.rate;
        if (c.hold_count >= T) {
            // Subtracting T instead of clearing the count keeps the fraction. With T = 2.5 new
            // samples are taken after 3 calls, then 2, then 3, which averages out to T.
            c.hold_count -= T;
            c.held = {L, R};
        } else {
            L = c.held[0];
            R = c.held[1];
        }
    }
    if (s.crush > 0.0f) {
        // Sets the number of steps per unit: crush 1 gives q = 4, so values round to multiples of
        // 0.25, while crush near 0 gives about 16384.
        const float q = std::exp2(15.0f - 12.0f * s.crush) / 2.0f;
        L = std::round(L * q) / q;
        R = std::round(R * q) / q;
    }
}

// Compares a fast and a slow level follower: fast above slow marks an attack, the reverse a decay.
// Punch above 0.5 lifts attacks and lowers decays, below 0.5 the opposite. At punch 1 with fast
// 0.5 and slow 0.1, A is about 3.33 and the gain about 3.67. The 0.02 terms keep the ratios finite
// in silence.
float insert_punch_gain(InsertChain& c, float L, float R) {
    const float sr = c.sample_rate;
    const float level = (std::fabs(L) + std::fabs(R)) / 2.0f;
    const float cf = std::exp(-1.0f / (0.0008f * sr)), cs = std::exp(-1.0f / (0.02f * sr));
    c.punch_fast += (level - c.punch_fast) * (1.0f - cf);
    c.punch_slow += (level - c.punch_slow) * (1.0f - cs);
    const float a = 2.0f * (c.settings.punch - 0.5f);
    const float A = std::clamp((c.punch_fast - c.punch_slow) / (c.punch_slow + 0.02f), 0.0f, 4.0f);
    const float S = std::clamp((c.punch_slow - c.punch_fast) / (c.punch_fast + 0.02f), 0.0f, 4.0f);
    return std::clamp(1.0f + a * (0.8f * A - 0.35f * S), 0.2f, 4.0f);
}

float insert_squash_gain(InsertChain& c, float L, float R) {
    const float sr = c.sample_rate;
    const float q = c.settings.squash;
    const float peak = std::max(std::fabs(L), std::fabs(R));
    // The envelope follows rising peaks within about 1 ms and falls over about 120 ms.
    const float coeff = peak > c.squash_env ? std::exp(-1.0f / (0.001f * sr)) : std::exp(-1.0f / (0.12f * sr));
    c.squash_env += (peak - c.squash_env) * (1.0f - coeff);
    // At q = 1 the threshold is 0.1, the ratio 12 and the makeup 2.2, so an envelope of 0.7 is
    // brought to 0.15 and the gain is about 0.47. The threshold stays positive, so the division
    // below never meets zero.
    const float T = 0.6f - 0.5f * q, ratio = 2.0f + 10.0f * q, makeup = 1.0f + 1.2f * q;
    if (c.squash_env > T) return makeup * ((c.squash_env - T) / ratio + T) / c.squash_env;
    return makeup;
}

void insert_echo(InsertChain& c, float& L, float& R) {
    const InsertParams& s = c.settings;
    const float sr = c.sample_rate;
    if (c.echo_left.empty()) {
        // Room for 0.62 seconds covers the longest delay, 0.01 + 0.59 = 0.6 seconds, with a few
        // samples to spare.
        const std::size_t n = static_cast<std::size_t>(std::floor(0.62f * sr)) + 8;
        c.echo_left.assign(n, 0.0f);
        c.echo_right.assign(n, 0.0f);
        c.echo_write = 0;
    }
    const std::size_t n = c.echo_left.size();
    std::size_t d = static_cast<std::size_t>(std::floor((0.01f + 0.59f * s.time) * sr));
    if (d == 0) d = 1;
    d = std::min(d, n - 1);
    const std::size_t w = c.echo_write;
    // Adding n first keeps the unsigned subtraction from wrapping: n = 100, w = 3 and d = 10 read
    // slot 93.
    const std::size_t p = (n + w - d) % n;
    const float dl = c.echo_left[p], dr = c.echo_right[p];
    // Feedback held to 0.9 makes the repeats die away.
    const float f = std::clamp(s.fb, 0.0f, 0.9f);
    // Each line is fed from the other: the echo bounces between the sides.
    c.echo_left[w] = L + f * dr;
    c.echo_right[w] = R + f * dl;
    c.echo_write = (w + 1) % n;
    L += s.echo * dl;
    R += s.echo * dr;
}

void insert_reverb(InsertChain& c, float& L, float& R) {
    const InsertParams& s = c.settings;
    if (c.combs.empty()) make_reverb(c);
    // Both sides get the same mono input; the stereo width comes from the longer lines of the
    // second side.
    const float in = (L + R) / 2.0f * 0.3f;
    const float F = 0.7f + 0.26f * clamp01(s.size);
    float out[2];
    for (std::size_t side = 0; side < 2; ++side) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < 4; ++i) sum += comb_step(c.combs[side * 4 + i], in, F);
        float y = sum * 0.25f;
        for (std::size_t i = 0; i < 2; ++i) y = all_pass_step(c.all_passes[side * 2 + i], y);
        out[side] = y;
    }
    L += s.verb * 1.5f * out[0];
    R += s.verb * 1.5f * out[1];
}

}  // namespace

std::array<float, 2> insert_chain_process(InsertChain& c, float L, float R) {
    const InsertParams& s = c.settings;
    // A neutral chain returns the input unchanged and leaves its state as it was.
    if (!insert_chain_is_active(s)) return {L, R};
    if (s.filter >= 0.25f) insert_filter(c, L, R);
    if (s.drive > 0.0f) {
        // The output gain falls as the input gain rises, to offset the added loudness: drive 1
        // gives 10 in and 0.56 out.
        const float pre = 1.0f + 9.0f * s.drive, post = 1.4f / (1.0f + 1.5f * s.drive);
        L = std::tanh(L * pre) * post;
        R = std::tanh(R * pre) * post;
    }
    if (s.crush > 0.0f || s.rate > 0.0f) insert_rate_crush(c, L, R);
    if (std::fabs(s.punch - 0.5f) >= 0.01f) {
        const float g = insert_punch_gain(c, L, R);
        L *= g;
        R *= g;
    }
    if (s.squash > 0.0f) {
        const float g = insert_squash_gain(c, L, R);
        L *= g;
        R *= g;
    }
    if (s.echo > 0.0f) insert_echo(c, L, R);
    if (s.verb > 0.0f) insert_reverb(c, L, R);
    if (std::fabs(s.widen - 0.5f) >= 0.01f) {
        // Scales the difference between the sides and leaves their sum alone: widen 0 gives mono,
        // 0.5 no change and 1 twice the difference.
        const float m = (L + R) / 2.0f, d = (L - R) / 2.0f * 2.0f * s.widen;
        L = m + d;
        R = m - d;
    }
    // A NaN or infinity would keep circulating in the feedback paths, so the state is cleared and
    // this pair comes out silent.
    if (!std::isfinite(L) || !std::isfinite(R)) {
        insert_chain_reset(c);
        return {0.0f, 0.0f};
    }
    return {L, R};
}

// Clears the lines in place, so no memory is allocated again. Settings, line lengths and read
// positions stay; in a line of zeros the position makes no difference.
void insert_chain_reset(InsertChain& c) {
    c.ic1 = {};
    c.ic2 = {};
    c.punch_fast = c.punch_slow = 0.0f;
    c.squash_env = 0.0f;
    std::fill(c.echo_left.begin(), c.echo_left.end(), 0.0f);
    std::fill(c.echo_right.begin(), c.echo_right.end(), 0.0f);
    for (CombLine& comb : c.combs) {
        std::fill(comb.line.begin(), comb.line.end(), 0.0f);
        comb.store = 0.0f;
    }
    for (AllPassLine& ap : c.all_passes) std::fill(ap.line.begin(), ap.line.end(), 0.0f);
}

}  // namespace tovu::daw
