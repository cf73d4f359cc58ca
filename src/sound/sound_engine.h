// The sound engine of one interpreter: the mixer behind one lock, played on
// the default output device of an audio host. The device's thread renders
// whole buffers under the lock; the program's thread only queues sounds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/audio_host.h"
#include "sound/sound_mixer.h"

namespace tovu::sound {

class SoundEngine {
public:
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    std::uint32_t sample_rate() const { return rate_; }
    // Queues the blips under one lock, so they start on the same frame.
    void queue_blips(std::span<const BlipRequest> blips);
    // Master volume, stored unclamped.
    void set_volume(float volume);
    // The low-pass cutoff the filter glides to, clamped to 0..1.
    void set_lowpass(float cutoff);

    // Each of these takes the lock for its one change (sound_mixer.h says
    // what it does).
    void set_tone(std::uint64_t voice, const ToneRequest& tone);
    void queue_sfx(const SfxRequest& sfx);
    void queue_morph(const MorphRequest& note);
    std::uint64_t load_sample(std::vector<float> mono, std::uint32_t rate);
    std::uint32_t play_sample(const PlayRequest& play);
    void stop_sample(std::uint32_t id);
    // Changes a running playback: a volume of 0 or more and a pitch above 0
    // are taken, -1 keeps the value (what a game's voice handle calls).
    void adjust_sample(std::uint32_t id, float volume, float pitch);
    float sample_duration(std::uint64_t slot);
    void stop_effects();
    void set_delay(float time, float feedback, float mix);
    void set_reverb(float mix);
    void set_listener(float a, float b, float c, float d);
    void set_listener_position(float x, float y, float z);
    // Replaces the looping music (read before the call, so the old track
    // plays on while the new one loads).
    void set_bgm(BgmTrack track);
    // The music's volume, unclamped; nothing without a track.
    void set_bgm_volume(float volume);

    // Runs `f` on the mixer under the lock (tests and state reads).
    template <class F>
    auto with_mixer(F&& f) {
        std::lock_guard<std::mutex> hold(shared_->lock);
        return f(shared_->mixer);
    }

    // Mixer and lock, shared with the device's callbacks.
    struct Shared {
        explicit Shared(std::uint32_t rate) : mixer(rate) {}
        std::mutex lock;
        MixerState mixer;
    };

    // Where the stream's run-time errors go (one line each on standard
    // error unless replaced before the start).
    using ErrorSink = std::function<void(const std::string&)>;

    friend std::variant<std::unique_ptr<SoundEngine>, std::string> start_sound_engine(platform::AudioHost& host,
                                                                                      ErrorSink errors);

private:
    SoundEngine(std::shared_ptr<Shared> shared, std::uint32_t rate) : shared_(std::move(shared)), rate_(rate) {}
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<platform::AudioStream> stream_;  // dropped first: no callback outlives the engine
    std::uint32_t rate_;
};

// Opens and starts an output stream on the host's default output device in
// its default configuration (float samples when that is the device's
// format, otherwise 16-bit integers): the engine, or why it could not start.
std::variant<std::unique_ptr<SoundEngine>, std::string> start_sound_engine(platform::AudioHost& host,
                                                                           SoundEngine::ErrorSink errors = nullptr);

// Renders mixer frames into an interleaved device buffer: the left channel
// on channel 0, the right on channel 1, silence on the others (a mono
// device gets the left one). Integer samples are scaled by 32767, clamped
// and truncated.
void fill_output_f32(MixerState& m, float* out, std::size_t samples, std::uint16_t channels);
void fill_output_i16(MixerState& m, std::int16_t* out, std::size_t samples, std::uint16_t channels);

}  // namespace tovu::sound
