#pragma once
// The one SDL event queue of the process, shared by the windows and the
// gamepads: every pump routes window, keyboard and mouse events to the
// window they belong to (applied at that window's next present) and keeps
// controller events for the gamepad library.
#include <SDL.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tovu::platform {

struct SdlWindowInbox {
  std::vector<SDL_Event> events;
};

class SdlHub {
 public:
  static SdlHub& get();
  // Initialises an SDL subsystem once; false with the SDL error on failure.
  bool init(Uint32 flags, std::string& error);
  void pump();

  void attach(Uint32 window_id, SdlWindowInbox* inbox) { inboxes_[window_id] = inbox; }
  void detach(Uint32 window_id) { inboxes_.erase(window_id); }
  std::deque<SDL_Event>& controller_events() { return controller_events_; }

  // The instantaneous keyboard by virtual-key code.
  uint16_t async_key_state(uint8_t vk);

  // The cursor display counter: one for the process, as the system keeps it,
  // so hiding nests across window replacements. Shown while >= 0.
  int& cursor_counter() { return cursor_counter_; }

 private:
  std::map<Uint32, SdlWindowInbox*> inboxes_;
  std::deque<SDL_Event> controller_events_;
  std::array<bool, 256> down_{};
  std::array<bool, 256> pressed_since_{};
  int cursor_counter_ = 0;
};

}  // namespace tovu::platform
