// Tovu Pluck: note events, voice allocation, strumming and glide, the pluck
// excitation, the per-sample string loop and its control-rate updates.
#include "daw/inst/pluck.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tovu::daw {
namespace {

constexpr float kPluckPi = 3.14159265358979f;
constexpr std::size_t kChunkFrames = 256;
// The voice's DC blocker works per sample, not per second: an offset the
// bridge buzz folds into a string drains over about 2000 samples.
constexpr float kVoiceDcPole = 0.9995f;

float key_to_freq(float k) { return 440.0f * std::exp2((k - 69.0f) / 12.0f); }

float pluck_clampf(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// Xorshift step scaled to the range -1 to 1. A state of 0 would stay 0, so note_on_expr replaces a
// zero seed by 1.
inline float pluck_draw(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return 2.0f * (static_cast<float>(x) * 2.3283064365386963e-10f) - 1.0f;
}

// Removes the mean, then scales to the given RMS (when there is any).
void normalise(float* e, std::size_t n, float rms_target) {
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) sum += e[k];
    const float mean = static_cast<float>(sum / static_cast<double>(n));
    double sq = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        e[k] -= mean;
        sq += static_cast<double>(e[k]) * e[k];
    }
    const float rms = static_cast<float>(std::sqrt(sq / static_cast<double>(n)));
    if (rms > 1e-9f) {
        const float g = rms_target / rms;
        for (std::size_t k = 0; k < n; ++k) e[k] *= g;
    }
}

// Reads the ring one delay back, then applies the fractional allpass, damping, dispersion, buzz
// and loop gain before writing back. The returned value leaves out noise and cross, which are
// heard once they come round the loop.
inline float line_step(StringLine& ln, float noise, float cross, float buzz) {
    const float x = ln.buffer[(ln.write_pos - ln.delay_int) & ln.mask];
    const float y = ln.frac_coef * (x - ln.frac_y1) + ln.frac_x1;
    ln.frac_x1 = x;
    ln.frac_y1 = y;
    float z = ln.damp_g * y + (1.0f - ln.damp_g) * ln.damp_prev;
    ln.damp_prev = y;
    for (std::uint64_t i = 0; i < ln.stages; ++i) {
        const float v = ln.disp_coef * z + ln.disp_state[i];
        ln.disp_state[i] = z - ln.disp_coef * v;
        z = v;
    }
    if (buzz > 0.001f) {
        const float a = std::fabs(z);
        ln.buzz_env = ln.buzz_env < a ? a : ln.buzz_env * ln.buzz_decay;
        // Peaks are folded on the positive side alone. With buzz 0.5, buzz_env 1 and z 1, t is
        // 0.55 and z becomes 0.55 - 0.45 * 0.3 = 0.415.
        const float t = ln.buzz_env * (1.0f - 0.9f * buzz);
        if (z > t) z = t - (z - t) * 0.6f * buzz;
    }
    z = pluck_clampf(z * ln.loop_gain, -4.0f, 4.0f);
    // The clamp passes NaN on because its comparisons are false, so a NaN in z is turned to 0
    // before it reaches the buffer.
    if (!std::isfinite(z)) z = 0.0f;
    ln.buffer[ln.write_pos & ln.mask] = z + noise + cross;
    ++ln.write_pos;
    return z;
}

}  // namespace

// Sets the loop so that its whole delay, filters included, lasts one period and its gain per pass
// gives the wanted decay. It leaves the ring and the filter states alone, so it can run on a
// sounding string.
void tune_pluck_string(StringLine& line, float frequency, float sample_rate, const PluckSettings& s,
                      float release_time) {
    const float n = static_cast<float>(line.mask + 1);
    const float f = pluck_clampf(frequency, 20.0f, 0.1f * sample_rate);
    const float w = 2.0f * kPluckPi * f / sample_rate;
    const float g = 0.5f + 0.5f * std::pow(std::max(1.0f - s.damping, 0.0f), 0.7f);
    float a = 0.0f;
    if (s.stiffness >= 0.02f) {
        line.stages = 3;
        a = 0.45f * std::pow(s.stiffness, 1.5f) / (1.0f + f / 1500.0f);
    } else {
        line.stages = 0;
    }
    line.damp_g = g;
    line.disp_coef = a;
    const float sw = std::sin(w), cw = std::cos(w);
    // Phase delay, in samples, of the damping filter at the pitch itself; the next line adds the
    // three dispersion allpasses. Without taking this off the period, damping and stiffness would
    // detune the string.
    float d_phase = -std::atan2(-(1.0f - g) * sw, g + (1.0f - g) * cw) / w;
    if (line.stages == 3) d_phase += -3.0f * (std::atan2(-sw, a + cw) - std::atan2(-a * sw, 1.0f + a * cw)) / w;
    const float period = sample_rate / f;
    const float d = pluck_clampf(period - d_phase, 1.6f, n - 6.0f);
    // Leaves a fraction from 0.5 up to 1.5 for the allpass. For d = 100.2, di is 99, delta is 1.2
    // and the coefficient is -0.2 / 2.2, about -0.09.
    const float di = std::floor(d - 0.5f);
    line.delay_int = static_cast<std::uint64_t>(di);
    const float delta = d - di;
    line.frac_coef = (1.0f - delta) / (1.0f + delta);
    const float t60 = std::max(s.decay_time * pluck_clampf(std::pow(261.63f / f, 0.45f), 0.12f, 4.0f), 0.02f);
    // 6.908 is ln 1000, so the level falls by 60 dB in t60 seconds. At 261.63 Hz and 2 s the gain
    // is about 0.987 per pass, which reaches a thousandth after some 523 passes.
    float gain = std::exp(-6.908f * period / (sample_rate * t60));
    if (release_time > 0.0f) gain *= std::exp(-6.908f * period / (sample_rate * release_time));
    line.loop_gain = std::min(gain, 0.99995f);
    line.buzz_decay = std::exp(-0.7f / period);
}

TovuPluck::TovuPluck(float sample_rate, std::size_t voices) {
    sample_rate_ = std::isfinite(sample_rate) ? pluck_clampf(sample_rate, 8000.0f, 192000.0f) : 44100.0f;
    // Room for one period at 28 Hz, the lowest pitch pluck and control_update use, with 5 percent
    // and 16 samples to spare. At 44100 Hz that is 1669, rounded up to 2048 because the ring is
    // indexed with a mask.
    const auto need = static_cast<std::uint64_t>(std::floor(sample_rate_ / 28.0f * 1.05f) + 16.0f);
    capacity_ = static_cast<std::size_t>(std::bit_ceil(need));
    voices_.resize(voices);
    for (Voice& v : voices_) {
        for (StringLine* ln : {&v.line_a, &v.line_b}) {
            ln->buffer.assign(capacity_, 0.0f);
            ln->mask = capacity_ - 1;
        }
    }
    scratch_a_.assign(capacity_, 0.0f);
    scratch_b_.assign(capacity_, 0.0f);
    params_ = pluck_preset_values(0);
    retune();
}

void TovuPluck::note_on(std::uint8_t key, float velocity) { note_on_expr(key, velocity, 0.0f, 0.5f, 0.0f); }

void TovuPluck::note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                              std::string_view, float) {
    note_on_expr(key, velocity, pan, cutoff, reso);
}

void TovuPluck::note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float) {
    // Written as a negated test so that NaN, like zero and negative velocities, counts as a
    // note-off.
    if (!(velocity > 0.0f)) {
        note_off(key);
        return;
    }
    const PluckSettings s = pluck_settings(params_);
    // A repeated key releases its old voices: the earlier string fades out, and later bend,
    // pressure and timbre calls reach the new voice alone.
    for (Voice& v : voices_)
        if (v.active && !v.released && v.key == key) v.released = true;
    // The gap is counted in rendered frames since the previous note, not since the first of the
    // chord, so a slow roll stays one chord while its gaps are under 15 ms.
    const bool chord = since_last_note_ < 0.015f * sample_rate_;
    strum_index_ = chord ? strum_index_ + 1 : 0;
    since_last_note_ = 0.0f;
    const float strum = params_[16];
    // The third note of a chord with strum 0.5 waits 2 * 0.25 * 0.045 s = 22.5 ms, or 992 samples
    // at 44100 Hz. The limit below is needed because converting a double too large for 32 bits is
    // undefined.
    const double delay = static_cast<double>(strum_index_) * strum * strum * 0.045 * sample_rate_;
    const std::uint32_t strum_delay =
        delay >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::max(delay, 0.0));
    const float k = static_cast<float>(key);
    // Glide starts from the last key only while that key is held; chord notes start on their own
    // pitch.
    const float glide_start = (chord || s.glide_time == 0.0f) ? k : (held_ ? last_key_ : k);
    const float attack_bend = (0.5f - params_[13]) * 8.0f;
    std::uint32_t x = rng_;
    (void)pluck_draw(x);
    rng_ = x;

    Voice* pick = nullptr;
    for (Voice& v : voices_)
        if (!v.active) {
            pick = &v;
            break;
        }
    // With no free voice, the smallest pair wins: released voices before held ones, then the
    // oldest stamp. Held stamps 3 and 5 with a released 7 give up 7.
    if (!pick) {
        for (Voice& v : voices_)
            if (!pick || std::pair(!v.released, v.stamp) < std::pair(!pick->released, pick->stamp)) pick = &v;
    }
    if (!pick) return;
    Voice& v = *pick;
    const std::uint64_t previous = note_counter_;
    ++note_counter_;
    v.stamp = note_counter_;

    const float width = params_[18];
    const float p = pluck_clampf(0.8f * pan + 0.7f * width * pluck_clampf((k - 60.0f) / 30.0f, -1.0f, 1.0f), -1.0f, 1.0f);
    // Constant-power pan: the squares of the two gains add up to 2, and p = 0 gives a gain of 1 on
    // both sides.
    const float theta = (p + 1.0f) * kPluckPi / 4.0f;
    v.gain_l = std::sqrt(2.0f) * std::cos(theta);
    v.gain_r = std::sqrt(2.0f) * std::sin(theta);

    const float u = 2.0f * (static_cast<float>(x) * 2.3283064365386963e-10f) - 1.0f;
    std::uint32_t seed = static_cast<std::uint32_t>(previous) * 0x9E3779B1u;
    seed ^= std::bit_cast<std::uint32_t>(u);
    v.rng = seed == 0 ? 1 : seed;

    v.key = key;
    v.strum_delay = strum_delay;
    v.velocity = std::min(velocity, 1.0f);
    v.note = k;
    v.glide_note = glide_start;
    v.attack_bend = attack_bend;
    v.tone_offset = (cutoff - 0.5f) * 0.6f;
    v.age = v.ctrl_countdown = 0;
    v.vib_phase = 0.0f;
    v.bend_target = v.bend = v.pressure = 0.0f;
    v.timbre = 0.5f;
    // The strings are not touched yet; render calls pluck once strum_delay has run out.
    v.active = v.fresh = true;
    v.released = v.started = false;
    last_key_ = k;
    held_key_ = key;
    held_ = true;
}

void TovuPluck::note_off(std::uint8_t key) {
    for (Voice& v : voices_)
        if (v.active && v.key == key) v.released = true;
    // Only the newest key counts, so releasing an older one does not end the glide state.
    if (held_key_ == key) held_ = false;
}

void TovuPluck::note_bend(std::uint8_t key, float semitones) {
    for (Voice& v : voices_)
        if (v.active && !v.released && v.key == key) {
            v.bend_target = semitones;
            // Before the next render a bend applies at once, so a note that starts bent does not
            // slide in from its plain pitch.
            if (v.fresh) v.bend = semitones;
        }
}

void TovuPluck::note_pressure(std::uint8_t key, float value) {
    for (Voice& v : voices_)
        if (v.active && !v.released && v.key == key) v.pressure = value;
}

void TovuPluck::note_timbre(std::uint8_t key, float value) {
    for (Voice& v : voices_)
        if (v.active && !v.released && v.key == key) v.timbre = value;
}

void TovuPluck::all_notes_off() {
    for (Voice& v : voices_) {
        v.active = false;
        v.released = true;
    }
    held_ = false;
}

std::size_t TovuPluck::active_voices() const {
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

// Fills both strings with one period of excitation: low-passed noise crossfaded with a
// raised-cosine hump. Both shapes are brought to the same RMS first, so type changes the colour
// rather than the level.
void TovuPluck::pluck(Voice& v, const PluckSettings& s) {
    const float sr = sample_rate_;
    const float f0 = pluck_clampf(key_to_freq(v.glide_note + v.attack_bend), 28.0f, 0.1f * sr);
    const std::size_t len = static_cast<std::size_t>(
        pluck_clampf(std::round(sr / f0), 8.0f, static_cast<float>(capacity_ - 1)));
    const float lf = static_cast<float>(len);
    const float amp = 0.12f * (0.85f * v.velocity + 0.15f);
    const float b = (0.45f * v.velocity + 0.55f) * s.hardness;
    const float c = 0.96f * b * b + 0.04f;
    const float w = std::max(((1.0f - s.hardness) * 0.2f + 0.04f) * lf, 1.5f);
    const std::size_t pick = static_cast<std::size_t>(
        pluck_clampf(std::round((0.02f + 0.48f * s.pos) * lf), 1.0f, lf - 1.0f));
    float* e = scratch_a_.data();
    float* h = scratch_b_.data();
    StringLine* lines[2] = {&v.line_a, &v.line_b};
    for (int which = 0; which < 2; ++which) {
        float y1 = 0.0f, y2 = 0.0f;
        for (std::size_t k = 0; k < len; ++k) {
            const float u = pluck_draw(v.rng);
            y1 += c * (u - y1);
            y2 += c * (y1 - y2);
            e[k] = y2;
        }
        normalise(e, len, 1.0f);
        if (s.type > 0.001f) {
            for (std::size_t k = 0; k < len; ++k) {
                const float dist = static_cast<float>(k) - lf / 2.0f;
                h[k] = std::fabs(dist) < w ? 0.5f * (1.0f + std::cos(kPluckPi * dist / w)) : 0.0f;
            }
            normalise(h, len, 1.0f);
            for (std::size_t k = 0; k < len; ++k) e[k] = (1.0f - s.type) * e[k] + s.type * h[k];
        }
        // Subtracting a copy shifted by the pick position cancels harmonics that have a node
        // there; with pick at half of len, the even ones vanish. Adding len first keeps the
        // unsigned index from going below zero.
        for (std::size_t k = 0; k < len; ++k) h[k] = e[k] - e[(k + len - pick) % len];
        normalise(h, len, which == 0 ? amp : 0.8f * amp);
        StringLine& ln = *lines[which];
        // A stolen voice still holds its old string, so the whole ring is cleared, not just the
        // part overwritten next.
        std::fill(ln.buffer.begin(), ln.buffer.end(), 0.0f);
        std::memcpy(ln.buffer.data(), h, len * sizeof(float));
        ln.write_pos = len;
        ln.frac_x1 = ln.frac_y1 = ln.damp_prev = ln.buzz_env = 0.0f;
        ln.disp_state[0] = ln.disp_state[1] = ln.disp_state[2] = 0.0f;
    }
    v.noise_env = s.noise > 0.001f ? 1.0f : 0.0f;
    // Since exp(-4.6) is about 0.01, the noise burst falls to 1 percent in 12 ms.
    v.noise_decay = std::exp(-4.6f / std::max(0.012f * sr, 8.0f));
    v.env = v.tone_state = v.dc_prev_in = v.dc_out = v.last_a = v.last_b = 0.0f;
    v.ctrl_countdown = 0;
    v.started = true;
}

// Runs once per 16 sounding samples, and k16 is that interval in seconds, so the smoothing times
// hold at any sample rate.
void TovuPluck::control_update(Voice& v, const PluckSettings& s) {
    const float k16 = 16.0f / sample_rate_;
    if (s.glide_time > 0.0f) v.glide_note += (v.note - v.glide_note) * (1.0f - std::exp(-k16 / s.glide_time));
    else v.glide_note = v.note;
    v.attack_bend *= std::exp(-k16 / 0.12f);
    if (std::fabs(v.attack_bend) < 1e-4f) v.attack_bend = 0.0f;
    float pitch = v.glide_note + v.attack_bend;
    if (v.bend_target != 0.0f || v.bend != 0.0f) {
        v.bend += (v.bend_target - v.bend) * (1.0f - std::exp(-k16 / 0.003f));
        if (std::fabs(v.bend - v.bend_target) < 1e-4f) v.bend = v.bend_target;
    }
    pitch += v.bend;
    if (s.vib_depth > 0.01f) {
        v.vib_phase += s.vib_rate * 2.0f * kPluckPi * k16;
        if (v.vib_phase > 2.0f * kPluckPi) v.vib_phase -= 2.0f * kPluckPi;
        const float fade = pluck_clampf((static_cast<float>(v.age) / sample_rate_ - 0.2f) / 0.4f, 0.0f, 1.0f);
        pitch += std::sin(v.vib_phase) * s.vib_depth * 0.01f * fade;
    }
    const float f = pluck_clampf(key_to_freq(pitch), 28.0f, 0.1f * sample_rate_);
    const float r = v.released ? s.release_time : 0.0f;
    const float d = s.detune_cents;
    // The strings sit half the detune below and above the pitch: 10 cents gives -5 and +5.
    tune_pluck_string(v.line_a, f * std::exp2(-d / 2400.0f), sample_rate_, s, r);
    tune_pluck_string(v.line_b, f * std::exp2(d / 2400.0f), sample_rate_, s, r);
    float t = s.tone + v.tone_offset;
    if (v.pressure != 0.0f || v.timbre != 0.5f) t += 0.3f * v.pressure + 0.6f * (v.timbre - 0.5f);
    t = pluck_clampf(t, 0.0f, 1.0f);
    // Cutoff rises exponentially with t: 350 Hz at 0, about 2348 Hz at 0.5 and 15750 Hz at 1.
    const float fc = 350.0f * std::pow(45.0f, t);
    const float kt = 0.7f + 0.5f * f / 261.63f;
    v.tone_coef = pluck_clampf(1.0f - std::exp(-2.0f * kPluckPi * fc * kt / sample_rate_), 0.001f, 1.0f);
}

void TovuPluck::render(std::span<float> block) {
    const PluckSettings s = pluck_settings(params_);
    for (Voice& v : voices_) v.fresh = false;
    float dry_l[kChunkFrames], dry_r[kChunkFrames];
    std::size_t done = 0;
    while (done + 1 < block.size()) {
        const std::size_t values = std::min<std::size_t>(block.size() - done, 2 * kChunkFrames);
        const std::size_t frames = values / 2;
        std::fill(dry_l, dry_l + frames, 0.0f);
        std::fill(dry_r, dry_r + frames, 0.0f);
        for (Voice& v : voices_) {
            if (!v.active) continue;
            for (std::size_t f = 0; f < frames; ++f) {
                if (v.strum_delay > 0) {
                    --v.strum_delay;
                    continue;
                }
                // Order matters: pluck resets ctrl_countdown to 0, so control_update tunes both
                // strings before their first line_step.
                if (!v.started) pluck(v, s);
                if (v.ctrl_countdown == 0) {
                    control_update(v, s);
                    v.ctrl_countdown = 15;
                } else {
                    --v.ctrl_countdown;
                }
                float n = 0.0f;
                if (v.noise_env > 1e-4f) {
                    n = pluck_draw(v.rng) * 0.25f * s.noise * (0.85f * v.velocity + 0.15f) * v.noise_env;
                    v.noise_env *= v.noise_decay;
                }
                // Both calls use the outputs of the previous sample, which are updated only
                // afterwards, so the coupling is equal in both directions.
                const float oa = line_step(v.line_a, n, 0.02f * (v.last_b - v.last_a), s.buzz);
                const float ob = line_step(v.line_b, n, 0.02f * (v.last_a - v.last_b), s.buzz);
                v.last_a = oa;
                v.last_b = ob;
                const float sum = 0.7f * (oa + ob);
                v.tone_state += (sum - v.tone_state) * v.tone_coef;
                v.dc_out = kVoiceDcPole * v.dc_out + v.tone_state - v.dc_prev_in;
                v.dc_prev_in = v.tone_state;
                const float y = v.dc_out;
                if (!std::isfinite(y)) {
                    v.active = false;
                    break;
                }
                const float a = std::fabs(y);
                v.env = v.env < a ? a : v.env * 0.9995f;
                dry_l[f] += y * v.gain_l;
                dry_r[f] += y * v.gain_r;
                // Stops at the maximum, since wrapping to 0 would restart the vibrato fade-in.
                if (v.age != 0xFFFFFFFFu) ++v.age;
            }
            // env starts at 0 after a pluck, so the age test protects a voice that has just begun,
            // and started protects one still waiting for its strum delay.
            if (v.started && v.env < 1e-6f && v.age > 256) v.active = false;
        }
        output_stage(dry_l, dry_r, frames, block.data() + done);
        since_last_note_ = std::min(since_last_note_ + static_cast<float>(frames), 1e9f);
        done += values;
    }
}

}  // namespace tovu::daw
