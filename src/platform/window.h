#pragma once
// The window facility: a native window with a pixel framebuffer, key and
// mouse state and a frame limiter. Keys are identified by their virtual-key
// codes (0..255); each backend maps its own key identities onto them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_limiter.h"

namespace tovu::platform {

enum class MouseButton : uint8_t { Left = 0, Middle = 1, Right = 2 };

struct WindowOptions {
  bool title_bar = true;
  bool resizable = false;
  bool borderless = false;
  bool topmost = false;
  int scale = 1;  // the canvas shown at x1, x2 or x4 on the screen
};

// Display values as the system reports them; 0 or less means unknown. The
// defaults for unknown values are applied by the callers.
struct RawDisplayMetrics {
  int32_t width = 0;
  int32_t height = 0;
  int32_t refresh_hz = 0;
  int32_t dpi = 0;
  int32_t bits_per_pixel = 0;
};

struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  // Cleared when the user closes the window.
  virtual bool is_open() const = 0;
  virtual int32_t client_width() const = 0;
  virtual int32_t client_height() const = 0;
  // Identifies the window for the focus queries below; never 0.
  virtual uint64_t native_handle() const = 0;

  // Shows the canvas, pumps the window's messages (updating every state
  // below), then runs one frame-limiter step. An error text on failure.
  virtual std::optional<std::string> present(const uint32_t* pixels, size_t width, size_t height) = 0;

  virtual bool key_down(uint8_t vk) const = 0;
  // The key went down during the last update.
  virtual bool key_went_down(uint8_t vk) const = 0;
  // Keys pressed during the last update, auto-repeats included, ascending.
  virtual std::vector<uint8_t> keys_pressed() const = 0;

  // Mouse position in canvas pixels, clamped into the canvas.
  virtual std::pair<float, float> mouse_position() const = 0;
  virtual bool mouse_button(MouseButton button) const = 0;
  // Vertical wheel amount of the last update.
  virtual float scroll() const = 0;

  // Cursor display counter: +1 for true, -1 for false; shown while >= 0.
  virtual void show_cursor(bool show) = 0;
  virtual void make_borderless(int32_t width, int32_t height) = 0;
  virtual void bring_to_front() = 0;
  virtual void set_topmost(bool topmost) = 0;
  // Client area: left/top on the screen, right/bottom its size (0 when unknown).
  virtual std::optional<ScreenRect> client_rect() const = 0;
  // The outer window rectangle on the screen.
  virtual std::optional<ScreenRect> window_rect() const = 0;

  // Whether anyone can still close the window: false for a window nobody
  // sees (nothing would ever end a wait for the user to close it).
  virtual bool user_can_close() const { return true; }

  // A program that asks before it closes holds the close: from then on the
  // user's close (the close button, the session's quit) leaves the window
  // open and only raises a request, answered once by take_close_request.
  // A window that cannot be held keeps closing as before.
  virtual void hold_close() {}
  virtual bool take_close_request() { return false; }

  FrameLimiter& limiter() { return limiter_; }

 protected:
  FrameLimiter limiter_;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Opens a window, or returns nullptr with an error text.
  virtual std::unique_ptr<Window> open(const std::string& title, uint64_t width, uint64_t height,
                                       const WindowOptions& options, std::string& error) = 0;
  // Measures the display; `set_dpi_aware` also declares the process DPI-aware.
  virtual RawDisplayMetrics display_metrics(bool set_dpi_aware) = 0;
  // The native handle of the active / foreground window of the session, 0 for none.
  virtual uint64_t active_window() = 0;
  virtual uint64_t foreground_window() = 0;
  // Instantaneous key state: bit 15 set while down, bit 0 set when the key
  // went down since the previous query of that key.
  virtual uint16_t async_key_state(uint8_t vk) = 0;
  virtual std::pair<int32_t, int32_t> cursor_position() = 0;
  virtual void set_cursor_position(int32_t x, int32_t y) = 0;
  virtual void release_cursor_clip() = 0;
  // The clock the windows pace their frames with.
  virtual Clock& clock() = 0;
};

}  // namespace tovu::platform
