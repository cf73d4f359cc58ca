#pragma once
// A window facility without a display: every presented frame is kept in
// memory, input is scripted, and time comes from an injected clock.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tovu::platform {

struct PresentedFrame {
  size_t width = 0;
  size_t height = 0;
  std::vector<uint32_t> pixels;
};

struct HeadlessState;  // shared by the system and its windows

class HeadlessWindowSystem final : public WindowSystem {
 public:
  // Uses `clock` when given (it must outlive the system), else a ManualClock of its own.
  explicit HeadlessWindowSystem(Clock* clock = nullptr);
  ~HeadlessWindowSystem() override;

  std::unique_ptr<Window> open(const std::string& title, uint64_t width, uint64_t height,
                               const WindowOptions& options, std::string& error) override;
  RawDisplayMetrics display_metrics(bool set_dpi_aware) override;
  uint64_t active_window() override;
  uint64_t foreground_window() override;
  uint16_t async_key_state(uint8_t vk) override;
  std::pair<int32_t, int32_t> cursor_position() override;
  void set_cursor_position(int32_t x, int32_t y) override;
  void release_cursor_clip() override;
  Clock& clock() override;

  // The own clock when none was injected, else nullptr.
  ManualClock* manual_clock();

  // Script. Input events reach the window at its next present; the
  // instantaneous key state changes at once.
  void set_display(const RawDisplayMetrics& metrics);
  void fail_next_open(const std::string& error);
  void fail_next_present(const std::string& error);
  void press_key(uint8_t vk);
  void release_key(uint8_t vk);
  void move_mouse(float client_x, float client_y);
  void set_mouse_button(MouseButton button, bool down);
  void scroll_wheel(float amount);
  // Whether the current window is the active and foreground window.
  void set_focus(bool focused);
  void close_by_user();
  void resize_client(int32_t width, int32_t height);
  // Loads scripted input: one event per line, "<n> <event>", delivered by
  // the n-th present (counted from 1 over all windows). Events:
  //   press <vk> | release <vk>          virtual-key codes, decimal
  //   move <x> <y> | scroll <amount>     client pixels
  //   button left|middle|right down|up
  //   focus on|off | close | resize <w> <h>
  //   signal 1|2|15                       SIGHUP, SIGINT or SIGTERM raised
  // Blank lines and lines starting with "#" are skipped. False with an error
  // text naming the first bad line.
  bool load_input_script(const std::string& text, std::string& error);
  // Frames kept: the oldest are dropped beyond this many (0: keep all).
  void set_frame_limit(size_t limit);

  // Observation.
  const std::deque<PresentedFrame>& frames() const;
  size_t windows_opened() const;
  const std::string& last_title() const;
  const WindowOptions& last_options() const;
  int cursor_counter() const;
  bool cursor_clip_released() const;
  bool topmost() const;
  bool borderless() const;
  int front_requests() const;

 private:
  std::shared_ptr<HeadlessState> state_;
};

// The headless facility as a program run gets it: frames kept are capped
// (a long-running program must not hoard every frame), pacing waits move its
// own manual clock forward instead of sleeping so frame timing is
// reproducible, and the input script named by TOVU_HEADLESS_INPUT, when set,
// is loaded (an unreadable or bad script is reported on standard error).
std::unique_ptr<WindowSystem> make_headless_window_system();

// TOVU_HEADLESS set to anything but "" or "0" asks for the headless window
// facility and gamepad library.
bool headless_requested();

}  // namespace tovu::platform
