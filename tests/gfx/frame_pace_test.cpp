/*
 * Checks how a frame-time target is chosen, stored and used. A cap string from the environment,
 * the vsync flag and the display's refresh rate yield a duration, which frame_pace puts into the
 * window's limiter; the limiter then sleeps for what is left of a frame. A manual clock and a
 * headless window system supply time and display values, so the expected sleeps and rates are
 * exact. The tests that set environment variables change state shared by the whole process and
 * unset them at the end.
 */
#include "gfx/frame_pace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/headless_window.h"

using namespace tovu::gfx;
using tovu::platform::FrameDuration;
using tovu::platform::FrameLimiter;
using tovu::platform::HeadlessWindowSystem;
using tovu::platform::ManualClock;

TEST(FramePace, CapParsing) {
  struct Case {
    const char* text;  // nullptr: absent
    bool given;
    uint64_t value;
  } cases[] = {
      {"0", true, 0},        {"+60", true, 60},   {"60", true, 60},      {"18446744073709551615", true, UINT64_MAX},
      {"-5", false, 0},      {"", false, 0},      {" 60", false, 0},     {"60 ", false, 0},
      {"60fps", false, 0},   {"+", false, 0},     {"1.5", false, 0},     {"18446744073709551616", false, 0},
      {nullptr, false, 0},   {"++1", false, 0},
  };
  for (const auto& t : cases) {
    // A string_view cannot be built from a null pointer, so the null row becomes nullopt here. Of
    // the two long numbers, 18446744073709551615 is the largest uint64_t, and one more must be
    // refused, not wrapped to 0.
    const auto v = parse_fps_cap(t.text ? std::optional<std::string_view>(t.text) : std::nullopt);
    EXPECT_EQ(v.has_value(), t.given) << (t.text ? t.text : "(absent)");
    if (t.given) {
      EXPECT_EQ(*v, t.value);
    }
  }
}

TEST(FramePace, Targets) {
  struct Case {
    std::optional<uint64_t> cap;
    bool vsync;
    int32_t refresh;
    // The period is rounded to whole nanoseconds after a single-precision division: 1/60 as a
    // float is about 0.01666666754, hence 16666668 and not 16666667. With neither a cap nor vsync
    // there is still a target, of 10000 ns.
    FrameDuration want;
  } cases[] = {
      {0, true, 60, {0, 10000}},          // "0" removes pacing even with vsync
      {1, false, 60, {1, 0}},             // exactly one second
      {3, false, 60, {0, 333333343}},     // single-precision 1/3
      {60, true, 144, {0, 16666668}},     // the cap wins over vsync
      {std::nullopt, true, 24, {0, 33333335}},  // below 31 Hz paces at 30
      {std::nullopt, true, 144, {0, 6944444}},
      {std::nullopt, true, 0, {0, 16666668}},   // unknown refresh: 60 Hz
      {std::nullopt, false, 144, {0, 10000}},
  };
  for (const auto& t : cases) {
    const auto d = frame_target(t.cap, t.vsync, t.refresh);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->seconds, t.want.seconds);
    EXPECT_EQ(d->nanos, t.want.nanos) << (t.cap ? *t.cap : 0) << " " << t.refresh;
  }
}

// 0.1 ns rounds to nothing. The last literal is too close to 1 for a float and becomes 1.0f, so
// the result is a full second with no nanos.
TEST(FramePace, DurationConversion) {
  EXPECT_EQ(tovu::platform::seconds_to_duration(1e-10f), (FrameDuration{0, 0}));
  EXPECT_EQ(tovu::platform::seconds_to_duration(2.5f), (FrameDuration{2, 500000000}));
  EXPECT_EQ(tovu::platform::seconds_to_duration(0.9999999999f), (FrameDuration{1, 0}));
}

TEST(FramePace, FramePaceReadsTheEnvironmentEachTime) {
  HeadlessWindowSystem sys;
  sys.set_display({1920, 1080, 24, 96, 32});
  std::string err;
  auto win = sys.open("t", 10, 10, {}, err);
  ASSERT_TRUE(win);
  EXPECT_EQ(win->limiter().target(), (FrameDuration{0, 4000000}));  // new-window default
  ::setenv("TOVU_FPS_CAP", "+50", 1);
  frame_pace(*win, true, sys);
  EXPECT_EQ(win->limiter().target(), (FrameDuration{0, 20000000}));
  ::setenv("TOVU_FPS_CAP", "abc", 1);
  // A cap that does not parse counts as absent, so vsync decides: 24 Hz, paced at 30.
  frame_pace(*win, true, sys);
  EXPECT_EQ(win->limiter().target(), (FrameDuration{0, 33333335}));
  ::unsetenv("TOVU_FPS_CAP");
  frame_pace(*win, false, sys);
  EXPECT_EQ(win->limiter().target(), (FrameDuration{0, 10000}));
}

TEST(FrameLimiter, SleepsUntilTargetAndNeverCatchesUp) {
  ManualClock clock;
  FrameLimiter lim;
  lim.set_target(FrameDuration{0, 16000000});
  lim.step(clock);  // first step only sets the reference
  EXPECT_TRUE(clock.sleeps().empty());
  clock.advance_ms(5);
  lim.step(clock);
  ASSERT_EQ(clock.sleeps().size(), 1u);
  EXPECT_EQ(clock.sleeps()[0], 11000000);
  clock.advance_ms(40);  // a late frame: no sleep
  lim.step(clock);
  EXPECT_EQ(clock.sleeps().size(), 1u);
  clock.advance_ms(10);  // measured from the end of the late frame
  lim.step(clock);
  // The late frame ran 24 ms over. Had that been carried forward, this 10 ms frame would not
  // sleep; instead it sleeps 16 - 10 = 6 ms.
  EXPECT_EQ(clock.sleeps().back(), 6000000);
  lim.set_target(std::nullopt);
  clock.advance_ms(1);
  lim.step(clock);
  EXPECT_EQ(clock.sleeps().size(), 2u);
}

TEST(DisplayMetrics, UnknownValuesGetDefaults) {
  HeadlessWindowSystem sys;
  // Sizes of zero or less become 1, and a refresh rate of 1 counts as unknown just as 0 does.
  sys.set_display({0, -4, 1, 0, 0});
  const DisplayMetrics d = window_set_dpi_aware(sys);
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(d.height, 1);
  EXPECT_EQ(d.refresh_hz, 60);
  EXPECT_EQ(d.dpi, 96);
  EXPECT_EQ(d.bits_per_pixel, 32);
  sys.set_display({2560, 1440, 144, 120, 24});
  const MonitorMetrics m = monitor_metrics(sys);
  EXPECT_EQ(m.width, 2560);
  EXPECT_EQ(m.refresh_hz, 144);
}

TEST(FpsMeter, PrintsAfter121PresentsThenEvery120) {
  ManualClock clock;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  FpsMeter meter(true, clock, out);
  for (int i = 0; i < 120; ++i) {
    meter.tick();
    clock.advance_ms(10);
  }
  EXPECT_EQ(std::ftell(out), 0);
  // The first tick only starts the timing, so 121 ticks span 120 intervals: 120 * 10 ms = 1200 ms,
  // or 100 fps. This tick also opens the next span, 120 * 20 ms = 2400 ms, or 50 fps.
  meter.tick();  // the 121st
  for (int i = 0; i < 120; ++i) {
    clock.advance_ms(20);
    meter.tick();
  }
  std::rewind(out);
  char buf[256] = {};
  std::string text(buf, std::fread(buf, 1, sizeof buf - 1, out));
  std::fclose(out);
  EXPECT_EQ(text,
            "[fps] 100.0 fps  (10.00 ms/frame, wall, 120 frames)\n"
            "[fps] 50.0 fps  (20.00 ms/frame, wall, 120 frames)\n");
  std::FILE* quiet = std::tmpfile();
  FpsMeter off(false, clock, quiet);
  // An enabled meter would have reported twice by now, at ticks 121 and 241.
  for (int i = 0; i < 300; ++i) off.tick();
  EXPECT_EQ(std::ftell(quiet), 0);
  std::fclose(quiet);
}

TEST(FpsMeter, EnvironmentSwitch) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const auto& t : cases) {
    if (t.value)
      ::setenv("TOVU_FPS", t.value, 1);
    else
      ::unsetenv("TOVU_FPS");
    EXPECT_EQ(FpsMeter::enabled_from_env(), t.on) << (t.value ? t.value : "(unset)");
  }
  ::unsetenv("TOVU_FPS");
}
