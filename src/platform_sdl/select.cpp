#include "platform_sdl/select.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/headless_gamepad.h"
#include "platform/headless_window.h"
#include "platform_sdl/sdl_gamepad.h"
#include "platform_sdl/sdl_window.h"

namespace tovu::platform {

bool headless_requested() {
  const char* v = std::getenv("TOVU_HEADLESS");
  return v && *v && std::string_view(v) != "0";
}

std::unique_ptr<WindowSystem> make_window_system() {
  // The headless facility runs on its own manual clock: pacing waits move
  // it forward instead of sleeping, so frame timing is reproducible.
  if (headless_requested()) {
    auto sys = std::make_unique<HeadlessWindowSystem>();
    sys->set_frame_limit(4);  // a long-running program must not hoard every frame
    if (const char* path = std::getenv("TOVU_HEADLESS_INPUT"); path && *path) {
      std::ifstream in(path, std::ios::binary);
      std::string text{std::istreambuf_iterator<char>(in), {}}, error;
      if (!in.good() && !in.eof())
        std::fprintf(stderr, "headless input script unreadable: %s\n", path);
      else if (!sys->load_input_script(text, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return sys;
  }
  return make_sdl_window_system();
}

std::unique_ptr<GamepadLibrary> make_gamepad_library() {
  if (headless_requested()) return std::make_unique<HeadlessGamepads>();
  return make_sdl_gamepads();
}

}  // namespace tovu::platform
