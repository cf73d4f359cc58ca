/*
 * Simulates gamepads in memory. The library object, its contexts and its rumble effects share one
 * state, so a script call is visible to contexts that already exist. Button and axis changes wait
 * in a queue until next_event applies them one at a time, while connection changes and added pads
 * show at once.
 */
#include "platform/headless_gamepad.h"

#include <array>
#include <deque>

namespace tovu::platform {

struct HeadlessPadState {
  struct Pad {
    PadInfo info;
    std::array<bool, static_cast<size_t>(PadButton::Count)> buttons{};
    std::array<float, static_cast<size_t>(PadAxis::Count)> axes{};
  };
  struct Event {
    uint64_t pad;
    bool is_button;
    size_t index;
    float value;
  };
  bool fail = false;
  std::vector<Pad> pads;
  std::deque<Event> events;
  int started = 0, playing = 0;
  uint16_t strong = 0, weak = 0;
  uint32_t ticks = 0;

  // The pointer goes into the vector, so adding a pad can invalidate it; with duplicate ids the
  // first pad wins.
  Pad* find(uint64_t id) {
    for (Pad& p : pads)
      if (p.info.id == id) return &p;
    return nullptr;
  }
};

namespace {

class Effect final : public RumbleEffect {
 public:
  // Counts itself as playing for as long as it lives; the shared state keeps the count valid after
  // the library object is gone.
  explicit Effect(std::shared_ptr<HeadlessPadState> s) : s_(std::move(s)) { ++s_->playing; }
  ~Effect() override { --s_->playing; }

 private:
  std::shared_ptr<HeadlessPadState> s_;
};

class Context final : public GamepadContext {
 public:
  explicit Context(std::shared_ptr<HeadlessPadState> s) : s_(std::move(s)) {}
  std::vector<PadInfo> pads() override {
    std::vector<PadInfo> out;
    for (auto& p : s_->pads) out.push_back(p.info);
    return out;
  }
  std::optional<uint64_t> next_event() override {
    if (s_->events.empty()) return std::nullopt;
    auto e = s_->events.front();
    s_->events.pop_front();
    if (auto* p = s_->find(e.pad)) {
      if (e.is_button)
        p->buttons[e.index] = e.value != 0;
      else
        p->axes[e.index] = e.value;
    }
    // An event for an unknown pad is still consumed and its id reported.
    return e.pad;
  }
  bool pressed(uint64_t pad, PadButton b) override {
    auto* p = s_->find(pad);
    return p && p->buttons[static_cast<size_t>(b)];
  }
  float axis(uint64_t pad, PadAxis a) override {
    auto* p = s_->find(pad);
    return p ? p->axes[static_cast<size_t>(a)] : 0.0f;
  }
  std::unique_ptr<RumbleEffect> play_rumble(uint64_t pad, uint16_t strong, uint16_t weak, uint32_t ticks) override {
    auto* p = s_->find(pad);
    // Refused before the counters change, so a failed request leaves the last recorded rumble.
    if (!p || !p->info.force_feedback) return nullptr;
    ++s_->started;
    s_->strong = strong;
    s_->weak = weak;
    s_->ticks = ticks;
    return std::make_unique<Effect>(s_);
  }

 private:
  std::shared_ptr<HeadlessPadState> s_;
};

}  // namespace

HeadlessGamepads::HeadlessGamepads() : state_(std::make_shared<HeadlessPadState>()) {}
HeadlessGamepads::~HeadlessGamepads() = default;

std::unique_ptr<GamepadContext> HeadlessGamepads::create() {
  // The flag stays set until cleared and does not touch contexts already made.
  if (state_->fail) return nullptr;
  return std::make_unique<Context>(state_);
}
void HeadlessGamepads::fail_create(bool fail) { state_->fail = fail; }
void HeadlessGamepads::add_pad(uint64_t id, const std::string& name, bool ff) {
  HeadlessPadState::Pad p;
  p.info = PadInfo{id, name, true, ff, "SdlMappings"};
  state_->pads.push_back(p);
}
void HeadlessGamepads::set_button(uint64_t id, PadButton b, bool down) {
  // A button travels as 1 or 0 in the value that axes use; next_event turns non-zero into pressed.
  state_->events.push_back({id, true, static_cast<size_t>(b), down ? 1.0f : 0.0f});
}
void HeadlessGamepads::set_axis(uint64_t id, PadAxis a, float v) {
  state_->events.push_back({id, false, static_cast<size_t>(a), v});
}
void HeadlessGamepads::set_connected(uint64_t id, bool connected) {
  // Only the flag changes: button and axis values stay, and an unknown id is ignored.
  if (auto* p = state_->find(id)) p->info.connected = connected;
}
int HeadlessGamepads::rumbles_started() const { return state_->started; }
int HeadlessGamepads::rumbles_playing() const { return state_->playing; }
uint16_t HeadlessGamepads::last_strong() const { return state_->strong; }
uint16_t HeadlessGamepads::last_weak() const { return state_->weak; }
uint32_t HeadlessGamepads::last_ticks() const { return state_->ticks; }

}  // namespace tovu::platform
