// Small instruments and effects whose output tells the engine tests exactly
// what the engine did: a DC source (every held note adds its velocity to
// both channels), an event log, and a sine voice for listening checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/inst/instrument.h"

namespace tovu::daw::test {

// Events are logged in call order. Several may share one frame count, as the count moves only when
// the instrument renders or skips.
struct Event {
    std::string what;  // "on", "off", "render", "bend", "press", "timbre", "all_off", "skip", "tempo"
    int key = 0;
    float value = 0.0f;
    std::uint64_t frames = 0;  // frames rendered before the event
};

// The output is constant within a render call, since notes change only between calls; a note on or
// off shows as a step at the edge of a block. Two held keys at 1.0 give 2.0, which tests of the
// limiter and the clamp use.
class DcInstrument : public Instrument {
public:
    // The log is borrowed and must outlive the instrument; null records nothing. The quiet flag is
    // only handed back by quiet_hint().
    explicit DcInstrument(std::vector<Event>* log = nullptr, bool quiet = true) : log_(log), quiet_(quiet) {}
    void note_on(std::uint8_t key, float v) override {
        // One entry per key: a second note on the same key replaces the first velocity, and a
        // single note-off ends it.
        held_[key] = v;
        note("on", key, v);
    }
    void note_on_lyric(std::uint8_t key, float v, float, float, float, std::string_view, float len) override {
        held_[key] = v;
        note("on", key, v);
        last_len = len;
    }
    void note_off(std::uint8_t key) override {
        held_.erase(key);
        note("off", key, 0.0f);
    }
    void note_bend(std::uint8_t key, float s) override { note("bend", key, s); }
    void note_pressure(std::uint8_t key, float s) override { note("press", key, s); }
    void note_timbre(std::uint8_t key, float s) override { note("timbre", key, s); }
    void set_position(double b) override { last_position = b; }
    void all_notes_off() override {
        held_.clear();
        note("all_off", 0, 0.0f);
    }
    void skip_frames(std::uint64_t f) override {
        // The count moves before the event is logged, so a skip event's frames already include the
        // skipped ones.
        rendered_ += f;
        note("skip", 0, static_cast<float>(f));
    }
    bool quiet_hint() const override { return quiet_; }
    void render(std::span<float> block) override {
        float sum = 0.0f;
        for (auto& [k, v] : held_) sum += v;
        // Adds to what the block holds, so the caller must clear it first if it wants this
        // instrument alone.
        for (float& x : block) x += sum;
        rendered_ += block.size() / 2;
    }
    ParamViews params() const override { return {{"cutoff", cutoff}}; }
    void set_param(std::string_view name, float v) override {
        // NaN has to be turned away before the clamp, which would pass it through: its comparisons
        // are all false.
        if (name == "cutoff" && std::isfinite(v)) cutoff = std::clamp(v, 0.0f, 1.0f);
    }
    std::string_view name() const override { return "DC"; }

    float cutoff = 0.5f;
    float last_len = 0.0f;
    double last_position = 0.0;

private:
    void note(const char* w, int key, float v) {
        if (log_) log_->push_back({w, key, v, rendered_});
    }
    std::vector<Event>* log_;
    bool quiet_;
    // Ordered by key, so the float sum is added in the same order however the notes arrived.
    std::map<int, float> held_;
    std::uint64_t rendered_ = 0;
};

// A decaying sine per note, for output that sounds like music.
class SineInstrument : public Instrument {
public:
    explicit SineInstrument(float rate) : rate_(rate) {}
    void note_on(std::uint8_t key, float v) override {
        // Phase counts cycles, not radians. Key 69 is 440 Hz, which at 48 kHz moves 440 / 48000,
        // about 0.0092 cycles a frame.
        voices_.push_back({key, v, 0.0, 440.0 * std::pow(2.0, (key - 69) / 12.0) / rate_, 1.0f, false});
    }
    void note_off(std::uint8_t key) override {
        for (auto& v : voices_)
            if (v.key == key) v.released = true;
    }
    void all_notes_off() override { voices_.clear(); }
    void render(std::span<float> block) override {
        for (auto& v : voices_) {
            // A last sample without a partner is left untouched.
            for (std::size_t k = 0; k + 1 < block.size(); k += 2) {
                const float s = static_cast<float>(std::sin(2.0 * std::numbers::pi * v.phase)) * v.vel * v.env * 0.2f;
                v.phase += v.inc;
                if (v.phase >= 1.0) v.phase -= 1.0;
                // The envelope stays at 1 while the key is held and falls only after note-off,
                // reaching the 1e-4 cut after about 9,200 frames.
                if (v.released) v.env *= 0.999f;
                block[k] += s;
                block[k + 1] += s;
            }
        }
        // Finished voices go after the loop, as erasing inside it would break the iteration.
        std::erase_if(voices_, [](const Voice& v) { return v.released && v.env < 1e-4f; });
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Sine"; }

private:
    struct Voice {
        std::uint8_t key;
        float vel;
        double phase, inc;
        float env;
        bool released;
    };
    float rate_;
    std::vector<Voice> voices_;
};

inline Note make_note(double start, double len, std::uint8_t key = 60, float vel = 0.5f) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = vel;
    return n;
}

// At level 1 and centre pan the track passes its DC value unchanged, so a velocity of 0.5 reads as
// 0.5 in the mix.
inline Track dc_track(std::vector<Event>* log = nullptr, float level = 1.0f) {
    Track t = track_new("dc", false, 0, std::make_unique<DcInstrument>(log));
    t.level = level;
    return t;
}

// Note starts count from the clip's start: a note at 0 in a clip at beat 6 sounds at beat 6.
inline Clip midi_clip(double start, double len, std::vector<Note> notes) {
    Clip c = clip_new("c", start, len);
    c.notes = std::move(notes);
    return c;
}

// An engine without a pool: every level renders on the calling thread.
inline DawEngine serial_engine(float rate = 48000.0f) {
    DawEngine e = engine_new(rate);
    e.pool = nullptr;
    return e;
}

}  // namespace tovu::daw::test
