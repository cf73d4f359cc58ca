#include "gfx/window_session.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "gfx/flush.h"
#include "gfx/gamepad_state.h"
#include "gfx/image_files.h"
#include "gfx/key_names.h"
#include "gfx/show_phases.h"

namespace tovu::gfx {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::optional<std::string> check_size(uint64_t w, uint64_t h) {
  if (w > kMaxWindowSide || h > kMaxWindowSide)
    return "size " + std::to_string(w) + "x" + std::to_string(h) + " is too large";
  return std::nullopt;
}

void common_opening(GfxContext& ctx, WindowHost& host, std::unique_ptr<platform::Window> window, uint64_t w,
                    uint64_t h) {
  frame_pace(*window, ctx.vsync, host.system);
  ctx.canvas.pixels.assign(static_cast<size_t>(w * h), 0);
  ctx.canvas.pixels.shrink_to_fit();
  ctx.canvas.width = static_cast<size_t>(w);
  ctx.canvas.height = static_cast<size_t>(h);
  ctx.window = std::move(window);  // the previous window closes here
  ctx.camera.fit_canvas(ctx.canvas.width, ctx.canvas.height);
}

bool is_foreground(const GfxContext& ctx, WindowHost& host) {
  return ctx.fullscreen_handle != 0 && ctx.fullscreen_handle == host.system.foreground_window();
}

size_t scalar_count(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void type_char(FrameState& frame, std::optional<char> c) {
  if (c && scalar_count(frame.text_input) < kTextInputLimit) frame.text_input.push_back(*c);
}

bool down_bit(uint16_t s) { return (s & 0x8000) != 0; }

// Unicode's alphanumeric: the Alphabetic property (letters, and the vowel
// signs of scripts such as Thai and Devanagari) or any number category.
bool is_alphanumeric(UChar32 c) {
  if (u_isUAlphabetic(c)) return true;
  const int8_t t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

void update_mouse(GfxContext& ctx, WindowHost& host, std::optional<std::pair<float, float>> p) {
  platform::Window* win = ctx.window.get();
  if (ctx.mouse_capture && win && win->native_handle() != 0) {
    const std::optional<platform::ScreenRect> rc = win->client_rect();
    if (host.system.foreground_window() != win->native_handle() || !rc || rc->right <= 0 || rc->bottom <= 0) {
      ctx.mouse_dx = ctx.mouse_dy = 0;
      ctx.mouse_last_x = kNaN;
      return;
    }
    const int32_t hx = rc->right / 2, hy = rc->bottom / 2;
    const int32_t cx = rc->left + hx, cy = rc->top + hy;
    const auto [mx, my] = host.system.cursor_position();
    if (std::isnan(ctx.mouse_last_x)) {
      ctx.mouse_dx = ctx.mouse_dy = 0;
    } else {
      ctx.mouse_dx = static_cast<float>(mx - cx);
      ctx.mouse_dy = static_cast<float>(my - cy);
    }
    host.system.set_cursor_position(cx, cy);
    ctx.mouse_last_x = static_cast<float>(hx);
    ctx.mouse_last_y = static_cast<float>(hy);
    return;
  }
  if (ctx.mouse_capture) {
    // Wrapping mode: the pointer is moved back inside near the edges.
    if (!p) {
      ctx.mouse_dx = ctx.mouse_dy = 0;
      return;
    }
    if (std::isnan(ctx.mouse_last_x)) {
      ctx.mouse_dx = ctx.mouse_dy = 0;
      ctx.mouse_last_x = p->first;
      ctx.mouse_last_y = p->second;
      return;
    }
    ctx.mouse_dx = p->first - ctx.mouse_last_x;
    ctx.mouse_dy = p->second - ctx.mouse_last_y;
    const float w = static_cast<float>(ctx.canvas.width), h = static_cast<float>(ctx.canvas.height);
    auto wrap = [](float v, float size) { return v < 6 ? size - 8 : (v > size - 6 ? 8.0f : v); };
    const float x = wrap(p->first, w), y = wrap(p->second, h);
    if ((x != p->first || y != p->second) && win) {
      if (auto wr = win->window_rect()) host.system.set_cursor_position(wr->left + sat_i32(x), wr->top + sat_i32(y));
    }
    ctx.mouse_last_x = x;
    ctx.mouse_last_y = y;
    return;
  }
  if (!p) {
    ctx.mouse_dx = ctx.mouse_dy = 0;
    return;
  }
  if (std::isnan(ctx.mouse_last_x)) {
    ctx.mouse_dx = ctx.mouse_dy = 0;
  } else {
    ctx.mouse_dx = p->first - ctx.mouse_last_x;
    ctx.mouse_dy = p->second - ctx.mouse_last_y;
  }
  ctx.mouse_last_x = p->first;
  ctx.mouse_last_y = p->second;
}

void update_focus(GfxContext& ctx, WindowHost& host) {
  platform::Window* win = ctx.window.get();
  bool active = true;
  if (win) {
    const uint64_t a = host.system.active_window();
    active = a != 0 && a == win->native_handle();
  }
  if (active && !ctx.window_active) {
    ctx.focus_settle = 5;
    if (ctx.native_fullscreen && win) win->set_topmost(true);
  } else if (!active && ctx.window_active) {
    if (ctx.native_fullscreen && win) win->set_topmost(false);
  }
  ctx.window_active = active;
  if (ctx.focus_settle) --ctx.focus_settle;
}

bool escape_held(GfxContext& ctx, WindowHost& host) {
  if (ctx.native_fullscreen) return is_foreground(ctx, host) && down_bit(host.system.async_key_state(vk::kEscape));
  return ctx.window && ctx.window->key_down(vk::kEscape);
}

}  // namespace

std::optional<std::string> open_window(GfxContext& ctx, WindowHost& host, uint64_t width, uint64_t height,
                                       const std::string& title, bool resizable) {
  if (auto e = check_size(width, height)) return e;
  platform::WindowOptions opts;
  opts.resizable = resizable;
  std::string error;
  std::unique_ptr<platform::Window> win = host.system.open(title, width, height, opts, error);
  if (!win) return error;
  common_opening(ctx, host, std::move(win), width, height);
  ctx.auto_resize = resizable;
  ctx.native_fullscreen = false;
  return std::nullopt;
}

namespace {

// Opens a borderless, always-on-top canvas window of w x h at `scale` and
// stretches it over a screen of screen_w x screen_h.
std::optional<std::string> open_fullscreen_window(GfxContext& ctx, WindowHost& host, const std::string& title,
                                                  uint64_t w, uint64_t h, int scale, int32_t screen_w,
                                                  int32_t screen_h) {
  if (auto e = check_size(w, h)) return e;
  platform::WindowOptions opts;
  opts.title_bar = false;
  opts.borderless = true;
  opts.topmost = true;
  opts.scale = scale;
  std::string error;
  std::unique_ptr<platform::Window> win = host.system.open(title, w, h, opts, error);
  if (!win) return error;
  common_opening(ctx, host, std::move(win), w, h);
  // A full-screen window is never resized by its user; following its client
  // area would also undo the reduced canvas of a scaled one.
  ctx.auto_resize = false;
  ctx.native_fullscreen = true;
  ctx.fullscreen_handle = ctx.window->native_handle();
  ctx.window->make_borderless(screen_w, screen_h);
  ctx.window->bring_to_front();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> open_fullscreen(GfxContext& ctx, WindowHost& host, const std::string& title,
                                           std::optional<uint64_t> width, std::optional<uint64_t> height) {
  const MonitorMetrics screen = monitor_metrics(host.system);
  const uint64_t w = width.value_or(static_cast<uint64_t>(screen.width));
  const uint64_t h = height.value_or(static_cast<uint64_t>(screen.height));
  return open_fullscreen_window(ctx, host, title, w, h, 1, static_cast<int32_t>(w), static_cast<int32_t>(h));
}

std::optional<std::string> open_fullscreen_scaled(GfxContext& ctx, WindowHost& host, const std::string& title,
                                                  int32_t scale) {
  const DisplayMetrics d = window_set_dpi_aware(host.system);
  const int shift = scale == 4 ? 2 : (scale == 2 ? 1 : 0);
  const uint64_t w = static_cast<uint64_t>(std::max(d.width >> shift, 64));
  const uint64_t h = static_cast<uint64_t>(std::max(d.height >> shift, 64));
  return open_fullscreen_window(ctx, host, title, w, h, 1 << shift, d.width, d.height);
}

std::optional<std::string> show(GfxContext& ctx, FrameState& frame, WindowHost& host) {
  ShowPhases* phases = ctx.phases;
  const uint8_t m0 = ctx.window && ctx.window->mouse_button(platform::MouseButton::Left) ? 1 : 0;
  if (!frame.fps_meter)
    frame.fps_meter = std::make_unique<FpsMeter>(FpsMeter::enabled_from_env(), host.system.clock());
  frame.fps_meter->tick();
  if (phases) phases->frame_start();
  if (phases && !phases->timing()) phases = nullptr;
  platform::Clock& clock = host.system.clock();
  flush_sequence(ctx);
  const int64_t t0 = clock.monotonic_ns();
  finish_post_pass(ctx);
  if (phases) phases->add_toon(clock.elapsed_ns(t0));
  apply_frame_blur(ctx);
  if (ctx.window) {
    const int64_t t1 = clock.monotonic_ns();
    if (auto err = ctx.window->present(ctx.canvas.pixels.data(), ctx.canvas.width, ctx.canvas.height)) return err;
    if (phases) phases->add_blit(clock.elapsed_ns(t1));
  }
  platform::Window* win = ctx.window.get();
  if (win && ctx.auto_resize) {
    const int32_t cw = win->client_width(), ch = win->client_height();
    // A client area beyond the largest canvas gets the largest canvas, once:
    // comparing the unclamped size would zero the canvas at every frame.
    const uint64_t w = std::min<uint64_t>(static_cast<uint64_t>(std::max(cw, 0)), kMaxWindowSide);
    const uint64_t h = std::min<uint64_t>(static_cast<uint64_t>(std::max(ch, 0)), kMaxWindowSide);
    if (cw > 0 && ch > 0 && (w != ctx.canvas.width || h != ctx.canvas.height)) {
      ctx.canvas.width = static_cast<size_t>(w);
      ctx.canvas.height = static_cast<size_t>(h);
      ctx.canvas.pixels.assign(static_cast<size_t>(w * h), 0);
      ctx.frame_blur_pixels.clear();
      ctx.camera.fit_canvas(ctx.canvas.width, ctx.canvas.height);
    }
  }
  std::optional<std::pair<float, float>> p;
  if (win && win->client_width() != 0 && win->client_height() != 0) p = win->mouse_position();
  update_mouse(ctx, host, p);
  update_focus(ctx, host);
  frame.prev_mouse_down = m0;
  ++frame.frame_counter;
  return std::nullopt;
}

void gfx_wait(GfxContext& ctx, WindowHost& host) {
  while (ctx.window && ctx.window->is_open() && !ctx.window->key_down(vk::kEscape)) {
    const std::vector<uint32_t> copy = ctx.canvas.pixels;
    if (ctx.window->present(copy.data(), ctx.canvas.width, ctx.canvas.height)) return;
    if (!ctx.window->user_can_close()) return;  // nobody will ever close it
  }
}

void set_vsync(GfxContext& ctx, WindowHost& host, bool on) {
  ctx.vsync = on;
  if (ctx.window) frame_pace(*ctx.window, on, host.system);
}

void set_fps(GfxContext& ctx, double fps) {
  if (!ctx.window) return;
  if (!(fps >= 1.0)) fps = 1.0;  // also NaN
  const uint64_t n = fps >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(fps);
  ctx.window->limiter().set_target(platform::seconds_to_duration(1.0f / static_cast<float>(n)));
}

bool is_open(GfxContext& ctx, WindowHost& host) {
  if (ctx.quit || !ctx.window || !ctx.window->is_open()) return false;
  return !escape_held(ctx, host);
}

std::string sanitise_capture_name(std::string_view name) {
  std::string out;
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(name.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(name.data(), i, n, c);
    if (c >= 0 && is_alphanumeric(c))
      out.append(name.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    else
      out.push_back('_');
  }
  return out;
}

std::string screenshot(GfxContext& ctx, WindowHost& host, std::string_view name) {
  const std::vector<uint32_t> pixels = ctx.canvas.pixels;
  const uint64_t w = ctx.canvas.width, h = ctx.canvas.height;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(host.capture_dir) / "screenshots";
  std::filesystem::create_directories(dir, ec);
  const double wall = host.system.clock().wall_seconds();
  const uint64_t s = wall > 0 ? static_cast<uint64_t>(wall) : 0;
  const std::string file = "ss_" + std::to_string(s) + "_" + sanitise_capture_name(name) + "_" + std::to_string(w) +
                           "x" + std::to_string(h) + ".png";
  // A capture is a side effect the program does not wait on: a file that
  // cannot be written is skipped and the path is answered all the same.
  const std::vector<uint8_t> png = encode_png_rgb(canvas_rgb_bytes(pixels), w, h);
  if (!png.empty()) write_file_bytes((dir / file).string(), png);
  return "screenshots/" + file;
}

uint32_t record_frame(GfxContext& ctx, FrameState& frame, WindowHost& host) {
  const uint32_t n = frame.recorded_frames;
  const std::vector<uint32_t> pixels = ctx.canvas.pixels;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(host.capture_dir) / "recordings";
  std::filesystem::create_directories(dir, ec);
  char file[32];
  std::snprintf(file, sizeof file, "frame_%05u.ppm", n);
  // As with screenshots, a frame that cannot be written still uses its number.
  write_file_bytes((dir / file).string(), encode_ppm(pixels, ctx.canvas.width, ctx.canvas.height));
  frame.recorded_frames = n + 1;
  return n;
}

void cursor_hide(GfxContext& ctx) {
  if (ctx.window) ctx.window->show_cursor(false);
}
void cursor_show(GfxContext& ctx) {
  if (ctx.window) ctx.window->show_cursor(true);
}
void capture_mouse(GfxContext& ctx) {
  ctx.mouse_capture = true;
  ctx.mouse_last_x = kNaN;
  if (ctx.window) ctx.window->show_cursor(false);
}
void release_mouse(GfxContext& ctx, WindowHost& host) {
  ctx.mouse_capture = false;
  ctx.mouse_last_x = kNaN;
  if (ctx.window) ctx.window->show_cursor(true);
  host.system.release_cursor_clip();
}

bool input_blocked(const GfxContext& ctx, WindowHost& host) {
  if (ctx.focus_settle != 0) return true;
  if (!ctx.window) return false;
  const uint64_t h = ctx.window->native_handle();
  if (h == 0) return true;
  const uint64_t a = host.system.active_window();
  return a == 0 || a != h;
}

bool key_down(GfxContext& ctx, WindowHost& host, std::string_view name) {
  const std::optional<uint8_t> code = key_name_to_code(name);
  if (ctx.native_fullscreen) return is_foreground(ctx, host) && code && down_bit(host.system.async_key_state(*code));
  return !input_blocked(ctx, host) && ctx.window && code && ctx.window->key_down(*code);
}

bool key_pressed(GfxContext& ctx, WindowHost& host, std::string_view name, GamepadState* pads) {
  const std::optional<uint8_t> code = key_name_to_code(name);
  if (ctx.native_fullscreen) {
    if (is_foreground(ctx, host) && code) {
      const bool down = down_bit(host.system.async_key_state(*code));
      const bool was = ctx.key_prev_down[*code] != 0;
      ctx.key_prev_down[*code] = down ? 1 : 0;
      if (down && !was) {
        // The press is taken here; typing must see the key as held from now,
        // not as held since its last press and so overdue for a repeat.
        ctx.key_first_down[*code] = ctx.key_last_repeat[*code] = host.system.clock().wall_seconds();
        return true;
      }
    }
  } else if (!input_blocked(ctx, host) && ctx.window && code && ctx.window->key_went_down(*code)) {
    return true;
  }
  if ((name == "enter" || name == "return") && pads) return pads->start_edge();
  return false;
}

float mouse_x(const GfxContext& ctx) {
  if (!ctx.window || ctx.window->client_width() == 0 || ctx.window->client_height() == 0) return 0;
  return ctx.window->mouse_position().first;
}
float mouse_y(const GfxContext& ctx) {
  if (!ctx.window || ctx.window->client_width() == 0 || ctx.window->client_height() == 0) return 0;
  return ctx.window->mouse_position().second;
}
bool mouse_down(const GfxContext& ctx, WindowHost& host, platform::MouseButton button) {
  return ctx.window && !input_blocked(ctx, host) && ctx.window->mouse_button(button);
}
float mouse_scroll(const GfxContext& ctx) {
  if (!ctx.window) return 0;
  const float s = ctx.window->scroll();
  return std::isnan(s) ? 0.0f : s;
}

void pop_last_scalar(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

void text_poll_step(GfxContext& ctx, FrameState& frame, WindowHost& host) {
  if (ctx.native_fullscreen) {
    if (!is_foreground(ctx, host)) return;
    platform::WindowSystem& sys = host.system;
    const bool shift = down_bit(sys.async_key_state(vk::kShift));
    const bool held = down_bit(sys.async_key_state(vk::kControl)) || down_bit(sys.async_key_state(vk::kMenu));
    const double now = sys.clock().wall_seconds();
    auto repeat_due = [&](uint8_t code) {
      return now - ctx.key_first_down[code] >= 0.45 && now - ctx.key_last_repeat[code] >= 0.045;
    };
    {
      const uint8_t code = vk::kBackspace;
      const bool down = down_bit(sys.async_key_state(code));
      if (down && !ctx.key_prev_down[code]) {
        ctx.key_first_down[code] = ctx.key_last_repeat[code] = now;
        pop_last_scalar(frame.text_input);
      } else if (down && repeat_due(code)) {
        pop_last_scalar(frame.text_input);
        ctx.key_last_repeat[code] = now;
      }
      ctx.key_prev_down[code] = down ? 1 : 0;
    }
    static constexpr uint8_t kTyping[] = {0xBD, 0xBB, 0xBE, 0xBC, 0xBF, 0xDC, 0xBA, 0xDE, 0xDB, 0xDD, 0xC0};
    auto step = [&](uint8_t code) {
      const uint16_t s = sys.async_key_state(code);
      const bool down = down_bit(s), was = ctx.key_prev_down[code] != 0;
      bool types = false;
      if ((s & 0x8001) == 1 && !was) {
        types = true;
      } else if (down && !was) {
        types = true;
        ctx.key_first_down[code] = ctx.key_last_repeat[code] = now;
      } else if (down && was && repeat_due(code)) {
        types = true;
        ctx.key_last_repeat[code] = now;
      }
      if (types && !held) type_char(frame, virtual_key_char(code, shift));
      ctx.key_prev_down[code] = down ? 1 : 0;
    };
    for (uint8_t c = 0x41; c <= 0x5A; ++c) step(c);
    for (uint8_t c = 0x30; c <= 0x39; ++c) step(c);
    step(vk::kSpace);
    for (uint8_t c : kTyping) step(c);
    return;
  }
  platform::Window* win = ctx.window.get();
  if (!win) return;
  const bool shift = win->key_down(vk::kLeftShift) || win->key_down(vk::kRightShift);
  const bool held = win->key_down(vk::kLeftCtrl) || win->key_down(vk::kRightCtrl) || win->key_down(vk::kLeftAlt);
  for (uint8_t key : win->keys_pressed()) {
    if (key == vk::kBackspace)
      pop_last_scalar(frame.text_input);
    else if (!held)
      type_char(frame, window_key_char(key, shift));
  }
}

}  // namespace tovu::gfx
