#pragma once
// Display queries, the choice of a window's target frame time, and the
// optional frame-rate meter.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/window.h"

namespace tovu::gfx {

struct DisplayMetrics {
  int32_t width, height, refresh_hz, dpi, bits_per_pixel;
};
struct MonitorMetrics {
  int32_t width, height, refresh_hz;
};

// Unknown values become width/height 1, 60 Hz, 96 DPI and 32 bits per pixel.
DisplayMetrics window_set_dpi_aware(platform::WindowSystem& system);
MonitorMetrics monitor_metrics(platform::WindowSystem& system);

// The frame-rate cap: an optional "+" and ASCII digits only, within 64 bits.
std::optional<uint64_t> parse_fps_cap(std::optional<std::string_view> text);

// The target frame time for a cap and vsync flag ("0" removes pacing).
std::optional<platform::FrameDuration> frame_target(std::optional<uint64_t> cap, bool vsync, int32_t refresh_hz);

// Sets the window's target frame time from TOVU_FPS_CAP (read now) and vsync.
void frame_pace(platform::Window& window, bool vsync, platform::WindowSystem& system);

// Prints "[fps]" lines to `out` every 120 frames while enabled.
class FpsMeter {
 public:
  FpsMeter(bool enabled, platform::Clock& clock, std::FILE* out = stderr)
      : enabled_(enabled), clock_(clock), out_(out) {}
  // Enabled when TOVU_FPS is set, non-empty and not "0".
  static bool enabled_from_env();
  void tick();

 private:
  bool enabled_;
  platform::Clock& clock_;
  std::FILE* out_;
  double last_ = 0.0;
  uint32_t count_ = 0;
  double accumulated_ = 0.0;
};

}  // namespace tovu::gfx
