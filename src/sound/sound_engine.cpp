/*
 * Connects a mixer to an output stream and serialises the two threads that use it. Each control
 * call makes its change to the mixer inside one lock, and the stream's callback holds the same
 * lock while it renders a whole buffer, so a buffer sees a change completely or not at all. Unlike
 * the music player's callback, this one waits for the lock, so work done under it should stay
 * short; that is why large buffers are freed after it is released. start_sound_engine creates the
 * shared state at the device's rate and gives it to both sides.
 */
#include "sound/sound_engine.h"

#include "sound/device_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tovu::sound {

// Takes no lock itself, so the caller must hold the one guarding `m`. Float samples pass unchanged
// because mix_frame already ends in tanh, which bounds them to -1..1.
void fill_output_f32(MixerState& m, float* out, std::size_t samples, std::uint16_t channels) {
    fill_interleaved(out, samples, channels, [&m] { return mix_frame(m); }, [](float v) { return v; });
}

void fill_output_i16(MixerState& m, std::int16_t* out, std::size_t samples, std::uint16_t channels) {
    fill_interleaved(out, samples, channels, [&m] { return mix_frame(m); }, output_i16);
}

// The callbacks hold their own reference to the shared state, so ending the stream here does not
// depend on when shared_ is released.
SoundEngine::~SoundEngine() { stream_.reset(); }

void SoundEngine::queue_blips(std::span<const BlipRequest> blips) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    for (const BlipRequest& b : blips) queue_blip(shared_->mixer, b);
}

void SoundEngine::set_volume(float volume) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->mixer.master_volume = volume;
}

void SoundEngine::set_lowpass(float cutoff) {
    // The `sound::` prefix is needed here and in the methods below: without it the name would
    // resolve to the member function, which hides the mixer's function.
    with_mixer([&](MixerState& m) { sound::set_lowpass(m, cutoff); });
}

void SoundEngine::set_tone(std::uint64_t voice, const ToneRequest& tone) {
    with_mixer([&](MixerState& m) { sound::set_tone(m, voice, tone); });
}

void SoundEngine::queue_sfx(const SfxRequest& sfx) {
    with_mixer([&](MixerState& m) { sound::queue_sfx(m, sfx); });
}

void SoundEngine::queue_morph(const MorphRequest& note) {
    with_mixer([&](MixerState& m) { sound::queue_morph(m, note); });
}

std::uint64_t SoundEngine::load_sample(std::vector<float> mono, std::uint32_t rate) {
    // Moving hands the sample data over without copying it while the lock is held.
    return with_mixer([&](MixerState& m) { return sound::load_sample(m, std::move(mono), rate); });
}

std::uint32_t SoundEngine::play_sample(const PlayRequest& play) {
    return with_mixer([&](MixerState& m) { return sound::play_sample(m, play); });
}

void SoundEngine::stop_sample(std::uint32_t id) {
    with_mixer([&](MixerState& m) { sound::stop_sample(m, id); });
}

void SoundEngine::adjust_sample(std::uint32_t id, float volume, float pitch) {
    with_mixer([&](MixerState& m) { sound::adjust_sample(m, id, volume, pitch); });
}

float SoundEngine::sample_duration(std::uint64_t slot) {
    return with_mixer([&](MixerState& m) { return sound::sample_duration(m, slot); });
}

void SoundEngine::stop_effects() {
    // The morph notes' string buffers are released outside the lock.
    std::vector<MorphNote> released;
    with_mixer([&](MixerState& m) {
        // Swapping only exchanges the vectors' pointers, which keeps the locked part short.
        // Effects and playbacks own no heap memory of their own, so clearing them in place is
        // cheap. Tone voices, blips and the music are left alone.
        released.swap(m.morph);
        m.sfx.clear();
        m.plays.clear();
    });
}

void SoundEngine::set_delay(float time, float feedback, float mix) {
    with_mixer([&](MixerState& m) { sound::set_delay(m, time, feedback, mix); });
}

void SoundEngine::set_reverb(float mix) {
    with_mixer([&](MixerState& m) { sound::set_reverb(m, mix); });
}

void SoundEngine::set_listener(float a, float b, float c, float d) {
    // The four values change together, so no buffer is rendered with a new cosine and an old sine.
    // The position is set under a separate lock, so a buffer may fall between the two calls.
    with_mixer([&](MixerState& m) {
        m.listener.a = a;
        m.listener.b = b;
        m.listener.c = c;
        m.listener.d = d;
    });
}

void SoundEngine::set_listener_position(float x, float y, float z) {
    with_mixer([&](MixerState& m) {
        m.listener.x = x;
        m.listener.y = y;
        m.listener.z = z;
    });
}

void SoundEngine::set_bgm(BgmTrack track) {
    // A track starts at its beginning whatever position the caller left in it; its volume also
    // comes with it, so a volume set on the previous track does not carry over.
    track.position = 0.0;
    std::optional<BgmTrack> old;  // the old track is freed outside the lock
    with_mixer([&](MixerState& m) {
        old = std::move(m.bgm);
        m.bgm = std::move(track);
    });
}

void SoundEngine::set_bgm_volume(float volume) {
    with_mixer([&](MixerState& m) {
        if (m.bgm) m.bgm->volume = volume;
    });
}

std::variant<std::unique_ptr<SoundEngine>, std::string> start_sound_engine(platform::AudioHost& host,
                                                                           SoundEngine::ErrorSink errors) {
    using Result = std::variant<std::unique_ptr<SoundEngine>, std::string>;
    std::shared_ptr<SoundEngine::Shared> shared;
    auto make_callback = [&shared](std::uint32_t rate, bool as_float) -> platform::OutputDataCallback {
        // The state can only be built here, where the device's rate is known, since the mixer
        // derives its time step from it.
        shared = std::make_shared<SoundEngine::Shared>(rate);
        if (as_float)
            return [shared](void* out, std::size_t samples, std::uint16_t channels) {
                std::lock_guard<std::mutex> hold(shared->lock);
                fill_output_f32(shared->mixer, static_cast<float*>(out), samples, channels);
            };
        return [shared](void* out, std::size_t samples, std::uint16_t channels) {
            std::lock_guard<std::mutex> hold(shared->lock);
            fill_output_i16(shared->mixer, static_cast<std::int16_t*>(out), samples, channels);
        };
    };
    // Calling an empty std::function throws, so a default sink is put in place before the stream
    // receives it.
    if (!errors)
        errors = [](const std::string& text) { std::fprintf(stderr, "audio stream error: %s\n", text.c_str()); };
    auto opened = open_default_output(host, "no default audio output device", make_callback, std::move(errors));
    if (auto* err = std::get_if<std::string>(&opened)) return Result(std::in_place_index<1>, std::move(*err));
    OpenedOutput& out = std::get<OpenedOutput>(opened);
    std::unique_ptr<SoundEngine> engine(new SoundEngine(std::move(shared), out.rate));
    engine->stream_ = std::move(out.stream);
    return Result(std::in_place_index<0>, std::move(engine));
}

}  // namespace tovu::sound
