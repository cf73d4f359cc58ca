/*
 * Connects an audio device to a shared engine. start_output chooses the engine's rate, installs a
 * new engine and opens the device with a callback that pulls samples through a DeviceFeed, which
 * shares ownership of the engine. Without a real device, or when opening fails, the handle still
 * gets an engine but holds no device.
 */
#include "daw/engine/output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "daw/engine/render.h"
#include "platform/audio_output.h"

namespace tovu::daw {

OutputHandle::OutputHandle() : engine(std::make_shared<SharedEngine>()), stats(std::make_shared<OutputStats>()) {}

OutputHandle::~OutputHandle() {
    if (device && device->is_open()) device->close();
}

float engine_rate_for(std::uint32_t configured, float device_rate) {
    const float d = device_rate > 0 ? device_rate : 48000.0f;
    if (configured == 0) {
        if (d <= 48000.0f) return d;
        // A 88,200 Hz device gives 44,100; 96,000 leaves a remainder and gives 48,000.
        return std::fmod(d, 44100.0f) == 0.0f ? 44100.0f : 48000.0f;
    }
    if (configured == 1) return d;
    // The upper bound is raised to 8,000 as well, because clamp needs its bounds in order. A
    // configured 96,000 on a 48,000 Hz device gives 48,000.
    return std::clamp(static_cast<float>(configured), 8000.0f, std::max(d, 8000.0f));
}

namespace {

// The device pulls whole buffers; the engine renders in steps of its own
// size, so what a step rendered past the request waits for the next pull.
struct DeviceFeed {
    std::shared_ptr<SharedEngine> engine;
    std::vector<float> scratch, pending;
    void fill(float* out, std::size_t frames) {
        // Two interleaved samples a frame. Each mix appends 512 samples, so a pull of 300 frames
        // (600 samples) mixes twice and leaves 424 for the next.
        const std::size_t want = frames * 2;
        while (pending.size() < want) engine_mix_block(*engine, scratch, pending);
        std::memcpy(out, pending.data(), want * sizeof(float));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(want));
    }
};

}  // namespace

std::unique_ptr<OutputHandle> start_output(std::unique_ptr<platform::AudioOutput> device, const OutputConfig& config) {
    auto handle = std::make_unique<OutputHandle>();
    handle->config = config;
    // The null device accepts everything and plays nothing: for the user
    // that is a machine without sound.
    const bool real = device && device->device_name() != "null";
    if (real) {
        platform::AudioFormat probe = device->format();
        const float rate = engine_rate_for(config.sample_rate, static_cast<float>(probe.sample_rate));
        platform::AudioFormat format;
        format.sample_rate = static_cast<int>(rate);
        format.channels = 2;
        if (config.buffer_frames > 0) format.frames_per_buffer = static_cast<int>(config.buffer_frames);
        auto feed = std::make_shared<DeviceFeed>();
        feed->engine = handle->engine;
        {
            // The engine is in place before the device opens, so the first pull already renders at
            // the chosen rate.
            std::lock_guard<std::mutex> g(handle->engine->lock);
            handle->engine->engine = engine_new(rate);
        }
        if (device->open(format, [feed](float* out, std::size_t frames) { feed->fill(out, frames); })) {
            handle->device_name = device->device_name();
            // Read back from the opened device, not copied from the request.
            handle->device_rate = static_cast<float>(device->format().sample_rate);
            handle->sample_rate = rate;
            handle->stats->buffer_frames.store(static_cast<std::uint32_t>(device->format().frames_per_buffer));
            handle->device = std::move(device);
            return handle;
        }
    }
    // Also reached when opening failed: the engine made for the device's rate is then replaced by
    // one whose rate is worked out against 48,000 Hz.
    handle->device_name = kNoAudioDevice;
    handle->device_rate = 48000.0f;
    handle->sample_rate = engine_rate_for(config.sample_rate, 48000.0f);
    std::lock_guard<std::mutex> g(handle->engine->lock);
    handle->engine->engine = engine_new(handle->sample_rate);
    return handle;
}

}  // namespace tovu::daw
