#pragma once
// The window, frame and input operations behind the window, keyboard, mouse
// and text built-ins: opening windows, the per-frame present with mouse and
// focus handling, pacing, captures, and the keyboard and typing rules. They
// work on the interpreter's graphics context and frame state and reach the
// machine only through the window facility.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/context.h"
#include "gfx/frame_pace.h"
#include "platform/window.h"

namespace tovu::gfx {

class GamepadState;

// Sizes above this many pixels per side are refused when opening a window.
inline constexpr uint64_t kMaxWindowSide = 16384;
inline constexpr size_t kTextInputLimit = 16384;  // characters

// Interpreter members the frame built-ins keep outside the graphics context.
struct FrameState {
  uint64_t frame_counter = 0;
  uint8_t prev_mouse_down = 0;
  uint32_t recorded_frames = 0;
  std::string text_input;
  std::unique_ptr<FpsMeter> fps_meter;  // created at the first present
};

// Everything the operations need from outside the interpreter.
struct WindowHost {
  platform::WindowSystem& system;
  std::string capture_dir = ".";  // where "screenshots" and "recordings" go
};

// Each returns an error text (without the built-in's prefix) on failure.
std::optional<std::string> open_window(GfxContext& ctx, WindowHost& host, uint64_t width, uint64_t height,
                                       const std::string& title, bool resizable);
std::optional<std::string> open_fullscreen(GfxContext& ctx, WindowHost& host, const std::string& title,
                                           std::optional<uint64_t> width, std::optional<uint64_t> height);
std::optional<std::string> open_fullscreen_scaled(GfxContext& ctx, WindowHost& host, const std::string& title,
                                                  int32_t scale);

// One frame: flush, post pass and frame blur, present, auto-resize, mouse
// motion, focus; counts the frame. Error text of a failed present. The
// context's phase hooks hear of the frame and of where its time went.
std::optional<std::string> show(GfxContext& ctx, FrameState& frame, WindowHost& host);
// Presents the canvas until the window closes or Escape is held.
void gfx_wait(GfxContext& ctx, WindowHost& host);
void set_vsync(GfxContext& ctx, WindowHost& host, bool on);
void set_fps(GfxContext& ctx, double fps);
bool is_open(GfxContext& ctx, WindowHost& host);

// Captures. Both answer what they meant to write, whether or not the file
// could be written: the path, or the frame number (always used up).
std::string screenshot(GfxContext& ctx, WindowHost& host, std::string_view name);
uint32_t record_frame(GfxContext& ctx, FrameState& frame, WindowHost& host);
// Every character that is not alphanumeric in Unicode's sense (Alphabetic,
// or a number of any kind) becomes "_".
std::string sanitise_capture_name(std::string_view name);

void cursor_hide(GfxContext& ctx);
void cursor_show(GfxContext& ctx);
void capture_mouse(GfxContext& ctx);
void release_mouse(GfxContext& ctx, WindowHost& host);

// Input.
bool input_blocked(const GfxContext& ctx, WindowHost& host);
bool key_down(GfxContext& ctx, WindowHost& host, std::string_view name);
bool key_pressed(GfxContext& ctx, WindowHost& host, std::string_view name, GamepadState* pads);
float mouse_x(const GfxContext& ctx);
float mouse_y(const GfxContext& ctx);
bool mouse_down(const GfxContext& ctx, WindowHost& host, platform::MouseButton button);
float mouse_scroll(const GfxContext& ctx);
// The typing step of text_poll, by the native fullscreen flag.
void text_poll_step(GfxContext& ctx, FrameState& frame, WindowHost& host);
// Removes the last Unicode scalar value of a UTF-8 text.
void pop_last_scalar(std::string& text);

}  // namespace tovu::gfx
