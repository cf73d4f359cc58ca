// The live output of the workstation: the audio device the engine plays
// through and the shared engine it renders. A machine (or a test) without a
// usable device still gets an engine: it renders nothing live, reports "no
// audio device" and runs at 48,000 Hz.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "daw/engine/engine.h"

namespace tovu::platform {
class AudioOutput;
}

namespace tovu::daw {

inline constexpr const char* kNoAudioDevice = "no audio device";

// What the device commands ask for; 0 frames or 0 Hz pick the device's own.
struct OutputConfig {
    std::uint32_t buffer_frames = 0;
    std::uint32_t latency_ms = 60;
    std::uint32_t sample_rate = 0;
};

// Written by the device callback, read by the command side.
struct OutputStats {
    std::atomic<std::uint32_t> underruns{0};
    std::atomic<std::uint32_t> load_permille{0};
    std::atomic<std::uint32_t> buffer_frames{0};
};

struct OutputHandle {
    OutputHandle();
    ~OutputHandle();
    OutputHandle(const OutputHandle&) = delete;
    OutputHandle& operator=(const OutputHandle&) = delete;

    std::string device_name = kNoAudioDevice;
    std::shared_ptr<SharedEngine> engine;
    std::shared_ptr<OutputStats> stats;
    float sample_rate = 48000.0f;  // the engine's rate
    float device_rate = 48000.0f;  // the device's own
    OutputConfig config;
    std::unique_ptr<platform::AudioOutput> device;  // open, or null without one
};

// The engine's rate for a configured rate and the device's rate D: 0 gives D
// up to 48 kHz, above it 44.1 kHz for multiples of 44,100 and 48 kHz
// otherwise; 1 gives D; anything else is held to 8 kHz..max(D, 8 kHz).
float engine_rate_for(std::uint32_t configured, float device_rate);

// Opens `device` (none, or the null device, counts as no device) and builds a
// new engine with an empty project rendering for it.
std::unique_ptr<OutputHandle> start_output(std::unique_ptr<platform::AudioOutput> device, const OutputConfig& config);

}  // namespace tovu::daw
