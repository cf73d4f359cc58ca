// What the command side knows of the output the engine plays through: the
// device's name and rates, the configuration it was opened with and the
// shared engine it renders. The live output (daw/live/audio_output.h) fills
// it; a machine (or a test) without a usable device still gets an engine:
// it renders nothing live, reports "no audio device" and runs at 48,000 Hz.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "daw/engine/engine.h"

namespace tovu::daw {

inline constexpr const char* kNoAudioDevice = "no audio device";

// What the device commands ask for; 0 frames or 0 Hz pick the device's own.
struct OutputConfig {
    std::uint32_t buffer_frames = 0;
    std::uint32_t latency_ms = 60;
    std::uint32_t sample_rate = 0;
};

struct OutputHandle {
    OutputHandle();
    OutputHandle(const OutputHandle&) = delete;
    OutputHandle& operator=(const OutputHandle&) = delete;

    std::string device_name = kNoAudioDevice;
    std::shared_ptr<SharedEngine> engine;
    float sample_rate = 48000.0f;  // the engine's rate
    float device_rate = 48000.0f;  // the device's own
    OutputConfig config;
};

}  // namespace tovu::daw
