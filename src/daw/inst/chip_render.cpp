// The chip synth's block render: per voice the envelope, step sequences,
// arpeggio, glide, sweep, vibrato, expression, oscillator, ring modulation,
// noise mix and filter; per frame the master chain (rate and bit reduction,
// the output filtering of the NES and Game Boy, the ping-pong echo and the
// soft-clipped level).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/inst/chip.h"
#include "daw/inst/chip_params.h"

namespace tovu::daw {

namespace {

constexpr float kChipRenderTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr std::array<float, 4> kFourStepDuty = {0.125f, 0.25f, 0.5f, 0.75f};
constexpr std::array<float, 6> kSyncDivisions = {16.0f, 12.0f, 8.0f, 6.0f, 4.0f, 2.0f};
constexpr std::array<float, 6> kFrameSteps = {1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};

// A length of 0 means the sequence is off, and the render then uses a fixed value in its place.
// Otherwise loop is kept at or below length - 1, so a jump back always lands on a step that is
// played.
struct Sequence {
    std::uint32_t length = 0;
    std::uint32_t loop = 0;
    int first_step = 0;  // parameter index of step 0
};

// One block's view of the parameters.
struct BlockSettings {
    unsigned model = 0;
    unsigned wave = 0;
    unsigned arp = 0;
    // Both times are in seconds and are compared with timers that grow by 1/sr each frame.
    float t_arp = 0.0f, t_step = 0.0f;
    float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
    // sweep_rate is in semitones per frame, already divided by the sample rate, while
    // sweep_duration is in seconds.
    float sweep_rate = 0.0f, sweep_duration = 0.0f;
    bool sweep_unlimited = false;
    float vib_depth = 0.0f, vib_speed = 0.0f, vib_delay = 0.0f;
    // The share of the remaining distance to the target pitch covered in each frame; 1 arrives at
    // once.
    float glide = 1.0f;
    float pwm_depth = 0.0f, pwm_speed = 0.0f;
    unsigned filter = 0;
    float g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float ring = 0.0f;
    bool noise_mix = false;
    float noise = 0.0f;
    float root = 60.0f;
    float width = 0.0f;
    bool loop = false;
    float detune_ratio = 1.0f;
    bool detune = false;
    std::array<Sequence, 4> seq{};
};

// Gives the per-frame share for an exponential approach. After the given seconds, e^-4 or about
// 1.8% of the distance is left, whatever the sample rate. The time must be above zero, which is
// why the callers add 0.005.
float envelope_coefficient(float sr, float seconds) { return 1.0f - std::exp(-4.0f / (sr * seconds)); }

// Moves each active sequence on by one step. With length 4 and loop 2 the positions run 0, 1, 2,
// 3, 2, 3 and so on. Only the volume sequence looks at the gate; the others keep looping through
// the release. Because the test is "at or past the length", a position left beyond a shortened
// sequence comes back into range on the next step.
void advance_sequences(ChipVoice& v, const std::array<Sequence, 4>& seq) {
    if (seq[0].length > 0) {
        v.v_pos += 1;
        // After the key is released the volume holds its last step.
        if (v.v_pos >= seq[0].length) v.v_pos = v.gate ? seq[0].loop : seq[0].length - 1;
    }
    // Volume was handled above, so this table starts at sequence 1 and is read with s - 1.
    std::uint32_t* pos[3] = {&v.a_pos, &v.d_pos, &v.p_pos};
    for (int s = 1; s < 4; ++s) {
        if (seq[s].length == 0) continue;
        const std::uint32_t next = *pos[s - 1] + 1;
        *pos[s - 1] = next < seq[s].length ? next : seq[s].loop;
    }
}

// Moves current one frame towards target; a step of 0 means at rest. Landing exactly on target
// stops rounding errors from carrying the value past it. If rounding leaves it slightly short at
// the end of a block, the next block works out a new step from what remains.
void ramp(float& current, float target, float& step) {
    if (step == 0.0f) return;
    current += step;
    if ((step > 0.0f && current >= target) || (step < 0.0f && current <= target)) {
        current = target;
        step = 0.0f;
    }
}

// Clocks a 15-bit shift register eight times per cycle of f and holds the output between clocks.
// Bit 0 is combined by XOR with the tap bit and fed back into bit 14. From a nonzero state, tap 1
// repeats after 32767 steps and tap 6 after 93 or 31, which is short enough to be heard as a
// pitch. A register of zero would stay zero.
float step_noise(ChipVoice& v, float f, float sr, unsigned tap) {
    v.noise_clock += 8.0f * f / sr;
    bool stepped = false;
    // Several clocks can fall in one frame: at the top pitch of 140, about 26580 Hz, a 48000 Hz
    // output needs roughly 4.4 per frame.
    while (v.noise_clock >= 1.0f) {
        v.noise_clock -= 1.0f;
        const unsigned r = v.noise_register;
        v.noise_register = static_cast<std::uint16_t>((r >> 1) | (((r ^ (r >> tap)) & 1u) << 14));
        stepped = true;
    }
    if (stepped) v.noise_value = (v.noise_register & 1u) ? 1.0f : -1.0f;
    return v.noise_value;
}

// Advances the voice's read position and interpolates the recording there. data must not be empty,
// since the looped index is taken modulo its size; render checks this before calling.
float sample_value(ChipVoice& v, const std::vector<float>& data, float rate_ratio, float p, float root,
                   bool loop) {
    const auto d = static_cast<double>(data.size());
    // A 44100 Hz recording in a 48000 Hz output moves 0.91875 samples per frame at the root note
    // and 1.8375 an octave above it.
    v.sample_pos += static_cast<double>(rate_ratio) * std::exp2(static_cast<double>(p - root) / 12.0);
    if (!loop) {
        // Past the end of an unlooped recording the voice is silent, but it stays active until its
        // envelope finishes.
        if (v.sample_pos >= d) return 0.0f;
    } else if (v.sample_pos >= d) {
        v.sample_pos = std::fmod(v.sample_pos, d);
    }
    const auto i = static_cast<std::int64_t>(std::floor(v.sample_pos));
    const auto n = static_cast<std::int64_t>(data.size());
    // The interpolation reaches one sample back and two ahead, so near the ends the index can
    // leave the data. A loop wraps it, negative values included; otherwise the outside counts as
    // silence.
    auto y = [&](std::int64_t k) -> float {
        if (loop) {
            k %= n;
            if (k < 0) k += n;
            return data[static_cast<std::size_t>(k)];
        }
        return k >= 0 && k < n ? data[static_cast<std::size_t>(k)] : 0.0f;
    };
    const auto t = static_cast<float>(v.sample_pos - static_cast<double>(i));
    const float t2 = t * t, t3 = t2 * t, u = 1.0f - t;
    // Cubic B-spline weights, which sum to 1. At t = 0 they are 1/6, 4/6, 1/6 and 0, so the curve
    // smooths the samples instead of passing through them.
    return y(i - 1) * u * u * u / 6.0f + y(i) * (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f +
           y(i + 1) * (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f + y(i + 2) * t3 / 6.0f;
}

}  // namespace

// Adds interleaved stereo to whatever block already holds. Parameters are turned into settings
// once per block, so a change is heard from the next block on, while envelopes, phases and the
// effect states carry over between calls.
void Chip::render(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    if (frames == 0) return;
    select_sample();

    const float sr = sample_rate_;
    const auto& P = params_;
    BlockSettings b;
    b.model = chip::round_index(4.0f * P[chip::kChip], 4);
    b.wave = chip::round_index(5.0f * P[chip::kWave], 5);
    b.arp = chip::round_index(5.0f * P[chip::kArp], 5);
    const unsigned speed = chip::round_index(5.0f * P[chip::kArpSpeed], 5);
    const float frame_rate = b.model == 1 ? 50.0f : 60.0f;
    const float bpm = 60.0f + 140.0f * P[chip::kTempo];
    // Synced, the arpeggio time is a fraction of a beat: at 120 bpm a division of 4 gives 0.5 / 4
    // = 0.125 s. Unsynced it counts video frames: 6 frames at 60 Hz last 0.1 s.
    b.t_arp = P[chip::kSync] > 0.5f ? (60.0f / bpm) / kSyncDivisions[speed] : kFrameSteps[speed] / frame_rate;
    b.t_step = static_cast<float>(chip::round_index(7.0f * P[chip::kMRate], 7) + 1) / frame_rate;
    // The attack is linear, so this is a fixed amount per frame. The added 0.0005 s keeps the
    // divisor above zero when the parameter is 0.
    b.attack = 1.0f / (sr * (2.0f * P[chip::kAmpA] * P[chip::kAmpA] + 0.0005f));
    b.decay = envelope_coefficient(sr, 2.5f * P[chip::kAmpD] * P[chip::kAmpD] + 0.005f);
    b.sustain = P[chip::kAmpS];
    b.release = envelope_coefficient(sr, 3.0f * P[chip::kAmpR] * P[chip::kAmpR] + 0.005f);
    const float x = 2.0f * (P[chip::kSweep] - 0.5f);
    // Squaring gives fine control near the centre, and the sign is put back because the square
    // loses it. A parameter of 0.75 gives x = 0.5 and a rise of 24 semitones per second; 0.5 gives
    // no sweep.
    b.sweep_rate = (x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f)) * x * x * 96.0f / sr;
    b.sweep_duration = 3.0f * P[chip::kSweepTime] * P[chip::kSweepTime] + 0.01f;
    b.sweep_unlimited = P[chip::kSweepTime] > 0.99f;
    b.vib_depth = P[chip::kVib];
    b.vib_speed = kChipRenderTwoPi * (11.5f * P[chip::kVibRate] + 0.5f);
    b.vib_delay = 1.5f * P[chip::kVibDelay];
    const float gl = P[chip::kGlide];
    b.glide = gl > 0.01f ? 1.0f - std::exp(-1.0f / (sr * (0.6f * gl * gl + 0.003f))) : 1.0f;
    b.pwm_depth = 0.45f * P[chip::kPwm];
    b.pwm_speed = kChipRenderTwoPi * (6.0f * P[chip::kPwmRate] + 0.05f);
    b.filter = chip::round_index(3.0f * P[chip::kFilter], 3);
    // The cap keeps the cutoff below half the sample rate, where the tangent on the next line
    // would run to infinity.
    const float fc = std::min(40.0f * std::exp2(9.0f * P[chip::kCutoff]), 0.45f * sr);
    b.g = std::tan(std::numbers::pi_v<float> * fc / sr);
    // This is the damping, so more resonance means a smaller value: it falls from 2 to 0.1 and
    // stays above zero, which keeps the filter from oscillating without end.
    b.k = 2.0f - 1.9f * P[chip::kRes];
    b.a1 = 1.0f / (1.0f + b.g * (b.g + b.k));
    b.a2 = b.g * b.a1;
    b.ring = P[chip::kRing];
    b.noise = P[chip::kNoise];
    b.noise_mix = b.noise > 0.001f && b.wave < 3;
    b.root = 24.0f + 72.0f * P[chip::kSroot];
    b.width = P[chip::kWidth];
    b.loop = P[chip::kSloop] > 0.5f;
    b.detune_ratio = 1.0f + 0.003f * P[chip::kDetune];
    b.detune = 0.3f * P[chip::kDetune] > 0.001f;
    for (int s = 0; s < 4; ++s) {
        const int at = chip::kSeqStart + chip::kSeqSize * s;
        Sequence& q = b.seq[s];
        q.length = chip::round_index(16.0f * P[at], 16);
        // An empty sequence has no last step; without this case the unsigned subtraction would
        // wrap to a huge number.
        const unsigned last = q.length > 0 ? q.length - 1 : 0;
        q.loop = std::min(last, chip::round_index(15.0f * P[at + 1], 15));
        q.first_step = at + 2;
    }
    const float gain = P[chip::kLevel] * P[chip::kLevel];
    const float c90 = 1.0f - std::exp(-kChipRenderTwoPi * 90.0f / sr);
    const float c_hi = 1.0f - std::exp(-kChipRenderTwoPi * std::min(0.45f * sr, 14000.0f) / sr);
    const bool chip_output_filter = b.model == 0 || b.model == 2;
    const bool stepped_amp = chip_output_filter;
    const float rate = P[chip::kRate];
    const float bits = P[chip::kBits];
    const float echo = P[chip::kEcho];
    // The feedback stays at or below 0.85, so each repeat is quieter than the one before.
    const float echo_fb = 0.85f * P[chip::kEchoFb];
    const std::size_t echo_frames = echo_.size() / 2;
    std::size_t echo_delay = 1;
    if (echo_frames > 0) {
        // The delay must lie between 1 and echo_frames, or the unsigned read index in the frame
        // loop could wrap. A delay of 0 would read the oldest slot in the buffer, a full buffer
        // length back, so it becomes 1.
        const auto de = static_cast<std::size_t>(std::floor((0.9f * P[chip::kEchoTime] + 0.04f) * sr));
        echo_delay = de % echo_frames;
        if (echo_delay == 0) echo_delay = 1;
    }

    // The block keeps its own share of the sample whatever happens to the
    // instrument's.
    const std::shared_ptr<const std::vector<float>> sample = sample_ ? sample_->data : nullptr;
    const float sample_ratio = sample_ ? sample_->rate / sr : 0.0f;

    // The note lists are gathered once here and stay fixed for the whole block, which keeps that
    // work out of the frame loop.
    for (int i = 0; i < kVoices; ++i) {
        if (voices_[i].stage != 0)
            arp_notes_into(voices_[i].key, arp_lists_[i]);
        else
            arp_lists_[i].clear();
    }
    const float inv_n = 1.0f / static_cast<float>(frames);
    for (auto& v : voices_) {
        // Bend, pressure and timbre are spread evenly over the block so that a jump in a
        // controller does not click.
        v.bend_step = v.bend_target != v.bend_current ? (v.bend_target - v.bend_current) * inv_n : 0.0f;
        v.pressure_step =
            v.pressure_target != v.pressure_current ? (v.pressure_target - v.pressure_current) * inv_n : 0.0f;
        v.timbre_step = v.timbre_target != v.timbre_current ? (v.timbre_target - v.timbre_current) * inv_n : 0.0f;
        v.fresh = false;
    }

    const float dt = 1.0f / sr;
    for (std::size_t f = 0; f < frames; ++f) {
        float L = 0.0f, R = 0.0f;
        for (int vi = 0; vi < kVoices; ++vi) {
            ChipVoice& v = voices_[vi];
            // Stage 0 is silent, 1 attack, 2 decay, 3 sustain, and any other value release. The
            // continue statements leave the switch and go on to the next voice.
            switch (v.stage) {
                case 0: continue;
                case 1:
                    v.env += b.attack;
                    if (v.env >= 1.0f) {
                        v.env = 1.0f;
                        v.stage = 2;
                    }
                    break;
                case 2:
                    v.env += (b.sustain - v.env) * b.decay;
                    // The decay only approaches the sustain level without reaching it, so being
                    // within 0.001 counts as arrived.
                    if (std::fabs(v.env - b.sustain) < 0.001f) v.stage = 3;
                    break;
                case 3: v.env = b.sustain; break;
                default:
                    v.env -= b.release * v.env;
                    // The same holds for the release. From full level this threshold is reached
                    // after about 1.9 times the release time, and the voice is then free.
                    if (v.env < 0.0005f) {
                        v.env = 0.0f;
                        v.stage = 0;
                        continue;
                    }
                    break;
            }

            v.age += dt;
            v.step_timer += dt;
            if (v.step_timer >= b.t_step) {
                // Subtracting the step time, instead of setting the timer to zero, carries the
                // remainder over, so the steps do not drift. The arpeggio timer below works the
                // same way.
                v.step_timer -= b.t_step;
                advance_sequences(v, b.seq);
            }
            auto step_of = [&](int s, std::uint32_t pos) {
                return P[b.seq[s].first_step + static_cast<int>(std::min<std::uint32_t>(pos, 15))];
            };
            const float volume = b.seq[0].length > 0 ? step_of(0, v.v_pos) : 1.0f;
            // Maps 0 to 1 onto whole semitones from -24 to 24, with 0.5 as no shift. The fine
            // sequence below spans one semitone either way, unrounded.
            const float semis = b.seq[1].length > 0 ? std::round((step_of(1, v.a_pos) - 0.5f) * 48.0f) : 0.0f;
            const float step_duty = b.seq[2].length > 0 ? step_of(2, v.d_pos) : P[chip::kDuty];
            const float fine = b.seq[3].length > 0 ? (step_of(3, v.p_pos) - 0.5f) * 2.0f : 0.0f;

            float base = v.pitch;
            const auto& list = arp_lists_[vi];
            if (b.arp != 0 && !list.empty()) {
                const auto n = static_cast<std::uint32_t>(list.size());
                v.arp_timer += dt;
                if (v.arp_timer >= b.t_arp) {
                    v.arp_timer -= b.t_arp;
                    switch (b.arp) {
                        // Adding n - 1 steps down by one without taking an unsigned position below
                        // zero.
                        case 2: v.arp_pos = (v.arp_pos + n - 1) % n; break;
                        case 3: {
                            auto next = static_cast<std::int64_t>(v.arp_pos) + v.arp_direction;
                            // Turns round at the ends without repeating them: three notes play 0,
                            // 1, 2, 1, 0. With a single note both directions are out of range, and
                            // the clamp below keeps the position at 0.
                            if (next < 0 || next >= static_cast<std::int64_t>(n)) v.arp_direction = -v.arp_direction;
                            next = static_cast<std::int64_t>(v.arp_pos) + v.arp_direction;
                            v.arp_pos = static_cast<std::uint32_t>(std::clamp<std::int64_t>(next, 0, n - 1));
                            break;
                        }
                        case 4: {
                            random_ = chip::xorshift32(random_);
                            const auto at = static_cast<std::uint32_t>(std::floor(static_cast<float>(n) * chip::unit(random_)));
                            v.arp_pos = std::min(at, n - 1);
                            break;
                        }
                        default: v.arp_pos = (v.arp_pos + 1) % n; break;
                    }
                }
                // The list can be shorter than when arp_pos was last set, so the index is limited
                // again here.
                const std::int32_t note = list[std::min(v.arp_pos, n - 1)];
                // Keeps the glide under the arpeggio: a voice with key 60 that has glided to 58.5
                // plays arpeggio note 64 at 62.5.
                base = v.pitch - static_cast<float>(v.key) + static_cast<float>(note);
            }
            v.pitch += (v.target_pitch - v.pitch) * b.glide;
            // When the duration is over, the offset reached so far stays in the pitch.
            if (b.sweep_unlimited || v.age < b.sweep_duration) v.sweep_offset += b.sweep_rate;
            float vib = 0.0f;
            // After the delay the vibrato fades in over a quarter of a second instead of starting
            // at full depth.
            if (v.age > b.vib_delay)
                vib = std::min((v.age - b.vib_delay) * 4.0f, 1.0f) * std::sin(b.vib_speed * v.age) * b.vib_depth;
            ramp(v.bend_current, v.bend_target, v.bend_step);
            ramp(v.pressure_current, v.pressure_target, v.pressure_step);
            ramp(v.timbre_current, v.timbre_target, v.timbre_step);

            float pitch = fine + vib + (semis + base + v.sweep_offset);
            if (v.bend_current != 0.0f) pitch += v.bend_current;
            pitch = std::clamp(pitch, -24.0f, 140.0f);
            const float freq = 440.0f * std::exp2((pitch - 69.0f) / 12.0f);
            const float inc = freq / sr;

            float d = step_duty;
            if (v.timbre_current != 0.5f) d += (v.timbre_current - 0.5f) * 0.8f;
            d = std::clamp(d + std::sin(b.pwm_speed * v.age) * b.pwm_depth, 0.02f, 0.98f);
            // Models 0 and 2 have only the four duties of the table. The others map the duty into
            // the lower half, since a pulse and its mirror image (d and 1 - d) sound alike; 0.5
            // becomes 0.26.
            d = stepped_amp ? kFourStepDuty[chip::round_index(3.0f * d, 3)] : 0.02f + 0.48f * d;

            v.phase += inc;
            if (v.phase >= 1.0f) v.phase -= std::floor(v.phase);

            float s = 0.0f;
            switch (b.wave) {
                // A pulse of duty d averages 2d - 1: the swing is kept
                // and the average taken out, so narrow pulses sit centred.
                case 0: s = (d > v.phase ? 1.0f : -1.0f) - (2.0f * d - 1.0f); break;
                case 1:
                    s = 1.0f - 4.0f * std::fabs(v.phase - 0.5f);
                    if (b.model == 0) s = std::round(7.5f * s) / 7.5f;
                    break;
                case 2:
                    s = 2.0f * v.phase - 1.0f;
                    if (b.model == 0 || b.model == 2) s = std::round(7.5f * s) / 7.5f;
                    break;
                case 3: s = step_noise(v, freq, sr, 1); break;
                case 4: s = step_noise(v, freq, sr, 6); break;
                default:
                    if (sample && !sample->empty()) s = sample_value(v, *sample, sample_ratio, pitch, b.root, b.loop);
                    break;
            }
            if (b.ring > 0.001f) {
                v.ring_phase += inc * 1.4983f;
                v.ring_phase -= std::floor(v.ring_phase);
                const float q = v.ring_phase < 0.5f ? 1.0f : -1.0f;
                // The modulator is a square wave of plus or minus 1. At a ring amount of 1 only
                // the product is left; lower amounts blend in the plain oscillator.
                s = s * (1.0f - b.ring) + s * q * b.ring;
            }
            if (b.noise_mix) {
                // The random arpeggio draws from this same generator, so using one changes the
                // values the other gets.
                random_ = chip::xorshift32(random_);
                s = s * (1.0f - 0.6f * b.noise) + (2.0f * chip::unit(random_) - 1.0f) * b.noise * 0.6f;
            }
            if (b.filter != 0) {
                // A state-variable filter whose two stored values carry over from frame to frame.
                // band and low must both be computed from the old state before either is updated.
                const float band = b.a1 * v.filter[0] + b.a2 * (s - v.filter[1]);
                const float low = v.filter[1] + b.g * band;
                v.filter[0] = 2.0f * band - v.filter[0];
                v.filter[1] = 2.0f * low - v.filter[1];
                // Multiplying band by the damping holds its peak at unity whatever the resonance.
                // The last case, the high-pass, is what remains of the input after both other
                // parts are taken away.
                s = b.filter == 1 ? low : (b.filter == 2 ? b.k * band : s - b.k * band - low);
            }
            float amp = v.env * volume * (0.35f + 0.65f * v.velocity);
            if (v.pressure_current != 0.0f) amp *= 1.0f + 0.5f * v.pressure_current;
            // Rounds the level to fifteenths: 0.5 becomes 8/15. Levels under 1/30 become silence,
            // so a release on these models ends audibly before its stage does.
            if (stepped_amp) amp = std::round(15.0f * amp) / 15.0f;
            // Even voices lean left and odd ones right. At full width an even voice has gains of
            // 1.5 and 0.5; the two always sum to 2.
            const float pan = (vi % 2 == 1 ? 0.5f : -0.5f) * b.width;
            L += 0.32f * s * amp * (1.0f - pan);
            R += 0.32f * s * amp * (1.0f + pan);
            if (b.detune) {
                v.ring_phase += inc * b.detune_ratio;
                v.ring_phase -= std::floor(v.ring_phase);
            }
        }

        if (rate > 0.005f) {
            const float one_minus = 1.0f - rate;
            // Sample and hold: the phase counts towards the next refresh, and frames in between
            // repeat the held pair. A rate of 0.5 refreshes at 13025 Hz, a rate of 1 at 2000 Hz.
            rate_phase_ += (one_minus * one_minus * 44100.0f + 2000.0f) / sr;
            if (rate_phase_ >= 1.0f) {
                rate_phase_ -= std::floor(rate_phase_);
                hold_ = {L, R};
            } else {
                L = hold_[0];
                R = hold_[1];
            }
        }
        if (bits > 0.005f) {
            // q is the number of steps per unit of level; at bits = 1 it is 8, so the output moves
            // in steps of 0.125.
            const float q = std::exp2(16.0f - 13.0f * bits);
            L = std::round(L * q) / q;
            R = std::round(R * q) / q;
        }
        if (chip_output_filter) {
            float* ch[2] = {&L, &R};
            for (int c = 0; c < 2; ++c) {
                float& xo = *ch[c];
                // Subtracting a slow 90 Hz average forms a high-pass that also removes any
                // constant offset; the second state then low-passes the result.
                low_state_[c] += (xo - low_state_[c]) * c90;
                const float h = xo - low_state_[c];
                upper_state_[c] += (h - upper_state_[c]) * c_hi;
                xo = upper_state_[c];
            }
        }
        if (echo > 0.002f && echo_frames > 0) {
            // The read comes before the write to echo_pos_, so the full buffer length is usable as
            // a delay.
            const std::size_t r = (echo_frames + echo_pos_ - echo_delay) % echo_frames;
            echo_filter_[0] += (echo_[2 * r] - echo_filter_[0]) * 0.35f;
            echo_filter_[1] += (echo_[2 * r + 1] - echo_filter_[1]) * 0.35f;
            // Each side feeds back the other side's echo, so a sound on the left repeats left,
            // then right, then left. The filter above sits inside this loop and dulls each further
            // repeat.
            const float wl = L + echo_fb * echo_filter_[1];
            const float wr = R + echo_fb * echo_filter_[0];
            // A value that is not finite would ring in the buffer for ever.
            echo_[2 * echo_pos_] = std::isfinite(wl) ? wl : 0.0f;
            echo_[2 * echo_pos_ + 1] = std::isfinite(wr) ? wr : 0.0f;
            echo_pos_ = (echo_pos_ + 1) % echo_frames;
            L += echo * echo_filter_[0];
            R += echo * echo_filter_[1];
        }
        // tanh keeps this instrument's share within plus or minus 1 however many voices sound. The
        // checks below matter because block is shared: one value that is not a number would spoil
        // everything mixed into it.
        float yl = std::tanh(gain * L), yr = std::tanh(gain * R);
        if (!std::isfinite(yl)) yl = 0.0f;
        if (!std::isfinite(yr)) yr = 0.0f;
        block[2 * f] += yl;
        block[2 * f + 1] += yr;
    }
}

}  // namespace tovu::daw
