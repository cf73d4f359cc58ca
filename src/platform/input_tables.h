#pragma once
// The key and mouse tables a window keeps between two updates, fed with its
// input events in order. A program polls these tables once a frame, so a
// press and a release of the same key or button within one update would
// cancel out and never be seen: an event that would change again what this
// update already changed is refused, and the window keeps it, and every
// event behind it, for its next update. Every press and every release thus
// reaches the program, in order, one frame apart at most. A release that
// follows another key's press in the same update waits too: a chord such as
// Ctrl+Z whose Ctrl comes up a moment after the Z went down is seen with
// Ctrl still held, as it was when Z went down.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace tovu::platform {

class InputTables {
 public:
  static constexpr double kRepeatDelay = 0.25;
  static constexpr double kRepeatInterval = 0.05;

  // Starts an update: nothing went down yet, no wheel movement.
  void begin_update() {
    went_down_.fill(false);
    typed_.fill(false);
    key_changed_.fill(false);
    any_key_went_down_ = false;
    button_changed_.fill(false);
    any_button_changed_ = false;
    pressed_.clear();
    scroll_ = 0;
  }

  // False when the key already changed in this update, or when it comes up
  // after another key went down in it: the event waits.
  bool key(uint8_t vk, bool down, double now) {
    if (down == down_[vk]) return true;
    if (key_changed_[vk]) return false;
    if (!down && any_key_went_down_) return false;
    key_changed_[vk] = true;
    if (down) {
      any_key_went_down_ = true;
      went_down_[vk] = typed_[vk] = true;
      first_down_[vk] = last_repeat_[vk] = now;
    }
    down_[vk] = down;
    return true;
  }

  // False when the button already changed in this update: the event waits.
  bool button(MouseButton b, bool down) {
    const auto i = static_cast<size_t>(b);
    if (down == buttons_[i]) return true;
    if (button_changed_[i]) return false;
    button_changed_[i] = true;
    any_button_changed_ = true;
    buttons_[i] = down;
    return true;
  }

  // False when a button already changed in this update and the pointer
  // would leave the place of that change: the move waits.
  bool move(float x, float y) {
    if (x == mx_ && y == my_) return true;
    if (any_button_changed_) return false;
    mx_ = x;
    my_ = y;
    return true;
  }
  void scroll(float amount) { scroll_ += amount; }
  // The window lost the keyboard: no key stays held.
  void release_keys() { down_.fill(false); }

  // Ends an update: the keys typed in it, then the auto-repeats now due.
  void end_update(double now) {
    for (int vk = 0; vk < 256; ++vk) {
      if (typed_[vk]) {
        pressed_.push_back(static_cast<uint8_t>(vk));
      } else if (down_[vk] && now - first_down_[vk] >= kRepeatDelay && now - last_repeat_[vk] >= kRepeatInterval) {
        last_repeat_[vk] = now;
        pressed_.push_back(static_cast<uint8_t>(vk));
      }
    }
  }

  bool key_down(uint8_t vk) const { return down_[vk]; }
  bool key_went_down(uint8_t vk) const { return went_down_[vk]; }
  const std::vector<uint8_t>& keys_pressed() const { return pressed_; }
  bool mouse_button(MouseButton b) const { return buttons_[static_cast<size_t>(b)]; }
  float mouse_x() const { return mx_; }
  float mouse_y() const { return my_; }
  float scroll_amount() const { return scroll_; }

 private:
  std::array<bool, 256> down_{}, went_down_{}, typed_{}, key_changed_{};
  std::array<double, 256> first_down_{}, last_repeat_{};
  std::vector<uint8_t> pressed_;
  float mx_ = 0, my_ = 0, scroll_ = 0;
  std::array<bool, 3> buttons_{}, button_changed_{};
  bool any_button_changed_ = false;
  bool any_key_went_down_ = false;
};

}  // namespace tovu::platform
