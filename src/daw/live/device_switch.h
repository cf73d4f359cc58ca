// Moving the workstation to another audio device (or new audio settings):
// a whole new output with its own engine is opened first, and only when it
// plays does the project move into it, through its saved form, so that
// instruments and effects are rebuilt at the new engine's rate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "daw/live/audio_output.h"
#include "daw/project/load.h"

namespace tovu::daw {

// What survives a device change besides the project.
struct CarriedEngineState {
    std::optional<std::size_t> record_arm;
    bool auto_write = false;
    bool perf_record = false;
};

struct DeviceSwitch {
    // The new output, playing, with the project loaded; none when the
    // device did not open (the current engine is untouched).
    std::unique_ptr<AudioOutput> output;
    // Why it did not open (what the device layer said).
    std::string failure;
};

// Snapshots `current`'s project (under its lock), opens `device` with
// `settings`, and fills the new engine from the snapshot (under the new
// engine's lock; never both locks at once).
DeviceSwitch switch_audio_device(platform::AudioHost& host, std::string_view device, const AudioSettings& settings,
                                 SharedEngine& current, const std::optional<std::string>& base, AudioCache& cache,
                                 const LiveOptions& options = {});

}  // namespace tovu::daw
