#include "platform_sdl/sdl_gamepad.h"

#include <SDL.h>

#include <map>

#include "platform_sdl/sdl_hub.h"

namespace tovu::platform {
namespace {

SDL_GameControllerButton to_sdl(PadButton b) {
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
    default: return SDL_CONTROLLER_BUTTON_INVALID;
  }
}

float axis_value(SDL_GameController* c, SDL_GameControllerAxis a) {
  const float v = static_cast<float>(SDL_GameControllerGetAxis(c, a));
  return v < 0 ? v / 32768.0f : v / 32767.0f;
}

class Rumble final : public RumbleEffect {
 public:
  explicit Rumble(SDL_GameController* c) : c_(c) {}
  ~Rumble() override { SDL_GameControllerRumble(c_, 0, 0, 0); }

 private:
  SDL_GameController* c_;
};

class Context final : public GamepadContext {
 public:
  Context() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) add(i);
  }
  ~Context() override {
    for (auto& [id, c] : pads_) SDL_GameControllerClose(c);
  }

  std::vector<PadInfo> pads() override {
    std::vector<PadInfo> out;
    for (auto& [id, c] : pads_) {
      PadInfo p;
      p.id = static_cast<uint64_t>(id);
      const char* name = SDL_GameControllerName(c);
      p.name = name ? name : "";
      p.connected = SDL_GameControllerGetAttached(c) == SDL_TRUE;
      p.force_feedback = SDL_GameControllerHasRumble(c) == SDL_TRUE;
      char* mapping = SDL_GameControllerMapping(c);
      p.mapping = mapping ? "SdlMappings" : "None";
      if (mapping) SDL_free(mapping);
      out.push_back(std::move(p));
    }
    return out;
  }

  std::optional<uint64_t> next_event() override {
    auto& q = SdlHub::get().controller_events();
    if (q.empty()) SdlHub::get().pump();
    while (!q.empty()) {
      const SDL_Event e = q.front();
      q.pop_front();
      switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
          const SDL_JoystickID id = add(e.cdevice.which);
          if (id >= 0) return static_cast<uint64_t>(id);
          break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
          auto it = pads_.find(e.cdevice.which);
          if (it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
          }
          break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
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
    if (b == PadButton::LeftTrigger) return axis_value(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
    if (b == PadButton::RightTrigger) return axis_value(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    const SDL_GameControllerButton sb = to_sdl(b);
    return sb != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, sb) == 1;
  }

  float axis(uint64_t pad, PadAxis a) override {
    SDL_GameController* c = find(pad);
    if (!c) return 0.0f;
    static constexpr SDL_GameControllerAxis kAxes[] = {
        SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    return axis_value(c, kAxes[static_cast<size_t>(a)]);
  }

  std::unique_ptr<RumbleEffect> play_rumble(uint64_t pad, uint16_t strong, uint16_t weak, uint32_t ticks) override {
    SDL_GameController* c = find(pad);
    if (!c) return nullptr;
    const uint64_t ms = static_cast<uint64_t>(ticks) * 50;
    if (SDL_GameControllerRumble(c, strong, weak, static_cast<Uint32>(std::min<uint64_t>(ms, 0xFFFFFFFFu))) != 0)
      return nullptr;
    return std::make_unique<Rumble>(c);
  }

 private:
  SDL_JoystickID add(int device_index) {
    if (!SDL_IsGameController(device_index)) return -1;
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return -1;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.count(id)) {
      SDL_GameControllerClose(c);
      return id;
    }
    pads_[id] = c;
    return id;
  }
  SDL_GameController* find(uint64_t pad) {
    auto it = pads_.find(static_cast<SDL_JoystickID>(pad));
    return it == pads_.end() ? nullptr : it->second;
  }

  std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

class SdlGamepads final : public GamepadLibrary {
 public:
  std::string name() const override { return "SDL2"; }
  std::unique_ptr<GamepadContext> create() override {
    std::string error;
    if (!SdlHub::get().init(SDL_INIT_GAMECONTROLLER, error)) return nullptr;
    SdlHub::get().init(SDL_INIT_HAPTIC, error);  // rumble is optional
    return std::make_unique<Context>();
  }
};

}  // namespace

std::unique_ptr<GamepadLibrary> make_sdl_gamepads() { return std::make_unique<SdlGamepads>(); }

}  // namespace tovu::platform
