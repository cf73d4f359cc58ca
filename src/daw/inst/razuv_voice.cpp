/*
 * Turns note events into stereo samples for a synth voice built from two stacks of wavetable
 * copies, a sub, noise, a hum, a filter, a saturator and a comb. A note-on picks a slot and resets
 * it; control_step then works out the slower values (modulation sums, pans, table levels, filter
 * coefficients) that the per-sample code reads back from the voice. Each sample has two halves:
 * voice_source advances envelopes and phases and fills a FrameSource, and voice_finish filters and
 * pans it after tanh_poly has shaped the drive. While split_taking() holds, note calls touch only
 * the shadows and append to events_, and apply_split_event later replays those events on the real
 * voices. Caches in the voice hold the inputs they were computed from, so a value is redone only
 * when its inputs move.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "daw/dsp/floats4.h"
#include "daw/dsp/tanh_poly.h"
#include "daw/inst/razuv.h"
#include "seqhelp/voice_pick.h"
#include "daw/inst/razuv_block.h"

namespace tovu::daw {
namespace {

constexpr float kRzPi = 3.14159265358979f;
constexpr float kRzTwoPiF = 6.28318530717959f;

inline float rz_clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Compares bits, not values: a NaN matches the same NaN, while 0.0 and -0.0 count as different.
inline bool rz_same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
// Works for negative phases too: -0.25 gives -0.25 + 1 = 0.75. A tiny negative value can round up
// to exactly 1.0, which rz_read tolerates because it masks its index.
inline float rz_wrap(float p) { return p - std::floor(p); }

// Linear read of a 2048-sample cycle at a phase in 0..1.
inline float rz_read(const std::vector<float>& cycle, float phase) {
    const float x = phase * 2048.0f;
    const float fl = std::floor(x);
    // The mask closes the cycle. Phase 1.0 gives cell 2048, which becomes 0, and a read in cell
    // 2047 interpolates towards cell 0.
    const auto i0 = static_cast<std::size_t>(static_cast<std::int64_t>(fl) & 2047);
    const std::size_t i1 = (i0 + 1) & 2047;
    const float r = x - fl;
    return cycle[i0] + (cycle[i1] - cycle[i0]) * r;
}

inline float rz_osc_sample(const RazuvWaveBank& bank, const Wavetable* user, float pos, std::uint8_t level,
                           float phase) {
    if (user) return wavetable_read(*user, pos, level, phase);
    // The position runs across eight neighbouring shapes: 0.5 gives s7 = 3.5, so shapes 3 and 4
    // are mixed half and half. Capping the index at 6 keeps s + 1 within the bank; position 1.0
    // becomes shape 6 with b = 1, which is shape 7 alone.
    const float s7 = 7.0f * pos;
    const int s = std::min(static_cast<int>(s7), 6);
    const float b = s7 - static_cast<float>(s);
    const std::size_t lv = std::min<std::size_t>(level, 6);
    const float a = rz_read(bank.levels[static_cast<std::size_t>(s)][lv], phase);
    if (b <= 0.0f) return a;
    const float c = rz_read(bank.levels[static_cast<std::size_t>(s) + 1][lv], phase);
    return (1.0f - b) * a + b * c;
}

// Reads one modulator's 36 floats: four settings, then up to 16 point times from index 4 and 16
// point values from index 20. The result depends only on the voice's time, so nothing has to be
// stored between calls.
float rz_modulator(const float* m, float voice_time) {
    const int n = std::min(static_cast<int>(std::lround(m[0] * 14.0f)) + 2, 16);
    // A setting of 0 gives 0.05 s and a setting of 1 gives 0.05 * 2^8.3, about 15.8 s.
    const float duration = 0.05f * std::exp2(8.3f * m[1]);
    const int loop = static_cast<int>(std::lround(m[2] * 2.0f));
    const int interp = static_cast<int>(std::lround(m[3] * 2.0f));
    // Rescales the times so that the last point in use lands on 1, whatever was stored. The floor
    // of 0.001 avoids a division by zero when that time is 0.
    const float scale = 1.0f / std::max(m[4 + n - 1], 0.001f);
    auto x = [&](int i) { return m[4 + i] * scale; };
    auto y = [&](int i) { return m[20 + i]; };
    float t = voice_time / duration;
    if (loop == 0)
        t = std::min(t, 1.0f);
    else if (loop == 1)
        t = t - std::floor(t);
    else {
        // Back and forth: time folds over a span of 2, so t = 1.3 is read at 0.7.
        t = std::fmod(t, 2.0f);
        if (t >= 1.0f) t = 2.0f - t;
    }
    // Finds the segment holding t. The index stops at n - 2, so point i + 1 exists even at the
    // very end.
    int i = 0;
    if (n >= 3)
        while (i < n - 2 && t >= x(i + 1)) ++i;
    const float x0 = x(i), x1 = x(i + 1);
    // Two points at the same time make a segment of no width; u = 1 jumps to its far value instead
    // of dividing by zero.
    float u = x1 <= x0 ? 1.0f : rz_clamp((t - x0) / (x1 - x0), 0.0f, 1.0f);
    if (interp == 0) return y(i);
    if (interp == 2) u = (1.0f - std::cos(kRzPi * u)) * 0.5f;
    return y(i) + u * (y(i + 1) - y(i));
}

// Picks the table level from how many harmonics of f fit below 0.45 of the sample rate, counting
// warp as a rise in frequency. At 440 Hz, no warp and 48 kHz, 21600 / 440 gives 49, so level 1.
// Higher notes get higher levels, up to 6.
std::uint8_t rz_builtin_level(float f, float warp_factor, float sr) {
    const int h = static_cast<int>(std::floor(0.45f * sr / (std::max(f, 10.0f) * warp_factor)));
    if (h > 63) return 0;
    if (h > 31) return 1;
    if (h > 15) return 2;
    if (h > 7) return 3;
    if (h > 3) return 4;
    if (h >= 2) return 5;
    return 6;
}

// The same harmonic count for user tables, which have two finer steps at the low end: 49 harmonics
// pass the limit of 31 but not 63, so level 3. The result runs from 0 to 8.
std::uint8_t rz_user_level(float f, float warp_factor, float sr) {
    const int h = static_cast<int>(std::floor(0.45f * sr / std::max(f * warp_factor, 10.0f)));
    constexpr int kLimits[] = {255, 127, 63, 31, 15, 7, 3};
    for (std::uint8_t l = 0; l < 7; ++l)
        if (h > kLimits[l]) return l;
    return h >= 2 ? 7 : 8;
}

// Oscillator A's copies from `first` on, four at a time: the built-in
// shapes, no warp, no phase modulation and no hard sync. Each lane takes
// the steps the copy takes one at a time (a floor is the truncation of a
// value in 0..2^23), and the copies' shares are added to the channels in
// copy order, so the sums have the bits of the copy-by-copy loop. Returns
// the first copy left to that loop: a group whose phases leave the range
// where truncation is the floor goes there, with every later copy.
int rz_copies_in_lanes(RazuvVoice& v, int first, int n, const RazuvWaveBank& bank, float pos, float& al,
                       float& ar) {
    const float s7 = 7.0f * pos;
    const int shape = std::min(static_cast<int>(s7), 6);
    const float b = s7 - static_cast<float>(shape);
    const auto& lower = bank.levels[static_cast<std::size_t>(shape)];
    const auto& upper = bank.levels[static_cast<std::size_t>(std::min(shape + 1, 7))];
    int i = first;
    for (; i < n; i += 4) {
        const auto ui = static_cast<std::size_t>(i);
        // The last group may be partly filled: with n = 7 the second group has three live lanes.
        const int live = std::min(4, n - i);
        Floats4 old, step;
        // Loads four floats even when fewer copies are live, so `first` has to be a multiple of
        // four for the last group to stay inside the 16 copies.
        std::memcpy(&old, &v.a_phase[ui], sizeof old);
        std::memcpy(&step, &v.a_step[ui], sizeof step);
        const Ints4 lane = Ints4{0, 1, 2, 3} < live;
        Floats4 ph = old + step;
        // Lanes past the last copy are zeroed so that leftover phases there cannot fail the range
        // test for the whole group.
        ph = lane ? ph : Floats4{};
        const Ints4 inside = (ph >= 0.0f) & (ph < 8388608.0f);
        // Leaves before anything of this group is stored, so the copy-by-copy loop can advance the
        // same phases without stepping them twice. A NaN phase fails both comparisons and ends up
        // there as well.
        if (!(inside[0] & inside[1] & inside[2] & inside[3])) break;
        const Floats4 whole = __builtin_convertvector(__builtin_convertvector(ph, Ints4), Floats4);
        ph = ph >= 1.0f ? ph - whole : ph;
        // Stores the live lanes only; the phases of copies not in use stay as they were.
        std::memcpy(&v.a_phase[ui], &ph, sizeof(float) * static_cast<std::size_t>(live));
        const Floats4 x = ph * 2048.0f;
        const Ints4 cell = __builtin_convertvector(x, Ints4);
        const Floats4 fl = __builtin_convertvector(cell, Floats4);
        const Floats4 r = x - fl;
        const Ints4 i0 = cell & 2047, i1 = (cell + 1) & 2047;
        Floats4 a0{}, a1{}, c0{}, c1{}, pan_l{}, pan_r{};
        for (int k = 0; k < live; ++k) {
            const auto uk = ui + static_cast<std::size_t>(k);
            const std::size_t lv = std::min<std::size_t>(v.a_level[uk], 6);
            const float* low = lower[lv].data();
            a0[k] = low[i0[k]];
            a1[k] = low[i1[k]];
            if (b > 0.0f) {
                const float* up = upper[lv].data();
                c0[k] = up[i0[k]];
                c1[k] = up[i1[k]];
            }
            pan_l[k] = v.a_pan[uk][0];
            pan_r[k] = v.a_pan[uk][1];
        }
        Floats4 sound = a0 + (a1 - a0) * r;
        if (b > 0.0f) sound = (1.0f - b) * sound + b * (c0 + (c1 - c0) * r);
        const Floats4 l = sound * pan_l, rr = sound * pan_r;
        for (int k = 0; k < live; ++k) {
            al += l[k];
            ar += rr[k];
        }
    }
    // The index moves by four and can pass the count: with n = 7 it ends at 8, and the caller must
    // get 7.
    return std::min(i, n);
}

}  // namespace

// A xorshift generator. A state of 0 would return 0 forever, so random_ has to start from
// something else. Note starts and the noise source draw from the same sequence, so an extra draw
// in one place changes the later values in the other.
std::uint32_t TovuRazuv::next_random() {
    std::uint32_t x = random_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random_ = x;
    return x;
}

void TovuRazuv::note_on(std::uint8_t key, float velocity) { start_voice(key, velocity); }

// The three extra floats are dropped here; expression reaches a voice only through note_bend,
// note_pressure and note_timbre.
void TovuRazuv::note_on_expr(std::uint8_t key, float velocity, float, float, float) {
    start_voice(key, velocity);
}

void TovuRazuv::note_on_lyric(std::uint8_t key, float velocity, float, float, float,
                              std::string_view, float) {
    start_voice(key, velocity);
}

namespace {

// The voice a note-on takes, read from every voice's gate, key, envelope
// level and serial: the voices themselves, or a split run's shadows of them.
template <class Voice>
std::size_t rz_pick_voice(std::span<const Voice> voices, const float* p, std::uint8_t key) {
    // A key that is still held takes its own voice again, so repeating it does not pile up voices.
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].active && voices[i].gate && voices[i].key == key) return i;
    auto first_free = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < voices.size(); ++i)
            if (!voices[i].active) return i;
        return std::nullopt;
    };
    // Chooses a voice to take over: the quietest one already released, the lower index winning a
    // tie, and the oldest one when none is released. Slot 0 is the last resort if the helper finds
    // nothing.
    auto in_use = [&]() {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const auto& v = voices[i];
            if (v.active && !v.gate && (!best || v.amp_level < voices[*best].amp_level)) best = i;
        }
        if (best) return *best;
        seqhelp::SerialPick<const Voice> oldest;
        seqhelp::razuv_oldest_voice(voices, oldest);
        return oldest.voice ? oldest.index : std::size_t{0};
    };
    // For settings in 0..1 each oscillator has 1 to 16 copies. With a_uni at 0.5 and a_xuni at 0
    // that is 3 + 0 + 1 = 4.
    const int n_a = std::min(static_cast<int>(std::lround(p[rzp::a_uni] * 6)), 6) +
                    std::min(static_cast<int>(std::lround(p[rzp::a_xuni] * 9)), 9) + 1;
    int n_b = std::min(static_cast<int>(std::lround(p[rzp::b_uni] * 6)), 6) +
              std::min(static_cast<int>(std::lround(p[rzp::b_xuni] * 9)), 9) + 1;
    if (n_a < 8 && n_b < 8) {
        if (auto f = first_free()) return *f;
        return in_use();
    }
    const int mode = std::min(static_cast<int>(std::lround(p[rzp::mode] * 5)), 5);
    // Oscillator B costs nothing when its level is 0 and no mode needs it, so it does not count
    // against the limit.
    if (p[rzp::b_lvl] <= 0.0f && mode == 0) n_b = 0;
    const int n = n_a + n_b;
    // Shares out a budget of 128 copies: 16 + 16 copies per voice allow four voices, 9 copies
    // allow 14. n is at least 1 because oscillator A always has a copy.
    const int limit = std::min(128 / n, 16);
    if (n <= 8) {
        if (auto f = first_free()) return *f;
        return in_use();
    }
    int active = 0;
    for (const auto& v : voices) active += v.active ? 1 : 0;
    // At the limit a sounding voice is taken over even though slots may still be free.
    if (active >= limit) return in_use();
    if (auto f = first_free()) return *f;
    return in_use();
}

template <class Voice>
bool rz_any_held(std::span<const Voice> voices) {
    bool held = false;
    for (const auto& o : voices) held = held || (o.active && o.gate);
    return held;
}

}  // namespace

void TovuRazuv::start_voice(std::uint8_t key, float velocity) {
    split_tables_check();
    rebuild_tables();
    const bool apart = split_taking();
    NoteStart s;
    // The choice reads only fields that shadows and voices both have, so a split run gives the
    // note the slot its shadows call for.
    s.slot = apart ? rz_pick_voice(std::span<const SplitShadow>(shadows_), params_.data(), key)
                   : rz_pick_voice(std::span<const RazuvVoice>(voices_), params_.data(), key);
    ++note_counter_;
    // Has to be read before the new note raises its own gate, or every note would seem to follow a
    // held one.
    const bool held = apart ? rz_any_held(std::span<const SplitShadow>(shadows_))
                            : rz_any_held(std::span<const RazuvVoice>(voices_));
    const float k = static_cast<float>(key);
    s.key = key;
    s.velocity = velocity;
    // A note glides from the previous key only when glide is on and some key is still down;
    // otherwise it starts at its own pitch. last_key_ is overwritten just below, so it must be
    // used first.
    s.glide_from = params_[rzp::glide] > 0.01f && held ? last_key_ : k;
    // Drawn now and carried in the NoteStart, so replaying the event needs no draw of its own.
    // Folding maps u = 0.25 to q = 0.5.
    const float u = static_cast<float>(next_random()) / 4294967296.0f;
    s.q = std::fabs(2.0f * u - 1.0f);
    s.reset = static_cast<int>(std::lround(params_[rzp::osc_rst] * 2.0f));
    s.serial = note_counter_;
    last_key_ = k;
    if (!apart) {
        start_voice_state(voices_[s.slot], s);
        return;
    }
    // Mirrors the part of start_voice_state that later picks and note-offs look at. A slot that
    // was still sounding keeps its level, as the real voice will.
    SplitShadow& h = shadows_[s.slot];
    const bool was_active = h.active;
    h.active = h.gate = true;
    h.key = key;
    h.serial = s.serial;
    h.amp_stage = 1;
    if (!was_active) h.amp_level = 0.0f;
    // The number of pieces so far marks the point in the run at which the event takes effect.
    events_.push_back({SplitEvent::Kind::Start, pieces_.size(), s, 0.0f});
}

// Puts a note on a voice, either at once or when a split run replays the event. Everything it
// needs comes in the NoteStart, so it must not read counters or random state that may have moved
// on since.
void TovuRazuv::start_voice_state(RazuvVoice& v, const NoteStart& s) {
    const bool was_active = v.active;
    v.active = true;
    v.gate = true;
    v.key = s.key;
    v.serial = s.serial;
    // A velocity that is not usable becomes 0.8 rather than reaching the gain and cutoff sums.
    v.velocity = param_value_usable(s.velocity) ? clamp01(s.velocity) : 0.8f;
    v.glide_pitch = s.glide_from;
    v.target_pitch = static_cast<float>(s.key);
    v.time = 0.0f;
    v.amp_stage = 1;
    v.flt_stage = 1;
    v.bend = v.bend_target = v.bend_step = 0.0f;
    v.pressure = v.pressure_target = v.pressure_step = 0.0f;
    v.timbre = v.timbre_target = 0.5f;
    v.timbre_step = 0.0f;
    v.first_bend = v.first_pressure = v.first_timbre = true;
    // Only an idle voice gets cleared memories and levels. One taken over while sounding keeps its
    // phases, envelope levels, filter state and comb lines, so the new attack goes on from where
    // the sound is.
    if (!was_active) {
        for (std::size_t i = 0; i < 16; ++i) {
            // Spreads the copies around the cycle: with q = 0.5 the first three start at 0.5,
            // 0.881 and 0.262.
            v.a_phase[i] = rz_wrap(s.q + 0.381f * static_cast<float>(i));
            v.b_phase[i] = rz_wrap(0.25f + 0.618f * static_cast<float>(i));
        }
        v.amp_level = v.flt_level = 0.0f;
        v.svf.fill(0.0f);
        v.ladder.fill(0.0f);
        v.sat_prev.fill(0.0f);
        v.dc = {};
        v.noise_lp.fill(0.0f);
        for (auto& line : v.comb) std::fill(line.begin(), line.end(), 0.0f);
    }
    // Setting 1 starts all copies at phase 0. Setting 2 spaces them: copies 1 to 6 at sevenths,
    // and 7 to 15 at ninths shifted by 1/14, so the last is at about 0.960. Setting 0 leaves the
    // phases alone. This comes after the idle reset so that it wins.
    if (s.reset == 1 || s.reset == 2) {
        for (std::size_t i = 0; i < 16; ++i) {
            float ph = 0.0f;
            if (s.reset == 2 && i >= 1)
                ph = i <= 6 ? static_cast<float>(i) / 7.0f
                            : 1.0f / 14.0f + static_cast<float>(i - 7) / 9.0f;
            v.a_phase[i] = v.b_phase[i] = ph;
        }
        v.sub_phase = 0.0f;
        v.hum_phase.fill(0.0f);
    }
}

// Releases the newest voice of the key by moving its envelopes to stage 4; stage 0 has already
// ended and must not be woken. The shadow has no filter stage, so in a split run that half waits
// for the replay.
void TovuRazuv::note_off(std::uint8_t key) {
    if (split_taking()) {
        seqhelp::SerialPick<SplitShadow> pick;
        seqhelp::razuv_newest_voice_of_key(std::span<SplitShadow>(shadows_), key, pick);
        if (!pick.voice) return;
        pick.voice->gate = false;
        if (pick.voice->amp_stage != 0) pick.voice->amp_stage = 4;
        SplitEvent e{SplitEvent::Kind::Off, pieces_.size(), {}, 0.0f};
        e.start.slot = pick.index;
        events_.push_back(e);
        return;
    }
    seqhelp::SerialPick<RazuvVoice> pick;
    seqhelp::razuv_newest_voice_of_key(std::span<RazuvVoice>(voices_), key, pick);
    RazuvVoice* latest = pick.voice;
    if (!latest) return;
    latest->gate = false;
    if (latest->amp_stage != 0) latest->amp_stage = 4;
    if (latest->flt_stage != 0) latest->flt_stage = 4;
}

// Voices are released, not cut: each one fades through its own release stage.
void TovuRazuv::all_notes_off() {
    if (split_taking()) {
        for (auto& h : shadows_) {
            h.gate = false;
            if (h.amp_stage != 0) h.amp_stage = 4;
        }
        events_.push_back({SplitEvent::Kind::AllOff, pieces_.size(), {}, 0.0f});
        return;
    }
    for (auto& v : voices_) {
        v.gate = false;
        if (v.amp_stage != 0) v.amp_stage = 4;
        if (v.flt_stage != 0) v.flt_stage = 4;
    }
}

namespace {

// Per-note expression on one voice: the target moves; the first message
// after a note-on also moves the value itself, later ones glide there over
// the next block.
void rz_express(RazuvVoice& v, std::uint8_t key, float value, float RazuvVoice::*current,
                float RazuvVoice::*target, float RazuvVoice::*step, bool RazuvVoice::*first) {
    // A released voice keeps the expression it had, even if the same key is still sending
    // messages.
    if (!v.active || !v.gate || v.key != key) return;
    v.*target = value;
    if (v.*first) {
        v.*current = value;
        v.*step = 0.0f;
    }
    v.*first = false;
}

void rz_express_kind(RazuvVoice& v, int kind, std::uint8_t key, float value) {
    if (kind == 0)
        rz_express(v, key, value, &RazuvVoice::bend, &RazuvVoice::bend_target, &RazuvVoice::bend_step,
                   &RazuvVoice::first_bend);
    else if (kind == 1)
        rz_express(v, key, value, &RazuvVoice::pressure, &RazuvVoice::pressure_target,
                   &RazuvVoice::pressure_step, &RazuvVoice::first_pressure);
    else
        rz_express(v, key, value, &RazuvVoice::timbre, &RazuvVoice::timbre_target, &RazuvVoice::timbre_step,
                   &RazuvVoice::first_timbre);
}

}  // namespace

// A split run notes the expression; each voice takes it when its group
// reaches the piece, with the gate and key it then has, which are the ones
// it has here.
void TovuRazuv::note_bend(std::uint8_t key, float semitones) {
    // Has to come before the clamp, because a NaN fails both of its comparisons and would pass
    // straight through.
    if (!std::isfinite(semitones)) return;
    const float value = rz_clamp(semitones, -48.0f, 48.0f);
    NoteStart on;
    on.key = key;
    if (split_taking()) return events_.push_back({SplitEvent::Kind::Bend, pieces_.size(), on, value});
    for (auto& v : voices_) rz_express_kind(v, 0, key, value);
}

void TovuRazuv::note_pressure(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    NoteStart on;
    on.key = key;
    if (split_taking()) return events_.push_back({SplitEvent::Kind::Pressure, pieces_.size(), on, clamp01(value)});
    for (auto& v : voices_) rz_express_kind(v, 1, key, clamp01(value));
}

void TovuRazuv::note_timbre(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    NoteStart on;
    on.key = key;
    if (split_taking()) return events_.push_back({SplitEvent::Kind::Timbre, pieces_.size(), on, clamp01(value)});
    for (auto& v : voices_) rz_express_kind(v, 2, key, clamp01(value));
}

// Applies one recorded event to one voice. Start and Off name a slot and are ignored by the
// others, AllOff reaches whichever voice is given, and the expression events match by gate and
// key. Events must be replayed in the order they were recorded, since that match depends on the
// starts and releases before it.
void TovuRazuv::apply_split_event(const SplitEvent& e, std::size_t slot, RazuvVoice& v) {
    switch (e.kind) {
        case SplitEvent::Kind::Start:
            if (e.start.slot == slot) start_voice_state(v, e.start);
            break;
        case SplitEvent::Kind::Off:
            if (e.start.slot != slot) break;
            v.gate = false;
            if (v.amp_stage != 0) v.amp_stage = 4;
            if (v.flt_stage != 0) v.flt_stage = 4;
            break;
        case SplitEvent::Kind::AllOff:
            v.gate = false;
            if (v.amp_stage != 0) v.amp_stage = 4;
            if (v.flt_stage != 0) v.flt_stage = 4;
            break;
        case SplitEvent::Kind::Bend: rz_express_kind(v, 0, e.start.key, e.value); break;
        case SplitEvent::Kind::Pressure: rz_express_kind(v, 1, e.start.key, e.value); break;
        case SplitEvent::Kind::Timbre: rz_express_kind(v, 2, e.start.key, e.value); break;
    }
}

// Works out what stays fixed between control steps. The modulation sums come first because
// everything after them reads v.mod. The draw is passed in instead of taken from random_, so the
// caller decides the order of random numbers.
void TovuRazuv::control_step(RazuvVoice& v, const Block& b, float lfo0, float lfo1, float bend,
                             std::uint32_t draw) {
    const float* p = b.p;
    const float sr = sample_rate_;
    // Sources 0 to 7 are the modulators, then two LFOs, velocity, key and wheel. A modulator that
    // is not in use stays 0.
    std::array<float, 13> src{};
    for (std::size_t m = 0; m < 8; ++m)
        if (b.modulator_used[m]) src[m] = rz_modulator(&p[kRazuvModBase + 36 * m], v.time);
    src[8] = lfo0;
    src[9] = lfo1;
    src[10] = v.velocity;
    // Key 60 gives 0, key 78 gives 0.5, and the ends at 24 and 96 give -1 and 1.
    src[11] = rz_clamp((v.target_pitch - 60.0f) / 36.0f, -1.0f, 1.0f);
    src[12] = p[rzp::whl];
    v.mod.fill(0.0f);
    // Entries with the same destination add up, which is why the sums are cleared first.
    for (const auto& e : matrix_) v.mod[e.dest] += src[e.source] * e.amount;
    // The global targets are shared by the whole instrument, so only the newest voice may write
    // them; otherwise the last voice processed would win.
    if (b.any_global && b.has_newest && v.serial == b.newest_serial)
        for (std::size_t g = 0; g < 4; ++g) global_target_[g] = v.mod[rzd::l1r + g];
    // Drift: a slow random walk.
    const float w = static_cast<float>(draw) / 4294967296.0f * 2.0f - 1.0f;
    v.drift_walk += (w - v.drift_walk) * 0.0005f;
    v.drift += (v.drift_walk - v.drift) * 0.002f;
    const float drift_amount = v.drift * p[rzp::drift];

    const int mode = b.mode;
    const float amt = mode != 0 ? clamp01(p[rzp::amt] + v.mod[rzd::amt]) : 0.0f;
    const float pitch = drift_amount * 0.15f + v.mod[rzd::pit] * 24.0f + v.glide_pitch +
                        bend + v.bend;
    // Written as a negated equality so that a NaN in the cache forces a new computation.
    // voice_source builds the same sum in the same order and shares this cache.
    if (!(pitch == v.cached_pitch)) {
        v.cached_pitch = pitch;
        v.base_freq = razuv_pitch_to_freq(tuning_, pitch);
    }
    const float f0 = v.base_freq;
    // The exponent is in octaves: up to 2 either way from b_oct, 24 semitones from b_semi and one
    // from b_fine. With b_oct at 0.75 and the other two centred, it is 3 - 2 = 1 and the ratio is
    // 2.
    const float ratio_b_exponent = std::round(p[rzp::b_oct] * 4.0f) - 2.0f +
                                   ((p[rzp::b_semi] - 0.5f) * 48.0f + 12.0f * v.mod[rzd::bpt] +
                                    (p[rzp::b_fine] - 0.5f) * 2.0f) /
                                       12.0f;
    if (!reuse(ratio_b_exponent, v.ratio_b_exponent)) {
        v.ratio_b_exponent = ratio_b_exponent;
        v.ratio_b = std::exp2(ratio_b_exponent);
    }
    v.ratio_a = b.ratio_a;
    for (int osc = 0; osc < 2; ++osc) {
        const bool is_a = osc == 0;
        const int n = is_a ? b.n_a : b.n_b;
        const float dt = clamp01(p[is_a ? rzp::a_det : rzp::b_det] + 0.5f * v.mod[rzd::det]);
        const float sp = clamp01(p[is_a ? rzp::a_sprd : rzp::b_sprd] + v.mod[rzd::spr]);
        const float blend = p[rzp::blend] - 0.5f;
        const float warp = clamp01(p[is_a ? rzp::a_warp : rzp::b_warp] + v.mod[is_a ? rzd::awp : rzd::bwp]);
        const float warp_factor = 1.0f + 2.0f * warp;
        const Wavetable* user = is_a ? b.table_a : b.table_b;
        auto& pan = is_a ? v.a_pan : v.b_pan;
        auto& ratio = is_a ? v.a_ratio : v.b_ratio;
        auto& level = is_a ? v.a_level : v.b_level;
        // Mode 3 raises oscillator A by up to four times. voice_source uses the same formula for
        // the phase steps, so the two have to change together or the table levels will not fit the
        // pitch.
        const float base = is_a ? v.ratio_a * f0 * (mode == 3 ? 1.0f + 3.0f * amt : 1.0f)
                                : v.ratio_b * f0;
        // The copies' gains and ratios follow from n, detune, spread, blend
        // and drift; their table levels from the ratios, the frequency and
        // the warp.
        auto& held = v.unison_inputs[static_cast<std::size_t>(osc)];
        const bool copies_held = held.n == n && reuse(dt, held.detune) && rz_same(sp, held.spread) &&
                                 rz_same(blend, held.blend) && rz_same(drift_amount, held.drift);
        if (copies_held && rz_same(base, held.base) && rz_same(warp_factor, held.warp_factor) &&
            held.user == (user != nullptr))
            continue;
        if (!copies_held) {
            // The ratios are about to change while the base frequency may not. The NaN makes
            // voice_source rebuild a_step all the same.
            if (is_a) v.a_step_of = std::numeric_limits<float>::quiet_NaN();
            // Keeps the summed power about level as copies are added: four copies get 0.5 each.
            const float gain = 1.0f / std::sqrt(static_cast<float>(n));
            for (int i = 0; i < n; ++i) {
                // Runs from -1 to 1 across the stack; five copies give -1, -0.5, 0, 0.5 and 1.
                const float x = n == 1 ? 0.0f : 2.0f * static_cast<float>(i) / static_cast<float>(n - 1) - 1.0f;
                // A small fixed offset per copy that breaks up the even spacing. At full detune
                // the last of five A copies has x = 1 and e = 1, so it sits at 60 + 0.4 = 60.4
                // cents.
                const int e = is_a ? ((7 * i) % 5) - 2 : ((5 * i) % 7) - 3;
                const float cents = dt * dt * x * 60.0f + static_cast<float>(e) * 0.4f * dt;
                const float pp = rz_clamp(x * sp * 0.5f + 0.5f, 0.0f, 1.0f);
                float gl = gain;
                // Only an odd stack has a middle copy to weigh against the sides. At blend 0.5 the
                // middle is doubled and the sides drop to about 0.71; at 0 all are equal.
                if (n % 2 == 1 && n >= 3)
                    gl = (i == n / 2 ? std::exp2(2.0f * blend) : std::exp2(-blend)) * gain;
                const auto ui = static_cast<std::size_t>(i);
                pan[ui] = {gl * std::sin((1.0f - pp) * kRzPi * 0.5f), gl * std::sin(pp * kRzPi * 0.5f)};
                ratio[ui] = std::exp2((cents + drift_amount * 3.0f) / 1200.0f);
            }
        }
        for (int i = 0; i < n; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            const float f = base * ratio[ui];
            level[ui] = user ? rz_user_level(f, warp_factor, sr) : rz_builtin_level(f, warp_factor, sr);
        }
        held = {n, dt, sp, blend, drift_amount, base, warp_factor, user != nullptr};
    }
    // Filter coefficients.
    float c = p[rzp::cut] + v.mod[rzd::cut] + (p[rzp::fenv] - 0.5f) * 2.0f * v.flt_level;
    if (v.pressure != 0.0f || v.timbre != 0.5f) c += (v.timbre - 0.5f) * 0.5f + v.pressure * 0.2f;
    // At full setting the cutoff follows the keyboard exactly: 12 keys up add 0.5 * 12 / 60 = 0.1,
    // which is one of the ten octaves below.
    c += (p[rzp::keytr] - 0.5f) * (v.target_pitch - 60.0f) / 60.0f;
    c += drift_amount * 0.03f;
    c += (v.velocity - 0.5f) * (p[rzp::vel_cut] - 0.5f) * 1.2f;
    c = clamp01(c);
    const float r = clamp01(p[rzp::res] + v.mod[rzd::res]);
    const bool g_held = reuse(c, v.filter_c), k_held = reuse(r, v.filter_r);
    if (!g_held) {
        v.filter_c = c;
        // 0.5 gives 20 * 2^5 = 640 Hz. The cap at 0.45 of the sample rate keeps the tangent's
        // argument below pi / 2, where it would blow up.
        const float fc = std::min(std::max(20.0f * std::exp2(10.0f * c), 20.0f), 0.45f * sr);
        v.g = std::tan(kRzPi * fc / sr);
    }
    if (!k_held) {
        v.filter_r = r;
        // Damping falls from 2 to 0.03 as resonance rises and so never reaches 0. The ladder's
        // feedback stops at 3.9, just under the value of 4 at which a four-pole ladder oscillates
        // by itself.
        v.k = 2.0f - 1.97f * std::sqrt(r);
        v.ladder_k = 3.9f * std::sqrt(r);
    }
    if (!g_held || !k_held) {
        const float g = v.g, k = v.k;
        v.svf_a1 = 1.0f / (1.0f + g * (g + k));
        v.svf_a2 = g * v.svf_a1;
        v.svf_a3 = g * v.svf_a2;
    }
    // Drive and placement hold until the next step.
    const float drive = clamp01(p[rzp::drive] + v.mod[rzd::drv]) * 8.0f + 1.0f;
    if (!reuse(drive, v.drive)) {
        v.drive = drive;
        v.drive_norm = 1.0f / std::sqrt(drive);
    }
    const float pan = rz_clamp(v.mod[rzd::pan], -1.0f, 1.0f);
    if (!reuse(pan, v.pan_value)) {
        v.pan_value = pan;
        // Equal-power placement: the centre gives 0.707 on both sides, and voice_finish multiplies
        // by the root of 2 to bring that back to 1.
        const float angle = (pan + 1.0f) * kRzPi * 0.25f;
        v.pan_cos = std::cos(angle);
        v.pan_sin = std::sin(angle);
    }
}

namespace {

inline float rz_sat_f(float x) { return std::fabs(x) <= 1.0f ? x - x * x * x / 3.0f : (x > 0 ? 2.0f / 3.0f : -2.0f / 3.0f); }
// The integral of rz_sat_f. The constant -0.25 joins the two branches: at x = 1 both give 5/12.
inline float rz_sat_F(float x) {
    return std::fabs(x) <= 1.0f ? x * x / 2.0f - x * x * x * x / 12.0f : std::fabs(x) * 2.0f / 3.0f - 0.25f;
}

}  // namespace

// Advances the voice by one sample up to the drive stage. Returns false, with `out` left unfilled,
// once the amplitude envelope has ended; the slot is then free for a new note.
bool TovuRazuv::voice_source(RazuvVoice& v, const Block& b, float bend_now, FrameSource& out) {
    const float* p = b.p;
    const float sr = sample_rate_;
    razuv_envelope(v.amp_level, v.amp_stage, b.amp_attack, b.amp_decay, b.amp_release, p[rzp::amp_s]);
    razuv_envelope(v.flt_level, v.flt_stage, b.flt_attack, b.flt_decay, b.flt_release, p[rzp::flt_s]);
    if (v.amp_stage == 0) {
        v.active = false;
        v.gate = false;
        return false;
    }
    v.time += inv_rate_;
    v.glide_pitch += (v.target_pitch - v.glide_pitch) * (1.0f - b.glide);
    // A step of 0 means the value is at rest. Passing the target snaps to it, so rounding in the
    // steps leaves no error behind.
    auto approach = [](float& cur, float target, float& step) {
        if (step == 0.0f) return;
        cur += step;
        if ((step > 0.0f && cur >= target) || (step < 0.0f && cur <= target)) {
            cur = target;
            step = 0.0f;
        }
    };
    approach(v.pressure, v.pressure_target, v.pressure_step);
    approach(v.timbre, v.timbre_target, v.timbre_step);
    if (v.bend != 0.0f || v.bend_step != 0.0f) v.bend += v.bend_step;
    const float pitch = v.drift * p[rzp::drift] * 0.15f + v.mod[rzd::pit] * 24.0f + v.glide_pitch +
                        bend_now + v.bend;
    if (!(pitch == v.cached_pitch)) {
        v.cached_pitch = pitch;
        v.base_freq = razuv_pitch_to_freq(tuning_, pitch);
    }
    const float f0 = v.base_freq;
    const int mode = b.mode;
    const float la = clamp01(p[rzp::a_lvl] + v.mod[rzd::alv]);
    const float lb = clamp01(p[rzp::b_lvl] + v.mod[rzd::blv]);
    const float wa = clamp01(p[rzp::a_warp] + v.mod[rzd::awp]);
    const float wb = clamp01(p[rzp::b_warp] + v.mod[rzd::bwp]);
    const float amt = mode != 0 ? clamp01(p[rzp::amt] + v.mod[rzd::amt]) : 0.0f;
    float pos_a = p[rzp::a_wave] + v.mod[rzd::awv];
    if (v.timbre != 0.5f) pos_a += (v.timbre - 0.5f) * 0.6f;
    pos_a = clamp01(pos_a);
    const float pos_b = clamp01(p[rzp::b_wave] + v.mod[rzd::bwv]);
    const RazuvWaveBank& bank = razuv_wave_tables();

    float bl = 0.0f, br = 0.0f;
    bool sync = false;
    // In the other modes B runs even at level 0, because A is shaped by B's samples or by its
    // wraps.
    if (mode != 0 || p[rzp::b_lvl] + v.mod[rzd::blv] > 0.0f) {
        if (!reuse(v.ratio_b, v.b_step_of[0]) || !rz_same(f0, v.b_step_of[1])) {
            v.b_step_of = {v.ratio_b, f0};
            v.b_step = v.ratio_b * f0 / sr;
        }
        const float inc = v.b_step;
        // Several B copies wrap at different times; only the middle one, index 2 of 5, may trigger
        // the sync.
        const int centre = b.n_b / 2;
        for (int i = 0; i < b.n_b; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            float ph = v.b_phase[ui] + inc * v.b_ratio[ui];
            if (ph >= 1.0f) {
                ph -= std::floor(ph);
                if (i == centre) sync = true;
            }
            v.b_phase[ui] = ph;
            const float s = rz_osc_sample(bank, b.table_b, pos_b, v.b_level[ui], wb >= 0.001f ? knee_warp(ph, wb) : ph);
            bl += s * v.b_pan[ui][0];
            br += s * v.b_pan[ui][1];
        }
    }
    float al = 0.0f, ar = 0.0f;
    {
        const float da = v.ratio_a * f0 * (mode == 3 ? 1.0f + 3.0f * amt : 1.0f);
        const float pm = (bl + br) * 0.5f * amt * 0.5f;
        if (!reuse(da, v.a_step_of)) {
            v.a_step_of = da;
            for (int i = 0; i < b.n_a; ++i)
                v.a_step[static_cast<std::size_t>(i)] = v.a_ratio[static_cast<std::size_t>(i)] * da / sr;
        }
        int first = 0;
        // The lanes cannot do a sync reset, so a mode 3 frame in which B wraps goes through the
        // loop below. Whatever the lanes leave undone starts at the index they return.
        if (lanes_ && !b.table_a && wa < 0.001f && mode != 2 && !(mode == 3 && sync && amt > 0.01f))
            first = rz_copies_in_lanes(v, 0, b.n_a, bank, pos_a, al, ar);
        for (int i = first; i < b.n_a; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            float ph = v.a_phase[ui] + v.a_step[ui];
            if (mode == 3 && sync && amt > 0.01f)
                ph = 0.0f;
            else if (ph >= 1.0f)
                ph -= std::floor(ph);
            v.a_phase[ui] = ph;
            float read = ph;
            // Only the read position is shifted. The stored phase stays unmodulated, so the offset
            // does not build up into a change of pitch.
            if (mode == 2) read = rz_wrap(ph + pm);
            const float s = rz_osc_sample(bank, b.table_a, pos_a, v.a_level[ui], wa >= 0.001f ? knee_warp(read, wa) : read);
            al += s * v.a_pan[ui][0];
            ar += s * v.a_pan[ui][1];
        }
    }
    float x[2];
    const float g_sum = la + lb;
    const float a_ch[2] = {al, ar}, b_ch[2] = {bl, br};
    for (int c = 0; c < 2; ++c) {
        const float A = a_ch[c], B = b_ch[c];
        const float mix = A * la + B * lb;
        switch (mode) {
            // Each of these modes crossfades from the plain mix by amt, with the product scaled by
            // the summed levels so that turning both oscillators down also quiets the effect.
            case 1: x[c] = mix * (1.0f - amt) + amt * g_sum * A * B; break;
            case 4: {
                // XOR on 8-bit samples: A = 0.5 and B = 0.25 become 63 and 31, whose XOR is 32, or
                // about 0.25. Taking the low byte and rereading it as signed keeps negative inputs
                // in range.
                const auto qa = static_cast<int>(127.0f * rz_clamp(A, -1.0f, 1.0f));
                const auto qb = static_cast<int>(127.0f * rz_clamp(B, -1.0f, 1.0f));
                const auto xr = static_cast<std::int8_t>(static_cast<std::uint8_t>((qa ^ qb) & 0xFF));
                x[c] = mix * (1.0f - amt) + amt * g_sum * 0.5f * (static_cast<float>(xr) / 127.0f);
                break;
            }
            case 5: x[c] = mix * (1.0f - amt) + amt * g_sum * 0.5f * std::min(A, B); break;
            // Modes 2 and 3 land here as well; their effect is already in A's phases.
            default: x[c] = mix; break;
        }
    }
    // Sub, noise and hum are the same on both channels.
    float common = 0.0f;
    {
        if (!reuse(v.ratio_a, v.sub_step_of[0]) || !rz_same(f0, v.sub_step_of[1])) {
            v.sub_step_of = {v.ratio_a, f0};
            v.sub_step = v.ratio_a * f0 * 0.5f / sr;
        }
        float ph = v.sub_phase + v.sub_step;
        ph -= std::floor(ph);
        v.sub_phase = ph;
        // The triangle goes from -1 at phase 0 through 0 at 0.25 to 1 at 0.5. The step above is
        // half of A's, so the sub sounds an octave below.
        const float shape = p[rzp::sub_w] > 0.5f ? std::fabs(ph - std::round(ph)) * 4.0f - 1.0f
                                                 : std::sin(kRzTwoPiF * ph);
        common += shape * clamp01(p[rzp::sub] + v.mod[rzd::sub]);
    }
    const float noise_level = clamp01(p[rzp::noise] + v.mod[rzd::nos]);
    // No random number is drawn while the noise is off, so the noise level also affects what later
    // draws return.
    if (noise_level > 0.001f) {
        const float w = static_cast<float>(next_random()) / 4294967296.0f * 2.0f - 1.0f;
        const float nc = p[rzp::noise_c];
        const float c = (1.0f - nc) * 0.9f + 0.02f;
        v.noise_lp[0] += (w - v.noise_lp[0]) * c;
        v.noise_lp[1] += (v.noise_lp[0] - v.noise_lp[1]) * c;
        // The colour setting picks raw noise, one smoothing stage or two. The factors make up for
        // the level the smoothing takes away.
        const float noise = nc > 0.66f ? v.noise_lp[1] * 6.0f : (nc > 0.33f ? v.noise_lp[0] * 2.5f : w);
        common += noise_level * noise * 0.5f;
    }
    const float hum = clamp01(p[rzp::hum] + v.mod[rzd::hum]);
    if (hum > 0.001f) {
        const float d = (p[rzp::hum_d] - 0.5f) * 0.02f + 1.0f;
        const float base = v.ratio_a * f0 / sr;
        const float mult[4] = {1.0f, 2.003f * d, 3.011f / d, 0.5f * d};
        for (std::size_t i = 0; i < 4; ++i) {
            v.hum_phase[i] += base * mult[i];
            v.hum_phase[i] -= std::floor(v.hum_phase[i]);
        }
        common += hum * 0.6f *
                  (0.5f * std::sin(kRzTwoPiF * v.hum_phase[0]) + 0.3f * std::sin(kRzTwoPiF * v.hum_phase[1]) +
                   0.18f * std::sin(kRzTwoPiF * v.hum_phase[2]) + 0.4f * std::sin(kRzTwoPiF * v.hum_phase[3]));
    }
    const float drive = v.drive;
    out.comb_mix = clamp01(p[rzp::comb] + v.mod[rzd::cmb]);
    out.comb_delay = 0.0f;
    out.comb_fb = 0.0f;
    // The second test makes sure the 30 Hz floor does not exceed the ceiling of 0.4 of the sample
    // rate used below.
    out.comb_on = out.comb_mix > 0.001f && 0.4f * sr >= 30.0f;
    if (out.comb_on) {
        // Tunes the comb up to two octaves either side of the note. Centred at 440 Hz and 48 kHz,
        // the delay is about 109.1 samples.
        const float f = std::min(0.4f * sr, std::max(30.0f, f0 * std::exp2((p[rzp::comb_t] - 0.5f) * 4.0f)));
        out.comb_delay = std::max(1.0f, sr / f);
        // For a setting in 0..1 the feedback stays between 0.2 and 0.94, so the echoes die away.
        out.comb_fb = 0.74f * p[rzp::comb_fb] + 0.2f;
    }
    out.drive_in = {(x[0] + common) * drive, (x[1] + common) * drive};
    // vel sets how much velocity matters: at 0 the gain is 1, and at 0.5 a velocity of 0.4 gives
    // 0.2 + 0.5 = 0.7.
    const float velocity_gain = v.velocity * p[rzp::vel] + (1.0f - p[rzp::vel]);
    float amp = 1.0f + v.mod[rzd::amp];
    if (v.pressure != 0.0f) amp += 0.35f * v.pressure;
    out.level = v.amp_level * velocity_gain * rz_clamp(amp, 0.0f, 2.0f) * 0.35f;
    return true;
}

// Takes one frame from the shaped drive to the output, adding to out_l and out_r instead of
// setting them. `lane` is where this frame's left channel sits in `driven`, with the right one
// after it.
void TovuRazuv::voice_finish(RazuvVoice& v, const Block& b, const FrameSource& in, Floats4 driven, int lane,
                             float& out_l, float& out_r) {
    const float* p = b.p;
    const float drive_norm = v.drive_norm;
    const float vsat = p[rzp::vsat];
    const bool comb_on = in.comb_on;
    const float comb_mix = in.comb_mix, comb_delay = in.comb_delay, comb_fb = in.comb_fb;
    float x[2];
    for (int c = 0; c < 2; ++c) {
        const auto uc = static_cast<std::size_t>(c);
        float s = driven[lane + c] * drive_norm;
        if (b.ladder) {
            const float L = 5.0f * p[rzp::lad_drv] + 1.0f;
            const float u0 = std::tanh(s * L);
            const float G = v.g / (1.0f + v.g);
            float* st = &v.ladder[uc * 4];
            const float G2 = G * G, G3 = G2 * G, G4 = G3 * G;
            // S is what the four stored states alone add to the ladder's output. With it the
            // feedback can be solved for the current sample: y = G4 * u + S and u = u0 - kl * y
            // give the expression below, with no one-sample delay in the loop.
            const float S = (1.0f - G) * (st[3] + G * st[2] + G2 * st[1] + G3 * st[0]);
            const float kl = v.ladder_k;
            float u = u0 - kl * (G4 * u0 + S) / (1.0f + kl * G4);
            u = rz_clamp(u, -3.0f, 3.0f);
            u = u * (u * u + 27.0f) / (9.0f * u * u + 27.0f);
            // Hides the FrameSource parameter of the same name until the end of this branch.
            float in = u;
            for (int stage = 0; stage < 4; ++stage) {
                const float vv = (in - st[stage]) * G;
                const float y = st[stage] + vv;
                st[stage] = y + vv;
                in = y;
            }
            s = (1.0f + 0.2f * kl) * in / std::sqrt(L);
        } else {
            const float k = v.k;
            const float a1 = v.svf_a1, a2 = v.svf_a2, a3 = v.svf_a3;
            // One two-pole step: returns the lowpass output, hands back the bandpass through bp
            // and updates the two states in st. The other responses are made from these two and
            // the input.
            auto stage = [&](float in, float* st, float& bp) {
                const float e = in - st[1];
                bp = a1 * st[0] + a2 * e;
                const float lp = st[1] + a2 * st[0] + a3 * e;
                st[0] = 2.0f * bp - st[0];
                st[1] = 2.0f * lp - st[1];
                return lp;
            };
            float bp = 0.0f;
            float* st = &v.svf[uc * 4];
            const float lp = stage(s, st, bp);
            switch (b.ftype) {
                case 0: s = lp; break;
                case 1: {
                    float bp2 = 0.0f;
                    // A second pass with its own pair of states makes the slope twice as steep.
                    s = stage(lp, st + 2, bp2);
                    break;
                }
                case 2: s = k * bp; break;
                case 3: s = s - k * bp - lp; break;
                default: s = s - k * bp; break;
            }
        }
        if (vsat > 0.002f) {
            const float gain = 9.0f * vsat + 1.0f;
            const float xs = s * gain;
            const float prev = v.sat_prev[uc];
            // Uses the average of the curve between the last two inputs, which reduces aliasing:
            // from 0 to 1 it gives 5/12, not the 2/3 of the curve at 1. When the inputs nearly
            // meet, the quotient would divide by almost nothing, so the curve is read at their
            // midpoint.
            const float y = std::fabs(xs - prev) < 0.0001f ? rz_sat_f((xs + prev) * 0.5f)
                                                         : (rz_sat_F(xs) - rz_sat_F(prev)) / (xs - prev);
            // Stored after the gain, since the next sample compares it with its own amplified
            // input.
            v.sat_prev[uc] = xs;
            s = y / std::sqrt(gain);
        }
        if (comb_on) {
            auto& line = v.comb[uc];
            const std::size_t len = line.size();
            // Stops two samples short of the line's length so that both points of the interpolated
            // read stay inside the stored history.
            const float d = std::min(static_cast<float>(len - 2), comb_delay);
            float rp = static_cast<float>(v.comb_index[uc]) - d;
            // With 1000 samples, a write index of 10 and a delay of 12.5, the read goes to -2.5
            // and wraps to 997.5, halfway between cells 997 and 998.
            if (rp < 0.0f) rp += static_cast<float>(len);
            const auto i0 = static_cast<std::size_t>(rp) % len;
            const float fr = rp - std::floor(rp);
            const float dv = line[i0] + (line[(i0 + 1) % len] - line[i0]) * fr;
            const float y = s + comb_fb * dv;
            // The clamp bounds what goes round the feedback loop, while the output of this sample
            // uses the unclamped y.
            line[v.comb_index[uc]] = rz_clamp(y, -4.0f, 4.0f);
            v.comb_index[uc] = (v.comb_index[uc] + 1) % len;
            s = s * (1.0f - comb_mix) + y * (1.0f - 0.6f * comb_fb) * comb_mix;
        }
        x[c] = v.dc[uc].process(s, dc_pole_);
    }
    out_l += x[0] * in.level * v.pan_cos * 1.41421356f;
    out_r += x[1] * in.level * v.pan_sin * 1.41421356f;
}

// Renders one sample of one voice; a voice that ends on it adds nothing.
void TovuRazuv::voice_frame(RazuvVoice& v, const Block& b, float bend, float& out_l, float& out_r) {
    FrameSource s;
    if (!voice_source(v, b, bend, s)) return;
    // Both channels' drive in one call: two lanes of four.
    const Floats4 driven = tanh_poly(Floats4{s.drive_in[0], s.drive_in[1], 0.0f, 0.0f});
    voice_finish(v, b, s, driven, 0, out_l, out_r);
}

void TovuRazuv::voice_frames_two(RazuvVoice& v, const Block& b, float bend_first, float bend_second, float* out) {
    // What the finishing half reads of a frame is in its FrameSource, and
    // the source half reads nothing the finishing half writes: the second
    // frame's source may come before the first frame's finish.
    FrameSource first, second;
    if (!voice_source(v, b, bend_first, first)) return;
    const bool both = voice_source(v, b, bend_second, second);
    // A voice that ends on the second frame leaves its two lanes at 0, and out[2] and out[3] are
    // not touched. The output order is left, right, left, right.
    const Floats4 driven = tanh_poly(Floats4{first.drive_in[0], first.drive_in[1], both ? second.drive_in[0] : 0.0f,
                                             both ? second.drive_in[1] : 0.0f});
    voice_finish(v, b, first, driven, 0, out[0], out[1]);
    if (both) voice_finish(v, b, second, driven, 2, out[2], out[3]);
}

}  // namespace tovu::daw
