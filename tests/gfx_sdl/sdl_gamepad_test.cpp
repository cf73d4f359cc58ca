// The SDL gamepad library with SDL's virtual game controllers: plugging and
// unplugging, buttons and axes, and rumble as the controller hears it. No
// display or device is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gfx/gamepad_state.h"
#include "platform/clock.h"
#include "platform_sdl/sdl_gamepad.h"

using namespace tovu::gfx;
using tovu::platform::ManualClock;
using tovu::platform::PadButton;

namespace {

using Motors = std::pair<uint16_t, uint16_t>;

// One virtual game controller; unplugged when it goes out of scope.
class VirtualPad {
 public:
  explicit VirtualPad(const char* name) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = name;
    d.userdata = &rumbles_;
    d.Rumble = [](void* user, Uint16 lo, Uint16 hi) {
      static_cast<std::vector<Motors>*>(user)->push_back({lo, hi});
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&d);
    joy_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    id_ = joy_ ? SDL_JoystickInstanceID(joy_) : -1;
  }
  ~VirtualPad() { unplug(); }

  bool ok() const { return joy_ != nullptr; }
  uint64_t id() const { return static_cast<uint64_t>(id_); }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0); }
  void axis(SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(joy_, a, v); }
  const std::vector<Motors>& rumbles() const { return rumbles_; }
  void unplug() {
    if (!joy_) return;
    SDL_JoystickClose(joy_);
    joy_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }

 private:
  SDL_Joystick* joy_ = nullptr;
  SDL_JoystickID id_ = -1;
  std::vector<Motors> rumbles_;
};

class SdlGamepads : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
  }
  std::unique_ptr<tovu::platform::GamepadLibrary> lib = tovu::platform::make_sdl_gamepads();
  ManualClock clock;
};

}  // namespace

TEST_F(SdlGamepads, PadsPresentAtStartAreNotTouches) {
  VirtualPad one("one"), two("two");
  ASSERT_TRUE(one.ok() && two.ok());
  auto ctx = lib->create();
  ASSERT_TRUE(ctx);
  const auto pads = ctx->pads();
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0].id, one.id());
  EXPECT_EQ(pads[0].name, "one");
  EXPECT_TRUE(pads[0].connected);
  EXPECT_TRUE(pads[0].force_feedback);
  EXPECT_EQ(pads[0].mapping, "SdlMappings");
  // SDL announces both pads again: neither was touched.
  EXPECT_EQ(ctx->next_event(), std::nullopt);
  two.button(SDL_CONTROLLER_BUTTON_B, true);
  std::optional<uint64_t> from;
  while (auto e = ctx->next_event()) from = e;
  EXPECT_EQ(from, two.id());
  EXPECT_TRUE(ctx->pressed(two.id(), PadButton::East));
  EXPECT_FALSE(ctx->pressed(one.id(), PadButton::East));
}

TEST_F(SdlGamepads, HotPlugButtonsAxesAndStart) {
  GamepadState state(*lib, clock);
  state.poll();
  EXPECT_FALSE(state.any());
  std::string list;
  state.status_text(list);
  EXPECT_EQ(list, "(no gamepads seen by SDL2 \xE2\x80\x94 try the controller's PC/X-input mode)\n");
  {
    VirtualPad pad("late");
    ASSERT_TRUE(pad.ok());
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -16384);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    state.poll();  // plugged in after the start: becomes the active pad
    EXPECT_FLOAT_EQ(state.axis("lx"), -0.5f);
    EXPECT_FLOAT_EQ(state.axis("r2"), 1.0f);
    EXPECT_TRUE(state.button("r2"));  // a trigger pulled past half way is a press
    EXPECT_FALSE(state.button("l2"));
    EXPECT_TRUE(state.start_edge());
    EXPECT_TRUE(state.any());
    state.poll();
    EXPECT_FALSE(state.start_edge());
    list.clear();
    state.status_text(list);
    EXPECT_EQ(list, "1: \"late\" connected=true rumble=true map=SdlMappings\n");
  }
  state.poll();  // unplugged
  EXPECT_FALSE(state.any());
  EXPECT_FALSE(state.button("start"));
  EXPECT_FLOAT_EQ(state.axis("lx"), 0.0f);
}

TEST_F(SdlGamepads, RumbleAsTheControllerHearsIt) {
  VirtualPad pad("buzz");
  ASSERT_TRUE(pad.ok());
  GamepadState state(*lib, clock);
  state.poll();
  // An effect of no length or no strength plays nothing and stops nothing.
  state.start_rumble(1000, 1000, 0);
  state.start_rumble(0, 0, 500);
  EXPECT_TRUE(pad.rumbles().empty());
  state.start_rumble(65535, 0, 5000);
  ASSERT_EQ(pad.rumbles(), (std::vector<Motors>{{65535, 0}}));
  clock.advance_ms(1000);
  state.start_rumble(0, 30000, 5000);  // replaces the first on SDL's one effect slot
  EXPECT_EQ(pad.rumbles().back(), (Motors{0, 30000}));
  clock.advance_ms(4100);
  state.poll();  // the first effect ends: the second keeps the motors
  EXPECT_EQ(state.rumbles_running(), 1u);
  EXPECT_EQ(pad.rumbles().size(), 2u);
  clock.advance_ms(1000);
  state.poll();
  EXPECT_EQ(state.rumbles_running(), 0u);
  EXPECT_EQ(pad.rumbles().back(), (Motors{0, 0}));
}

TEST_F(SdlGamepads, EffectOutlivesItsPad) {
  GamepadState state(*lib, clock);
  {
    VirtualPad pad("gone");
    ASSERT_TRUE(pad.ok());
    state.poll();
    state.start_rumble(40000, 40000, 5000);
    ASSERT_EQ(state.rumbles_running(), 1u);
  }
  state.poll();  // the pad goes away while its effect is still kept
  clock.advance_ms(6000);
  state.poll();  // dropping it must not reach the closed controller
  EXPECT_EQ(state.rumbles_running(), 0u);
}
