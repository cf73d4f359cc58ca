/*
 * Opens SDL game controllers and presents them as pads named by SDL's joystick instance id.
 * Creating a context needs the controller subsystem up first, then opens whatever is already
 * plugged in. From there next_event drains the hub's controller queue, opening and closing pads as
 * they come and go, and reports which pad was touched. Button and axis queries don't come from
 * those events: they read SDL's current state through the table of open controllers. Rumble
 * effects share that table, so they can outlive the context that started them.
 */
#include "platform_sdl/sdl_gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "platform_sdl/sdl_hub.h"

namespace tovu::platform {
namespace {

// The two triggers have no SDL button and land on INVALID here. pressed() answers them from their
// axes before it calls this.
SDL_GameControllerButton sdl_gamepad_to_sdl(PadButton b) {
  switch (b) {
    case PadButton::South: return SDL_CONTROLLER_BUTTON_A;
    case PadButton::East: return SDL_CONTROLLER_BUTTON_B;
    case PadButton::West: return SDL_CONTROLLER_BUTTON_X;
    case PadButton::North: return SDL_CONTROLLER_BUTTON_Y;
    case PadButton::LeftBumper: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case PadButton::RightBumper: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case PadButton::Select: return SDL_CONTROLLER_BUTTON_BACK;
    case PadButton::Start: return SDL_CONTROLLER_BUTTON_START;
    case PadButton::LeftStick: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
    case PadButton::RightStick: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
    case PadButton::DpadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case PadButton::DpadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case PadButton::DpadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case PadButton::DpadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    case PadButton::Guide: return SDL_CONTROLLER_BUTTON_GUIDE;
    default: return SDL_CONTROLLER_BUTTON_INVALID;
  }
}

// The raw range is lopsided, -32768 to 32767, so each half is divided by its own extent: -32768
// gives exactly -1 and 32767 exactly 1.
float axis_value(SDL_GameController* c, SDL_GameControllerAxis a) {
  const float v = static_cast<float>(SDL_GameControllerGetAxis(c, a));
  return v < 0 ? v / 32768.0f : v / 32767.0f;
}

// The open controllers, shared by a context and the effects it started, so
// an effect outliving its pad (unplugged, or the context gone) touches
// nothing.
struct OpenPads {
  // Each pointer is an open handle that the context must close. An entry has to leave the map when
  // its handle is closed, because a Rumble takes presence here as proof that the handle is usable.
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  // SDL plays one effect per controller: a new one replaces the one playing,
  // so only the newest effect of a pad may stop its motors.
  std::map<SDL_JoystickID, uint64_t> newest_effect;
  // Number of the last effect started on any pad. It is raised before use, so the first effect is
  // 1.
  uint64_t serial = 0;
};

class Rumble final : public RumbleEffect {
 public:
  Rumble(std::shared_ptr<OpenPads> pads, SDL_JoystickID id, uint64_t serial)
      : pads_(std::move(pads)), id_(id), serial_(serial) {}
  // Dropping the effect stops the motors if its pad is still open and no later effect took over.
  // With effects 1 and 2 started on one pad, destroying 1 finds 2 recorded and leaves the motors
  // running; destroying 2 stops them.
  ~Rumble() override {
    auto c = pads_->controllers.find(id_);
    auto newest = pads_->newest_effect.find(id_);
    if (c == pads_->controllers.end() || newest == pads_->newest_effect.end() || newest->second != serial_) return;
    SDL_GameControllerRumble(c->second, 0, 0, 0);
  }

 private:
  std::shared_ptr<OpenPads> pads_;
  SDL_JoystickID id_;
  uint64_t serial_;
};

// An effect of no length or no strength: nothing to play, nothing to stop.
class SilentRumble final : public RumbleEffect {};

class Context final : public GamepadContext {
 public:
  Context() {
    // These pads are announced again as ADDED events later; add() recognises them by id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) add(i);
  }
  ~Context() override {
    for (auto& [id, c] : pads_->controllers) SDL_GameControllerClose(c);
    // Effects may still hold the shared table, so the closed handles must not stay in it.
    pads_->controllers.clear();
  }

  std::vector<PadInfo> pads() override {
    std::vector<PadInfo> out;
    for (auto& [id, c] : pads_->controllers) {
      PadInfo p;
      p.id = static_cast<uint64_t>(id);
      const char* name = SDL_GameControllerName(c);
      p.name = name ? name : "";
      p.connected = SDL_GameControllerGetAttached(c) == SDL_TRUE;
      p.force_feedback = SDL_GameControllerHasRumble(c) == SDL_TRUE;
      // SDL allocates this string for the caller, who has to free it. Just its presence matters
      // here.
      char* mapping = SDL_GameControllerMapping(c);
      p.mapping = mapping ? "SdlMappings" : "None";
      if (mapping) SDL_free(mapping);
      out.push_back(std::move(p));
    }
    return out;
  }

  // Returns the id of the next pad that was plugged in, pressed, released or moved, or nullopt
  // once the queue is drained. SDL is pumped only when nothing is queued, so a backlog is worked
  // off first. Removals are handled on the way and not reported.
  std::optional<uint64_t> next_event() override {
    auto& q = SdlHub::get().controller_events();
    if (q.empty()) SdlHub::get().pump();
    while (!q.empty()) {
      const SDL_Event e = q.front();
      q.pop_front();
      switch (e.type) {
        // In an ADDED event "which" is a device index, as add() expects; in a REMOVED event it is
        // the instance id that keys the maps.
        case SDL_CONTROLLERDEVICEADDED: {
          // SDL also announces the pads that were there when the context
          // opened them: those were not touched, only a new pad counts.
          const std::optional<SDL_JoystickID> id = add(e.cdevice.which);
          if (id) return static_cast<uint64_t>(*id);
          break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
          auto it = pads_->controllers.find(e.cdevice.which);
          if (it != pads_->controllers.end()) {
            SDL_GameControllerClose(it->second);
            // From here on an effect still held for this pad finds no controller and does nothing
            // when destroyed.
            pads_->controllers.erase(it);
            pads_->newest_effect.erase(e.cdevice.which);
          }
          break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        // The id is passed on without a look at the table, so a later query for it may still find
        // no pad and answer false or 0.
        case SDL_CONTROLLERBUTTONUP: return static_cast<uint64_t>(e.cbutton.which);
        case SDL_CONTROLLERAXISMOTION: return static_cast<uint64_t>(e.caxis.which);
        default: break;
      }
    }
    return std::nullopt;
  }

  bool pressed(uint64_t pad, PadButton b) override {
    SDL_GameController* c = find(pad);
    if (!c) return false;
    // SDL reports triggers as axes, so more than half a pull counts as pressed: raw 16384 does,
    // 16383 does not.
    if (b == PadButton::LeftTrigger) return axis_value(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
    if (b == PadButton::RightTrigger) return axis_value(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    const SDL_GameControllerButton sb = sdl_gamepad_to_sdl(b);
    return sb != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, sb) == 1;
  }

  float axis(uint64_t pad, PadAxis a) override {
    SDL_GameController* c = find(pad);
    if (!c) return 0.0f;
    // Indexed by the value of PadAxis, so the order here must follow that enum.
    static constexpr SDL_GameControllerAxis kAxes[] = {
        SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    return axis_value(c, kAxes[static_cast<size_t>(a)]);
  }

  std::unique_ptr<RumbleEffect> play_rumble(uint64_t pad, uint16_t strong, uint16_t weak, uint32_t ticks) override {
    SDL_GameController* c = find(pad);
    if (!c) return nullptr;
    // SDL reads a length of 0 as "until stopped", and strengths of 0 as a
    // stop of whatever plays: neither is what such an effect means.
    if (ticks == 0 || (strong == 0 && weak == 0)) return std::make_unique<SilentRumble>();
    // A tick is 50 ms, so 20 ticks play for one second. The product is taken in 64 bits because a
    // large tick count would wrap in 32; it is then capped at the longest length SDL accepts.
    const uint64_t ms = static_cast<uint64_t>(ticks) * 50;
    if (SDL_GameControllerRumble(c, strong, weak, static_cast<Uint32>(std::min<uint64_t>(ms, 0xFFFFFFFFu))) != 0)
      return nullptr;
    const SDL_JoystickID id = static_cast<SDL_JoystickID>(pad);
    // Recorded only after SDL took the effect. A refused one leaves the earlier effect as the
    // newest, still able to stop its motors.
    const uint64_t serial = ++pads_->serial;
    pads_->newest_effect[id] = serial;
    return std::make_unique<Rumble>(pads_, id, serial);
  }

 private:
  // Opens a game controller; its id when it was not open yet.
  std::optional<SDL_JoystickID> add(int device_index) {
    if (!SDL_IsGameController(device_index)) return std::nullopt;
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return std::nullopt;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_->controllers.count(id)) {
      // SDL counts the opens of a controller, so this gives back the extra reference and leaves
      // the handle in the table open.
      SDL_GameControllerClose(c);
      return std::nullopt;
    }
    pads_->controllers[id] = c;
    return id;
  }
  SDL_GameController* find(uint64_t pad) {
    // The cast below would cut a larger number down to some other pad's id: 0x100000000 would
    // become 0.
    if (pad > static_cast<uint64_t>(INT32_MAX)) return nullptr;
    auto it = pads_->controllers.find(static_cast<SDL_JoystickID>(pad));
    return it == pads_->controllers.end() ? nullptr : it->second;
  }

  std::shared_ptr<OpenPads> pads_ = std::make_shared<OpenPads>();
};

class SdlGamepads final : public GamepadLibrary {
 public:
  std::string name() const override { return "SDL2"; }
  std::unique_ptr<GamepadContext> create() override {
    std::string error;
    // Must succeed before the Context is built, since its constructor enumerates the joysticks.
    // The error text is dropped; the caller just sees null.
    if (!SdlHub::get().init(SDL_INIT_GAMECONTROLLER, error)) return nullptr;
    SdlHub::get().init(SDL_INIT_HAPTIC, error);  // rumble is optional
    return std::make_unique<Context>();
  }
};

}  // namespace

std::unique_ptr<GamepadLibrary> make_sdl_gamepads() { return std::make_unique<SdlGamepads>(); }

}  // namespace tovu::platform
