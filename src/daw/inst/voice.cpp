/*
 * Plays notes on one to eight VoiceEngine singers and mixes them into an interleaved stereo block.
 * Note-ons go to synth_note_on, which picks a singer, or, while the arpeggiator is on, into a held
 * list that render steps through. engines_, slots_, stamps_ and started_ run in parallel by singer
 * index, so sync_slots grows them together; it also copies params_ into the engines before a note
 * starts or a block renders. With one singer the slots are bypassed and engine 0 plays legato from
 * its own held keys.
 */
#include "daw/inst/voice.h"

#include <algorithm>
#include <cmath>

#include "daw/inst/preset_names.h"
#include "daw/patch/voice_bank.h"

namespace tovu::daw {
namespace {

// round(x) half away from zero as an index, clamped to 0..top.
unsigned voice_pick(float x, unsigned top) {
    const float r = std::round(x);
    // The negated test also sends NaN to 0, which would otherwise reach the cast. With top 7, 3.5
    // gives 4 and 9 gives 7.
    if (!(r > 0.0f)) return 0;
    return r >= float(top) ? top : static_cast<unsigned>(r);
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

TovuVoice::TovuVoice(float sample_rate)
    : params_(voice_param_defaults()), sample_rate_(sample_rate) {
    engines_.emplace_back(sample_rate);
    slots_.resize(1);
    stamps_.resize(1);
    started_.resize(1);
}

// A voices value of 0.5 gives 3.5, rounds to 4 and so means five singers; 0 means one and 1 means
// eight.
unsigned TovuVoice::singer_count() const { return voice_pick(params_[kVpVoices] * 7.0f, 7) + 1; }

void TovuVoice::sync_slots() {
    // The engine list grows but never shrinks, so a singer dropped by a lower count keeps its
    // place and can fade out.
    const unsigned n = singer_count();
    while (engines_.size() < n) engines_.emplace_back(sample_rate_);
    if (slots_.size() < engines_.size()) {
        slots_.resize(engines_.size());
        stamps_.resize(engines_.size());
        started_.resize(engines_.size());
    }
    // Lowers each singer's level as the count rises so a full chord does not grow in proportion:
    // two singers get about 0.92, eight about 0.46.
    const float g = n < 2 ? 1.0f : std::min(1.0f, 1.3f / std::sqrt(float(n)));
    for (auto& e : engines_) {
        e.params = params_;
        e.gain = g;
    }
    // Singers past the new count are let go without their coda. Clearing active starts the
    // release, and render_engines still runs them, so the tail is heard.
    for (std::size_t i = n; i < slots_.size(); ++i) {
        if (!slots_[i].active) continue;
        slots_[i].active = false;
        VoiceEngine& e = engines_[i];
        e.held.clear();
        e.segments.clear();
        e.coda.clear();
        e.active = false;
    }
}

void TovuVoice::note_on(std::uint8_t key, float velocity) {
    note_on_lyric(key, velocity, 0.0f, 0.0f, 0.0f, {}, 0.0f);
}

void TovuVoice::note_on_expr(std::uint8_t key, float velocity, float pan, float, float) {
    note_on_lyric(key, velocity, pan, 0.0f, 0.0f, {}, 0.0f);
}

void TovuVoice::note_on_lyric(std::uint8_t key, float velocity, float pan, float, float,
                              std::string_view lyric, float length) {
    // Non-finite input becomes 0 before the clamp, because std::clamp would pass NaN through.
    velocity = std::clamp(finite_or(velocity, 0.0f), 0.0f, 1.0f);
    pan = std::clamp(finite_or(pan, 0.0f), -1.0f, 1.0f);
    if (!arp_on()) {
        synth_note_on(key, velocity, pan, lyric, finite_or(length, 0.0f));
        return;
    }
    // Pressing a held key again moves it to the end of the list, which changes its turn in the
    // played-order mode.
    std::erase_if(arp_held_, [&](const VoiceArpNote& n) { return n.key == key; });
    // The first key of a new phrase restarts the pattern and zeroes the wait, so the next render
    // steps at once.
    if (arp_held_.empty()) {
        arp_counter_ = 0;
        arp_until_step_ = 0;
    }
    // The note's own length is dropped here, since arp_step derives one from the gate. The leading
    // "~" goes too, so steps do not ask to continue, and the newest note's lyric serves the whole
    // pattern.
    arp_held_.push_back({velocity, key, pan});
    while (!lyric.empty() && lyric.front() == '~') lyric.remove_prefix(1);
    arp_lyric_.assign(lyric);
}

// Picks a singer in a fixed order of preference: one already on this key, then for a "~" lyric the
// sounding singer nearest in pitch, then the quietest free one, then the one started longest ago.
// The choice is recorded in the slot and stamp before the engine gets the note.
void TovuVoice::synth_note_on(std::uint8_t key, float velocity, float pan, std::string_view lyric,
                              float length) {
    sync_slots();
    const unsigned n = singer_count();
    if (n == 1) {
        voice_note_on_syllable(engines_[0], key, velocity, pan, lyric, length);
        return;
    }
    const bool continuation = !lyric.empty() && lyric.front() == '~';
    ++note_counter_;

    // n stands for "none chosen yet", so each later search runs only if the earlier ones found
    // nothing.
    std::size_t chosen = n;
    bool stolen = false;
    for (std::size_t i = 0; i < n && chosen == n; ++i)
        if (slots_[i].active && slots_[i].key == key) chosen = i;
    if (chosen == n && continuation) {
        float best = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            // Singers started since the last render are passed over, so two notes of a chord that
            // both continue do not land on the same singer. With singers at 60 and 67, a
            // continuation on 65 takes the one at 67.
            if (started_[i] || !engines_[i].sounding()) continue;
            const float distance = std::fabs(engines_[i].pitch - float(key));
            if (chosen == n || distance < best) chosen = i, best = distance;
        }
    }
    if (chosen == n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (slots_[i].active) continue;
            // Taking the lowest envelope cuts into the faintest release tail and lets louder ones
            // ring out.
            if (chosen == n || engines_[i].envelope < engines_[chosen].envelope) chosen = i;
        }
    }
    if (chosen == n) {
        chosen = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (stamps_[i] < stamps_[chosen]) chosen = i;
        stolen = true;
    }

    VoiceSlot& slot = slots_[chosen];
    VoiceEngine& e = engines_[chosen];
    // A stolen or moved singer never returns to the key it left.
    if (slot.active && slot.key != key)
        e.held.erase(std::remove(e.held.begin(), e.held.end(), slot.key), e.held.end());
    slot.active = true;
    slot.key = key;
    stamps_[chosen] = note_counter_;
    started_[chosen] = 1;
    voice_note_on_syllable(e, key, velocity, pan, lyric, length);
    // The engine is still active when stolen, so it would glide from the old note; setting the
    // pitch makes the new one start in place, and the zeroed clock restarts the vibrato delay.
    if (stolen && !continuation) {
        e.pitch = key;
        e.clock = 0.0f;
    }
}

void TovuVoice::note_off(std::uint8_t key) {
    // Held arpeggio keys outlive the switch being turned off until the next render clears them, so
    // their note-offs still take the arpeggio path.
    if (!arp_on() && arp_held_.empty()) {
        synth_note_off(key);
        return;
    }
    std::erase_if(arp_held_, [&](const VoiceArpNote& n) { return n.key == key; });
    if (!arp_held_.empty()) return;
    if (arp_sounding_) {
        release_arp_note();
        arp_gate_left_ = 0;
    }
}

void TovuVoice::synth_note_off(std::uint8_t key) {
    const unsigned n = singer_count();
    if (n == 1) {
        voice_release_key(engines_[0], key);
        return;
    }
    const std::size_t count = std::min<std::size_t>(n, slots_.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (slots_[i].active && slots_[i].key == key) {
            slots_[i].active = false;
            voice_release_key(engines_[i], key);
            return;
        }
    }
    // No slot claims the key, as happens for a note begun while there was one singer, so the
    // release is offered to the engines themselves.
    for (std::size_t i = 0; i < std::min<std::size_t>(n, engines_.size()); ++i)
        voice_release_key(engines_[i], key);
}

void TovuVoice::release_arp_note() {
    if (!arp_sounding_) return;
    arp_sounding_ = false;
    // arp_key_ is the key that was really played, octave shift included, and may not be in
    // arp_held_.
    synth_note_off(arp_key_);
}

template <typename F>
void TovuVoice::for_latest_key(std::uint8_t key, F&& f) {
    for (auto& e : engines_) {
        // An engine sings the last key in its held list, so expression for an older key under it
        // is ignored.
        if (!e.active || e.held.empty() || e.held.back() != key) continue;
        f(e);
    }
}

namespace {
void aim(VoiceRamp& r, float value, bool fresh) {
    r.target = value;
    // A value that arrives before the note's first render applies at once; later ones glide across
    // the next rendered chunk.
    if (fresh) {
        r.current = value;
        r.step = 0.0f;
    }
}
}  // namespace

void TovuVoice::note_bend(std::uint8_t key, float semitones) {
    if (!std::isfinite(semitones)) return;
    for_latest_key(key, [&](VoiceEngine& e) { aim(e.bend, semitones, e.just_started); });
}

void TovuVoice::note_pressure(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    for_latest_key(key, [&](VoiceEngine& e) { aim(e.pressure, value, e.just_started); });
}

void TovuVoice::note_timbre(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    for_latest_key(key, [&](VoiceEngine& e) { aim(e.timbre, value, e.just_started); });
}

void TovuVoice::all_notes_off() {
    arp_held_.clear();
    // The flag is cleared without a note-off, since the loop below silences the engines anyway.
    // Envelopes are left alone, so the sound fades over the release time instead of clicking off.
    arp_sounding_ = false;
    arp_gate_left_ = 0;
    for (auto& e : engines_) {
        e.held.clear();
        e.segments.clear();
        e.coda.clear();
        e.active = false;
    }
    for (auto& s : slots_) s.active = false;
}

void TovuVoice::set_tempo(double bpm) {
    if (std::isfinite(bpm) && bpm > 1.0) tempo_ = bpm;
}

void TovuVoice::render_engines(std::span<float> chunk) {
    for (auto& e : engines_) voice_render_engine(e, chunk);
}

// Starts the next arpeggio note: sets the wait until the following step, releases the old note,
// builds the pattern from the held keys, picks an entry by mode and starts it with a gate. With
// nothing held it goes idle until a first key zeroes the wait again.
void TovuVoice::arp_step() {
    if (arp_held_.empty()) {
        arp_until_step_ = kArpIdle;
        return;
    }
    static constexpr double kDivisions[] = {1.0, 2.0, 3.0, 4.0, 6.0, 8.0};
    const double beat = double(sample_rate_) * 60.0 / std::clamp(tempo_, 20.0, 400.0);
    // At 120 bpm and 48000 Hz a beat is 24000 samples; a rate of 0.6 picks index 3, four steps per
    // beat, so a step lasts 6000.
    const double exact = beat / kDivisions[voice_pick(params_[kVpArpRate] * 5.0f, 5)];
    const std::uint64_t step = std::max<std::uint64_t>(32, static_cast<std::uint64_t>(exact));
    arp_until_step_ = step;
    release_arp_note();

    const unsigned mode = voice_pick(params_[kVpArpMode] * 4.0f, 4);
    std::vector<VoiceArpNote> order = arp_held_;
    // Mode 4 keeps the order in which keys were pressed; the others work on keys sorted upwards.
    if (mode != 4)
        std::stable_sort(order.begin(), order.end(),
                         [](const VoiceArpNote& a, const VoiceArpNote& b) { return a.key < b.key; });
    std::vector<VoiceArpNote> pattern;
    const unsigned octaves = voice_pick(params_[kVpArpOct] * 2.0f, 2);
    for (unsigned k = 0; k <= octaves; ++k)
        for (const auto& n : order)
            if (n.key + 12u * k <= 127u) {
                VoiceArpNote copy = n;
                copy.key = static_cast<std::uint8_t>(n.key + 12u * k);
                pattern.push_back(copy);
            }
    if (mode == 1) std::reverse(pattern.begin(), pattern.end());
    // Reached when the held keys all lie above 127; returning here avoids taking a remainder by
    // zero below.
    if (pattern.empty()) {
        arp_gate_left_ = 0;
        arp_counter_ = 0;
        return;
    }
    const std::uint64_t a = pattern.size();
    const std::uint64_t c = arp_counter_++;
    std::uint64_t index = 0;
    if (mode == 2) {
        if (a > 1) {
            // Bounces without repeating the end notes: four entries have period 6 and play 0 1 2 3
            // 2 1. One entry would give period 0, hence the check on a.
            const std::uint64_t period = 2 * a - 2;
            const std::uint64_t r = c % period;
            index = r < a ? r : period - r;
        }
    } else if (mode == 3) {
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        const double u = double(random_) / 4294967296.0;
        const auto pos = static_cast<std::uint64_t>(double(a) * std::fabs(2.0 * u - 1.0));
        // Guards against the product rounding up to a, one past the end.
        index = std::min(a - 1, pos);
    } else {
        index = c % a;
    }
    const double gate = std::clamp(double(params_[kVpArpGate]), 0.05, 1.0);
    const auto held = static_cast<std::uint64_t>(gate * double(step));
    // The step is at least 32 samples and the gate at most one step, so this floor of 16 still
    // ends the note no later than the next step.
    arp_gate_left_ = std::max<std::uint64_t>(16, held);
    const VoiceArpNote& note = pattern[index];
    arp_sounding_ = true;
    arp_key_ = note.key;
    const std::string lyric = arp_lyric_;
    synth_note_on(note.key, note.velocity, note.pan, lyric,
                  lyric.empty() ? 0.0f : static_cast<float>(held));
}

void TovuVoice::render(std::span<float> block) {
    sync_slots();
    // A new block begins, so singers started before it may again be picked for a continuation.
    std::fill(started_.begin(), started_.end(), 0);
    if (!arp_on()) {
        release_arp_note();
        arp_held_.clear();
        render_engines(block);
        return;
    }
    if (block.size() < 2) return;
    const std::size_t frames = block.size() / 2;
    std::size_t e = 0;
    while (e < frames) {
        if (arp_until_step_ == 0) arp_step();
        // Stops the chunk at the nearer of the next step and the gate's end, so notes change on
        // the exact sample whatever the block size.
        std::uint64_t chunk = frames - e;
        if (arp_until_step_ != kArpIdle) chunk = std::min(chunk, arp_until_step_);
        if (arp_gate_left_ != 0) chunk = std::min(chunk, arp_gate_left_);
        chunk = std::max<std::uint64_t>(chunk, 1);
        render_engines(block.subspan(2 * e, 2 * chunk));
        if (arp_until_step_ != kArpIdle) arp_until_step_ -= std::min(arp_until_step_, chunk);
        if (arp_gate_left_ != 0) {
            arp_gate_left_ -= std::min(arp_gate_left_, chunk);
            if (arp_gate_left_ == 0) release_arp_note();
        }
        e += chunk;
    }
}

ParamViews TovuVoice::params() const {
    ParamViews out;
    out.reserve(kVoiceParamCount);
    const auto names = voice_param_names();
    for (int i = 0; i < kVoiceParamCount; ++i) out.push_back({names[i], params_[i]});
    return out;
}

void TovuVoice::set_param(std::string_view name, float value) {
    // Unusable values and unknown names leave the parameters as they were.
    if (!param_value_usable(value)) return;
    const auto names = voice_param_names();
    for (int i = 0; i < kVoiceParamCount; ++i)
        if (names[i] == name) {
            params_[i] = clamp01(value);
            return;
        }
}

void TovuVoice::set_params(std::span<const OwnedParam> pairs) {
    // Starting from the defaults means a parameter missing from the pairs returns to its default
    // and does not keep the last sound's value.
    params_ = voice_param_defaults();
    Instrument::set_params(pairs);
}

std::span<const std::string_view> TovuVoice::preset_names() const { return voice_preset_names(); }

void TovuVoice::load_preset(std::string_view name) {
    const BankPreset* preset = find_bank_preset(voice_bank(), name);
    if (!preset) return;
    OwnedParams pairs;
    pairs.reserve(preset->params.size());
    for (const auto& [key, value] : preset->params) pairs.push_back({key, value});
    set_params(pairs);
}

std::vector<float> TovuVoice::plot(std::string_view view, unsigned points) const {
    if (view != "filter") return {};
    // At least two points, so m - 1 below is never 0, and at most 512.
    const unsigned m = std::min(points >= 3 ? points : 2u, 512u);
    // The scale, upper formants and bandwidths repeat the numbers in voice_render_engine; change
    // them together or the curve no longer matches the sound.
    const double d = 0.5 * params_[kVpGender] + 0.82;
    const VoiceFormants v = voice_plain_vowels()[voice_vowel_index(params_[kVpVowel])];
    const double root_d = std::sqrt(d);
    const double freqs[5] = {v.f1 * d, v.f2 * d, v.f3 * d, 3300.0 * root_d, 3750.0 * root_d};
    const double widths[5] = {70.0, 90.0, 140.0, 220.0, 300.0};
    std::vector<float> out(m);
    for (unsigned i = 0; i < m; ++i) {
        // Spaces the points evenly in pitch from 80 to 8000 Hz; the middle of the range is 800 Hz.
        const double f = 80.0 * std::pow(100.0, double(i) / double(m - 1));
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) {
            const double x = std::max(f / freqs[k], 0.001);
            const double q = freqs[k] / widths[k];
            // Adds the five resonators' responses in decibels, which equals running them in
            // series. The line below maps -24 dB to 0 and +36 dB to 1.
            sum += -20.0 * std::log10(std::sqrt((x / q) * (x / q) + (1.0 - x * x) * (1.0 - x * x)));
        }
        out[i] = static_cast<float>(std::clamp((sum + 24.0) / 60.0, 0.0, 1.0));
    }
    return out;
}

}  // namespace tovu::daw
