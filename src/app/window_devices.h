// The window facility and gamepad library this process hands to the
// built-ins: the headless ones under TOVU_HEADLESS, otherwise SDL's, opened
// from the SDL module (tovu_sdl.so beside the executable) on first use.
#pragma once

#include <memory>

#include "platform/gamepad.h"
#include "platform/window.h"

namespace tovu::app {

std::unique_ptr<platform::WindowSystem> make_window_system();
std::unique_ptr<platform::GamepadLibrary> make_gamepad_library();

}  // namespace tovu::app
