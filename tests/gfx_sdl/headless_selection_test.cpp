// The facility chosen by TOVU_HEADLESS, driven the way a program's frame
// loop drives it: pacing and the frame-rate line follow the injected clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/window_session.h"
#include "platform/headless_window.h"
#include "platform_sdl/select.h"

using namespace tovu::gfx;

TEST(HeadlessSelection, EnvironmentPicksTheHeadlessFacility) {
  // A null value means the variable is removed, which is a separate case from being set to an
  // empty string; both must read as not requested.
  struct Case {
    const char* value;
    bool headless;
  } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {nullptr, false}};
  for (const auto& t : cases) {
    if (t.value)
      ::setenv("TOVU_HEADLESS", t.value, 1);
    else
      ::unsetenv("TOVU_HEADLESS");
    EXPECT_EQ(tovu::platform::headless_requested(), t.headless) << (t.value ? t.value : "(unset)");
  }
  ::setenv("TOVU_HEADLESS", "1", 1);
  auto sys = tovu::platform::make_window_system();
  // The cast yields null for any other window system, so a non-null result proves which one was
  // made.
  EXPECT_NE(dynamic_cast<tovu::platform::HeadlessWindowSystem*>(sys.get()), nullptr);
  ::unsetenv("TOVU_HEADLESS");
}

TEST(HeadlessSelection, FpsCapAndMeterUnderTheInjectedClock) {
  ::setenv("TOVU_HEADLESS", "1", 1);
  ::setenv("TOVU_FPS_CAP", "30", 1);
  ::setenv("TOVU_FPS", "1", 1);
  // The variable must already be set here, since this call picks the facility from it.
  auto sys = tovu::platform::make_window_system();
  WindowHost host{*sys};
  GfxContext ctx = gfx_context_new();
  FrameState frame;
  ASSERT_EQ(open_window(ctx, host, 320, 200, "Tovu", false), std::nullopt);
  testing::internal::CaptureStderr();
  // At 30 fps a frame lasts 1000 / 30 = 33.33 ms. 241 frames hold two full 120-frame reports, and
  // the remainder is too short for a third line.
  for (int i = 0; i < 241; ++i) ASSERT_EQ(show(ctx, frame, host), std::nullopt);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[fps] 30.0 fps  (33.33 ms/frame, wall, 120 frames)\n"
            "[fps] 30.0 fps  (33.33 ms/frame, wall, 120 frames)\n");
  EXPECT_EQ(frame.frame_counter, 241u);
  auto* headless = dynamic_cast<tovu::platform::HeadlessWindowSystem*>(sys.get());
  ASSERT_NE(headless, nullptr);
  EXPECT_EQ(headless->frames().size(), 4u);  // only the latest frames are kept
  // The environment is shared by the whole process, so leftovers would reach later tests.
  for (const char* v : {"TOVU_HEADLESS", "TOVU_FPS_CAP", "TOVU_FPS"}) ::unsetenv(v);
}
