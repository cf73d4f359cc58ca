/*
 * Implements windows on SDL2 by drawing a CPU canvas onto the window's surface. Each window
 * registers an inbox with the process-wide hub, which sorts SDL's events into it. The events take
 * effect only when present() has shown its image and calls pump(), so input, size and close state
 * stay fixed between two presents. The window system initialises SDL video when a window is opened
 * or the display is measured; its cursor and focus queries just give empty answers until then.
 */
#include "platform_sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/input_tables.h"
#include "platform_sdl/sdl_hub.h"
#include "platform_sdl/sdl_keymap.h"

namespace tovu::platform {
namespace {

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* w, int scale, Clock& clock) : win_(w), id_(SDL_GetWindowID(w)), scale_(scale), clock_(clock) {
    // The hub keeps this address, so the window must stay where it was built until the destructor
    // detaches it.
    SdlHub::get().attach(id_, &inbox_);
    SDL_GetWindowSize(win_, &cw_, &ch_);
    limiter_.start(clock_);
  }
  ~SdlWindow() override {
    // Detached first, so that no pump can write into an inbox that is going away. The window's own
    // surface belongs to SDL and goes with the window; just the canvas is freed here.
    SdlHub::get().detach(id_);
    if (canvas_) SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(win_);
  }

  bool is_open() const override { return open_; }
  int32_t client_width() const override { return cw_; }
  int32_t client_height() const override { return ch_; }
  // The same SDL id that active_window() returns, so the two can be compared.
  uint64_t native_handle() const override { return id_; }

  // Expects width * height pixels, row after row without gaps. An empty image draws nothing but
  // still handles events and steps the limiter. A failure returns SDL's message before
  // finish_present, so the queued events then wait for a later present.
  std::optional<std::string> present(const uint32_t* pixels, size_t width, size_t height) override {
    if (width > 0 && height > 0) {
      // Asked for at each present, because SDL invalidates the surface when the window is resized.
      SDL_Surface* screen = SDL_GetWindowSurface(win_);
      if (!screen) return std::string(SDL_GetError());
      // A window of the canvas's size and pixel layout takes the canvas
      // straight: a copy of the whole image less at every present.
      if (static_cast<size_t>(screen->w) == width && static_cast<size_t>(screen->h) == height &&
          screen->format->format == SDL_PIXELFORMAT_RGB888) {
        if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
        // Copied by rows, since a surface row may be longer in bytes than width * 4; pitch is the
        // real distance between rows.
        for (size_t y = 0; y < height; ++y)
          std::copy(pixels + y * width, pixels + (y + 1) * width,
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch));
        if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
        if (SDL_UpdateWindowSurface(win_) != 0) return std::string(SDL_GetError());
        return finish_present(width, height);
      }
      // The canvas is kept between presents and remade when the image size changes. If creation
      // fails it is left null, so the next present tries again.
      if (!canvas_ || static_cast<size_t>(canvas_->w) != width || static_cast<size_t>(canvas_->h) != height) {
        if (canvas_) SDL_FreeSurface(canvas_);
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                                 SDL_PIXELFORMAT_RGB888);
        if (!canvas_) return std::string(SDL_GetError());
        // Makes the scaled blit overwrite the screen instead of blending with what was there.
        SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
      }
      SDL_LockSurface(canvas_);
      for (size_t y = 0; y < height; ++y)
        std::copy(pixels + y * width, pixels + (y + 1) * width,
                  reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(canvas_->pixels) + y * canvas_->pitch));
      SDL_UnlockSurface(canvas_);
      // The image is stretched over the whole window; its proportions are not kept.
      SDL_Rect dst{0, 0, screen->w, screen->h};
      if (SDL_BlitScaled(canvas_, nullptr, screen, &dst) != 0) return std::string(SDL_GetError());
      if (SDL_UpdateWindowSurface(win_) != 0) return std::string(SDL_GetError());
    }
    return finish_present(width, height);
  }

  bool key_down(uint8_t vk) const override { return in_.key_down(vk); }
  bool key_went_down(uint8_t vk) const override { return in_.key_went_down(vk); }
  std::vector<uint8_t> keys_pressed() const override { return in_.keys_pressed(); }

  // Converts window coordinates to pixels of the last presented canvas. With a client width of 800
  // and a canvas of 400, x = 300 gives 150, and x = 800 gives 400, held to the last column, 399.
  // Before the first non-empty present the canvas size is 0 and so is the answer.
  std::pair<float, float> mouse_position() const override {
    auto map = [](float v, int client, size_t canvas) {
      // Written as !(v > 0) so that NaN is caught along with zero and negatives.
      if (canvas == 0 || client <= 0 || !(v > 0)) return 0.0f;
      const float c = v * static_cast<float>(canvas) / static_cast<float>(client);
      return std::min(c, static_cast<float>(canvas - 1));
    };
    return {map(in_.mouse_x(), cw_, canvas_w_), map(in_.mouse_y(), ch_, canvas_h_)};
  }
  bool mouse_button(MouseButton b) const override { return in_.mouse_button(b); }
  float scroll() const override { return in_.scroll_amount(); }

  void show_cursor(bool show) override {
    int& counter = SdlHub::get().cursor_counter();
    // Hides and shows nest: after two hides the counter is -2, and one show brings it to -1, still
    // hidden. The limits keep the int from overflowing.
    if (show ? counter < INT_MAX : counter > INT_MIN) counter += show ? 1 : -1;
    SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  }
  void make_borderless(int32_t w, int32_t h) override {
    SDL_SetWindowBordered(win_, SDL_FALSE);
    SDL_SetWindowPosition(win_, 0, 0);
    // client_width() and client_height() follow when the resulting size event is applied in a
    // later present.
    SDL_SetWindowSize(win_, w, h);
  }
  void bring_to_front() override { SDL_RaiseWindow(win_); }
  void set_topmost(bool t) override { SDL_SetWindowAlwaysOnTop(win_, t ? SDL_TRUE : SDL_FALSE); }
  void hold_close() override { hold_ = true; }
  bool take_close_request() override {
    // Reading clears the request, so each one is reported once, and several closes before a read
    // count as one.
    const bool asked = close_asked_;
    close_asked_ = false;
    return asked;
  }
  std::optional<ScreenRect> client_rect() const override {
    int x = 0, y = 0;
    SDL_GetWindowPosition(win_, &x, &y);
    return ScreenRect{x, y, cw_, ch_};
  }
  std::optional<ScreenRect> window_rect() const override {
    int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(win_, &x, &y);
    SDL_GetWindowBordersSize(win_, &top, &left, &bottom, &right);
    // SDL's position is that of the client area, so the borders are added around it. They stay 0
    // where SDL cannot tell them.
    return ScreenRect{x - left, y - top, x + cw_ + right, y + ch_ + bottom};
  }

 private:
  // What every present ends with, whichever way the image went.
  std::optional<std::string> finish_present(size_t width, size_t height) {
    // mouse_position() scales by this size, so it has to be that of the image now on screen.
    canvas_w_ = width;
    canvas_h_ = height;
    pump();
    limiter_.step(clock_);
    return std::nullopt;
  }

  // The hub's pump fills the inboxes of all windows; only this window's is applied here. The
  // events of one update share a single time stamp.
  void pump() {
    SdlHub::get().pump();
    in_.begin_update();
    const double now = static_cast<double>(clock_.monotonic_ns()) / 1e9;
    auto& events = inbox_.events;
    size_t used = 0;
    for (; used < events.size(); ++used) {
      // The first refused event ends the update. It and all after it stay in the inbox, which
      // keeps their order for the next update.
      if (!apply(events[used], now)) break;
    }
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(used));
    in_.end_update(now);
  }

  // False: the event waits for the next update (see InputTables).
  bool apply(const SDL_Event& e, double now) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const uint8_t vk = sdl_scancode_to_vk(e.key.keysym.scancode);
        // Answering true drops the event. False would leave a key without a code at the head of
        // the inbox and block everything behind it.
        if (!vk || e.key.repeat) return true;  // repeats are timed here, as for every window
        return in_.key(vk, e.type == SDL_KEYDOWN, now);
      }
      case SDL_MOUSEMOTION: return in_.move(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // The press happened where the button was, whatever moves follow.
        if (!in_.move(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) return false;
        if (e.button.button == SDL_BUTTON_LEFT) return in_.button(MouseButton::Left, down);
        if (e.button.button == SDL_BUTTON_MIDDLE) return in_.button(MouseButton::Middle, down);
        if (e.button.button == SDL_BUTTON_RIGHT) return in_.button(MouseButton::Right, down);
        return true;
      }
      // The precise value keeps the fractions of a step that smooth wheels and touchpads send.
      case SDL_MOUSEWHEEL: in_.scroll(e.wheel.preciseY); return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) user_closed();
        // Sent for resizes by the user and by the program alike.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SDL_GetWindowSize(win_, &cw_, &ch_);
        // Later releases may go to another window, so held keys are let go now.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in_.release_keys();
        return true;
      // The hub gives a quit to every window, so one window may get both this and its own close;
      // handling the second changes nothing.
      case SDL_QUIT: user_closed(); return true;
      default: return true;
    }
  }

  // SDL hands the close to the program, which may keep the window open.
  void user_closed() {
    // While closing is held, the window stays open and the request waits for take_close_request().
    if (hold_) close_asked_ = true;
    else open_ = false;
  }

  SDL_Window* win_;
  Uint32 id_;
  int scale_;
  Clock& clock_;
  SdlWindowInbox inbox_;
  SDL_Surface* canvas_ = nullptr;
  bool open_ = true;
  bool hold_ = false, close_asked_ = false;
  int cw_ = 0, ch_ = 0;
  // Size of the last image presented, which can differ from the client size above.
  size_t canvas_w_ = 0, canvas_h_ = 0;
  InputTables in_;
};

class SdlWindowSystem final : public WindowSystem {
 public:
  std::unique_ptr<Window> open(const std::string& title, uint64_t width, uint64_t height,
                               const WindowOptions& options, std::string& error) override {
    if (!SdlHub::get().init(SDL_INIT_VIDEO, error)) return nullptr;
    const int scale = std::clamp(options.scale, 1, 4);
    // Checked before the casts to int; with a scale of 4 the largest side is 65536.
    if (width > 16384 || height > 16384) {
      error = "window size too large";
      return nullptr;
    }
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.borderless || !options.title_bar) flags |= SDL_WINDOW_BORDERLESS;
    if (options.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     static_cast<int>(width) * scale, static_cast<int>(height) * scale, flags);
    if (!w) {
      error = SDL_GetError();
      return nullptr;
    }
    return std::make_unique<SdlWindow>(w, scale, system_clock());
  }

  // Reads the first display. Each value is filled in only if its query succeeds, so without a
  // display the defaults of the struct come back. The dpi is the horizontal one, with its fraction
  // cut off.
  RawDisplayMetrics display_metrics(bool) override {
    RawDisplayMetrics m;
    std::string error;
    if (!SdlHub::get().init(SDL_INIT_VIDEO, error)) return m;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
      m.width = mode.w;
      m.height = mode.h;
      m.refresh_hz = mode.refresh_rate;
      m.bits_per_pixel = SDL_BITSPERPIXEL(mode.format);
    }
    float hdpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) == 0) m.dpi = static_cast<int32_t>(hdpi);
    return m;
  }

  uint64_t active_window() override {
    // Focus changes reach SDL through its events, so they are pumped before asking.
    SdlHub::get().pump();
    // SDL knows the focus only among this program's own windows; when another program has it, the
    // answer is 0.
    SDL_Window* w = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    return w ? SDL_GetWindowID(w) : 0;
  }
  uint64_t foreground_window() override { return active_window(); }
  uint16_t async_key_state(uint8_t vk) override { return SdlHub::get().async_key_state(vk); }
  std::pair<int32_t, int32_t> cursor_position() override {
    int x = 0, y = 0;
    // Without video the position stays 0, 0.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
  }
  void set_cursor_position(int32_t x, int32_t y) override {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
  }
  void release_cursor_clip() override {
    if (SDL_WasInit(SDL_INIT_VIDEO))
      if (SDL_Window* w = SDL_GetGrabbedWindow()) SDL_SetWindowGrab(w, SDL_FALSE);
  }
  Clock& clock() override { return system_clock(); }
};

}  // namespace

std::unique_ptr<WindowSystem> make_sdl_window_system() { return std::make_unique<SdlWindowSystem>(); }

}  // namespace tovu::platform
