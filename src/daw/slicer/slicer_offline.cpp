// The slicer's two offline renderers: its slices as the notes of a clip
// (in order, shuffled, or with rolls and repeats), and one slice as samples.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/analysis/tempo_estimate.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/sampler/time_stretch.h"
#include "daw/slicer/tovu_slicer.h"
#include "seqhelp/event_measures.h"

namespace tovu::daw {
namespace {

// xorshift64*: the same seed always gives the same pattern.
struct RollRandom {
    std::uint64_t s;
    // Clearing the lowest bit and then mixing in an odd constant makes the state odd for any seed.
    // It must not be zero, because xorshift would stay at zero for good.
    explicit RollRandom(std::uint64_t seed)
        : s((((seed ^ 0x51CED00Dull) * 0x9E3779B97F4A7C15ull) & ~std::uint64_t{1}) ^ 0xD1B54A32D192ED03ull) {}
    void step() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
    }
    std::uint64_t next() {
        step();
        return s * 0x2545F4914F6CDD1Dull;
    }
};

Note slice_note(double start, double len, std::uint8_t key, float vel) {
    return seqhelp::plain_note<Note>(start, len, vel, key);
}

}  // namespace

// Kind 1 shuffles, kind 2 adds rolls and repeats, and any other kind gives the slices in order.
// Times are in beats: frame 24000 at rate 48000 and tempo 120 lands on beat 1.
std::vector<Note> TovuSlicer::roll_pattern(double bpm, std::uint64_t kind, std::uint64_t seed) const {
    const double rate = audio_ ? static_cast<double>(source_rate_) : 48000.0;
    const int root = root_key();
    double tempo = bpm;
    if (bpm > 1 && params_[kSlcStretch] >= 0.5f && source_bpm_ > 1) tempo = fit_tempo(source_bpm_, bpm).bpm;
    std::vector<Note> notes;
    // Slices take rising keys from the root and those past key 127 are left out: a root of 60
    // leaves room for 68.
    const std::size_t count = std::min<std::size_t>(slices_.size(), static_cast<std::size_t>(128 - root));
    for (std::size_t i = 0; i < count; ++i) {
        const double start = slices_[i].start / rate * tempo / 60;
        const double len = std::max(slices_[i].end / rate * tempo / 60 - start, 0.03125);
        notes.push_back(slice_note(start, len, static_cast<std::uint8_t>(root + static_cast<int>(i)), 0.85f));
    }
    RollRandom rng(seed);
    // The first note keeps its key, and the others trade keys while starts and lengths stay put.
    // Fewer than three notes leave nothing to swap.
    if (kind == 1 && notes.size() > 2) {
        std::vector<std::uint8_t> keys;
        for (std::size_t i = 1; i < notes.size(); ++i) keys.push_back(notes[i].key);
        for (std::size_t j = keys.size() - 1; j >= 1; --j) {
            const std::uint64_t r = rng.next();
            std::swap(keys[j], keys[r % (j + 1)]);
        }
        for (std::size_t i = 1; i < notes.size(); ++i) notes[i].key = keys[i - 1];
        return notes;
    }
    if (kind != 2) return notes;
    std::vector<Note> out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Note& n = notes[i];
        const std::uint64_t r = rng.next() % 100;
        // Out of 100, a draw below 30 makes a roll if the note is long enough, and a draw below 45
        // otherwise takes the previous note's key. A short note with a low draw therefore falls
        // through to the repeat; the first note has no previous key and stays as it is.
        if (r < 30 && n.len >= 0.25) {
            rng.step();
            const double w = rng.s % 2 == 0 ? 0.25 : 0.125;
            // Counted in double: a note of a far tempo holds more steps than
            // any integer.
            const double whole = std::floor(n.len / w);
            // Between 2 and 8 hits: a length of 1 with a step of 0.25 gives 4, at velocities 0.7,
            // 0.8, 0.9 and 1.0. A length of 0.25 still gets two, so the second begins where the
            // note would have ended.
            const auto hits = static_cast<std::size_t>(whole < 3 ? 2.0 : std::min(whole, 8.0));
            for (std::size_t j = 0; j < hits; ++j)
                out.push_back(slice_note(n.start + static_cast<double>(j) * w, 0.9 * w, n.key,
                                         std::min(1.0f, static_cast<float>(j + 1) * 0.4f / static_cast<float>(hits) + 0.6f)));
        } else if (i > 0 && r < 45) {
            Note copy = n;
            copy.key = notes[i - 1].key;
            out.push_back(std::move(copy));
        } else {
            out.push_back(n);
        }
    }
    return out;
}

// Works in a fixed order: cut the region, bend its pitch, trim, fold to mono, reverse, then apply
// filter and gain sample by sample. Gives nothing without audio, for a bad index, or when two
// frames or fewer are left.
std::optional<BakedSlice> TovuSlicer::bake_slice(std::size_t index, std::int32_t cents) const {
    if (!audio_ || index >= slices_.size()) return std::nullopt;
    const SlicerSlice& slice = slices_[index];
    const bool use_stretch = params_[kSlcStretch] >= 0.5f && stretched_;
    const std::vector<float>& buf = use_stretch ? *stretched_ : *audio_;
    // Slice borders are kept in frames of the unstretched audio, so they are scaled when the
    // stretched copy is read: at ratio 1.5, frame 1000 becomes 1500.
    const double factor = use_stretch ? stretch_ratio_ : 1.0;
    const std::size_t frames = buf.size() / 2;
    const auto start = static_cast<std::size_t>(std::min<double>(frames, std::trunc(slice.start * factor)));
    const auto end = static_cast<std::size_t>(std::min<double>(frames, std::trunc(slice.end * factor)));
    if (start + 2 >= end) return std::nullopt;
    const std::span<const float> region = std::span<const float>(buf).subspan(2 * start, 2 * (end - start));
    // Four octaves either way is as far as a slice is ever bent.
    const std::int32_t c = std::clamp(cents, -4800, 4800);
    std::vector<float> x;
    if (c == 0) x.assign(region.begin(), region.end());
    else if (end - start > 8192 && params_[kSlcKeeplen] >= 0.5f) x = pitch_shift_semitones(region, c / 100.0);
    else x = resample_by_ratio(region, std::exp2(c / 1200.0));
    const std::size_t h = x.size() / 2;
    // Trims are shares of the length after bending: 10000 frames with trims of 0.25 and 0.5 keep
    // frames 2500 to 4999.
    const auto a = static_cast<std::size_t>(std::floor(slice.trim_s * static_cast<float>(h)));
    const std::size_t b = h - static_cast<std::size_t>(std::floor(slice.trim_e * static_cast<float>(h)));
    if (a + 2 >= b) return std::nullopt;
    std::vector<float> y = mono_mixdown(std::span<const float>(x).subspan(2 * a, 2 * (b - a)), 2);
    if (slice.reverse) std::reverse(y.begin(), y.end());

    const double m = source_rate_;
    // A level of 0.8 is unity and the curve is squared, so 0.4 gives a quarter of the gain.
    const float level = params_[kSlcLevel] / 0.8f;
    const double gain = std::pow(10.0, slice.gain / 20.0) * level * level;
    // Fades last at least 1.5 ms, 72 frames at 48000, to soften the clicks of a hard cut.
    const double fade_in = std::max(slice.fade_in, 1.5f) * m / 1000;
    const double fade_out = std::max(slice.fade_out, 1.5f) * m / 1000;
    const double attack = 0.5 * params_[kSlcAttack] * params_[kSlcAttack] * m;
    const bool filtered = params_[kSlcCutoff] < 0.995f;
    // Runs from 40 Hz at 0 to 20000 Hz at 1, held to 0.45 of the rate because the tangent below
    // grows without bound towards half the rate.
    const double fc = std::clamp(40.0 * std::pow(500.0, params_[kSlcCutoff]), 10.0, 0.45 * m);
    const double g = std::tan(std::numbers::pi * fc / m);
    const double kq = 1.0 / (7 * params_[kSlcReso] + 0.6);
    const double a1 = 1.0 / (1 + g * (g + kq)), a2 = g * a1, a3 = g * a2;
    double ic1 = 0, ic2 = 0;
    const std::size_t n = y.size();
    BakedSlice out;
    out.samples.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Frames left, counting this one, so the last frame has gain 1 / fade_out and not zero.
        // Fade-in, fade-out and attack multiply where they overlap.
        const double j = static_cast<double>(n - k);
        const double kd = static_cast<double>(k);
        double gk = kd < fade_in ? gain * kd / fade_in : gain;
        // A looping slice skips the fade-out, which would otherwise dip the level at each pass.
        if (fade_out > j && !slice.loop) gk *= j / fade_out;
        if (attack >= 1 && kd < attack) gk *= kd / attack;
        double s = y[k];
        if (filtered) {
            const double w3 = s - ic2;
            const double w1 = a1 * ic1 + a2 * w3;
            const double w2 = ic2 + a2 * ic1 + a3 * w3;
            ic1 = 2 * w1 - ic1;
            ic2 = 2 * w2 - ic2;
            // One bad sample would otherwise stay in the filter state and spoil the rest of the
            // slice.
            if (!std::isfinite(ic1) || !std::isfinite(ic2)) ic1 = ic2 = 0;
            s = w2;
        }
        out.samples[k] = static_cast<float>(gk * s);
    }
    out.rate = source_rate_;
    out.looping = slice.loop;
    out.loop_start = 0;
    out.loop_end = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    return out;
}

}  // namespace tovu::daw
