/*
 * Drives GamepadState with a headless pad library and a manual clock, then checks the button-name
 * table and the queries made when no pad runtime is present. Presses and axis moves queue in the
 * library until poll() applies them and makes the pad they came from the active one, whose state
 * the reads then report. The clock decides when a rumble is over, and poll() is what ends it.
 */
#include "gfx/gamepad_state.h"

#include <gtest/gtest.h>

#include "platform/headless_gamepad.h"

using namespace tovu::gfx;
using tovu::platform::HeadlessGamepads;
using tovu::platform::ManualClock;
using tovu::platform::PadAxis;
using tovu::platform::PadButton;

TEST(GamepadState, ActivePadFollowsLastTouched) {
  HeadlessGamepads lib;
  ManualClock clock;
  lib.add_pad(1, "one");
  lib.add_pad(2, "two");
  GamepadState pads(lib, clock);
  lib.set_button(1, PadButton::South, true);
  lib.set_button(1, PadButton::South, false);
  EXPECT_FALSE(pads.any());  // no poll yet: the library is not open
  // Events apply in the order they were queued, so this press comes last and makes pad 2 active,
  // although pad 1 was touched first.
  lib.set_button(2, PadButton::East, true);
  pads.poll();
  EXPECT_TRUE(pads.any());
  EXPECT_TRUE(pads.button("b"));
  EXPECT_FALSE(pads.button("B"));  // case-sensitive
  EXPECT_FALSE(pads.button("banana"));
  lib.set_axis(1, PadAxis::LeftX, -0.5f);
  pads.poll();
  // Pad 1's South was already released, and a moved stick does not count for any().
  EXPECT_FALSE(pads.any());  // pad 1 is active now
  EXPECT_FLOAT_EQ(pads.axis("lx"), -0.5f);
  EXPECT_FLOAT_EQ(pads.axis("lz"), 0.0f);
}

// Reads never open the library; a poll, a list or a rumble does.
TEST(GamepadState, ReadsBeforeTheFirstPollDoNotOpenTheLibrary) {
  HeadlessGamepads lib;
  ManualClock clock;
  lib.add_pad(1, "pad");
  GamepadState pads(lib, clock);
  EXPECT_FALSE(pads.button("a"));
  EXPECT_FLOAT_EQ(pads.axis("lx"), 0.0f);
  EXPECT_FALSE(pads.any());
  EXPECT_FALSE(pads.start_edge());
  // Had a read opened it, this poll would find the library open and apply the press.
  lib.fail_create(true);
  lib.set_button(1, PadButton::South, true);
  // The failed open loses nothing: the press stays queued in the library until a later poll
  // applies it.
  pads.poll();
  EXPECT_FALSE(pads.button("a"));
  // The list opens it; the reads then follow the first listed pad's stored state.
  lib.fail_create(false);
  std::string s;
  pads.status_text(s);
  EXPECT_FALSE(pads.button("a"));  // the press is still queued
  pads.poll();
  EXPECT_TRUE(pads.button("a"));
}

// Opening the library takes the first pad listed as connected: the rumble
// goes to the plugged pad, not to the unplugged one listed before it.
TEST(GamepadState, OpeningPassesOverUnpluggedPads) {
  HeadlessGamepads lib;
  ManualClock clock;
  // The false argument means no force feedback. Had this pad been chosen, no rumble would start,
  // so a count of 1 proves that pad 2 was taken.
  lib.add_pad(1, "unplugged", false);
  lib.add_pad(2, "plugged");
  lib.set_connected(1, false);
  GamepadState pads(lib, clock);
  pads.start_rumble(100, 200, 100);
  EXPECT_EQ(lib.rumbles_started(), 1);
  EXPECT_EQ(lib.last_strong(), 100);
}

TEST(GamepadState, AnyCountsFourteenButtons) {
  HeadlessGamepads lib;
  ManualClock clock;
  lib.add_pad(7, "pad");
  GamepadState pads(lib, clock);
  lib.set_button(7, PadButton::LeftStick, true);
  pads.poll();
  // A stick click can be read by name but is not among the buttons any() counts; a d-pad direction
  // is.
  EXPECT_FALSE(pads.any());
  EXPECT_TRUE(pads.button("l3"));
  lib.set_button(7, PadButton::DpadRight, true);
  pads.poll();
  EXPECT_TRUE(pads.any());
}

TEST(GamepadState, StartEdgeOncePerPress) {
  HeadlessGamepads lib;
  ManualClock clock;
  lib.add_pad(1, "pad");
  GamepadState pads(lib, clock);
  lib.set_button(1, PadButton::Start, true);
  bool edges[3];
  for (bool& e : edges) {
    pads.poll();
    // The button stays down throughout, so only the poll that sees it go from up to down reports
    // an edge.
    e = pads.start_edge();
  }
  EXPECT_TRUE(edges[0]);
  EXPECT_FALSE(edges[1]);
  EXPECT_FALSE(edges[2]);
}

TEST(GamepadState, RumbleTicksAndExpiry) {
  HeadlessGamepads lib;
  ManualClock clock;
  lib.add_pad(1, "pad");
  GamepadState pads(lib, clock);
  // Magnitudes outside 0 to 1 are clamped before they are scaled to 16 bits.
  pads.start_rumble(rumble_magnitude(2.0f), rumble_magnitude(-1.0f), 120);
  EXPECT_EQ(lib.last_ticks(), 3u);
  EXPECT_EQ(lib.last_strong(), 65535);
  EXPECT_EQ(lib.last_weak(), 0);
  // A rumble ends 50 ms after its requested duration: 120 + 50 = 170 ms, so it still plays at 169.
  // A zero duration gets 0 ticks yet follows the same rule and plays until 50 ms have passed.
  clock.advance_ms(169);
  pads.poll();
  EXPECT_EQ(lib.rumbles_playing(), 1);
  clock.advance_ms(1);
  pads.poll();
  EXPECT_EQ(lib.rumbles_playing(), 0);
  pads.start_rumble(100, 100, 0);
  EXPECT_EQ(lib.last_ticks(), 0u);
  clock.advance_ms(49);
  pads.poll();
  EXPECT_EQ(lib.rumbles_playing(), 1);
  clock.advance_ms(1);
  pads.poll();
  EXPECT_EQ(lib.rumbles_playing(), 0);
  // 0.5 * 65535 is 32767.5, and the fraction is dropped.
  EXPECT_EQ(rumble_magnitude(0.5f), 32767);
  EXPECT_EQ(rumble_duration_ms(-3), 0u);
  // Durations saturate instead of wrapping: negative gives 0, too large gives the biggest
  // uint32_t.
  EXPECT_EQ(rumble_duration_ms(1e20), 4294967295u);
}

TEST(GamepadState, NoForceFeedbackIgnoresRumble) {
  HeadlessGamepads lib;
  ManualClock clock;
  lib.add_pad(1, "pad", false);
  GamepadState pads(lib, clock);
  pads.start_rumble(1000, 1000, 100);
  EXPECT_EQ(lib.rumbles_started(), 0);
}

TEST(GamepadState, StatusText) {
  HeadlessGamepads lib;
  ManualClock clock;
  {
    GamepadState pads(lib, clock);
    std::string s;
    pads.status_text(s);
    EXPECT_EQ(s, "(no gamepads seen by headless \xE2\x80\x94 try the controller's PC/X-input mode)\n");
  }
  lib.add_pad(3, "Pad A");
  lib.add_pad(4, "Pad B", false);
  GamepadState pads(lib, clock);
  // The x already in the string must survive, since status_text appends. Pads are numbered by
  // their place in the list, from 1, not by their ids 3 and 4.
  std::string s = "x";
  pads.status_text(s);
  EXPECT_EQ(s,
            "x1: \"Pad A\" connected=true rumble=true map=SdlMappings\n"
            "2: \"Pad B\" connected=true rumble=false map=SdlMappings\n");
  HeadlessGamepads broken;
  broken.fail_create(true);
  GamepadState none(broken, clock);
  std::string f;
  none.status_text(f);
  EXPECT_EQ(f, "(headless failed to initialise)\n");
  none.poll();
  EXPECT_FALSE(none.any());
  EXPECT_FALSE(none.start_edge());
  // Tried again at every use until the library starts.
  broken.fail_create(false);
  broken.add_pad(9, "late");
  broken.set_button(9, PadButton::North, true);
  none.poll();
  EXPECT_TRUE(none.button("y"));
}

TEST(PadButtons, Names) {
  struct Case {
    const char* name;
    int index;
  } cases[] = {
      {"START", 9},   {"A", 0},        {"Select", 8},    {"start ", -1},   {"cross", 0},    {"circle", 1},
      {"square", 2},  {"triangle", 3}, {"l1", 4},        {"RB", 5},        {"lt", 6},       {"r2", 7},
      {"share", 8},   {"options", 9},  {"d\xC3\xA9marrer", 9}, {"D\xC3\x89MARRER", -1},
      {"\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C", 9}, {"guide", 10}, {"left_stick", 11},
      {"r3", 12},     {"dpad_up", 13}, {"down", 14},     {"left", 15},     {"dpad_right", 16}, {"banana", -1},
  };
  // ASCII letters match in either case, unlike in GamepadState::button, but other bytes must match
  // exactly: the form with \xC3\x89 finds nothing. Spaces are not trimmed. An index of -1 marks a
  // name that must give no result.
  for (const auto& t : cases) {
    const auto i = pad_button_index(t.name);
    if (t.index < 0)
      EXPECT_FALSE(i.has_value()) << t.name;
    else
      EXPECT_EQ(i, t.index) << t.name;
  }
}

TEST(PadRuntime, AbsentRuntimeAnswersNothing) {
  PadInput in;
  EXPECT_EQ(pad_poll(in), 0u);
  // Polling again after a poll that found no runtime gives the same answer, and the queries below
  // return false or zero even for pad numbers such as 7 and 256.
  EXPECT_EQ(pad_poll(in), 0u);
  EXPECT_FALSE(in.runtime);
  EXPECT_FALSE(pad_button_held(in, 0, 0));
  EXPECT_FALSE(pad_button_pressed(in, 0, 0));
  EXPECT_EQ(pad_axis_value(in, 7, 0), 0.0);
  EXPECT_FALSE(pad_connected(in, 256));
  EXPECT_EQ(pad_count(in), 0u);
}
