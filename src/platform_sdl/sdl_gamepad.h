#pragma once
// The gamepad library on SDL2's game controllers (SDL's mapping database).
#include <memory>

#include "platform/gamepad.h"

namespace tovu::platform {

std::unique_ptr<GamepadLibrary> make_sdl_gamepads();

}  // namespace tovu::platform
