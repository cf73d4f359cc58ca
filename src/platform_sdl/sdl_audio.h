#pragma once
// The audio host on SDL2's audio devices. SDL converts to and from the
// device's own format and rate, so a stream can be built with any of the
// formats SDL knows; a device reports its preferred rate and channel count
// as its one output range.
#include <memory>
#include <string>

#include "platform/audio_host.h"

namespace tovu::platform {

// Starts SDL's audio subsystem (false with SDL's reason on failure); the
// host below does so on first use and then lists nothing when it fails.
bool sdl_audio_init(std::string& error);

std::unique_ptr<AudioHost> make_sdl_audio_host();

}  // namespace tovu::platform
