/*
 * Picks the window system and the gamepad library by the same headless test, asked at each call,
 * so callers get just the abstract interfaces.
 */
#include "platform_sdl/select.h"

#include <cstdlib>
#include <string_view>

#include "platform/headless_gamepad.h"
#include "platform/headless_window.h"
#include "platform_sdl/sdl_gamepad.h"
#include "platform_sdl/sdl_window.h"

namespace tovu::platform {

std::unique_ptr<WindowSystem> make_window_system() {
  if (headless_requested()) return make_headless_window_system();
  return make_sdl_window_system();
}

std::unique_ptr<GamepadLibrary> make_gamepad_library() {
  if (headless_requested()) return std::make_unique<HeadlessGamepads>();
  return make_sdl_gamepads();
}

}  // namespace tovu::platform
