// Opens real SDL windows. Needs a display: CTest runs it under xvfb-run,
// and it skips itself when no display is available.
#include <SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/key_names.h"
#include "gfx/window_session.h"
#include "platform_sdl/select.h"

using namespace tovu::gfx;

TEST(SdlSmoke, PresentAndScreenshot) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ::unsetenv("TOVU_HEADLESS");
  std::unique_ptr<tovu::platform::WindowSystem> sys = tovu::platform::make_window_system();
  const auto dir = std::filesystem::temp_directory_path() / ("tovu_sdl_smoke_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  WindowHost host{*sys, dir.string()};
  GfxContext ctx = gfx_context_new();
  FrameState frame;
  ASSERT_EQ(open_window(ctx, host, 64, 48, "tovu smoke", false), std::nullopt);
  ctx.post.bands.clear();  // the drawn colours reach the screenshot unbanded
  std::fill(ctx.canvas.pixels.begin(), ctx.canvas.pixels.end(), 0x3366CC);
  depth_triangle(ctx.draw_list, 1, 0xFFFFFF, 0, 0, 63, 0, 0, 47);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(show(ctx, frame, host), std::nullopt);
  EXPECT_EQ(frame.frame_counter, 3u);
  EXPECT_TRUE(is_open(ctx, host));
  EXPECT_FALSE(key_down(ctx, host, "a"));
  const std::string path = screenshot(ctx, host, "smoke");
  ASSERT_FALSE(path.empty());
  std::ifstream f(dir / path, std::ios::binary);
  const std::vector<uint8_t> png{std::istreambuf_iterator<char>(f), {}};
  ASSERT_GT(png.size(), 41u);
  auto be32 = [&](size_t at) {
    return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) | (uint32_t{png[at + 2]} << 8) | png[at + 3];
  };
  EXPECT_EQ(be32(16), 64u);
  EXPECT_EQ(be32(20), 48u);
  std::vector<uint8_t> raw(48 * (1 + 64 * 3));
  uLongf len = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &len, png.data() + 41, be32(33)), Z_OK);
  EXPECT_EQ(len, raw.size());
  EXPECT_EQ(raw[1], 0xFF);                     // the white triangle's corner
  EXPECT_EQ(raw[47 * (1 + 64 * 3) + 1 + 63 * 3], 0x33);  // the fill in the far corner
  ctx.window.reset();
  std::filesystem::remove_all(dir);
}

// What a present leaves in the window is the canvas, pixel for pixel, also
// after the canvas changes (the window surface is written straight when it
// has the canvas's size and layout).
TEST(SdlSmoke, PresentLeavesTheCanvasInTheWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ::unsetenv("TOVU_HEADLESS");
  std::unique_ptr<tovu::platform::WindowSystem> sys = tovu::platform::make_window_system();
  WindowHost host{*sys, std::filesystem::temp_directory_path().string()};
  GfxContext ctx = gfx_context_new();
  FrameState frame;
  ASSERT_EQ(open_window(ctx, host, 70, 40, "tovu present", false), std::nullopt);
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < ctx.canvas.pixels.size(); ++i)
      ctx.canvas.pixels[i] = static_cast<uint32_t>((i * 2654435761u + pass * 977u) & 0xFFFFFFu);
    ASSERT_EQ(show(ctx, frame, host), std::nullopt);
    // The post pass has run over the canvas by now: the window must hold it.
    const std::vector<uint32_t> drawn = ctx.canvas.pixels;
    SDL_Window* win = SDL_GetWindowFromID(static_cast<Uint32>(ctx.window->native_handle()));
    ASSERT_NE(win, nullptr);
    SDL_Surface* screen = SDL_GetWindowSurface(win);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->w, 70);
    ASSERT_EQ(screen->h, 40);
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    size_t wrong = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 70; ++x) {
        Uint8 r = 0, g = 0, b = 0;
        Uint32 p = 0;
        std::memcpy(&p, static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch + x * 4, 4);
        SDL_GetRGB(p, screen->format, &r, &g, &b);
        const uint32_t want = drawn[static_cast<size_t>(y) * 70 + static_cast<size_t>(x)];
        if (r != (want >> 16 & 0xFF) || g != (want >> 8 & 0xFF) || b != (want & 0xFF)) ++wrong;
      }
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    EXPECT_EQ(wrong, 0u) << "pass " << pass;
  }
  ctx.window.reset();
}

// The cursor display counter belongs to the process, not to one window: a
// cursor hidden twice stays hidden after one show, even across a new window.
TEST(SdlSmoke, CursorCounterOutlivesTheWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ::unsetenv("TOVU_HEADLESS");
  std::unique_ptr<tovu::platform::WindowSystem> sys = tovu::platform::make_window_system();
  WindowHost host{*sys};
  GfxContext ctx = gfx_context_new();
  ASSERT_EQ(open_window(ctx, host, 32, 32, "cursor", false), std::nullopt);
  cursor_hide(ctx);
  cursor_hide(ctx);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ASSERT_EQ(open_window(ctx, host, 16, 16, "cursor 2", false), std::nullopt);
  cursor_show(ctx);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  cursor_show(ctx);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  ctx.window.reset();
}

// A click and a key tap whose presses and releases are all queued before one
// present each show as held for a frame, in the order they came.
TEST(SdlSmoke, PressAndReleaseWithinOneFrameAreBothSeen) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ::unsetenv("TOVU_HEADLESS");
  std::unique_ptr<tovu::platform::WindowSystem> sys = tovu::platform::make_window_system();
  WindowHost host{*sys};
  GfxContext ctx = gfx_context_new();
  FrameState frame;
  ASSERT_EQ(open_window(ctx, host, 64, 48, "tovu clicks", false), std::nullopt);
  ASSERT_EQ(show(ctx, frame, host), std::nullopt);
  const auto id = static_cast<Uint32>(ctx.window->native_handle());
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 10;
    e.button.y = 12;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // The window's own tables, frame by frame (whether the program may read
  // them, with the focus it has, is not what this checks): the click, then
  // the tap behind it in the queue, then nothing held.
  tovu::platform::Window& w = *ctx.window;
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(show(ctx, frame, host), std::nullopt);
    std::string f;
    f += w.mouse_button(tovu::platform::MouseButton::Left) ? 'B' : '.';
    f += w.key_down(0x41) ? 'K' : '.';
    f += w.key_went_down(0x41) ? 'P' : '.';
    seen.push_back(f);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B..", ".KP", "..."}));
  EXPECT_FLOAT_EQ(w.mouse_position().first, 10);
  ctx.window.reset();
}
