/*
 * Drives a drawing context through a headless window system and a hand-moved clock, so opening,
 * pacing, input, typing and captures give the same result on each run. Tests script an event on
 * the system, call show to present a frame, then read the context or the frame state. Windowed
 * input reaches the program only through a present, while a full-screen window opened natively
 * reads keys at once. Both kinds share one context, so many cases check what an opening replaces,
 * what it keeps and what a failed one must leave alone.
 */
#include "gfx/window_session.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/gamepad_state.h"
#include "gfx/key_names.h"
#include "platform/headless_gamepad.h"
#include "platform/headless_window.h"

using namespace tovu::gfx;
using tovu::platform::FrameDuration;
using tovu::platform::HeadlessWindowSystem;
using tovu::platform::MouseButton;

namespace {

// Declaration order matters: the host refers to the system, and the context owns the window the
// system opened. Members are destroyed in reverse, so the window goes before the system it came
// from.
struct Session : ::testing::Test {
  HeadlessWindowSystem sys;
  WindowHost host{sys};
  GfxContext ctx = gfx_context_new();
  FrameState frame;

  // A frame cap set in the surrounding environment would change the pacing targets and, through
  // the sleeps, the key repeat times.
  void SetUp() override { ::unsetenv("TOVU_FPS_CAP"); }
  tovu::platform::ManualClock& clock() { return *sys.manual_clock(); }
  // An ASSERT inside a helper leaves only the helper; the calling test runs on after the failure.
  void open(uint64_t w = 16, uint64_t h = 8, bool resizable = false) {
    ASSERT_EQ(open_window(ctx, host, w, h, "test", resizable), std::nullopt);
  }
  // Each round is one complete present: input is taken in, the canvas flushed and shown, and the
  // limiter may move the manual clock on.
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(show(ctx, frame, host), std::nullopt);
  }
};

// The process id keeps test processes that run side by side apart. Leftovers under the same name
// are removed first, so a file found later was written by this run.
std::filesystem::path temp_dir(const std::string& tag) {
  auto p = std::filesystem::temp_directory_path() /
           ("tovu_gfx_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Reads a big-endian word, the byte order PNG uses for its lengths and sizes. The bytes are
// widened to 32 bits unsigned before shifting, since a byte of 0x80 or more shifted by 24 would
// not fit a signed int. The caller must make sure that at + 3 is within the buffer.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

TEST_F(Session, OpeningSizesCanvasAndCamera) {
  // Stale contents of the wrong size: opening has to replace them with 64 * 48 zeroes, not merely
  // resize and keep the old values.
  ctx.canvas.pixels.assign(4, 7);
  open(64, 48);
  EXPECT_EQ(ctx.canvas.width, 64u);
  EXPECT_EQ(ctx.canvas.height, 48u);
  EXPECT_EQ(ctx.canvas.pixels, std::vector<uint32_t>(64 * 48, 0));
  EXPECT_FLOAT_EQ(ctx.camera.centre_x, 32);
  EXPECT_FLOAT_EQ(ctx.camera.centre_y, 24);
  // The focal length follows the canvas height, not its width.
  EXPECT_FLOAT_EQ(ctx.camera.focal, 48);
  EXPECT_EQ(sys.last_title(), "test");
  // vsync on, no cap: paced at the display's 60 Hz.
  EXPECT_EQ(ctx.window->limiter().target(), (FrameDuration{0, 16666668}));
}

TEST_F(Session, FailedOpeningKeepsTheOldWindow) {
  open(16, 8);
  // Affects one opening only, so the refusals further down do not come from it.
  sys.fail_next_open("no display");
  EXPECT_EQ(open_window(ctx, host, 32, 32, "x", false), "no display");
  EXPECT_EQ(ctx.canvas.width, 16u);
  ASSERT_TRUE(ctx.window);
  EXPECT_TRUE(open_window(ctx, host, 100000, 10, "x", false).has_value());
  // The text gives the size as width by height. An opening that is refused leaves the 16 by 8
  // canvas as it was.
  EXPECT_EQ(open_window(ctx, host, 10, 1u << 20, "x", false), "size 10x1048576 is too large");
  EXPECT_EQ(ctx.canvas.width, 16u);
}

// A program without a window can still run its frame loop: show reports no error and the counter
// moves on.
TEST_F(Session, ShowWithoutWindowCountsTheFrame) {
  EXPECT_EQ(show(ctx, frame, host), std::nullopt);
  EXPECT_EQ(frame.frame_counter, 1u);
  EXPECT_FALSE(is_open(ctx, host));
}

TEST_F(Session, ShowPresentsTheFlushedCanvas) {
  open(4, 4);
  std::fill(ctx.canvas.pixels.begin(), ctx.canvas.pixels.end(), 0x102030);
  // The slanted edge runs where x + y = 3, so pixel 0 is covered and pixel 15, at (3, 3), keeps
  // the background. One frame thus shows both the flushed triangle and the toned background.
  depth_triangle(ctx.draw_list, 1, 0xFF0000, -1, -1, 4, -1, -1, 4);
  frames(1);
  ASSERT_EQ(sys.frames().size(), 1u);
  EXPECT_EQ(sys.frames()[0].width, 4u);
  EXPECT_EQ(sys.frames()[0].pixels[0], 0xFF0000u);
  // The window gets the frame after the tone step: (16, 32, 48) has
  // luminance 29 and lies in the lowest band of the default ramp.
  EXPECT_EQ(sys.frames()[0].pixels[15], 0x0B1621u);
  // A present that fails hands its error to the caller, and the frame is not counted.
  sys.fail_next_present("device lost");
  EXPECT_EQ(show(ctx, frame, host), "device lost");
  EXPECT_EQ(frame.frame_counter, 1u);
}

// The cap is read when the window opens, so the variable can be cleared straight after. Fifty
// frames a second allow 20 ms each; 5 ms of drawing leaves a sleep of 15 ms, or 15000000 ns.
TEST_F(Session, PacingUnderTheInjectedClock) {
  ::setenv("TOVU_FPS_CAP", "50", 1);
  open(4, 4);
  ::unsetenv("TOVU_FPS_CAP");
  for (int i = 0; i < 5; ++i) {
    clock().advance_ms(5);  // drawing takes 5 ms
    frames(1);
  }
  // Each present waits out the rest of 20 ms, counted from the opening.
  ASSERT_EQ(clock().sleeps().size(), 5u);
  for (int64_t s : clock().sleeps()) EXPECT_EQ(s, 15000000);
  // Zero and negative rates are taken as one frame a second, so the target, a pair of seconds and
  // nanoseconds, is never worked out with a division by zero.
  set_fps(ctx, 0);
  EXPECT_EQ(ctx.window->limiter().target(), (FrameDuration{1, 0}));
  set_fps(ctx, -3);
  EXPECT_EQ(ctx.window->limiter().target(), (FrameDuration{1, 0}));
  set_fps(ctx, 60);
  EXPECT_EQ(ctx.window->limiter().target(), (FrameDuration{0, 16666668}));
  // With vsync off the target falls to 10000 ns, which hardly holds a frame back.
  set_vsync(ctx, host, false);
  EXPECT_FALSE(ctx.vsync);
  EXPECT_EQ(ctx.window->limiter().target(), (FrameDuration{0, 10000}));
}

TEST_F(Session, AutoResize) {
  open(16, 8, true);
  // The new client size is only noted here; canvas and camera follow during the next present.
  sys.resize_client(1024, 700);
  frames(1);
  EXPECT_EQ(ctx.canvas.width, 1024u);
  EXPECT_EQ(ctx.canvas.height, 700u);
  EXPECT_EQ(ctx.canvas.pixels.size(), 1024u * 700u);
  EXPECT_FLOAT_EQ(ctx.camera.centre_x, 512);
  EXPECT_FLOAT_EQ(ctx.camera.centre_y, 350);
}

// Motion is the difference between the positions of two presents: 15 - 10 = 5 and 22 - 20 = 2. The
// first present has nothing to compare with and reports 0. Positions are held within 0 and size -
// 1, hence 99 on a canvas 100 wide.
TEST_F(Session, MouseDeltaAndPosition) {
  open(100, 50);
  sys.move_mouse(10, 20);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 0);  // no earlier position yet
  EXPECT_EQ(mouse_x(ctx), 10);
  sys.move_mouse(15, 22);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 5);
  EXPECT_EQ(ctx.mouse_dy, 2);
  sys.move_mouse(500, -3);  // clamped into the canvas
  frames(1);
  EXPECT_EQ(mouse_x(ctx), 99);
  EXPECT_EQ(mouse_y(ctx), 0);
  sys.scroll_wheel(2);
  frames(1);
  EXPECT_EQ(mouse_scroll(ctx), 2);
  // The wheel value belongs to a single frame; without new scrolling the next one reads 0.
  frames(1);
  EXPECT_EQ(mouse_scroll(ctx), 0);
}

// While captured, the cursor is put back at the window centre after each present, and motion is
// its distance from there. The centre is in screen coordinates: canvas point (50, 25) plus the
// client area's origin at (100, 100) gives (150, 125).
TEST_F(Session, CapturedMouseIsRecentredEachFrame) {
  open(100, 50);
  capture_mouse(ctx);
  EXPECT_EQ(sys.cursor_counter(), -1);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 0);
  EXPECT_EQ(ctx.mouse_dy, 0);
  const auto centre = sys.cursor_position();
  EXPECT_EQ(centre, (std::pair<int32_t, int32_t>{150, 125}));
  sys.set_cursor_position(centre.first + 3, centre.second - 4);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 3);
  EXPECT_EQ(ctx.mouse_dy, -4);
  EXPECT_EQ(sys.cursor_position(), centre);
  sys.set_focus(false);  // not the foreground window: no delta
  sys.set_cursor_position(centre.first + 9, centre.second);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 0);
  // Undoes both effects of the capture: the cursor counter returns to 0 and the clip is lifted.
  release_mouse(ctx, host);
  EXPECT_EQ(sys.cursor_counter(), 0);
  EXPECT_TRUE(sys.cursor_clip_released());
}

// The button stays held throughout, so only the change of focus can explain the false readings.
// After the return four presents still report it as up, and the fifth is the first to show it.
TEST_F(Session, InputIgnoredForFourPresentsAfterRefocus) {
  open(8, 8);
  sys.set_mouse_button(MouseButton::Left, true);
  frames(1);
  EXPECT_TRUE(mouse_down(ctx, host, MouseButton::Left));
  // Holds the state of the frame before, so it trails the button by one present; a program
  // compares the two to find a fresh click.
  EXPECT_EQ(frame.prev_mouse_down, 0);
  frames(1);
  EXPECT_EQ(frame.prev_mouse_down, 1);
  sys.set_focus(false);
  frames(1);
  EXPECT_FALSE(mouse_down(ctx, host, MouseButton::Left));  // another window is active
  sys.set_focus(true);
  std::vector<bool> seen;
  for (int i = 0; i < 6; ++i) {
    frames(1);
    seen.push_back(mouse_down(ctx, host, MouseButton::Left));
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, true, true}));
}

// Events that arrive together between two frames still reach the program
// one state change at a time: what each following frame sees.
TEST_F(Session, EveryPressAndReleaseReachesTheProgramInOrder) {
  struct Case {
    const char* name;
    std::string events;  // b/B: left button down/up, k/K: space down/up, m: move to (5, 5)
    // One string per frame, such as "B.P0"; a dot stands for a state that is off, and the
    // pointer's x is a single digit in these cases.
    std::vector<std::string> seen;  // per frame: button, key, key pressed, mouse x
  } cases[] = {
      {"a click within one frame", "bB", {"B..0", "...0"}},
      {"two clicks within one frame", "bBbB", {"B..0", "...0", "B..0", "...0"}},
      {"a tap of a key", "kK", {".KP0", "...0"}},
      {"the release waits where the button was", "bBm", {"B..0", "...0", "...5"}},
      {"a key changes with the press, the pointer waits", "bkm", {"BKP0", "BK.5"}},
      {"a short drag: the press seen where it was, the release where it was", "bmB", {"B..0", "...5"}},
      {"a move before the press goes with it", "mbB", {"B..5", "...5"}},
      {"a release of nothing held changes nothing", "Bb", {"B..0", "B..0"}},
  };
  // The cases share one session and each opens its own window. The rule they trace: a second
  // change of the same button or key waits for the next frame, and so does pointer motion after a
  // press. "bBbB" therefore takes four frames, while "mbB" shows the move and the press together.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(8, 8);
    for (char e : c.events) {
      if (e == 'b' || e == 'B') sys.set_mouse_button(MouseButton::Left, e == 'b');
      if (e == 'k') sys.press_key(0x20);
      if (e == 'K') sys.release_key(0x20);
      if (e == 'm') sys.move_mouse(5, 5);
    }
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.seen.size(); ++i) {
      frames(1);
      std::string f;
      f += mouse_down(ctx, host, MouseButton::Left) ? 'B' : '.';
      f += key_down(ctx, host, "space") ? 'K' : '.';
      f += key_pressed(ctx, host, "space", nullptr) ? 'P' : '.';
      f += std::to_string(static_cast<int>(mouse_x(ctx)));
      seen.push_back(f);
    }
    EXPECT_EQ(seen, c.seen);
    // Puts buttons, keys and pointer back, then presents three times so that waiting events are
    // used up before the next case.
    sys.set_mouse_button(MouseButton::Left, false);
    sys.release_key(0x20);
    sys.move_mouse(0, 0);
    frames(3);
  }
}

TEST_F(Session, FullscreenWindowIsTopmostOnlyWhileActive) {
  // No width or height is given, so the canvas takes the size of the display.
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(ctx.canvas.width, 1920u);
  EXPECT_TRUE(ctx.native_fullscreen);
  EXPECT_TRUE(sys.borderless());
  EXPECT_EQ(sys.front_requests(), 1);
  // The focus change alone does nothing visible; the window gives up or regains its topmost place
  // during the next present.
  sys.set_focus(false);
  frames(1);
  EXPECT_FALSE(sys.topmost());
  sys.set_focus(true);
  frames(1);
  EXPECT_TRUE(sys.topmost());
}

// The canvas is the display size divided by the scale, with no side below 64: 200 / 4 = 50 and 100
// / 4 = 25 both become 64. Scale 3 is not accepted and falls back to 1, which leaves the full 1920
// by 1080.
TEST_F(Session, ScaledFullscreenSizes) {
  struct Case {
    int32_t sw, sh, scale;
    size_t w, h;
    int window_scale;
  } cases[] = {
      {1920, 1080, 4, 480, 270, 4}, {200, 100, 4, 64, 64, 4}, {1920, 1080, 3, 1920, 1080, 1}, {1920, 1080, 2, 960, 540, 2}};
  for (const auto& t : cases) {
    // Must come before the opening, which takes its canvas size from the display.
    sys.set_display({t.sw, t.sh, 60, 96, 32});
    ASSERT_EQ(open_fullscreen_scaled(ctx, host, "t", t.scale), std::nullopt);
    EXPECT_EQ(ctx.canvas.width, t.w);
    EXPECT_EQ(ctx.canvas.height, t.h);
    EXPECT_EQ(sys.last_options().scale, t.window_scale);
  }
}

// Escape only counts while it is held: is_open turns true again once the release has been
// presented. The quit flag also makes is_open false, yet the window itself stays open. A close by
// the user is final.
TEST_F(Session, IsOpenFollowsQuitCloseAndEscape) {
  open();
  EXPECT_TRUE(is_open(ctx, host));
  sys.press_key(vk::kEscape);
  frames(1);
  EXPECT_FALSE(is_open(ctx, host));
  sys.release_key(vk::kEscape);
  frames(1);
  EXPECT_TRUE(is_open(ctx, host));
  ctx.quit = true;
  EXPECT_FALSE(is_open(ctx, host));
  EXPECT_TRUE(ctx.window->is_open());
  ctx.quit = false;
  sys.close_by_user();
  frames(1);
  EXPECT_FALSE(is_open(ctx, host));
}

// The close is already waiting, and one present is needed to take it in. The second call finds the
// window closed and presents nothing.
TEST_F(Session, GfxWaitPresentsUntilClosed) {
  open(2, 2);
  sys.close_by_user();
  gfx_wait(ctx, host);
  EXPECT_EQ(sys.frames().size(), 1u);
  gfx_wait(ctx, host);
  EXPECT_EQ(sys.frames().size(), 1u);
}

TEST_F(Session, WindowedKeyEdges) {
  open();
  sys.press_key(0x20);
  frames(1);
  EXPECT_TRUE(key_pressed(ctx, host, "space", nullptr));
  // A windowed press is an edge between two presents, so asking does not use it up; it is gone
  // after the next present.
  EXPECT_TRUE(key_pressed(ctx, host, "space", nullptr));  // twice in the same frame
  EXPECT_TRUE(key_down(ctx, host, "space"));
  // Key names are matched with their case, so "Space" is not "space".
  EXPECT_FALSE(key_down(ctx, host, "Space"));
  frames(1);
  EXPECT_FALSE(key_pressed(ctx, host, "space", nullptr));
  EXPECT_TRUE(key_down(ctx, host, "space"));
  sys.set_focus(false);
  frames(1);
  EXPECT_FALSE(key_down(ctx, host, "space"));  // blocked while another window is active
  sys.release_key(0x20);
  sys.set_focus(true);
  frames(1);
  EXPECT_FALSE(key_down(ctx, host, "space"));
}

// Start on a pad answers both "return" and "enter", but not other keys. The pad's press is an edge
// between two polls, so polling again with the button still held ends it, whether or not a frame
// was presented.
TEST_F(Session, ReturnAnswersToGamepadStart) {
  tovu::platform::HeadlessGamepads lib;
  lib.add_pad(1, "pad");
  GamepadState pads(lib, clock());
  open();
  lib.set_button(1, tovu::platform::PadButton::Start, true);
  pads.poll();
  frames(1);
  EXPECT_TRUE(key_pressed(ctx, host, "return", &pads));
  EXPECT_TRUE(key_pressed(ctx, host, "enter", &pads));
  EXPECT_FALSE(key_pressed(ctx, host, "space", &pads));
  pads.poll();
  EXPECT_FALSE(key_pressed(ctx, host, "return", &pads));
  // With the pad's edge gone, "return" has no source left, while "enter" still finds the keyboard
  // key.
  sys.press_key(vk::kEnter);
  frames(1);
  EXPECT_FALSE(key_pressed(ctx, host, "return", &pads));  // names no key
  EXPECT_TRUE(key_pressed(ctx, host, "enter", &pads));
}

// In a native full-screen window the keys are read without a present. Here key_pressed takes the
// press with it, so a second call gives false though the key is still down, unlike in a window.
TEST_F(Session, NativeKeyPressedConsumesThePress) {
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 64, 32), std::nullopt);
  sys.press_key(0x20);
  EXPECT_TRUE(key_down(ctx, host, "space"));
  EXPECT_TRUE(key_pressed(ctx, host, "space", nullptr));
  EXPECT_FALSE(key_pressed(ctx, host, "space", nullptr));
  sys.set_focus(false);
  EXPECT_FALSE(key_down(ctx, host, "space"));  // not the foreground window
}

TEST_F(Session, WindowedTyping) {
  ::setenv("TOVU_FPS_CAP", "0", 1);  // keep pacing sleeps out of the repeat timing
  open();
  ::unsetenv("TOVU_FPS_CAP");
  // With Shift held, 0x32 gives @ and 0xDE gives the quotation mark. Both arrive in the same frame
  // and are typed by key code, lower first.
  sys.press_key(vk::kLeftShift);
  sys.press_key(0x32);
  sys.press_key(0xDE);
  frames(1);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "@\"");  // ascending key order
  sys.release_key(vk::kLeftShift);
  sys.release_key(0x32);
  sys.release_key(0xDE);
  sys.press_key(vk::kLeftCtrl);
  sys.press_key(0x41);
  frames(1);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "@\"");  // Ctrl+A types nothing
  sys.press_key(vk::kBackspace);
  frames(1);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "@");  // Ctrl+Backspace still deletes
  sys.release_key(vk::kLeftCtrl);
  sys.release_key(vk::kBackspace);
  sys.release_key(0x41);
  // Presents the releases before the next key goes down, so that Ctrl is no longer seen as held
  // when Z is typed.
  frames(1);
  // A held key repeats after 0.25 s, then every 0.05 s.
  sys.press_key(0x5A);
  frames(1);
  text_poll_step(ctx, frame, host);
  // Ten steps of 30 ms. The first repeat is due at 250 ms and is caught at 270; the one after is
  // due 50 ms later, at 320, beyond the last step at 300.
  for (int i = 0; i < 10; ++i) {
    clock().advance_ms(30);
    frames(1);
    text_poll_step(ctx, frame, host);
  }
  // Presents at 30..300 ms: repeats at 270 ms only (the next is due at 320).
  EXPECT_EQ(frame.text_input, "@zz");
}

// The loop polls 63 times, from 0 to 992 ms. The press types one letter; repeats begin at the
// first poll past 450 ms, which is 464, and follow every 48 ms up to 992. That makes 12 repeats
// and 13 letters in all.
TEST_F(Session, NativeTypingRepeatAndTap) {
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 64, 32), std::nullopt);
  sys.press_key(0x41);
  for (int t = 0; t < 1000; t += 16) {
    text_poll_step(ctx, frame, host);
    clock().advance_ms(16);
  }
  EXPECT_EQ(frame.text_input, std::string(13, 'a'));
  sys.release_key(0x41);
  text_poll_step(ctx, frame, host);
  frame.text_input.clear();
  // Press and release both fall between two polls, yet the letter is typed, and only once: the
  // second poll must not add another.
  sys.press_key(0x42);  // tapped between two polls
  sys.release_key(0x42);
  text_poll_step(ctx, frame, host);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "b");
  sys.press_key(vk::kRightShift);
  sys.press_key(0x32);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "b@");
}

// The limit counts characters, not bytes. The buffer starts with limit - 1 letters and one
// character of three bytes, so it is full at limit + 2 bytes and the typed letter is dropped.
// Backspace removes all three bytes together, after which one more letter fits.
TEST_F(Session, TextBufferLimitAndScalarBackspace) {
  open();
  frame.text_input.assign(kTextInputLimit - 1, 'x');
  frame.text_input += "\xE0\xB8\x81";  // one Thai character: 16384 in all
  sys.press_key(0x41);
  frames(1);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input.size(), kTextInputLimit - 1 + 3);
  sys.release_key(0x41);
  sys.press_key(vk::kBackspace);
  frames(1);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, std::string(kTextInputLimit - 1, 'x'));
  sys.release_key(vk::kBackspace);
  sys.press_key(0x41);
  frames(1);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input.size(), kTextInputLimit);
  std::string s;
  // Popping from an empty string is allowed and changes nothing.
  pop_last_scalar(s);
  EXPECT_EQ(s, "");
}

TEST_F(Session, ScreenshotWritesADecodablePng) {
  const auto dir = temp_dir("shot");
  host.capture_dir = dir.string();
  open(5, 3);
  // Gives each pixel its own colour. The largest factor is 14, and 3 * 14 = 42 still fits a byte,
  // so no channel carries into the next.
  for (size_t i = 0; i < ctx.canvas.pixels.size(); ++i) ctx.canvas.pixels[i] = 0x010203u * static_cast<uint32_t>(i);
  const std::string path = screenshot(ctx, host, "my shot!");
  // Reading the time after the capture is sound because the manual clock stands still unless it is
  // moved.
  const auto secs = static_cast<uint64_t>(clock().wall_seconds());
  EXPECT_EQ(path, "screenshots/ss_" + std::to_string(secs) + "_my_shot__5x3.png");
  const std::vector<uint8_t> png = read_all(dir / path);
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  // Offsets follow the PNG layout: 8 bytes of signature, then length and type of the header chunk,
  // so its data starts at 16 with width and height. Bit depth is at 24 and colour type at 25,
  // where 2 means RGB without alpha. The chunk ends at 33, where the IDAT length begins; its data
  // starts at 41.
  EXPECT_EQ(be32(png, 16), 5u);
  EXPECT_EQ(be32(png, 20), 3u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
  const uint32_t idat_len = be32(png, 33);
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
  std::vector<uint8_t> raw(3 * (1 + 5 * 3));
  // Each of the 3 rows holds one filter byte and 5 pixels of 3 bytes, 48 bytes in all.
  uLongf raw_len = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_len, png.data() + 41, idat_len), Z_OK);
  ASSERT_EQ(raw_len, raw.size());
  EXPECT_EQ(raw[0], 0);
  // Pixel 2 of the first row starts at 1 + 3 * 2 = 7, after the filter byte, so red is at 7 and
  // blue at 9.
  EXPECT_EQ(raw[1 + 3 * 2 + 0], 2);  // pixel 2: 0x020406
  EXPECT_EQ(raw[1 + 3 * 2 + 2], 6);
  EXPECT_EQ(sanitise_capture_name("\xE0\xB8\x81\xE0\xB8\xB2 1-a"), "\xE0\xB8\x81\xE0\xB8\xB2_1_a");
  std::filesystem::remove_all(dir);
}

// Captures never fail: a file that cannot be written still gives its path,
// and the frame number is used up all the same.
TEST_F(Session, CapturesAnswerWhatTheyMeantToWrite) {
  const auto dir = temp_dir("blocked");
  std::ofstream(dir / "file") << "x";
  // A folder cannot be created beneath a plain file, so the writes below have nowhere to go.
  host.capture_dir = (dir / "file").string();  // a file, not a folder
  open(2, 2);
  const auto secs = static_cast<uint64_t>(clock().wall_seconds());
  EXPECT_EQ(screenshot(ctx, host, "x"), "screenshots/ss_" + std::to_string(secs) + "_x_2x2.png");
  EXPECT_EQ(record_frame(ctx, frame, host), 0u);
  EXPECT_EQ(record_frame(ctx, frame, host), 1u);
  // Numbers count attempts, not files: 0 and 1 were used although neither frame reached the disk.
  EXPECT_EQ(frame.recorded_frames, 2u);
  // An empty canvas answers its path too.
  GfxContext empty = gfx_context_new();
  host.capture_dir = dir.string();
  EXPECT_EQ(screenshot(empty, host, "x"), "screenshots/ss_" + std::to_string(secs) + "_x_0x0.png");
  std::filesystem::remove_all(dir);
}

// Frames are numbered from 0 and padded to five digits. The canvas is written as binary PPM, 3
// bytes a pixel in red, green, blue order: 0x01000203 gives 00 02 03, without its top byte.
TEST_F(Session, RecordFrameWritesNumberedPpm) {
  const auto dir = temp_dir("rec");
  host.capture_dir = dir.string();
  open(4, 2);
  ctx.canvas.pixels[0] = 0xFF8001;
  ctx.canvas.pixels[1] = 0x01000203;  // the keep marker is not written
  EXPECT_EQ(record_frame(ctx, frame, host), 0u);
  EXPECT_EQ(record_frame(ctx, frame, host), 1u);
  EXPECT_EQ(frame.recorded_frames, 2u);
  const auto ppm = read_all(dir / "recordings" / "frame_00000.ppm");
  const std::string header = "P6\n4 2\n255\n";
  // Checked first, because the comparisons below take iterators into the buffer up to header size
  // + 6.
  ASSERT_EQ(ppm.size(), header.size() + 4 * 2 * 3);
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
  EXPECT_EQ(std::vector<uint8_t>(ppm.begin() + header.size(), ppm.begin() + header.size() + 6),
            (std::vector<uint8_t>{0xFF, 0x80, 0x01, 0x00, 0x02, 0x03}));
  EXPECT_TRUE(std::filesystem::exists(dir / "recordings" / "frame_00001.ppm"));
  std::filesystem::remove_all(dir);
}

// Hiding takes one from the counter and showing adds one, so two hides and one show leave -1 and
// the cursor stays hidden. Without a window the call has no effect on it.
TEST_F(Session, CursorCounterNests) {
  cursor_hide(ctx);  // no window: nothing
  EXPECT_EQ(sys.cursor_counter(), 0);
  open();
  cursor_hide(ctx);
  cursor_hide(ctx);
  cursor_show(ctx);
  EXPECT_EQ(sys.cursor_counter(), -1);
}

TEST_F(Session, GfxWaitReturnsWhenNobodyCanCloseTheWindow) {
  open(2, 2);
  gfx_wait(ctx, host);  // no scripted input: one present, then back
  EXPECT_EQ(sys.frames().size(), 1u);
  std::string error;
  // The leading number is the present at which the event arrives, counted from the first one. One
  // present has been made already, so the close at 4 makes gfx_wait present three more, 4 in all.
  ASSERT_TRUE(sys.load_input_script("4 close\n", error)) << error;
  gfx_wait(ctx, host);  // presents until the scripted close arrives
  EXPECT_EQ(sys.frames().size(), 4u);
  EXPECT_FALSE(ctx.window->is_open());
}

// A held close leaves the window open and is answered once; an unheld one
// closes it as before.
TEST_F(Session, AHeldCloseIsARequestAnsweredOnce) {
  open(2, 2);
  std::string error;
  ASSERT_TRUE(sys.load_input_script("2 close\n5 close\n", error)) << error;
  // Must be set before present 2 brings the first close, which would otherwise shut the window.
  ctx.window->hold_close();
  frames(3);
  EXPECT_TRUE(is_open(ctx, host));
  EXPECT_TRUE(ctx.window->take_close_request());
  EXPECT_FALSE(ctx.window->take_close_request());
  // Presents 4 to 6 take in the second close at 5. It raises a new request although the first was
  // already answered.
  frames(3);
  EXPECT_TRUE(ctx.window->take_close_request());
  EXPECT_TRUE(is_open(ctx, host));
  // A second system without the hold, for contrast: there the close shuts the window and leaves no
  // request to take.
  HeadlessWindowSystem other;
  WindowHost other_host{other};
  GfxContext plain = gfx_context_new();
  ASSERT_EQ(open_window(plain, other_host, 2, 2, "plain", false), std::nullopt);
  other.close_by_user();
  ASSERT_EQ(show(plain, frame, other_host), std::nullopt);
  EXPECT_FALSE(is_open(plain, other_host));
  EXPECT_FALSE(plain.window->take_close_request());
}

// A line is a present number, an action and its arguments. Comments and blank lines pass. Refused
// are present 0, key codes above 255, unknown words, arguments missing or left over, and signals
// other than the three accepted ones.
TEST(HeadlessScript, RejectsBadLines) {
  HeadlessWindowSystem sys;
  std::string error;
  EXPECT_TRUE(sys.load_input_script("# comment\n\n1 press 65\n2 move 3 4\n3 button left down\n4 focus off\n5 resize 9 9\n6 scroll -1\n", error));
  EXPECT_TRUE(sys.load_input_script("7 signal 1\n7 signal 2\n7 signal 15\n", error)) << error;
  const char* bad[] = {"0 press 65", "1 press 256", "1 jump", "1 button up down", "x press 1", "1 press 65 66", "1 focus maybe",
                       "1 signal 9", "1 signal"};
  for (const char* line : bad) {
    EXPECT_FALSE(sys.load_input_script(line, error)) << line;
    // The message has to name the line at fault, which is the first one in each of these one-line
    // scripts.
    EXPECT_NE(error.find("line 1"), std::string::npos);
  }
}

// The text holds 21 characters, 20 letters and one of three bytes. Backspace follows the same
// timing as a held letter, so the 63 polls delete 13 of them, the wide one as a whole, and leave
// 8.
TEST_F(Session, NativeBackspaceRepeatsAndModifiers) {
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 64, 32), std::nullopt);
  frame.text_input = std::string(20, 'x') + "\xE0\xB8\x81";
  sys.press_key(vk::kLeftCtrl);  // Backspace works with a modifier held
  sys.press_key(vk::kBackspace);
  for (int t = 0; t < 1000; t += 16) {
    text_poll_step(ctx, frame, host);
    clock().advance_ms(16);
  }
  // Once at once, then from 0.45 s on every third poll (48 ms >= 45 ms).
  EXPECT_EQ(frame.text_input, std::string(8, 'x'));
  sys.release_key(vk::kBackspace);
  sys.press_key(0x41);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, std::string(8, 'x'));  // Ctrl+A types nothing
  sys.release_key(0x41);
  sys.release_key(vk::kLeftCtrl);
  // A poll with the keys up, so that the next press counts as new and not as a held key.
  text_poll_step(ctx, frame, host);
  struct Case {
    uint8_t modifier;
    bool types;
  } cases[] = {{vk::kLeftAlt, false}, {vk::kRightAlt, false}, {vk::kRightCtrl, false}, {vk::kLeftShift, true}};
  for (const auto& c : cases) {
    frame.text_input.clear();
    sys.press_key(c.modifier);
    sys.press_key(0x31);
    text_poll_step(ctx, frame, host);
    EXPECT_EQ(frame.text_input, c.types ? "!" : "") << int(c.modifier);
    sys.release_key(0x31);
    sys.release_key(c.modifier);
    text_poll_step(ctx, frame, host);
  }
  // Nothing is read while another window is in front.
  sys.set_focus(false);
  sys.press_key(0x42);
  text_poll_step(ctx, frame, host);
  // The mark left by the last case, Shift with 0x31, is still there: the press made without focus
  // added nothing.
  EXPECT_EQ(frame.text_input, "!");
}

// In native mode key_pressed and typing draw on the same record of presses, so whichever asks
// first gets it and the other sees nothing.
TEST_F(Session, NativeKeyPressedAndTypingShareThePress) {
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 64, 32), std::nullopt);
  sys.press_key(0x41);
  EXPECT_TRUE(key_pressed(ctx, host, "a", nullptr));
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "");  // key_pressed took the press
  sys.press_key(0x42);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "b");
  EXPECT_FALSE(key_pressed(ctx, host, "b", nullptr));  // typing took it
  sys.release_key(0x42);
  text_poll_step(ctx, frame, host);
  EXPECT_FALSE(key_pressed(ctx, host, "b", nullptr));
  // Held on after key_pressed took it: typed as a repeat from 0.45 s on only.
  for (int t = 0; t < 400; t += 16) {
    clock().advance_ms(16);
    text_poll_step(ctx, frame, host);
  }
  EXPECT_EQ(frame.text_input, "b");
  // The loop before has moved the clock 400 ms, short of the 450 ms at which repeats start.
  // Another 60 ms brings it to 460, and the held A is typed once.
  clock().advance_ms(60);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, "ba");
  sys.release_key(0x41);
  // key_pressed reads the held state only: a tap between two reads is missed.
  sys.press_key(0x43);
  sys.release_key(0x43);
  EXPECT_FALSE(key_pressed(ctx, host, "c", nullptr));
}

// A letter typed into a full buffer is dropped, not kept for later: after Backspace makes room,
// only the newly pressed one appears.
TEST_F(Session, NativeTypingIntoAFullBuffer) {
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 64, 32), std::nullopt);
  frame.text_input.assign(kTextInputLimit, 'x');
  sys.press_key(0x41);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input.size(), kTextInputLimit);
  sys.release_key(0x41);
  sys.press_key(vk::kBackspace);
  text_poll_step(ctx, frame, host);
  sys.release_key(vk::kBackspace);
  sys.press_key(0x41);
  text_poll_step(ctx, frame, host);
  EXPECT_EQ(frame.text_input, std::string(kTextInputLimit - 1, 'x') + "a");
}

// Left Alt and right Ctrl stop a letter from being typed. Right Alt is passed over, so the letter
// arrives as if it were not held, and right Shift gives the capital.
TEST_F(Session, WindowedTypingIgnoresRightAltOnly) {
  open();
  struct Case {
    uint8_t modifier;
    const char* typed;
  } cases[] = {{vk::kRightAlt, "a"}, {vk::kLeftAlt, ""}, {vk::kRightCtrl, ""}, {vk::kRightShift, "A"}};
  for (const auto& c : cases) {
    frame.text_input.clear();
    sys.press_key(c.modifier);
    sys.press_key(0x41);
    frames(1);
    text_poll_step(ctx, frame, host);
    EXPECT_EQ(frame.text_input, c.typed) << int(c.modifier);
    sys.release_key(0x41);
    sys.release_key(c.modifier);
    frames(1);
  }
}

// Each character that is not alphanumeric becomes one underscore, with no merging of neighbours:
// the backslash and two dots in "a/b\\..c" give three. A mark of several bytes also gives just
// one. An empty name stays empty.
TEST(CaptureName, UnicodeAlphanumericsStay) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"my shot!", "my_shot_"},
      {"", ""},
      {"a/b\\..c", "a_b___c"},                            // no path separators survive
      {"\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88", "\xE0\xB8\x97\xE0\xB8\xB5_"},  // Thai vowel sign stays, tone mark goes
      {"\xD9\x83\xD9\x8E", "\xD9\x83\xD9\x8E"},            // Arabic letter with its vowel mark
      {"\xE0\xA4\x95\xE0\xA4\xBF", "\xE0\xA4\x95\xE0\xA4\xBF"},  // Devanagari vowel sign
      {"x\xC2\xB2\xE2\x85\xAB\xD9\xA3", "x\xC2\xB2\xE2\x85\xAB\xD9\xA3"},  // superscript two, roman twelve, Arabic-Indic three
      {"e\xCC\x81", "e_"},                                 // a combining accent is not alphabetic
      {"\xE7\x94\xBB\xE9\x9D\xA2 1", "\xE7\x94\xBB\xE9\x9D\xA2_1"},
  };
  for (const auto& t : cases) EXPECT_EQ(sanitise_capture_name(t.name), t.want) << t.name;
}

// Following a new client size starts afresh: the canvas is zeroed even if it was drawn on, the
// kept blur frame is dropped, and the camera is fitted again. That also resets the depth offset
// from 9 to 5.
TEST_F(Session, AutoResizeZeroesCanvasKeptFrameAndCamera) {
  open(16, 8, true);
  ctx.post.bands.clear();  // the colours below pass show unchanged
  ctx.frame_blur = 0.5f;
  std::fill(ctx.canvas.pixels.begin(), ctx.canvas.pixels.end(), 0xFFFFFF);
  ctx.camera.depth_offset = 9;
  sys.resize_client(1024, 700);
  frames(1);
  EXPECT_EQ(ctx.canvas.pixels, std::vector<uint32_t>(1024 * 700, 0));
  EXPECT_TRUE(ctx.frame_blur_pixels.empty());
  EXPECT_FLOAT_EQ(ctx.camera.focal, 700);
  EXPECT_FLOAT_EQ(ctx.camera.depth_offset, 5);
  // A zero-sized client area (minimised) leaves the canvas alone.
  ctx.canvas.pixels[0] = 0x123456;
  sys.resize_client(0, 700);
  frames(1);
  EXPECT_EQ(ctx.canvas.width, 1024u);
  // Compares the colour only; the top byte is masked off because it can carry a marker.
  EXPECT_EQ(ctx.canvas.pixels[0] & 0xFFFFFF, 0x123456u);
}

// The client area is wider than the largest canvas, so the two sizes never become equal. The
// resize must still not repeat on each present, since each one would wipe what was drawn; the
// pixel set after the first present shows that it does not.
TEST_F(Session, AutoResizeBeyondTheLargestCanvasHappensOnce) {
  sys.set_frame_limit(1);
  open(16, 8, true);
  ctx.post.bands.clear();  // the colours below pass show unchanged
  sys.resize_client(static_cast<int32_t>(kMaxWindowSide) + 5000, 4);
  frames(1);
  EXPECT_EQ(ctx.canvas.width, kMaxWindowSide);
  EXPECT_EQ(ctx.canvas.height, 4u);
  ctx.canvas.pixels[7] = 0xABCDEF;
  frames(2);
  EXPECT_EQ(ctx.canvas.pixels[7], 0xABCDEFu);  // not zeroed again
}

TEST_F(Session, WithoutAutoResizeTheCanvasKeepsItsSize) {
  open(16, 8, false);
  sys.resize_client(1024, 700);
  frames(1);
  EXPECT_EQ(ctx.canvas.width, 16u);
  EXPECT_EQ(ctx.canvas.height, 8u);
}

// Both kinds of full-screen opening switch off the following that the resizable window had turned
// on. The client area then grows to four times the canvas, and the canvas must not react.
TEST_F(Session, FullScreenOpeningsStopFollowingTheClientArea) {
  for (int scaled = 0; scaled < 2; ++scaled) {
    open(16, 8, true);
    ASSERT_TRUE(ctx.auto_resize);
    if (scaled)
      ASSERT_EQ(open_fullscreen_scaled(ctx, host, "fs", 4), std::nullopt);
    else
      ASSERT_EQ(open_fullscreen(ctx, host, "fs", 64, 32), std::nullopt);
    const size_t w = ctx.canvas.width, h = ctx.canvas.height;
    sys.resize_client(static_cast<int32_t>(w * 4), static_cast<int32_t>(h * 4));
    frames(1);
    EXPECT_EQ(ctx.canvas.width, w) << scaled;
    EXPECT_EQ(ctx.canvas.height, h) << scaled;
  }
}

// Opening replaces the window and the canvas, but not what the program has queued or set. A
// triangle drawn before the second opening is still waiting, and a quit already asked for stands.
TEST_F(Session, OpeningKeepsDrawListQuitMouseAndKeptFrame) {
  open(8, 8);
  depth_triangle(ctx.draw_list, 1, 0xFF0000, 0, 0, 4, 0, 0, 4);
  ctx.quit = true;
  ctx.mouse_capture = true;
  ctx.mouse_last_x = 3;
  ctx.frame_blur_pixels.assign(5, 0x010101);
  open(4, 4);
  EXPECT_EQ(ctx.draw_list.commands.size(), 1u);
  EXPECT_TRUE(ctx.quit);
  EXPECT_TRUE(ctx.mouse_capture);
  EXPECT_EQ(ctx.mouse_last_x, 3);
  EXPECT_EQ(ctx.frame_blur_pixels.size(), 5u);
  EXPECT_EQ(sys.windows_opened(), 2u);
}

TEST_F(Session, WindowOptionsOfEachOpening) {
  open(8, 8, true);
  EXPECT_TRUE(sys.last_options().title_bar);
  EXPECT_TRUE(sys.last_options().resizable);
  EXPECT_FALSE(sys.last_options().topmost);
  EXPECT_EQ(sys.last_options().scale, 1);
  // Only the width is given, so the height comes from the display.
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 640, std::nullopt), std::nullopt);
  EXPECT_FALSE(sys.last_options().title_bar);
  EXPECT_TRUE(sys.last_options().borderless);
  EXPECT_TRUE(sys.last_options().topmost);
  EXPECT_EQ(sys.last_options().scale, 1);
  EXPECT_EQ(ctx.canvas.width, 640u);
  EXPECT_EQ(ctx.canvas.height, 1080u);  // the screen height
  EXPECT_FALSE(ctx.auto_resize);        // a full-screen window is not resized
  EXPECT_EQ(ctx.fullscreen_handle, ctx.window->native_handle());
  // Going back to an ordinary window has to clear the flag, or keys would go on being read the
  // native way.
  open(8, 8);
  EXPECT_FALSE(ctx.native_fullscreen);
}

TEST_F(Session, FailedFullscreenChangesNothing) {
  open(16, 8);
  // Kept only to compare addresses: a failed opening must leave the very same window object in
  // place.
  const tovu::platform::Window* before = ctx.window.get();
  for (int scaled = 0; scaled < 2; ++scaled) {
    sys.fail_next_open("busy");
    const auto e = scaled ? open_fullscreen_scaled(ctx, host, "t", 2)
                          : open_fullscreen(ctx, host, "t", std::nullopt, std::nullopt);
    EXPECT_EQ(e, "busy");
    EXPECT_EQ(ctx.window.get(), before);
    EXPECT_EQ(ctx.canvas.width, 16u);
    EXPECT_EQ(ctx.canvas.pixels.size(), 16u * 8u);
    EXPECT_FALSE(ctx.native_fullscreen);
    EXPECT_EQ(ctx.fullscreen_handle, 0u);
    EXPECT_EQ(sys.front_requests(), 0);
  }
}

// No present happens in this test: native mode reads Escape and the focus at the moment of asking.
// Without the foreground a held Escape does not count, so is_open is true again.
TEST_F(Session, NativeEscapeCountsOnlyInTheForeground) {
  ASSERT_EQ(open_fullscreen(ctx, host, "fs", 8, 8), std::nullopt);
  EXPECT_TRUE(is_open(ctx, host));
  sys.press_key(vk::kEscape);  // read at once, no present needed
  EXPECT_FALSE(is_open(ctx, host));
  sys.set_focus(false);
  EXPECT_TRUE(is_open(ctx, host));
  sys.set_focus(true);
  sys.release_key(vk::kEscape);
  EXPECT_TRUE(is_open(ctx, host));
}

TEST_F(Session, GfxWaitStopsWhenEscapeIsHeld) {
  open(2, 2);
  std::string error;
  // Key 27 is Escape, pressed at present 2. It ends the wait there, well before the close at 9, so
  // the window is still open afterwards.
  ASSERT_TRUE(sys.load_input_script("2 press 27\n9 close\n", error)) << error;
  gfx_wait(ctx, host);
  EXPECT_EQ(sys.frames().size(), 2u);
  EXPECT_TRUE(ctx.window->is_open());
  gfx_wait(ctx, host);  // Escape still held: nothing presented
  EXPECT_EQ(sys.frames().size(), 2u);
}

// Capture is a flag in the context and can be set with no window. Release must then still clear
// it, forget the last position and lift the clip, without disturbing the cursor counter.
TEST_F(Session, ReleaseMouseWithoutWindowStillFreesTheClip) {
  capture_mouse(ctx);
  EXPECT_TRUE(ctx.mouse_capture);
  frames(1);  // no window: wrapping mode without a position
  EXPECT_EQ(ctx.mouse_dx, 0);
  release_mouse(ctx, host);
  EXPECT_FALSE(ctx.mouse_capture);
  // NaN stands for no known position, and only isnan can detect it.
  EXPECT_TRUE(std::isnan(ctx.mouse_last_x));
  EXPECT_EQ(sys.cursor_counter(), 0);
  EXPECT_TRUE(sys.cursor_clip_released());
}

TEST_F(Session, MouseMotionAcrossMissingSamplesAndLostFocus) {
  open(100, 50);
  sys.move_mouse(10, 10);
  frames(1);
  sys.resize_client(0, 0);  // minimised: no sample, the last position stays
  sys.move_mouse(40, 40);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 0);
  EXPECT_EQ(ctx.mouse_last_x, 10);
  // Without a sample the position reads 0, while the last known one is kept apart for the next
  // difference: 13 - 10 = 3.
  EXPECT_EQ(mouse_x(ctx), 0);
  sys.resize_client(100, 50);
  sys.move_mouse(13, 11);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 3);  // measured from the position before the gap
  EXPECT_EQ(ctx.mouse_dy, 1);
  // Centring mode: losing the foreground forgets the reference, so the first
  // frame back reports no motion however far the cursor went.
  capture_mouse(ctx);
  // This first captured present puts the cursor at the centre, which the next line then reads as
  // the reference.
  frames(1);
  const auto centre = sys.cursor_position();
  sys.set_focus(false);
  frames(1);
  EXPECT_TRUE(std::isnan(ctx.mouse_last_x));
  sys.set_focus(true);
  sys.set_cursor_position(centre.first + 30, centre.second + 30);
  frames(1);
  EXPECT_EQ(ctx.mouse_dx, 0);
  EXPECT_EQ(ctx.mouse_dy, 0);
  EXPECT_EQ(sys.cursor_position(), centre);
  // The reference is back at the canvas centre, (50, 25), so the next frame measures from there
  // and not from the 30 pixel jump.
  EXPECT_EQ(ctx.mouse_last_x, 50);
  EXPECT_EQ(ctx.mouse_last_y, 25);
}
