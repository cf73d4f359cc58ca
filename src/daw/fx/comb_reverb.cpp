#include "daw/fx/comb_reverb.h"

#include <algorithm>
#include <array>

#include "daw/param.h"

namespace tovu::daw {
namespace {

constexpr std::array<unsigned, 6> kCombs = {1116, 1188, 1277, 1356, 1422, 1491};
constexpr std::array<unsigned, 3> kAllPasses = {556, 441, 341};
constexpr unsigned kStereoSpread = 23;

// Lines too short to hold a sample (rates far below audio) are skipped
// rather than indexed.
inline float run_channel(std::vector<CombLine>& combs, std::vector<AllPassLine>& all_passes,
                         float in, float feedback, float damp) {
    float sum = 0.0f;
    for (auto& c : combs) {
        const std::size_t n = c.line.size();
        if (n == 0) continue;
        const float t = c.line[c.index];
        c.store = c.store * damp + t * (1.0f - damp);
        c.line[c.index] = c.store * feedback + in;
        if (++c.index == n) c.index = 0;
        sum += t;
    }
    float s = sum;
    for (auto& a : all_passes) {
        const std::size_t n = a.line.size();
        if (n == 0) continue;
        const float t = a.line[a.index];
        const float v = s + 0.5f * t;
        a.line[a.index] = v;
        s = t - 0.5f * v;
        if (++a.index == n) a.index = 0;
    }
    return s;
}

// The usual reverb goes a run of frames at a time: within a run no line
// wraps, so each line's samples lie side by side from its index on, and a
// frame reads each line where it then writes, as one frame at a time does.
// The combs of a channel step side by side: each comb's damping low-pass is
// a chain from frame to frame, and six chains in one loop overlap instead of
// each waiting on its own last step. The all-passes hold no chain within a
// run and go one after the other over it.
constexpr std::size_t kRun = 256;

template <class Line>
std::size_t room_left(const std::vector<Line>& lines, std::size_t run) {
    for (const Line& l : lines) run = std::min(run, l.line.size() - l.index);
    return run;
}

template <class Line>
void advance_lines(std::vector<Line>& lines, std::size_t frames) {
    for (Line& l : lines) {
        l.index += frames;
        if (l.index == l.line.size()) l.index = 0;
    }
}

// The combs' outputs summed in comb order into `out`.
void combs_run(std::vector<CombLine>& combs, const float* __restrict in, float* __restrict out, std::size_t frames,
               float feedback, float damp) {
    constexpr std::size_t kN = kCombs.size();
    float* line[kN];
    float store[kN];
    for (std::size_t j = 0; j < kN; ++j) {
        line[j] = combs[j].line.data() + combs[j].index;
        store[j] = combs[j].store;
    }
    const float undamped = 1.0f - damp;
    for (std::size_t f = 0; f < frames; ++f) {
        const float x = in[f];
        float sum = 0.0f;
        for (std::size_t j = 0; j < kN; ++j) {
            const float t = line[j][f];
            store[j] = store[j] * damp + t * undamped;
            line[j][f] = store[j] * feedback + x;
            sum += t;
        }
        out[f] = sum;
    }
    for (std::size_t j = 0; j < kN; ++j) combs[j].store = store[j];
}

void all_pass_run(float* __restrict line, float* __restrict s, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
        const float t = line[f];
        const float v = s[f] + 0.5f * t;
        line[f] = v;
        s[f] = t - 0.5f * v;
    }
}

void channel_run(std::vector<CombLine>& combs, std::vector<AllPassLine>& all_passes, const float* in, float* out,
                 std::size_t frames, float feedback, float damp) {
    combs_run(combs, in, out, frames, feedback, damp);
    for (AllPassLine& a : all_passes) all_pass_run(a.line.data() + a.index, out, frames);
    advance_lines(combs, frames);
    advance_lines(all_passes, frames);
}

template <class Line>
bool all_hold(const std::vector<Line>& lines, std::size_t count) {
    return lines.size() == count &&
           std::none_of(lines.begin(), lines.end(), [](const Line& l) { return l.line.empty(); });
}

}  // namespace

CombReverb::CombReverb(float sample_rate) {
    const float scale = sample_rate / 44100.0f;
    left_combs_ = make_reverb_lines<CombLine>(kCombs, 0, scale);
    left_all_passes_ = make_reverb_lines<AllPassLine>(kAllPasses, 0, scale);
    right_combs_ = make_reverb_lines<CombLine>(kCombs, kStereoSpread, scale);
    right_all_passes_ = make_reverb_lines<AllPassLine>(kAllPasses, kStereoSpread, scale);
}

void CombReverb::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "mix")
        mix_ = x;
    else if (name == "size")
        feedback_ = 0.48f * x + 0.5f;
    else if (name == "damp")
        damp_ = x;
}

void CombReverb::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const bool usual = all_hold(left_combs_, kCombs.size()) && all_hold(right_combs_, kCombs.size()) &&
                       all_hold(left_all_passes_, kAllPasses.size()) &&
                       all_hold(right_all_passes_, kAllPasses.size());
    if (!usual) {
        for (std::size_t f = 0; f < frames; ++f) {
            float& l = block[2 * f];
            float& r = block[2 * f + 1];
            const float in = (l + r) * 0.5f * 0.15f;
            const float wl = run_channel(left_combs_, left_all_passes_, in, feedback_, damp_);
            const float wr = run_channel(right_combs_, right_all_passes_, in, feedback_, damp_);
            l = l + wl * mix_;
            r = r + wr * mix_;
        }
        return;
    }
    float in[kRun], wet_l[kRun], wet_r[kRun];
    for (std::size_t at = 0; at < frames;) {
        std::size_t take = std::min(kRun, frames - at);
        take = room_left(left_combs_, room_left(right_combs_, take));
        take = room_left(left_all_passes_, room_left(right_all_passes_, take));
        float* x = block.data() + 2 * at;
        for (std::size_t f = 0; f < take; ++f) in[f] = (x[2 * f] + x[2 * f + 1]) * 0.5f * 0.15f;
        channel_run(left_combs_, left_all_passes_, in, wet_l, take, feedback_, damp_);
        channel_run(right_combs_, right_all_passes_, in, wet_r, take, feedback_, damp_);
        for (std::size_t f = 0; f < take; ++f) {
            x[2 * f] = x[2 * f] + wet_l[f] * mix_;
            x[2 * f + 1] = x[2 * f + 1] + wet_r[f] * mix_;
        }
        at += take;
    }
}

std::unique_ptr<Effect> comb_reverb_new(float sample_rate) {
    return std::make_unique<CombReverb>(sample_rate);
}

}  // namespace tovu::daw
