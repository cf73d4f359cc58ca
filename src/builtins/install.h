// Start-up of the built-in library: the process entry (or a test) chooses the
// devices behind the window and input built-ins and installs the library
// into the runtime's dispatcher once, before the first interpreter runs.
#pragma once

#include <functional>
#include <memory>

#include "platform/audio_host.h"
#include "platform/gamepad.h"
#include "platform/midi_host.h"
#include "platform/window.h"

namespace tovu::builtins {

struct Devices {
    // Called at the first window built-in of each interpreter.
    std::function<std::unique_ptr<platform::WindowSystem>()> window_system;
    // Called at the first gamepad built-in of each thread.
    std::function<std::unique_ptr<platform::GamepadLibrary>()> gamepad_library;
    // Called when the workstation state is built: the audio devices it
    // plays and records on, and the MIDI ports it listens to.
    std::function<std::unique_ptr<platform::AudioHost>()> audio_host;
    std::function<std::unique_ptr<platform::MidiHost>()> midi_host;
    // Rumble of headless pads expires on a manual clock instead of the
    // system clock.
    bool headless = false;
};

// The headless window facility and gamepads (tests, TOVU_HEADLESS runs).
Devices headless_devices();

// Installs the built-in library with `devices`; a later call replaces the
// devices for interpreters and threads that have not built theirs yet.
void install(Devices devices);

// A copy of the installed devices (headless ones before any install).
Devices installed_devices();

}  // namespace tovu::builtins
