#include "sound/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tovu::sound {
namespace {

template <class T, class Convert>
void fill_frames(MixerState& m, T* out, std::size_t samples, std::uint16_t channels, Convert convert) {
    const std::size_t ch = std::max<std::uint16_t>(channels, 1);
    for (std::size_t at = 0; at < samples; at += ch) {
        const Frame f = mix_frame(m);
        const std::size_t n = std::min(ch, samples - at);
        for (std::size_t c = 0; c < n; ++c) out[at + c] = convert(c == 0 ? f.left : c == 1 ? f.right : 0.0f);
    }
}

std::int16_t to_i16(float v) {
    const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
    return std::isnan(scaled) ? 0 : static_cast<std::int16_t>(scaled);
}

}  // namespace

void fill_output_f32(MixerState& m, float* out, std::size_t samples, std::uint16_t channels) {
    fill_frames(m, out, samples, channels, [](float v) { return v; });
}

void fill_output_i16(MixerState& m, std::int16_t* out, std::size_t samples, std::uint16_t channels) {
    fill_frames(m, out, samples, channels, to_i16);
}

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
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->mixer.cutoff_target = std::isnan(cutoff) ? 0.0f : std::clamp(cutoff, 0.0f, 1.0f);
}

std::variant<std::unique_ptr<SoundEngine>, std::string> start_sound_engine(platform::AudioHost& host,
                                                                           SoundEngine::ErrorSink errors) {
    using Result = std::variant<std::unique_ptr<SoundEngine>, std::string>;
    platform::AudioDevicePtr device = host.default_output();
    if (!device) return Result(std::in_place_index<1>, "no default audio output device");
    std::optional<platform::StreamConfig> config = device->default_output_config();
    if (!config) return Result(std::in_place_index<1>, "the output device has no default configuration");
    const std::uint32_t rate = config->sample_rate == 0 ? 1 : config->sample_rate;
    auto shared = std::make_shared<SoundEngine::Shared>(rate);
    const bool as_float = config->format == platform::SampleFormat::F32;
    platform::StreamRequest request;
    request.channels = config->channels;
    request.sample_rate = rate;
    request.format = as_float ? platform::SampleFormat::F32 : platform::SampleFormat::I16;
    platform::OutputDataCallback data;
    if (as_float)
        data = [shared](void* out, std::size_t samples, std::uint16_t channels) {
            std::lock_guard<std::mutex> hold(shared->lock);
            fill_output_f32(shared->mixer, static_cast<float*>(out), samples, channels);
        };
    else
        data = [shared](void* out, std::size_t samples, std::uint16_t channels) {
            std::lock_guard<std::mutex> hold(shared->lock);
            fill_output_i16(shared->mixer, static_cast<std::int16_t*>(out), samples, channels);
        };
    if (!errors)
        errors = [](const std::string& text) { std::fprintf(stderr, "audio stream error: %s\n", text.c_str()); };
    std::string error;
    std::unique_ptr<platform::AudioStream> stream = device->build_output(request, std::move(data), errors, error);
    if (!stream) return Result(std::in_place_index<1>, error.empty() ? "the output stream could not be built" : error);
    if (!stream->start(error))
        return Result(std::in_place_index<1>, error.empty() ? "the output stream could not be started" : error);
    std::unique_ptr<SoundEngine> engine(new SoundEngine(std::move(shared), rate));
    engine->stream_ = std::move(stream);
    return Result(std::in_place_index<0>, std::move(engine));
}

}  // namespace tovu::sound
