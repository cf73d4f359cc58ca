/*
 * Reads display figures, replacing unusable ones with defaults, and chooses the frame time a
 * window is paced to. A valid cap from the environment wins over vsync, and vsync falls back on
 * the display's refresh rate. The meter is separate: it averages wall time between ticks and
 * prints the result.
 */
#include "gfx/frame_pace.h"

#include <cstdlib>
#include <limits>

namespace tovu::gfx {
namespace {

// Rates of 1 and below count as unknown.
int32_t refresh_or_default(int32_t hz) { return hz <= 1 ? 60 : hz; }
int32_t at_least_one(int32_t v) { return v <= 0 ? 1 : v; }

}  // namespace

DisplayMetrics window_set_dpi_aware(platform::WindowSystem& system) {
  const platform::RawDisplayMetrics raw = system.display_metrics(true);
  return {at_least_one(raw.width), at_least_one(raw.height), refresh_or_default(raw.refresh_hz),
          raw.dpi <= 0 ? 96 : raw.dpi, raw.bits_per_pixel <= 0 ? 32 : raw.bits_per_pixel};
}

MonitorMetrics monitor_metrics(platform::WindowSystem& system) {
  const platform::RawDisplayMetrics raw = system.display_metrics(false);
  return {at_least_one(raw.width), at_least_one(raw.height), refresh_or_default(raw.refresh_hz)};
}

std::optional<uint64_t> parse_fps_cap(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v never wraps: 18446744073709551615 is accepted and
    // 18446744073709551616 is rejected.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<platform::FrameDuration> frame_target(std::optional<uint64_t> cap, bool vsync, int32_t refresh_hz) {
  constexpr platform::FrameDuration kUncapped{0, 10000};
  if (cap) {
    if (*cap == 0) return kUncapped;
    return platform::seconds_to_duration(1.0f / static_cast<float>(*cap));
  }
  if (!vsync) return kUncapped;
  const int32_t hz = refresh_or_default(refresh_hz);
  // Slow displays are paced at 30: a 24 Hz refresh still gives a target of 1/30 s.
  const int32_t rate = hz >= 31 ? hz : 30;
  return platform::seconds_to_duration(1.0f / static_cast<float>(rate));
}

void frame_pace(platform::Window& window, bool vsync, platform::WindowSystem& system) {
  const char* env = std::getenv("TOVU_FPS_CAP");
  const std::optional<uint64_t> cap = parse_fps_cap(env ? std::optional<std::string_view>(env) : std::nullopt);
  int32_t refresh = 60;
  // The display is queried only when frame_target will use the answer.
  if (!cap && vsync) refresh = system.display_metrics(false).refresh_hz;
  window.limiter().set_target(frame_target(cap, vsync, refresh));
}

bool FpsMeter::enabled_from_env() {
  const char* v = std::getenv("TOVU_FPS");
  return v && *v && std::string_view(v) != "0";
}

void FpsMeter::tick() {
  if (!enabled_) return;
  const double now = clock_.wall_seconds();
  // Zero means no tick yet: the first tick only stores its time, so the first report comes at tick
  // 121, after 120 intervals. If those took 2.0 s, it shows 60.0 fps and 16.67 ms.
  if (last_ > 0) {
    accumulated_ += now - last_;
    ++count_;
    if (count_ >= 120) {
      const double per = accumulated_ / count_;
      std::fprintf(out_, "[fps] %.1f fps  (%.2f ms/frame, wall, %u frames)\n", 1.0 / per, per * 1000.0, count_);
      std::fflush(out_);
      count_ = 0;
      accumulated_ = 0;
    }
  }
  last_ = now;
}

}  // namespace tovu::gfx
