/*
 * Stands in for a real window system with state kept in memory. The system object and its windows
 * share one HeadlessState: input calls, made directly or by a loaded script, queue events for the
 * newest window, and key and pointer input also updates an instantaneous view at once. Each
 * successful present counts itself, runs the script actions due at that count, stores the frame,
 * feeds the queue to the input tables and then paces itself with the frame limiter.
 */
#include "platform/headless_window.h"

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <variant>

#include "platform/input_tables.h"

namespace tovu::platform {

namespace {

struct KeyEvent {
  uint8_t vk;
  bool down;
};
struct MoveEvent {
  float x, y;
};
struct ButtonEvent {
  MouseButton button;
  bool down;
};
struct ScrollEvent {
  float amount;
};
struct CloseEvent {};
struct ResizeEvent {
  int32_t w, h;
};
using Event = std::variant<KeyEvent, MoveEvent, ButtonEvent, ScrollEvent, CloseEvent, ResizeEvent>;
}  // namespace

// Shared by the system and its windows, so it lives until the last of them is gone. The owner
// pointer does not extend the system object's life: that object must still exist when a present
// runs script actions.
struct HeadlessState {
  ManualClock own_clock;
  Clock* clock = nullptr;
  RawDisplayMetrics display{1920, 1080, 60, 96, 32};
  std::string open_error, present_error;
  uint64_t next_handle = 0x1000;
  uint64_t current = 0;  // handle of the newest open window
  bool focused = true;
  // One queue for all windows; only the current one drains it.
  std::vector<Event> pending;
  // Instantaneous keyboard.
  std::array<bool, 256> async_down{};
  // Set when a key goes from up to down and cleared when async_key_state reports it.
  std::array<bool, 256> async_pressed{};
  std::pair<int32_t, int32_t> cursor{0, 0};
  bool clip_released = false;
  int cursor_counter = 0;
  bool topmost = false, borderless = false;
  int front_requests = 0;
  size_t frame_limit = 0;
  std::deque<PresentedFrame> frames;
  size_t opened = 0;
  std::string title;
  WindowOptions options;
  uint64_t presents = 0;
  // Keyed by present count. Equal keys keep insertion order, so lines with the same number run in
  // the order they were written.
  std::multimap<uint64_t, std::function<void(HeadlessWindowSystem&)>> script;
  HeadlessWindowSystem* owner = nullptr;
};

namespace {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(std::shared_ptr<HeadlessState> s, uint64_t handle, int32_t w, int32_t h, int scale)
      : s_(std::move(s)), handle_(handle), w_(w), h_(h), scale_(std::max(scale, 1)) {
    limiter_.start(*s_->clock);
  }
  ~HeadlessWindow() override {
    // A newer window may have taken over; destroying an older one must not clear its handle.
    if (s_->current == handle_) s_->current = 0;
  }

  bool is_open() const override { return open_; }
  int32_t client_width() const override { return w_; }
  int32_t client_height() const override { return h_; }
  uint64_t native_handle() const override { return handle_; }

  std::optional<std::string> present(const uint32_t* pixels, size_t width, size_t height) override {
    // The error is used once: the swap empties the stored text, so the next present goes through.
    // A failed present is not counted and runs no script actions.
    if (!s_->present_error.empty()) {
      std::string e;
      e.swap(s_->present_error);
      return e;
    }
    // Counted before the lookup, so a script line numbered 1 runs at the first present. Events
    // queued by the actions reach pump() below in the same present.
    ++s_->presents;
    auto [lo, hi] = s_->script.equal_range(s_->presents);
    for (auto it = lo; it != hi; ++it) it->second(*s_->owner);
    PresentedFrame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(pixels, pixels + std::min(width * height, width && height ? width * height : 0));
    s_->frames.push_back(std::move(f));
    if (s_->frame_limit && s_->frames.size() > s_->frame_limit) s_->frames.pop_front();
    canvas_w_ = width;
    canvas_h_ = height;
    pump();
    limiter_.step(*s_->clock);
    return std::nullopt;
  }

  // Only scripted input can close a headless window.
  bool user_can_close() const override {
    // upper_bound skips lines at the current count, which have had their turn: after present 3, a
    // line at 4 counts and one at 3 does not. Any event or action counts, not just a close.
    return !s_->pending.empty() || s_->script.upper_bound(s_->presents) != s_->script.end();
  }

  bool key_down(uint8_t vk) const override { return in_.key_down(vk); }
  bool key_went_down(uint8_t vk) const override { return in_.key_went_down(vk); }
  std::vector<uint8_t> keys_pressed() const override { return in_.keys_pressed(); }

  std::pair<float, float> mouse_position() const override {
    auto clampf = [](float v, size_t size) {
      // The negated test sends NaN to 0 along with negatives. A size of 0, as before the first
      // present, would make size - 1 wrap.
      if (size == 0 || !(v > 0)) return 0.0f;
      return std::min(v, static_cast<float>(size - 1));
    };
    // Client pixels become canvas pixels: with scale 2 and a canvas 320 wide, x = 100 gives 50 and
    // x = 700 is held at 319.
    return {clampf(in_.mouse_x() / static_cast<float>(scale_), canvas_w_),
            clampf(in_.mouse_y() / static_cast<float>(scale_), canvas_h_)};
  }
  bool mouse_button(MouseButton b) const override { return in_.mouse_button(b); }
  float scroll() const override { return in_.scroll_amount(); }

  void show_cursor(bool show) override {
    int& c = s_->cursor_counter;
    // A counter and not a flag, so two hides need two shows to undo them; the bounds prevent
    // signed overflow.
    if (show ? c < INT_MAX : c > INT_MIN) c += show ? 1 : -1;
  }
  void make_borderless(int32_t, int32_t) override { s_->borderless = true; }
  void bring_to_front() override {
    ++s_->front_requests;
    s_->focused = true;
  }
  void set_topmost(bool t) override { s_->topmost = t; }
  void hold_close() override { hold_ = true; }
  bool take_close_request() override {
    const bool asked = close_asked_;
    close_asked_ = false;
    return asked;
  }
  std::optional<ScreenRect> client_rect() const override { return ScreenRect{100, 100, w_, h_}; }
  std::optional<ScreenRect> window_rect() const override { return ScreenRect{100, 100, 100 + w_, 100 + h_}; }

 private:
  void pump() {
    // The update begins and ends even when this window is not the current one; it then gets no
    // events. One time reading serves the whole update.
    in_.begin_update();
    const double now = static_cast<double>(s_->clock->monotonic_ns()) / 1e9;
    if (s_->current == handle_) {
      size_t used = 0;
      for (; used < s_->pending.size(); ++used) {
        // Stops at the first refused event to keep the order: if the third of five is refused, two
        // are erased and three wait for the next present.
        if (!apply(s_->pending[used], now)) break;
      }
      s_->pending.erase(s_->pending.begin(), s_->pending.begin() + static_cast<std::ptrdiff_t>(used));
    }
    in_.end_update(now);
  }

  // False: the event waits for the next update (see InputTables).
  bool apply(const Event& e, double now) {
    if (auto* k = std::get_if<KeyEvent>(&e)) return in_.key(k->vk, k->down, now);
    if (auto* b = std::get_if<ButtonEvent>(&e)) return in_.button(b->button, b->down);
    if (auto* m = std::get_if<MoveEvent>(&e)) return in_.move(m->x, m->y);
    if (auto* sc = std::get_if<ScrollEvent>(&e)) {
      in_.scroll(sc->amount);
    } else if (std::holds_alternative<CloseEvent>(e)) {
      // After hold_close the window stays open and the request waits for take_close_request.
      if (hold_) close_asked_ = true;
      else open_ = false;
    } else if (auto* r = std::get_if<ResizeEvent>(&e)) {
      w_ = r->w;
      h_ = r->h;
    }
    return true;
  }

  std::shared_ptr<HeadlessState> s_;
  uint64_t handle_;
  int32_t w_, h_;
  int scale_;
  bool open_ = true;
  bool hold_ = false, close_asked_ = false;
  size_t canvas_w_ = 0, canvas_h_ = 0;
  InputTables in_;
};

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem(Clock* clock) : state_(std::make_shared<HeadlessState>()) {
  state_->clock = clock ? clock : &state_->own_clock;
  state_->owner = this;
}

// Each line is a present number, a word and its arguments; blank lines and those starting with #
// are skipped. Actions are added to those already loaded, and lines before a bad one stay
// scheduled. The numbers count presents across all windows of this system.
bool HeadlessWindowSystem::load_input_script(const std::string& text, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // getline drops only the newline, so a CRLF file leaves this byte.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    uint64_t at = 0;
    std::string what;
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&] {
      error = "input script line " + std::to_string(number) + ": " + line;
      return false;
    };
    // No present has count 0, so such a line could never run.
    if (!(in >> at >> what) || at == 0) return bad();
    std::function<void(HeadlessWindowSystem&)> fn;
    if (what == "press" || what == "release") {
      // Read as an int because a uint8_t would take a single character: "65" would yield '6'. The
      // range check comes before the cast.
      int vk = -1;
      if (!(in >> vk) || vk < 0 || vk > 255) return bad();
      const bool down = what == "press";
      fn = [vk, down](HeadlessWindowSystem& s) {
        if (down)
          s.press_key(static_cast<uint8_t>(vk));
        else
          s.release_key(static_cast<uint8_t>(vk));
      };
    } else if (what == "move") {
      float x = 0, y = 0;
      if (!(in >> x >> y)) return bad();
      fn = [x, y](HeadlessWindowSystem& s) { s.move_mouse(x, y); };
    } else if (what == "scroll") {
      float a = 0;
      if (!(in >> a)) return bad();
      fn = [a](HeadlessWindowSystem& s) { s.scroll_wheel(a); };
    } else if (what == "button") {
      std::string which, state;
      if (!(in >> which >> state) || (state != "down" && state != "up")) return bad();
      MouseButton b;
      if (which == "left")
        b = MouseButton::Left;
      else if (which == "middle")
        b = MouseButton::Middle;
      else if (which == "right")
        b = MouseButton::Right;
      else
        return bad();
      const bool down = state == "down";
      fn = [b, down](HeadlessWindowSystem& s) { s.set_mouse_button(b, down); };
    } else if (what == "focus") {
      std::string state;
      if (!(in >> state) || (state != "on" && state != "off")) return bad();
      const bool on = state == "on";
      fn = [on](HeadlessWindowSystem& s) { s.set_focus(on); };
    } else if (what == "close") {
      fn = [](HeadlessWindowSystem& s) { s.close_by_user(); };
    } else if (what == "signal") {
      // An end signal sent to the process, as a session or `kill` sends it.
      int signo = 0;
      if (!(in >> signo) || (signo != SIGHUP && signo != SIGINT && signo != SIGTERM)) return bad();
      fn = [signo](HeadlessWindowSystem&) { ::raise(signo); };
    } else if (what == "resize") {
      int32_t w = 0, h = 0;
      if (!(in >> w >> h) || w < 0 || h < 0) return bad();
      fn = [w, h](HeadlessWindowSystem& s) { s.resize_client(w, h); };
    } else {
      return bad();
    }
    std::string rest;
    // Anything left on the line is an error, so "close now" is refused.
    if (in >> rest) return bad();
    state_->script.emplace(at, std::move(fn));
  }
  return true;
}
HeadlessWindowSystem::~HeadlessWindowSystem() = default;

std::unique_ptr<Window> HeadlessWindowSystem::open(const std::string& title, uint64_t width, uint64_t height,
                                                   const WindowOptions& options, std::string& error) {
  if (!state_->open_error.empty()) {
    // After the swap the state holds the caller's old text, which would fail the next open if it
    // were not cleared.
    error.swap(state_->open_error);
    state_->open_error.clear();
    return nullptr;
  }
  constexpr uint64_t kMax = 1u << 16;
  if (width > kMax || height > kMax) {
    error = "window size too large";
    return nullptr;
  }
  state_->title = title;
  state_->options = options;
  state_->topmost = options.topmost;
  state_->borderless = options.borderless;
  ++state_->opened;
  const uint64_t handle = state_->next_handle++;
  // The new window takes over input: events still queued for the earlier one are dropped, and that
  // one gets no more. Key states, cursor and present count carry on.
  state_->current = handle;
  state_->focused = true;
  state_->pending.clear();
  const int scale = std::max(options.scale, 1);
  return std::make_unique<HeadlessWindow>(state_, handle, static_cast<int32_t>(width) * scale,
                                          static_cast<int32_t>(height) * scale, scale);
}

RawDisplayMetrics HeadlessWindowSystem::display_metrics(bool) { return state_->display; }
uint64_t HeadlessWindowSystem::active_window() { return state_->focused ? state_->current : 0; }
uint64_t HeadlessWindowSystem::foreground_window() { return state_->focused ? state_->current : 0; }

uint16_t HeadlessWindowSystem::async_key_state(uint8_t vk) {
  // The generic Shift, Ctrl and Alt codes report either side.
  if (vk >= 0x10 && vk <= 0x12) {
    // Maps 0x10 to the pair 0xA0 and 0xA1, 0x11 to 0xA2 and 0xA3, and 0x12 to 0xA4 and 0xA5. This
    // branch leaves the pressed marks alone.
    const int side = 0xA0 + 2 * (vk - 0x10);
    return (state_->async_down[side] || state_->async_down[side + 1]) ? 0x8000 : 0;
  }
  // The high bit means down now, the low bit pressed since the last query. A key pressed and
  // released between two queries gives 1, then 0.
  uint16_t s = state_->async_down[vk] ? 0x8000 : 0;
  if (state_->async_pressed[vk]) s |= 1;
  state_->async_pressed[vk] = false;
  return s;
}

std::pair<int32_t, int32_t> HeadlessWindowSystem::cursor_position() { return state_->cursor; }
void HeadlessWindowSystem::set_cursor_position(int32_t x, int32_t y) { state_->cursor = {x, y}; }
void HeadlessWindowSystem::release_cursor_clip() { state_->clip_released = true; }
Clock& HeadlessWindowSystem::clock() { return *state_->clock; }
ManualClock* HeadlessWindowSystem::manual_clock() {
  // Null when the caller supplied the clock.
  return state_->clock == &state_->own_clock ? &state_->own_clock : nullptr;
}

void HeadlessWindowSystem::set_display(const RawDisplayMetrics& m) { state_->display = m; }
void HeadlessWindowSystem::fail_next_open(const std::string& e) { state_->open_error = e; }
void HeadlessWindowSystem::fail_next_present(const std::string& e) { state_->present_error = e; }
void HeadlessWindowSystem::press_key(uint8_t vk) {
  // A repeated press while the key is down queues another event but sets no new mark.
  if (!state_->async_down[vk]) state_->async_pressed[vk] = true;
  state_->async_down[vk] = true;
  state_->pending.push_back(KeyEvent{vk, true});
}
void HeadlessWindowSystem::release_key(uint8_t vk) {
  state_->async_down[vk] = false;
  state_->pending.push_back(KeyEvent{vk, false});
}
void HeadlessWindowSystem::move_mouse(float x, float y) {
  // 100 is the client area's screen origin, as in client_rect. The cursor is truncated to whole
  // pixels, so x = 5.7 becomes 105, while the event keeps the fraction.
  state_->cursor = {static_cast<int32_t>(x) + 100, static_cast<int32_t>(y) + 100};
  state_->pending.push_back(MoveEvent{x, y});
}
// Buttons go through the queue only; async_key_state does not see them.
void HeadlessWindowSystem::set_mouse_button(MouseButton b, bool down) { state_->pending.push_back(ButtonEvent{b, down}); }
void HeadlessWindowSystem::scroll_wheel(float amount) { state_->pending.push_back(ScrollEvent{amount}); }
// Applies at once and queues nothing; pump() delivers events whether focused or not.
void HeadlessWindowSystem::set_focus(bool focused) { state_->focused = focused; }
void HeadlessWindowSystem::close_by_user() { state_->pending.push_back(CloseEvent{}); }
void HeadlessWindowSystem::resize_client(int32_t w, int32_t h) { state_->pending.push_back(ResizeEvent{w, h}); }
void HeadlessWindowSystem::set_frame_limit(size_t limit) { state_->frame_limit = limit; }

const std::deque<PresentedFrame>& HeadlessWindowSystem::frames() const { return state_->frames; }
size_t HeadlessWindowSystem::windows_opened() const { return state_->opened; }
const std::string& HeadlessWindowSystem::last_title() const { return state_->title; }
const WindowOptions& HeadlessWindowSystem::last_options() const { return state_->options; }
int HeadlessWindowSystem::cursor_counter() const { return state_->cursor_counter; }
bool HeadlessWindowSystem::cursor_clip_released() const { return state_->clip_released; }
bool HeadlessWindowSystem::topmost() const { return state_->topmost; }
bool HeadlessWindowSystem::borderless() const { return state_->borderless; }
int HeadlessWindowSystem::front_requests() const { return state_->front_requests; }

std::unique_ptr<WindowSystem> make_headless_window_system() {
  auto sys = std::make_unique<HeadlessWindowSystem>();
  sys->set_frame_limit(4);
  // A script that cannot be read or parsed is reported on stderr, and the system is still
  // returned.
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

bool headless_requested() {
  const char* v = std::getenv("TOVU_HEADLESS");
  // Unset, empty and "0" mean no; any other text, even "false", means yes.
  return v && *v && std::string_view(v) != "0";
}

}  // namespace tovu::platform
