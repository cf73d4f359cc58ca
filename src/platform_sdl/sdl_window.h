#pragma once
// The window facility on SDL2.
#include <memory>

#include "platform/window.h"

namespace tovu::platform {

std::unique_ptr<WindowSystem> make_sdl_window_system();

}  // namespace tovu::platform
