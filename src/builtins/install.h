// Start-up of the built-in library: the process entry (or a test) chooses the
// devices behind the window and input built-ins and installs the library
// into the runtime's dispatcher once, before the first interpreter runs.
#pragma once

#include <functional>
#include <memory>

#include "platform/gamepad.h"
#include "platform/window.h"

namespace tovu::builtins {

struct Devices {
    // Called at the first window built-in of each interpreter.
    std::function<std::unique_ptr<platform::WindowSystem>()> window_system;
    // Called at the first gamepad built-in of each thread.
    std::function<std::unique_ptr<platform::GamepadLibrary>()> gamepad_library;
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
