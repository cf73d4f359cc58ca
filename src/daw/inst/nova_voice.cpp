// Zori voices: construction, the filter kernel, note handling (voice
// choice, stealing, the held-key stack, glide) and the control update that
// turns parameters and modulation into per-voice settings every 16 samples.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "daw/dsp/lfo.h"
#include "daw/inst/nova_math.h"
#include "daw/inst/nova.h"
#include "daw/inst/nova_table_read.h"

namespace tovu::daw {
namespace {

constexpr float kNovaVoicePi = std::numbers::pi_v<float>;

// Coefficients of one state-variable filter stage, from g (a tangent of the cutoff, see
// control_update) and the damping k. It holds no signal memory: run takes the state by pointer, so
// one Stage can serve both channels and be run twice in series as long as each use has its own two
// floats.
struct Stage {
    float a1, a2, a3, k;
    Stage(float g, float kk) : k(kk) {
        // a2 and a3 are built from a1, so the order matters. With g = 0.5 and k = 2: a1 = 1 / (1 +
        // 0.5 * 2.5) = 0.444, a2 = 0.222, a3 = 0.111. For g and k of zero or more the divisor is
        // at least 1.
        a1 = 1.0f / (1.0f + g * (g + kk));
        a2 = g * a1;
        a3 = g * a2;
    }
    explicit Stage(const NovaStageCoeffs& c) : a1(c.a1), a2(c.a2), a3(c.a3), k(c.k) {}
    // (low, band, high) of one stage with state s[0] = ic1, s[1] = ic2.
    [[gnu::always_inline]] void run(float x, float* s, float& lp, float& bp) const {
        // Just low and band come back; a caller that wants the high output forms it as input - k *
        // band - low, with the same k the stage was built with.
        nova_stage_run(NovaStageCoeffs{a1, a2, a3, k}, x, s, lp, bp);
    }
};

// The poly mode's rule for a new note on `key`, over the voices or what the
// note handling knows of them: the voices on that key are cut, and the
// oldest voice (a released one before a held one) when `limit` voices
// sound; the note takes the first silent slot, or else the oldest slot,
// a cut one first. `steal(i)` cuts voice i.
struct NovaPolyChoice {
    std::size_t slot;
    // Whether a key was down before this note cut anything; note_on uses it to decide on a glide.
    bool any_held;
};

// A template so that the same rule serves the real voices and the SplitShadow records. The later
// passes read `stolen` again, so `steal` has to set it on the element at once, or a voice cut for
// its key would still be counted against the limit.
template <class V, class Steal>
NovaPolyChoice nova_poly_choice(std::span<V> vs, std::uint8_t key, std::size_t limit, Steal steal) {
    // Looked up before any cut: striking again the one key that is held still counts as playing
    // over a held note.
    bool any_held = false;
    for (const V& v : vs)
        if (v.active && v.held && !v.stolen) any_held = true;
    for (std::size_t i = 0; i < vs.size(); ++i)
        if (vs[i].active && vs[i].key == key && !vs[i].stolen) steal(i);
    // Voices already cut are left out of the count. Pairs compare held first, then serial, so a
    // released voice with serial 7, (0, 7), goes before a held one with serial 3, (1, 3).
    std::size_t count = 0, victim = vs.size();
    for (std::size_t i = 0; i < vs.size(); ++i) {
        const V& v = vs[i];
        if (!v.active || v.stolen) continue;
        ++count;
        if (victim == vs.size() || std::pair(v.held, v.serial) < std::pair(vs[victim].held, vs[victim].serial))
            victim = i;
    }
    // With a limit of 4 and 4 voices sounding, one is cut and the new note brings the number back
    // to 4.
    if (count >= limit && victim < vs.size()) steal(victim);
    std::size_t slot = vs.size();
    for (std::size_t i = 0; i < vs.size(); ++i)
        if (!vs[i].active) {
            slot = i;
            break;
        }
    // No slot is silent, so one is overwritten outright. A cut voice gives false in the first
    // place of the pair and so sorts before one that is not cut; among equals the lowest serial
    // goes.
    if (slot == vs.size()) {
        slot = 0;
        for (std::size_t i = 1; i < vs.size(); ++i) {
            const auto a = std::pair(vs[i].stolen == 0, vs[i].serial);
            const auto b = std::pair(vs[slot].stolen == 0, vs[slot].serial);
            if (a < b) slot = i;
        }
    }
    return {slot, any_held};
}

}  // namespace

// Zeroes the rings without changing their length, so a note start allocates nothing, though its
// cost grows with the ring length.
void NovaFilterState::clear() {
    std::fill(line1.begin(), line1.end(), 0.0f);
    std::fill(line2.begin(), line2.end(), 0.0f);
    svf.fill(0.0f);
    ladder.fill(0.0f);
    ladder_out.fill(0.0f);
    phaser.fill(0.0f);
    phaser_out.fill(0.0f);
    comb_damp.fill(0.0f);
    index = 0;
}

// Sizes the two delay rings to hold a period of 12 Hz, rounded up to a power of two because
// filter_sample wraps its read index with a mask. At 48000 Hz: 48000 / 12 = 4000, so 4096 floats.
// A zero, negative or NaN rate leaves a ring of one sample.
NovaFilterState nova_filter_state_new(float sample_rate) {
    std::uint64_t c = 0;
    if (sample_rate > 0.0f && std::isfinite(sample_rate)) c = static_cast<std::uint64_t>(std::floor(sample_rate / 12.0f));
    else if (sample_rate > 0.0f) c = ~std::uint64_t{0};
    std::uint64_t L = 1;
    // The cap comes before the rounding, since std::bit_ceil is undefined when its result does not
    // fit; an infinite rate arrives here as the largest integer and ends at 2^24.
    if (c >= 2) L = std::bit_ceil(std::min<std::uint64_t>(c, std::uint64_t{1} << 24));
    NovaFilterState s;
    s.line1.assign(L, 0.0f);
    s.line2.assign(L, 0.0f);
    return s;
}

NovaVoice nova_voice_new(float sample_rate, std::size_t values, std::uint32_t seed) {
    NovaVoice v;
    // One offset per matrix destination. control_update treats a destination at or past this size
    // as having no offset.
    v.mod.assign(values, 0.0f);
    v.filter_state = {nova_filter_state_new(sample_rate), nova_filter_state_new(sample_rate)};
    v.sub_shape = 0;
    // An xorshift generator stays at zero once it is zero, so a zero seed is replaced.
    v.rng = seed == 0 ? 1u : seed;
    return v;
}

NovaStageCoeffs nova_stage_coeffs(float g, float k) {
    const Stage st(g, k);
    return {st.a1, st.a2, st.a3, st.k};
}

// Fills the stages in the order nova_filter_process_prepared reads them: main, Butterworth, notch.
// It has to run again after g or k changes. The notch's k is held at 0.3 or more, so high
// resonance does not narrow it further.
void nova_filter_prepare(NovaFilterSettings& s) {
    s.stages = {nova_stage_coeffs(s.g, s.k), nova_stage_coeffs(s.g, 1.414f), nova_stage_coeffs(s.g, std::max(s.k, 0.3f))};
}

namespace {

// Filters one stereo sample in place. Each channel has its own stretch of the state: six svf
// floats (three stages of two), four ladder poles and six phaser poles. The stages come in as
// arguments so that both entry points below share this code.
[[gnu::always_inline]] inline void filter_sample(const NovaFilterSettings& s, const Stage& main, const Stage& butter,
                                                 const Stage& notch, NovaFilterState& st, float& left, float& right) {
    const std::uint64_t type = std::min<std::uint64_t>(s.type, 13);
    const std::size_t U = st.line1.size();
    // The write position moves once a sample, ahead of the channel loop, so that both rings are
    // written and read at the same place.
    if (type >= 9 && type <= 11 && U > 0) st.index = (st.index + 1) % U;
    float* chans[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch) {
        // The input before the drive is kept for the final blend, so a mix of 0 gives the undriven
        // signal back while the filter state still advances.
        const float x = *chans[ch];
        // The factor after tanh lowers the ceiling as drive rises: 0.96 at a drive of 2, 0.75 at
        // 16. At 1.001 or less the sample goes through unshaped.
        const float d = s.drive > 1.001f ? std::tanh(s.drive * x) * (0.6f + 0.4f / s.drive) * 1.2f : x;
        float* sv = st.svf.data() + ch * 6;
        float w = d, lp, bp;
        switch (type) {
            case 0: main.run(d, sv, lp, bp); w = lp; break;
            // Two stages in series give a four-pole low pass. The second uses sv + 2 because each
            // stage needs its own memory; `butter` damps the first, and the resonance sits in
            // `main` alone.
            case 1: {
                butter.run(d, sv, lp, bp);
                main.run(lp, sv + 2, lp, bp);
                w = lp;
                break;
            }
            case 2: main.run(d, sv, lp, bp); w = d - s.k * bp - lp; break;
            case 3: {
                butter.run(d, sv, lp, bp);
                // The 1.414 here has to match the k that `butter` was built with in
                // nova_filter_prepare and nova_filter_process, or this is no longer that stage's
                // high output.
                const float h = d - 1.414f * bp - lp;
                main.run(h, sv + 2, lp, bp);
                w = h - s.k * bp - lp;
                break;
            }
            // The band output peaks at 1 / k, so multiplying by k keeps the centre at unit gain
            // whatever the resonance.
            case 4: main.run(d, sv, lp, bp); w = s.k * bp; break;
            case 5: {
                main.run(d, sv, lp, bp);
                main.run(s.k * bp, sv + 2, lp, bp);
                w = s.k * bp;
                break;
            }
            // notch.k is used, not s.k, because the stage was built with the floored value and the
            // subtraction needs the same one.
            case 6: notch.run(d, sv, lp, bp); w = d - notch.k * bp; break;
            case 7:
            case 8: {
                // The feedback is the output of the previous sample, bounded by tanh. Type 8 bends
                // the two halves differently: y = 1 feeds back 0.86, y = -1 feeds back -0.73.
                const float y = st.ladder_out[ch];
                const float f = type == 7 ? std::tanh(y) : (y > 0.0f ? std::tanh(1.3f * y) : 1.2f * std::tanh(0.7f * y));
                // The input gain grows with resonance to make up for the level that feedback takes
                // from the low end: with res = 4 and fat = 0 it is 2, with fat = 1 it is 3.
                float in = std::tanh(d * (1.0f + 0.25f * s.res * (s.fat + 1.0f)) - f * s.res);
                const int poles = type == 7 ? 4 : 3;
                for (int p = 0; p < poles; ++p) {
                    float& z = st.ladder[ch * 4 + p];
                    // One trapezoidal one-pole low pass per turn: the output is the state plus vv,
                    // and the new state is the output plus vv again. Each pole's output is the
                    // next one's input.
                    const float vv = (in - z) * s.G;
                    const float o = z + vv;
                    z = o + vv;
                    in = o;
                }
                st.ladder_out[ch] = in;
                w = in;
                break;
            }
            case 9:
            case 10:
            case 11: {
                std::vector<float>& ring = ch == 0 ? st.line1 : st.line2;
                if (U == 0) break;
                // U is added so the position stays above zero for delays within the ring. With U =
                // 4096, index 10 and a delay of 100.25, r = 4005.75: cell 4005 blended three
                // quarters of the way to 4006. The read comes before this sample's write, and a
                // delay of at least 1 keeps the blend to samples already stored.
                const float r = static_cast<float>(st.index + U) - s.delay;
                const float fl = std::floor(r);
                const std::size_t j = static_cast<std::size_t>(std::max(fl, 0.0f)) & (U - 1);
                const float fr = r - fl;
                const float read = ring[j] + (ring[(j + 1) & (U - 1)] - ring[j]) * fr;
                float& e = st.comb_damp[ch];
                // A one-pole low pass inside the loop, so high frequencies die away faster with
                // each pass; a damp of 1 passes the read through unchanged.
                e += (read - e) * s.damp;
                // Lowers the output as feedback builds up the resonant peaks: at 0.97 the scale is
                // about 0.47.
                const float scale = 1.0f - 0.55f * std::abs(s.feedback);
                if (type == 9) {
                    ring[st.index] = d + s.feedback * e;
                    w = (d + e) * scale;
                } else if (type == 10) {
                    ring[st.index] = d - s.feedback * e;
                    w = (d - e) * scale;
                } else {
                    ring[st.index] = d + s.feedback * e;
                    // For type 11 control_update sets s.k to 1 or -1, which adds or subtracts the
                    // delayed copy; its feedback already carries the same sign.
                    w = (d + s.k * e) * 0.6f;
                }
                break;
            }
            case 12: {
                // Six all-pass sections, each made from a one-pole low pass as 2 * low - input,
                // with the last output fed back one sample later. Averaging with d below cancels
                // the frequencies whose phase the chain has turned by half a cycle.
                float in = d + s.feedback * st.phaser_out[ch];
                for (int p = 0; p < 6; ++p) {
                    float& z = st.phaser[ch * 6 + p];
                    const float vv = (in - z) * s.ap[p];
                    const float l = z + vv;
                    z = l + vv;
                    in = 2.0f * l - in;
                }
                st.phaser_out[ch] = in;
                w = (in + d) * 0.5f;
                break;
            }
            default: {
                float sum = 0.0f;
                for (int b = 0; b < 3; ++b) {
                    // Each band has its own cutoff, which the three prepared stages do not hold,
                    // so its coefficients are worked out here for each sample and channel. The
                    // bands run side by side on the same input, each on its own pair of svf
                    // floats.
                    const Stage band(s.fg[b], s.k);
                    band.run(d, sv + 2 * b, lp, bp);
                    sum += s.fw[b] * bp;
                }
                w = 0.04f * d + 2.6f * s.k * sum;
                break;
            }
        }
        // Types 7 and 8 are left out because the ladder has already used `fat` in its input gain.
        // At fat = 1, a = 4: quiet signals come out twice as loud and the ceiling is 0.5.
        if (s.fat > 0.001f && type != 7 && type != 8) {
            const float a = 1.0f + 3.0f * s.fat;
            w = std::tanh(w * a) / std::sqrt(a);
        }
        *chans[ch] = x + (w - x) * s.mix;
    }
}

}  // namespace

// For settings that have not been through nova_filter_prepare: it builds the three stages anew on
// each call, with the same constants.
void nova_filter_process(const NovaFilterSettings& s, NovaFilterState& st, float& left, float& right) {
    filter_sample(s, Stage(s.g, s.k), Stage(s.g, 1.414f), Stage(s.g, std::max(s.k, 0.3f)), st, left, right);
}

// Needs nova_filter_prepare to have run on these settings since g or k last changed; it reads
// `stages` and does not check them.
void nova_filter_process_prepared(const NovaFilterSettings& s, NovaFilterState& st, float& left, float& right) {
    filter_sample(s, Stage(s.stages[0]), Stage(s.stages[1]), Stage(s.stages[2]), st, left, right);
}

float wavetable_frame_sample(const Wavetable& table, float position, std::size_t level, float phase) {
    return wavetable_pair_sample(wavetable_frame_pair(table, position, level), phase);
}

// --- notes -----------------------------------------------------------------

std::uint32_t TovuNova::next_rng() { return nova_detail::xorshift(rng_); }

// Glide time in seconds, rising with the square of the control: 0.5 gives 0.7505 s. With the rate
// option on, the time is per octave, so 24 semitones take twice as long, and the factor does not
// fall below 0.05 for close or equal keys.
float TovuNova::glide_time(const float* P, float key, float from) {
    const NovaLayout& L = nova_layout();
    const float porta = P[L.voice.porta];
    float T = porta * porta * 3.0f + 0.0005f;
    if (P[L.voice.porta_rate] > 0.5f) T *= std::max(std::abs(key - from) / 12.0f, 0.05f);
    return T;
}

// The curve blends a straight line with 1 - (1 - p)^3. Halfway from 60 to 72 a curve of 0 gives 66
// and a curve of 1 gives 70.5. Both shapes meet at p = 0 and p = 1, so the glide starts and lands
// exactly whatever the curve.
float TovuNova::glide_pitch(const float* P, const NovaVoice& v) {
    const float c = P[nova_layout().voice.porta_curve];
    const float p = std::clamp(v.glide_progress, 0.0f, 1.0f);
    const float shaped = p + c * ((1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p)) - p);
    return v.glide_start + (v.glide_target - v.glide_start) * shaped;
}

// The serial and the generator each step once per note before the voice is set up. The split
// branch of note_on takes the same two steps in the same order, so keep the two alike.
void TovuNova::start_voice(std::size_t slot, std::uint8_t key, float velocity, bool glide, float from) {
    note_serial_ += 1;
    next_rng();
    start_voice_state(params_.data(), voices_[slot], key, velocity, glide, from, note_serial_, rng_);
}

// Resets a slot for a new note, working from its arguments and the layout and not from the synth's
// running serial or generator. The rings keep their size; the phases, LFO values and random
// sources are drawn afresh.
void TovuNova::start_voice_state(const float* P, NovaVoice& v, std::uint8_t key, float velocity, bool glide,
                                 float from, std::uint64_t serial, std::uint32_t rng) {
    const NovaLayout& L = nova_layout();
    const float T = glide ? glide_time(P, key, from) : 0.0f;
    const float r = nova_detail::unit(rng) * 2.0f - 1.0f;
    // The serial keeps neighbouring notes apart, and the final | 1 keeps the state from being
    // zero, where xorshift would stick.
    v.rng = (static_cast<std::uint32_t>(serial * 0x9E3779B1ull) ^ std::bit_cast<std::uint32_t>(r)) | 1u;
    v.active = 1;
    v.held = 1;
    v.stolen = 0;
    v.key = key;
    v.velocity = std::clamp(velocity, 0.0f, 1.0f);
    v.serial = serial;
    v.bend = v.bend_target = v.bend_step = 0.0f;
    v.pressure = v.pressure_target = v.pressure_step = 0.0f;
    v.timbre = v.timbre_target = 0.5f;
    v.timbre_step = 0.0f;
    v.age = 0.0f;
    v.fade = 1.0f;
    v.countdown = 0;
    v.dc = {};
    v.feedback.fill(0.0f);
    for (NovaEnvState& e : v.env) {
        // Envelope stages run 1 attack, 2 hold, 3 decay, 4 sustain, 5 release, and 0 is finished.
        e.stage = 1;
        e.time = e.level = e.start = 0.0f;
    }
    for (NovaFilterState& f : v.filter_state) f.clear();
    for (auto& d : v.decim) d.fill(0.0f);
    v.decim_pos.fill(0);
    v.sub_phase = 0.0f;
    v.pink.fill(0.0f);
    v.brown = v.digital_count = v.digital_value = v.noise_y = 0.0f;
    v.metal.fill(0.0f);
    // A negative cutoff marks one not set yet, so the first control update takes its target
    // outright instead of sliding up from the last note's value.
    v.cutoff = {-1.0f, -1.0f};
    for (int o = 0; o < 3; ++o) {
        const float phase = P[L.osc[o].phase], rnd = P[L.osc[o].rand];
        // All 16 phases are drawn whatever the unison count, so the draws that follow do not shift
        // when the count changes. Reordering the draws here would change the random values of a
        // note.
        for (int m = 0; m < 16; ++m)
            v.phases[o * 16 + m] = nova_detail::frac(phase + rnd * nova_detail::unit(nova_detail::xorshift(v.rng)));
    }
    for (int l = 0; l < 4; ++l) {
        v.lfo[l].phase = P[L.lfo[l].phase];
        v.lfo[l].held = nova_detail::unit(nova_detail::xorshift(v.rng));
        v.lfo[l].next = nova_detail::unit(nova_detail::xorshift(v.rng));
        v.lfo[l].finished = 0;
        v.lfo[l].out = 0.0f;
    }
    const float u = nova_detail::unit(nova_detail::xorshift(v.rng)), w = nova_detail::unit(nova_detail::xorshift(v.rng));
    v.random[0] = {0.0f, u, u};
    v.random[1] = {0.0f, w, w};
    if (glide && P[L.voice.porta] > 0.001f) {
        v.glide_start = from;
        v.glide_target = key;
        v.glide_progress = 0.0f;
        v.glide_time = T;
    } else {
        v.glide_start = v.glide_target = key;
        v.glide_progress = 1.0f;
        v.glide_time = 0.0f;
    }
    // Progress is exactly 0 or 1 here, where the glide curve has no effect, so the straight line
    // is enough.
    v.pitch = v.glide_start + (v.glide_target - v.glide_start) * v.glide_progress;
}

// Moves the voice in slot 0 to another key without restarting it: oscillator phases and filter
// memory run on.
void TovuNova::retarget(std::uint8_t key, float velocity, bool retrigger, bool glide) {
    NovaVoice& v = voices_[0];
    // The sounding pitch is read before the glide fields are overwritten, so a note that arrives
    // in the middle of a glide sets off from where the pitch is now.
    const float m = glide_pitch(v);
    const float T = glide_time(key, m);
    v.key = key;
    v.held = 1;
    if (glide && params_[nova_layout().voice.porta] > 0.001f) {
        v.glide_time = T;
        v.glide_progress = 0.0f;
        v.glide_start = m;
        v.glide_target = key;
    } else {
        v.glide_start = v.glide_target = key;
        v.glide_progress = 1.0f;
    }
    if (retrigger) {
        v.velocity = std::clamp(velocity, 0.0f, 1.0f);
        for (NovaEnvState& e : v.env) {
            e.stage = 1;
            e.time = 0.0f;
            // The attack climbs from the present level instead of zero, which avoids a jump in a
            // voice that is still sounding.
            e.start = e.level;
        }
        v.age = 0.0f;
    }
}

void TovuNova::release_voice(NovaVoice& v) {
    v.held = 0;
    for (NovaEnvState& e : v.env) {
        // A finished envelope is not woken, and one already in release keeps its place instead of
        // starting the tail again.
        if (e.stage != 0 && e.stage != 5) {
            e.stage = 5;
            e.time = 0.0f;
            e.start = e.level;
        }
    }
}

void TovuNova::note_on(std::uint8_t key, float velocity) {
    // Written as a negation so that a NaN velocity, like zero, counts as a note off.
    if (!(velocity > 0.0f)) {
        note_off(key);
        return;
    }
    const bool apart = split_taking();
    const NovaLayout& L = nova_layout();
    const std::size_t mode = nova_choice_index(params_[L.voice.voice_mode], 3);
    const bool always = nova_choice_index(params_[L.voice.porta_mode], 2) == 0;
    if (mode == 0) {
        // Maps 0..1 to 1..16 voices; 0.5 gives lround(7.5) + 1 = 9.
        const std::size_t limit = static_cast<std::size_t>(std::lround(params_[L.voice.voices] * 15.0f)) + 1;
        if (apart) {
            split_refresh();
            const NovaPolyChoice c = nova_poly_choice(std::span<SplitShadow>(shadows_), key, limit,
                                                      [&](std::size_t i) { split_steal(i); });
            // last_key_ below zero stands for no earlier note, so there is nothing to glide from.
            const bool glide = (c.any_held || always) && last_key_ >= 0.0f;
            note_serial_ += 1;
            next_rng();
            split_start(c.slot);
            shadows_[c.slot] = {1, 1, 0, key, note_serial_, ~std::uint64_t{0}};
            // The event carries copies of the generator, serial and last key as they stand for
            // this note; last_key_ is overwritten at the end of this call and the other two by the
            // next note.
            split_note({SplitEvent::Kind::Start, key, glide, static_cast<std::uint32_t>(pieces_.size()),
                        static_cast<std::uint32_t>(c.slot), rng_, velocity, last_key_, note_serial_});
        } else {
            const NovaPolyChoice c = nova_poly_choice(std::span<NovaVoice>(voices_), key, limit,
                                                      [&](std::size_t i) { voices_[i].stolen = 1; });
            const bool glide = (c.any_held || always) && last_key_ >= 0.0f;
            start_voice(c.slot, key, velocity, glide, last_key_);
        }
    } else {
        // The held keys are kept in the order pressed, without duplicates, for note_off to fall
        // back on. With 16 down, a further key still sounds but is not remembered.
        if (held_count_ < 16 && std::find(held_keys_.begin(), held_keys_.begin() + held_count_, key) ==
                                    held_keys_.begin() + held_count_)
            held_keys_[held_count_++] = key;
        NovaVoice& v0 = voices_[0];
        if (v0.active && !v0.stolen && v0.env[0].stage != 0) {
            const bool h = v0.held != 0;
            // Mode 1 restarts the envelopes on each note; the remaining mode does so just when no
            // key was held, so overlapping notes run on. A held voice glides whatever the
            // portamento mode.
            retarget(key, velocity, mode == 1 || !h, always || h);
        } else {
            float from = last_key_;
            for (std::size_t i = 1; i < voices_.size(); ++i)
                if (voices_[i].active) voices_[i].stolen = 1;
            // Slot 0 is taken by a voice that is cut or whose first envelope has ended. It is
            // swapped into a silent slot, or slot 1 if there is none, and marked cut, because the
            // new note must sit in slot 0. The pitch is read before the swap, since v0 refers to
            // the slot and not to the voice.
            if (v0.active) {
                std::size_t slot = 1;
                for (std::size_t i = 1; i < voices_.size(); ++i)
                    if (!voices_[i].active) {
                        slot = i;
                        break;
                    }
                from = glide_pitch(v0);
                std::swap(voices_[0], voices_[slot]);
                voices_[slot].stolen = 1;
            }
            start_voice(0, key, velocity, always && from >= 0.0f, from);
        }
    }
    last_key_ = key;
}

void TovuNova::note_off(std::uint8_t key) {
    const bool apart = split_taking();
    const NovaLayout& L = nova_layout();
    const std::size_t mode = nova_choice_index(params_[L.voice.voice_mode], 3);
    if (mode == 0) {
        if (apart) {
            split_refresh();
            for (std::size_t i = 0; i < shadows_.size(); ++i)
                if (shadows_[i].active && shadows_[i].held && shadows_[i].key == key) split_release(i);
            return;
        }
        for (NovaVoice& v : voices_)
            if (v.active && v.held && v.key == key) release_voice(v);
        return;
    }
    auto end = held_keys_.begin() + held_count_;
    auto it = std::find(held_keys_.begin(), end, key);
    if (it != end) {
        std::move(it + 1, end, it);
        --held_count_;
    }
    NovaVoice& v0 = voices_[0];
    // Releasing a key other than the sounding one just takes it off the list. Holding 60, 64, 67
    // and letting go of 67 glides back to 64 without restarting the envelopes.
    if (v0.active && v0.key == key) {
        if (held_count_ > 0) {
            const std::uint8_t k = held_keys_[held_count_ - 1];
            retarget(k, v0.velocity, false, true);
            last_key_ = k;
        } else {
            release_voice(v0);
        }
    }
}

namespace {
// Age is 0 until the first control update of a note, and again after a retrigger, so a value that
// arrives with the note applies at once; a later one sets just the target.
void set_expression(NovaVoice& v, float value, float& cur, float& target, float& step) {
    target = value;
    if (v.age == 0.0f) {
        cur = value;
        step = 0.0f;
    }
}
}  // namespace

void TovuNova::note_bend(std::uint8_t key, float semitones) {
    if (!std::isfinite(semitones)) return;
    note_expression(SplitEvent::Kind::Bend, key, semitones);
}

void TovuNova::note_pressure(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    note_expression(SplitEvent::Kind::Pressure, key, std::clamp(value, 0.0f, 1.0f));
}

void TovuNova::note_timbre(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    note_expression(SplitEvent::Kind::Timbre, key, std::clamp(value, 0.0f, 1.0f));
}

// Reaches each active voice on the key, released ones too, so a ringing tail still follows the
// expression.
void TovuNova::note_expression(SplitEvent::Kind kind, std::uint8_t key, float value) {
    if (split_taking()) {
        split_refresh();
        for (std::size_t i = 0; i < shadows_.size(); ++i)
            if (shadows_[i].active && shadows_[i].key == key)
                split_note({kind, key, false, static_cast<std::uint32_t>(pieces_.size()), static_cast<std::uint32_t>(i), 0,
                            value});
        return;
    }
    for (NovaVoice& v : voices_)
        if (v.active && v.key == key) apply_expression(kind, value, v);
}

void TovuNova::apply_expression(SplitEvent::Kind kind, float value, NovaVoice& v) {
    switch (kind) {
        case SplitEvent::Kind::Bend: set_expression(v, value, v.bend, v.bend_target, v.bend_step); break;
        case SplitEvent::Kind::Pressure: set_expression(v, value, v.pressure, v.pressure_target, v.pressure_step); break;
        default: set_expression(v, value, v.timbre, v.timbre_target, v.timbre_step); break;
    }
}

// --- control update ----------------------------------------------------------

void TovuNova::evaluate_matrix(std::span<const NovaModSlot> slots, std::span<const float, kNovaSources> sources,
                               std::span<float> offsets) {
    // Order matters here. A source of 0.25 made bipolar is -0.5, a curve of 2 gives -0.25, an aux
    // source of 0.5 gives -0.125, and an amount of 0.4 adds -0.05. Slots with the same destination
    // add up, and an aux of 0 means none.
    std::fill(offsets.begin(), offsets.end(), 0.0f);
    for (const NovaModSlot& s : slots) {
        float b = sources[s.source];
        if (s.bipolar) b = 2.0f * b - 1.0f;
        // The power is taken of the magnitude and the sign put back, because a negative base with
        // a fractional exponent gives NaN.
        if (s.curve != 1.0f) b = std::copysign(std::pow(std::abs(b), s.curve), b);
        if (s.aux != 0) b *= sources[s.aux];
        if (s.destination < offsets.size()) offsets[s.destination] += s.amount * b;
    }
}

// The steps run in a fixed order. Glide, envelopes, LFOs and random sources read the offsets in
// v.mod left by the previous update, since the matrix needs their new outputs first; the settings
// after it use the fresh offsets. Modulation of an LFO rate or envelope time therefore acts one
// update late.
void TovuNova::control_update(NovaVoice& v, const NovaClock& clock) const {
    const NovaLayout& L = nova_layout();
    const float sr = sample_rate_;
    const float dt = 16.0f / sr;
    const float* P = clock.params;
    const bool reuse = reuse_derived_;
    // Read some sixty times an update: inlined, not called.
    auto mv = [&](std::size_t i) __attribute__((always_inline)) {
        const std::size_t d = L.param_dest[i];
        if (d == kNovaNone || d >= v.mod.size()) return P[i];
        return std::clamp(P[i] + v.mod[d], 0.0f, 1.0f);
    };
    auto dest_offset = [&](std::size_t i) __attribute__((always_inline)) {
        const std::size_t d = L.param_dest[i];
        return d == kNovaNone || d >= v.mod.size() ? 0.0f : v.mod[d];
    };
    // 1. glide and age
    if (v.glide_progress < 1.0f) v.glide_progress = std::min(v.glide_progress + dt / std::max(v.glide_time, 0.0001f), 1.0f);
    v.pitch = glide_pitch(P, v);
    v.age += dt;
    // 2. envelopes
    for (int k = 0; k < 4; ++k) {
        const NovaEnvIndex& e = L.env[k];
        NovaEnvState& s = v.env[k];
        // 0 gives 0.5 ms, 0.5 about 87 ms and 1 gives 15 s. The result stays above zero for a
        // finite x, so the stages below can divide by it.
        const auto time = [](float x) { return 0.0005f * std::pow(30000.0f, x); };
        // Exponents run from 8 at 0 through 1 (a straight line) at 0.5 to 1/8 at 1.
        const auto curve = [](float x) { return std::exp2(3.0f - 6.0f * x); };
        s.set = {s.held[0].get(mv(e.a), reuse, time), 2.0f * P[e.h] * P[e.h], s.held[1].get(mv(e.d), reuse, time),
                 mv(e.s), s.held[2].get(mv(e.r), reuse, time), s.held[3].get(P[e.ac], reuse, curve),
                 s.held[4].get(P[e.dc], reuse, curve), s.held[5].get(P[e.rc], reuse, curve)};
        // The first envelope gets its settings here but is not stepped; the matrix reads whatever
        // level it holds.
        if (k == 0) continue;
        switch (s.stage) {
            case 1: {
                s.time += dt;
                const float x = std::min(s.time / s.set[0], 1.0f);
                // Starts from the level captured at the trigger: from 0.4 with a straight curve,
                // halfway through is 0.7.
                s.level = s.start + (1.0f - s.start) * std::pow(x, s.set[5]);
                if (x >= 1.0f) {
                    s.stage = 2;
                    s.time = 0.0f;
                }
                break;
            }
            case 2:
                s.time += dt;
                s.level = 1.0f;
                if (s.time >= s.set[1]) {
                    s.stage = 3;
                    s.time = 0.0f;
                }
                break;
            case 3: {
                s.time += dt;
                const float x = std::min(s.time / s.set[2], 1.0f);
                s.level = s.set[3] + (1.0f - s.set[3]) * (1.0f - std::pow(x, s.set[6]));
                if (x >= 1.0f) s.stage = 4;
                break;
            }
            case 4: s.level = s.set[3]; break;
            case 5: {
                s.time += dt;
                const float x = std::min(s.time / s.set[4], 1.0f);
                s.level = s.start * (1.0f - std::pow(x, s.set[7]));
                if (x >= 1.0f) {
                    s.stage = 0;
                    s.level = 0.0f;
                }
                break;
            }
            default: s.level = 0.0f;
        }
    }
    // 3. LFOs
    const auto beats = nova_division_beats();
    for (int i = 0; i < 4; ++i) {
        const NovaLfoIndex& l = L.lfo[i];
        NovaLfoState& s = v.lfo[i];
        const std::size_t shape = nova_choice_index(P[l.shape], 9);
        const std::size_t mode = nova_choice_index(P[l.mode], 3);
        float base, x;
        if (P[l.sync] > 0.5f) {
            // Beats per second over beats per cycle: at 120 BPM a one-beat division runs at 2 Hz.
            // Without modulation the factor applied below is 2^0 = 1, so the rate stays on the
            // tempo.
            base = (clock.tempo / 60.0f) / beats[nova_choice_index(P[l.div], 18)];
            x = 4.0f * dest_offset(l.rate);
        } else {
            // Free rates run from 0.02 Hz to 0.02 * 2^11 = 40.96 Hz.
            base = 0.02f;
            x = 11.0f * mv(l.rate);
        }
        const float step = v.lfo_rate[i].get(x, reuse, [](float y) { return std::exp2(y); }) * base * dt;
        const float delay = 4.0f * P[l.delay] * P[l.delay];
        const float rise = 8.0f * P[l.rise] * P[l.rise];
        // Mode 1 follows the phase in the clock, so voices with the same settings move together;
        // the other modes count their own phase once the delay has passed.
        if (mode == 1) {
            s.phase = nova_detail::frac(clock.lfo_phase[i] + P[l.phase]);
        } else if (v.age >= delay && !s.finished) {
            const float p = s.phase + step;
            if (p < 1.0f) {
                s.phase = p;
            } else if (mode == 2) {
                s.finished = 1;
                // A one-shot stops just short of 1, because phase 1 would wrap to the start of the
                // shape.
                s.phase = 0.99999f;
            } else {
                // The old target becomes the held value before a new one is drawn, so a shape that
                // moves between the two stays continuous over the wrap.
                s.held = s.next;
                s.next = nova_detail::unit(nova_detail::xorshift(v.rng));
                s.phase = nova_detail::frac(p);
            }
        }
        std::array<float, 8> pts{};
        for (int k = 0; k < 8; ++k) pts[k] = P[l.points[k]];
        const float val = lfo_shape_value(static_cast<int>(shape), s.phase, pts, P[l.smooth], s.held, s.next);
        if (v.age < delay) s.out = 0.0f;
        else if (rise > 0.0f) s.out = val * std::min((v.age - delay) / rise, 1.0f);
        else s.out = val;
    }
    // 4. random sources
    for (int j = 0; j < 2; ++j) {
        const NovaRandomIndex& r = L.random[j];
        NovaRandomState& s = v.random[j];
        if (nova_choice_index(P[r.mode], 2) == 1) continue;
        const float rate = P[r.sync] > 0.5f ? (clock.tempo / 60.0f) / beats[nova_choice_index(P[r.div], 18)]
                                            : 0.02f * v.random_rate[j].get(11.0f * mv(r.rate), reuse,
                                                                                   [](float y) { return std::exp2(y); });
        s.phase += rate * dt;
        if (s.phase >= 1.0f) {
            s.phase = nova_detail::frac(s.phase);
            s.target = nova_detail::unit(nova_detail::xorshift(v.rng));
        }
        const float sm = P[r.smooth];
        // k is the share of the distance covered per update; the cap at 1 prevents overshoot, and
        // a smoothing below 0.01 jumps straight to the target.
        const float k = sm < 0.01f ? 1.0f : std::min(dt / (0.5f * sm * sm + 0.0001f), 1.0f);
        s.value += k * (s.target - s.value);
    }
    // 5. sources
    for (int k = 0; k < 4; ++k) v.sources[1 + k] = v.env[k].level;
    // These positions are what a slot's `source` and `aux` index, so moving one would point
    // existing slots at a different source.
    for (int k = 0; k < 4; ++k) v.sources[5 + k] = v.lfo[k].out;
    v.sources[9] = v.random[0].value;
    v.sources[10] = v.random[1].value;
    v.sources[11] = v.velocity;
    v.sources[12] = static_cast<float>(v.key) / 127.0f;
    v.sources[13] = v.pressure;
    v.sources[14] = v.timbre;
    v.sources[15] = P[L.voice.wheel];
    v.sources[16] = v.held ? 1.0f : 0.0f;
    for (int m = 0; m < 8; ++m) v.sources[17 + m] = P[L.voice.macros[m]];
    // 6. matrix
    evaluate_matrix(clock.slots, v.sources, v.mod);
    // 7. settings
    const auto dest = [&](std::size_t n) { return n < v.mod.size() ? v.mod[n] : 0.0f; };
    // The bend control is centred on 0.5. Fully up with a range of 1/24 it adds 1 * 48 / 24 = 2
    // semitones.
    const float pitch = v.pitch + v.bend + (P[L.voice.bend] - 0.5f) * 2.0f * P[L.voice.bend_range] * 48.0f + dest(0) * 24.0f;
    // Settled before the oscillator loop, whose increments divide by R. One enabled oscillator
    // with a listed warp sets 2 for the whole voice.
    std::uint64_t R = 1;
    for (int o = 0; o < 3; ++o) {
        if (P[L.osc[o].on] <= 0.5f) continue;
        for (int w = 0; w < 2; ++w) {
            const std::size_t kind = nova_choice_index(P[L.osc[o].warp_type[w]], 15);
            if (kind == 1 || kind == 4 || kind == 8 || kind == 9 || kind == 10 || kind == 11 || kind == 12 || kind == 14) R = 2;
        }
    }
    v.oversample = R;
    for (int n = 0; n < 3; ++n) {
        const NovaOscIndex& x = L.osc[n];
        NovaOscSettings& o = v.osc[n];
        o.enabled = P[x.on] > 0.5f ? 1 : 0;
        if (!o.enabled) continue;
        const float oct = static_cast<float>(nova_choice_index(P[x.oct], 9)) - 4.0f;
        const float semi = static_cast<float>(std::lround(24.0f * P[x.semi])) - 12.0f;
        const float fine = (mv(x.fine) - 0.5f) * 2.0f;
        const float f = 440.0f * o.freq.get((pitch + oct * 12.0f + semi + fine + dest(1 + n) * 24.0f - 69.0f) / 12.0f,
                                            reuse, [](float y) { return std::exp2(y); });
        const std::size_t u = std::min<std::size_t>(static_cast<std::size_t>(std::lround(15.0f * P[x.uni])), 15) + 1;
        const float det = mv(x.det), b = mv(x.blend), wdt = mv(x.width), e = 1.0f + 2.5f * P[x.curve];
        const float pan = (mv(x.pan) - 0.5f) * 2.0f, level = mv(x.level);
        o.unison = u;
        const auto spread = [u](std::size_t m) {
            // Spaces the copies evenly over -1..1: five give -1, -0.5, 0, 0.5, 1. A single copy
            // sits at 0, which also avoids dividing by zero.
            return u > 1 ? 2.0f * static_cast<float>(m) / static_cast<float>(u - 1) - 1.0f : 0.0f;
        };
        // The copies' detune ratios and pan gains follow from the copy count
        // and a few values: derived again only when one of those moves.
        if (!reuse || o.ratio_count != u || o.ratio_curve != std::bit_cast<std::uint32_t>(e) ||
            o.ratio_detune != std::bit_cast<std::uint32_t>(det)) {
            const float d = std::pow(det, 1.5f);
            float max_ratio = 1.0f;
            for (std::size_t m = 0; m < u; ++m) {
                const float s = spread(m);
                // At full detune the outer copies sit one semitone either side. The curve exponent
                // pulls the inner copies towards the centre.
                o.ratio[m] = std::exp2(std::copysign(std::pow(std::abs(s), e), s) * d / 12.0f);
                max_ratio = std::max(max_ratio, o.ratio[m]);
            }
            o.max_ratio = max_ratio;
            o.ratio_count = u;
            o.ratio_curve = std::bit_cast<std::uint32_t>(e);
            o.ratio_detune = std::bit_cast<std::uint32_t>(det);
        }
        if (!reuse || o.pan_count != u || o.pan_width != std::bit_cast<std::uint32_t>(wdt) ||
            o.pan_at != std::bit_cast<std::uint32_t>(pan)) {
            for (std::size_t m = 0; m < u; ++m) {
                float px = spread(m) * wdt;
                // Odd copies change sides, so neighbours in pitch are apart in the stereo field:
                // five at full width pan to -1, 0.5, 0, -0.5, 1.
                if (m % 2 == 1) px = -px;
                px = std::clamp(px + pan, -1.0f, 1.0f);
                const float angle = (px + 1.0f) * kNovaVoicePi / 4.0f;
                o.pan_cos[m] = std::cos(angle);
                o.pan_sin[m] = std::sin(angle);
            }
            o.pan_count = u;
            o.pan_width = std::bit_cast<std::uint32_t>(wdt);
            o.pan_at = std::bit_cast<std::uint32_t>(pan);
        }
        const float max_ratio = o.max_ratio;
        float wsum = 0.0f;
        std::array<float, 16> weight{};
        for (std::size_t m = 0; m < u; ++m) {
            const float s = spread(m);
            o.inc[m] = std::min(f * o.ratio[m] / (sr * static_cast<float>(R)), 0.49f);
            weight[m] = 1.0f + (b - 1.0f) * std::sqrt(std::abs(s));
            wsum += weight[m] * weight[m];
        }
        // Dividing by the root of the summed squares keeps the power steady as copies are added.
        // Two copies at a blend of 0 both weigh 0; the floor under wsum then prevents a division
        // by zero.
        const float norm = level * std::numbers::sqrt2_v<float> * 0.5f / std::sqrt(std::max(wsum, 0.000001f));
        for (std::size_t m = 0; m < u; ++m) {
            o.gain_l[m] = o.pan_cos[m] * (weight[m] * norm);
            o.gain_r[m] = o.pan_sin[m] * (weight[m] * norm);
        }
        o.position = mv(x.pos);
        // F estimates the highest rate at which the table is read, from the sharpest copy and the
        // warps, and is used just to choose the mip level.
        float F = f * max_ratio;
        for (int w = 0; w < 2; ++w) {
            o.warp[w] = nova_choice_index(P[x.warp_type[w]], 15);
            o.amount[w] = mv(x.warp_amount[w]);
            const float a = o.amount[w];
            switch (o.warp[w]) {
                case 1: F *= 1.0f + 7.0f * a; break;
                case 2:
                case 3:
                case 5: F *= 1.0f + 2.0f * a; break;
                case 4: F *= 1.0f / std::max(1.0f - 0.95f * a, 0.05f); break;
                case 7: F *= 1.3f; break;
                case 11: F *= 1.0f + 4.0f * a; break;
                case 12: F *= 1.0f + 3.0f * a; break;
                default: break;
            }
        }
        o.fm_src = nova_choice_index(P[x.fm_src], 5);
        o.route = nova_choice_index(P[x.route], 4);
        // How many harmonics of F fit below 0.45 of the sample rate. At 48000 Hz and F = 440 that
        // is 49, which selects level 3.
        const float h = std::floor(0.45f * sr / std::max(F, 10.0f));
        o.mip = h >= 256 ? 0 : h >= 128 ? 1 : h >= 64 ? 2 : h >= 32 ? 3 : h >= 16 ? 4 : h >= 8 ? 5 : h >= 4 ? 6 : h >= 2 ? 7 : 8;
    }
    v.sub_shape = P[L.sub.on] > 0.5f ? nova_choice_index(P[L.sub.shape], 4) + 1 : 0;
    {
        const float c = 2.0f - static_cast<float>(nova_choice_index(P[L.sub.oct], 3));
        v.sub_inc = 440.0f * v.sub_freq.get((pitch - 12.0f * c - 69.0f) / 12.0f, reuse, [](float y) { return std::exp2(y); }) / sr;
        v.sub_level = mv(L.sub.level);
        v.sub_pan = (mv(L.sub.pan) - 0.5f) * 2.0f;
        v.sub_route = nova_choice_index(P[L.sub.route], 4);
    }
    v.noise_type = P[L.noise.on] > 0.5f ? nova_choice_index(P[L.noise.type], 6) + 1 : 0;
    v.noise_level = mv(L.noise.level);
    v.noise_pan = (mv(L.noise.pan) - 0.5f) * 2.0f;
    v.noise_color = mv(L.noise.color);
    v.noise_route = nova_choice_index(P[L.noise.route], 4);
    // With tracking at 0 the pitch term cancels and the rate stays at key 60, about 261.6 Hz; at 1
    // it follows the voice.
    v.noise_inc = 440.0f * v.noise_freq.get(((pitch - 60.0f) * P[L.noise.track] + 60.0f - 69.0f) / 12.0f, reuse,
                                            [](float y) { return std::exp2(y); }) / sr;
    static constexpr float kVowels[5][6] = {{800, 1.0f, 1150, 0.5f, 2900, 0.12f},
                                            {400, 1.0f, 1700, 0.35f, 2600, 0.15f},
                                            {280, 1.0f, 2250, 0.25f, 2950, 0.15f},
                                            {450, 1.0f, 800, 0.6f, 2830, 0.05f},
                                            {325, 1.0f, 700, 0.2f, 2530, 0.03f}};
    const float nyq = 0.45f * sr;
    for (int n = 0; n < 2; ++n) {
        const NovaFilterIndex& x = L.filter[n];
        NovaFilterSettings& s = v.filter[n];
        s.enabled = P[x.on] > 0.5f ? 1 : 0;
        if (!s.enabled) continue;
        s.type = nova_choice_index(P[x.type], 14);
        const float cut = mv(x.cut);
        auto& held = v.filter_held[n];
        // The cutoff spans 20 Hz to 20 kHz, about 632 Hz at 0.5. Key tracking is in octaves from
        // key 60 and uses the glided pitch without bend.
        const float target = 20.0f * held[0].get(cut, reuse, [](float y) { return std::pow(1000.0f, y); }) *
                             held[1].get(P[x.key] * (v.pitch - 60.0f) / 12.0f, reuse, [](float y) { return std::exp2(y); });
        if (v.cutoff[n] < 0.0f) v.cutoff[n] = target;
        else v.cutoff[n] += 0.6f * (target - v.cutoff[n]);
        const float fc = std::clamp(v.cutoff[n], 15.0f, nyq);
        const float r = mv(x.res), var = mv(x.var);
        s.g = held[2].get(fc, reuse, [sr](float y) { return std::tan(kNovaVoicePi * y / sr); });
        // Damping falls from 2 at no resonance to 0.04 at full, so it does not reach zero.
        s.k = 2.0f - 1.96f * std::sqrt(r);
        s.drive = 1.0f + 15.0f * mv(x.drive);
        s.fat = mv(x.fat);
        s.mix = mv(x.mix);
        if (s.type == 7 || s.type == 8) {
            const float t = std::tan(kNovaVoicePi * std::min(fc, 0.42f * sr) / sr);
            s.G = t / (1.0f + t);
            s.res = r * (s.type == 7 ? 4.2f : 3.6f);
        } else if (s.type >= 9 && s.type <= 11) {
            const float len = static_cast<float>(v.filter_state[n].line1.size());
            // The delay is one period of the cutoff: 480 Hz at 48000 Hz is 100 samples. Staying
            // two below the ring length leaves room for the blended read.
            s.delay = std::clamp(sr / std::max(fc, 12.0f), 1.0f, std::max(len - 2.0f, 1.0f));
            s.feedback = std::min(0.97f * r, 0.97f);
            s.damp = 1.0f - std::exp(-2.0f * kNovaVoicePi * std::min(500.0f * std::pow(40.0f, 1.0f - var), nyq) / sr);
            if (s.type == 11) {
                // Done before nova_filter_prepare, and s.k here is a sign for the delayed copy,
                // not a damping.
                s.k = var >= 0.5f ? 1.0f : -1.0f;
                s.feedback *= s.k * 0.92f;
                s.damp = 1.0f;
            }
        } else if (s.type == 12) {
            const float spread = 0.2f + 1.6f * var;
            static constexpr float kSteps[6] = {-1.25f, -0.75f, -0.25f, 0.25f, 0.75f, 1.25f};
            for (int k = 0; k < 6; ++k) {
                const float fr = std::clamp(fc * std::exp2(spread * kSteps[k]), 20.0f, nyq);
                const float t = std::tan(kNovaVoicePi * fr / sr);
                s.ap[k] = t / (1.0f + t);
            }
            s.feedback = 0.9f * r;
        } else if (s.type == 13) {
            const float q = 4.0f * cut;
            // Capped at 3 so that row i + 1 exists: at cut = 1, q = 4 gives i = 3 and t = 1, which
            // is the last vowel exactly.
            const int i = std::min(static_cast<int>(std::floor(q)), 3);
            const float t = q - static_cast<float>(i);
            const float shift = std::exp2((var - 0.5f) * 1.4f);
            for (int b = 0; b < 3; ++b) {
                const float F0 = kVowels[i][2 * b], F1 = kVowels[i + 1][2 * b];
                const float G0 = kVowels[i][2 * b + 1], G1 = kVowels[i + 1][2 * b + 1];
                // Frequencies blend by ratio, not difference: halfway between 800 and 400 is about
                // 566. The shift from `var` moves all three bands by up to 0.7 octave either way.
                const float F = std::clamp(F0 * std::pow(F1 / F0, t) * shift, 10.0f, nyq);
                s.fg[b] = std::tan(kNovaVoicePi * F / sr);
                s.fw[b] = G0 + t * (G1 - G0);
            }
            s.k = 0.5f - 0.42f * r;
        }
        // Last in the loop, because types 11 and 13 replace s.k after it is first set.
        nova_filter_prepare(s);
    }
    v.amp_gain = std::clamp(1.0f + dest(4), 0.0f, 2.0f);
}

}  // namespace tovu::daw
