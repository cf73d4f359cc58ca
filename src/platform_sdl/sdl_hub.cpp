#include "platform_sdl/sdl_hub.h"

#include <cstdlib>

#include "platform_sdl/sdl_keymap.h"

namespace tovu::platform {

SdlHub& SdlHub::get() {
  static SdlHub hub;
  return hub;
}

bool SdlHub::init(Uint32 flags, std::string& error) {
  if (SDL_WasInit(flags) == flags) return true;
  // Without a display SDL would fall back to an invisible offscreen window
  // that no user could see or close.
  if ((flags & SDL_INIT_VIDEO) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("SDL_VIDEODRIVER")) {
    error = "no display available";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The canvas is drawn on the CPU; presenting it through a GL texture
  // gains nothing, and on a software GL (a virtual display, a machine
  // without a GPU driver) it costs most of a core in rasteriser threads.
  // The window system's own image path (X shared memory) shows it for a
  // tenth of that. An SDL_FRAMEBUFFER_ACCELERATION in the environment still
  // decides.
  if (flags & SDL_INIT_VIDEO) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(flags) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void SdlHub::pump() {
  if (SDL_WasInit(0) == 0) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Uint32 window_id = 0;
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const uint8_t vk = sdl_scancode_to_vk(e.key.keysym.scancode);
        if (vk) {
          const bool down = e.type == SDL_KEYDOWN;
          if (down && !down_[vk]) pressed_since_[vk] = true;
          down_[vk] = down;
        }
        window_id = e.key.windowID;
        break;
      }
      case SDL_MOUSEMOTION: window_id = e.motion.windowID; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: window_id = e.button.windowID; break;
      case SDL_MOUSEWHEEL: window_id = e.wheel.windowID; break;
      case SDL_WINDOWEVENT: window_id = e.window.windowID; break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        if (controller_events_.size() < 4096) controller_events_.push_back(e);
        continue;
      case SDL_QUIT:
        // Closing the last window: every window hears it.
        for (auto& [id, inbox] : inboxes_) inbox->events.push_back(e);
        continue;
      default: continue;
    }
    auto it = inboxes_.find(window_id);
    if (it != inboxes_.end() && it->second->events.size() < 65536) it->second->events.push_back(e);
  }
}

uint16_t SdlHub::async_key_state(uint8_t vk) {
  pump();
  if (vk >= 0x10 && vk <= 0x12) {
    const int side = 0xA0 + 2 * (vk - 0x10);
    return (down_[side] || down_[side + 1]) ? 0x8000 : 0;
  }
  uint16_t s = down_[vk] ? 0x8000 : 0;
  if (pressed_since_[vk]) s |= 1;
  pressed_since_[vk] = false;
  return s;
}

}  // namespace tovu::platform
