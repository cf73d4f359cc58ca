// Starting, stopping and rendering the slicer's voices.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/slicer/slicer_selections.h"
#include "daw/slicer/tovu_slicer.h"
#include "platform/number_cast.h"

namespace tovu::daw {

// Keys count upward from the root: with the root at 48, key 50 plays slice 2. A key below the
// root, a key past the last slice, or any key while no audio is loaded starts nothing.
void TovuSlicer::note_on_expr(std::uint8_t key, float velocity, float pan, float, float) {
    const int root = root_key();
    if (key < root || !audio_) return;
    const auto index = static_cast<std::size_t>(key - root);
    if (index >= slices_.size()) return;
    start_voice(index, key, velocity, pan);
}

// Builds a voice in two phases: the buffer range and speed come first, then gain, fades and
// envelope. Choking happens before the length check, so a note whose trimmed range is too short
// still silences its group.
void TovuSlicer::start_voice(std::size_t index, std::uint8_t key, float velocity, float pan) {
    const SlicerSlice& slice = slices_[index];
    const bool use_stretch = params_[kSlcStretch] >= 0.5f && stretched_;
    const StereoBuffer& source = use_stretch ? stretched_ : audio_;
    const double factor = use_stretch ? stretch_ratio_ : 1.0;
    std::optional<double> beat;
    // A position just set serves one note exactly and is then used up. Later notes work the beat
    // out from the anchor: 24000 frames after it at 48000 Hz and 120 bpm are 24000 / 48000 * 120 /
    // 60 = 1 beat.
    if (pending_position_) {
        beat = pending_position_;
        pending_position_.reset();
    } else if (position_anchor_) {
        beat = static_cast<double>(frames_rendered_ - position_anchor_->second) / sample_rate_ * song_bpm_ / 60.0 +
               position_anchor_->first;
    }
    double t = slice.cents / 100.0 + slice.semis;
    if (beat && slice.has_pitch) t += tuning_correction(slice, *beat);

    // Group 0 chokes nothing. The others fade out over at most 4 ms, 192 frames at 48000 Hz,
    // because an immediate stop would click; voices already releasing keep their own step.
    if (slice.choke != 0)
        for (SlicerVoice& v : voices_)
            if (v.choke == slice.choke && v.stage != 2) {
                v.stage = 2;
                v.release_step = 1.0f / (0.004f * sample_rate_);
            }

    // Rounded exactly as set_plan rounds it, since slice number and cents together are the cache
    // key; 2.5 semitones become 250.
    const std::int32_t cents_total = platform::saturate_i32(std::round(t * 100));
    SlicerVoice v;
    const double base_rate = static_cast<double>(source_rate_) / sample_rate_;
    const auto cached = pitch_cache_.find({index, cents_total});
    // A cached copy holds just this slice, already shifted, so it plays from 0 at the base rate
    // and keeps its length. Otherwise the speed carries the pitch: +12 semitones doubles the rate
    // and halves the duration. The factor moves slice bounds into the stretched buffer.
    if (cents_total != 0 && params_[kSlcKeeplen] >= 0.5f && cached != pitch_cache_.end()) {
        v.buffer = cached->second;
        v.start = 0;
        v.end = static_cast<double>(v.buffer->size() / 2);
        v.rate = base_rate;
    } else {
        v.buffer = source;
        const double frames = static_cast<double>(source->size() / 2);
        v.start = std::min(frames, std::trunc(slice.start * factor));
        v.end = std::min(frames, std::trunc(slice.end * factor));
        v.rate = base_rate * std::exp2(t / 12.0);
    }
    // Trims are fractions of the slice: 0.25 on 1000 frames skips 250. They apply to cached copies
    // as well, because those hold the untrimmed slice.
    const double d = v.end - v.start;
    const double start = v.start + d * slice.trim_s;
    const double end = v.end - d * slice.trim_e;
    if (end <= start + 2) return;
    v.start = start;
    v.end = end;
    // New voices go to the back and removals keep the order, so the front one is the oldest; it is
    // cut without a release.
    if (voices_.size() >= kSlicerMaxVoices) voices_.erase(voices_.begin());

    // Equal-power panning: the centre gives both sides about 0.707, and the squares of the two
    // gains add up to 1 at every position.
    const float p = std::clamp(slice.pan + pan, -1.0f, 1.0f);
    const float angle = (p + 1) * std::numbers::pi_v<float> / 4;
    // A level of 0.8 is unity and the curve is quadratic, so 0.4 gives a quarter of the gain. A
    // velcurve of 0 ignores velocity, 0.5 is linear and 1 squares it.
    const float level = params_[kSlcLevel] / 0.8f;
    const float g = std::pow(10.0f, slice.gain / 20) *
                    std::pow(std::clamp(velocity, 0.0f, 1.0f), 2 * params_[kSlcVelcurve]) * level * level;
    v.gain_left = g * std::cos(angle);
    v.gain_right = g * std::sin(angle);
    // Fades are counted in frames of the source because they are compared with the play position;
    // at 44100 Hz the 1.5 ms minimum is about 66 frames.
    v.fade_in_len = std::max(slice.fade_in, 1.5f) * source_rate_ / 1000.0;
    v.fade_out_len = std::max(slice.fade_out, 1.5f) * source_rate_ / 1000.0;
    const float attack = params_[kSlcAttack];
    // The attack lasts 0.5 * attack² seconds; below 1 ms the voice begins at full level.
    v.level = 0.5f * attack * attack < 0.001f ? 1.0f : 0.0f;
    v.stage = 0;
    const float release = params_[kSlcRelease];
    // A release of 0.15 gives 2 * 0.0225 + 0.005 = 0.05 s from full level to silence.
    v.release_step = 1.0f / (sample_rate_ * (2 * release * release + 0.005f));
    v.direction = slice.reverse ? -1 : 1;
    // The end is exclusive, so reverse playback begins one frame before it.
    v.position = slice.reverse ? v.end - 1 : v.start;
    v.key = key;
    v.choke = slice.choke;
    v.release_on_note_off = slice.gate || slice.loop;
    v.looping = slice.loop;
    voices_.push_back(std::move(v));
}

// One-shot voices also lose their held flag, which ends bending for them, but they play on to
// their end. Gated and looping ones enter the release stage.
void TovuSlicer::note_off(std::uint8_t key) {
    for (SlicerVoice& v : voices_) {
        if (v.key != key || !v.held) continue;
        v.held = false;
        if (v.release_on_note_off && v.stage != 2) v.stage = 2;
    }
}

void TovuSlicer::note_bend(std::uint8_t key, float semitones) {
    for (SlicerVoice& v : voices_)
        if (v.key == key && v.held) v.bend_target = semitones;
}

void TovuSlicer::render(std::span<float> block) {
    const std::size_t n = block.size() / 2;
    // Counted even in silence, because start_voice derives the current beat from this clock.
    frames_rendered_ += n;
    if (voices_.empty()) return;
    // The cutoff is exponential: 0 gives 40 Hz, 0.5 about 894 Hz and 1 gives 20000 Hz. The cap at
    // 0.45 of the sample rate keeps the tangent below away from its pole at one half.
    const float fc = std::clamp(40.0f * std::pow(500.0f, params_[kSlcCutoff]), 10.0f, 0.45f * sample_rate_);
    const float g = std::tan(std::numbers::pi_v<float> * fc / sample_rate_);
    // Damping falls as resonance rises, from about 1.67 at 0 to 0.13 at 1.
    const float k = 1.0f / (7 * params_[kSlcReso] + 0.6f);
    const float a1 = 1.0f / (1 + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const bool filtered = params_[kSlcCutoff] < 0.995f;
    const float attack = params_[kSlcAttack];
    const float attack_step = 1.0f / std::max(sample_rate_ * 0.5f * attack * attack, 1.0f);

    for (SlicerVoice& v : voices_) {
        // The remaining bend is spread over this block: 2 semitones over 512 frames add about
        // 0.0039 a frame. The lower bound of 1 avoids dividing by zero on an empty block.
        v.bend_step = v.bend_target != v.bend ? (v.bend_target - v.bend) / static_cast<float>(std::max<std::size_t>(n, 1)) : 0;
        const std::vector<float>& buf = *v.buffer;
        const std::size_t frames = buf.size() / 2;
        for (std::size_t f = 0; f < n && !v.done; ++f) {
            if (v.bend_step != 0) {
                v.bend += v.bend_step;
                if ((v.bend_step > 0 && v.bend >= v.bend_target) || (v.bend_step < 0 && v.bend <= v.bend_target)) {
                    v.bend = v.bend_target;
                    v.bend_step = 0;
                }
            }
            if (v.stage == 0) {
                v.level += attack_step;
                if (v.level >= 1) v.level = 1, v.stage = 1;
            } else if (v.stage == 2) {
                v.level -= v.release_step;
                if (v.level <= 0) {
                    v.done = true;
                    break;
                }
            }
            // A loop continues only while its key is held; after note-off it may finish the
            // current pass. Going forward, the overshoot carries over so the loop length stays
            // exact: with start 200 and end 1000, position 1000.6 becomes 200.6.
            if (v.position >= v.end || v.position < v.start) {
                if (!(v.looping && v.held)) {
                    v.done = true;
                    break;
                }
                v.position = v.direction > 0 ? v.start + std::max(v.position - v.end, 0.0) : v.end - 1;
                v.wrapped = true;
            }
            const auto i = static_cast<std::size_t>(v.position);
            if (i >= frames) {
                v.done = true;
                break;
            }
            const std::size_t j = std::min(i + 1, frames - 1);
            // Both distances follow the play direction, so reversed slices fade at the right ends.
            // After the first wrap the fade-in is skipped, and a held loop has no fade-out,
            // otherwise every seam would dip in volume.
            const double elapsed = v.direction > 0 ? v.position - v.start : v.end - v.position;
            const double remaining = v.direction > 0 ? v.end - v.position : v.position - v.start;
            double fade = v.fade_in_len > elapsed && !v.wrapped ? elapsed / v.fade_in_len : 1.0;
            if (v.fade_out_len > remaining && !(v.looping && v.held)) fade *= remaining / v.fade_out_len;
            const float u = static_cast<float>(v.position - static_cast<double>(i));
            float left = buf[2 * i] + (buf[2 * j] - buf[2 * i]) * u;
            float right = buf[2 * i + 1] + (buf[2 * j + 1] - buf[2 * i + 1]) * u;
            if (filtered) {
                for (int c = 0; c < 2; ++c) {
                    float& ic1 = v.filter_state[static_cast<std::size_t>(2 * c)];
                    float& ic2 = v.filter_state[static_cast<std::size_t>(2 * c + 1)];
                    float& x = c == 0 ? left : right;
                    // One step of a state-variable filter, whose low-pass output is kept. Each
                    // channel owns two of the four state values; a non-finite state is reset, or
                    // it would spoil every later sample of the voice.
                    const float w3 = x - ic2;
                    const float w1 = a1 * ic1 + a2 * w3;
                    const float w2 = ic2 + a2 * ic1 + a3 * w3;
                    ic1 = 2 * w1 - ic1;
                    ic2 = 2 * w2 - ic2;
                    if (!std::isfinite(ic1) || !std::isfinite(ic2)) ic1 = ic2 = 0;
                    x = w2;
                }
            }
            const float amp = v.level * static_cast<float>(fade);
            // Added to what the block already holds, so voices mix with each other and with the
            // caller's content.
            block[2 * f] += amp * v.gain_left * left;
            block[2 * f + 1] += amp * v.gain_right * right;
            v.position += v.direction * v.rate * (v.bend != 0 ? std::exp2(v.bend / 12.0) : 1.0);
        }
    }
    drop_finished_voices(voices_);
}

}  // namespace tovu::daw
