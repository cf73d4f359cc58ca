/*
 * Reads game controllers through two independent interfaces. GamepadState opens its library on the
 * first poll, status text or rumble, follows one active pad, and answers reads by name for that
 * pad; polling moves the active pad, updates the Start edge and drops finished rumble effects. The
 * free functions work on a PadInput instead, addressing pads by number and buttons by index. Their
 * readers answer false or zero while it has no runtime, and pad_poll has to run once per frame to
 * keep the state current.
 */
#include "gfx/gamepad_state.h"

#include <algorithm>
#include <cmath>

#include "text/ascii_case.h"

namespace tovu::gfx {
namespace {

using platform::PadAxis;
using platform::PadButton;

struct ButtonName {
  std::string_view name;
  PadButton button;
};
// Names are compared exactly here, so "A" is not found, unlike in pad_button_index.
constexpr ButtonName kButtons[] = {
    {"a", PadButton::South},          {"b", PadButton::East},          {"x", PadButton::West},
    {"y", PadButton::North},          {"l1", PadButton::LeftBumper},   {"r1", PadButton::RightBumper},
    {"l2", PadButton::LeftTrigger},   {"r2", PadButton::RightTrigger}, {"l3", PadButton::LeftStick},
    {"r3", PadButton::RightStick},    {"start", PadButton::Start},     {"select", PadButton::Select},
    {"dup", PadButton::DpadUp},       {"ddown", PadButton::DpadDown},  {"dleft", PadButton::DpadLeft},
    {"dright", PadButton::DpadRight},
};
// The buttons that any() tests; the two stick clicks are not among them.
constexpr PadButton kAnyButtons[] = {
    PadButton::South,       PadButton::East,         PadButton::West,   PadButton::North,  PadButton::LeftBumper,
    PadButton::RightBumper, PadButton::LeftTrigger,  PadButton::RightTrigger, PadButton::Start, PadButton::Select,
    PadButton::DpadUp,      PadButton::DpadDown,     PadButton::DpadLeft, PadButton::DpadRight,
};

struct PadName {
  std::string_view name;
  uint8_t index;
};
// Several names share one index. Entries are in lower case because pad_button_index lowers the
// name before comparing exactly.
constexpr PadName kPadNames[] = {
    {"a", 0},          {"south", 0},         {"cross", 0},        {"b", 1},           {"east", 1},
    {"circle", 1},     {"x", 2},             {"west", 2},         {"square", 2},      {"y", 3},
    {"north", 3},      {"triangle", 3},      {"lb", 4},           {"l1", 4},          {"left_shoulder", 4},
    {"rb", 5},         {"r1", 5},            {"right_shoulder", 5}, {"lt", 6},        {"l2", 6},
    {"left_trigger", 6}, {"rt", 7},          {"r2", 7},           {"right_trigger", 7}, {"back", 8},
    {"view", 8},       {"share", 8},         {"select", 8},       {"start", 9},       {"menu", 9},
    {"options", 9},    {"d\xC3\xA9marrer", 9}, {"\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C", 9},
    {"home", 10},      {"guide", 10},        {"l3", 11},          {"left_stick", 11}, {"r3", 12},
    {"right_stick", 12}, {"up", 13},         {"dpad_up", 13},     {"down", 14},       {"dpad_down", 14},
    {"left", 15},      {"dpad_left", 15},    {"right", 16},       {"dpad_right", 16},
};

}  // namespace

// Opens the library once and picks the starting pad. After a failure ctx_ stays null, so the next
// call tries again.
bool GamepadState::ensure() {
  if (ctx_) return true;
  ctx_ = lib_.create();
  if (!ctx_) return false;
  // The first pad listed as connected; an unplugged one still listed is passed over.
  active_.reset();
  for (const platform::PadInfo& p : ctx_->pads())
    if (p.connected) {
      active_ = p.id;
      break;
    }
  effects_.clear();
  start_edge_ = start_prev_ = false;
  return true;
}

void GamepadState::poll() {
  if (!ensure()) return;
  while (std::optional<uint64_t> pad = ctx_->next_event()) active_ = *pad;
  // The loop above leaves the pad of the latest event active, so whichever pad was used last takes
  // over. With none active yet, the first listed pad is taken, connected or not.
  if (!active_) {
    const std::vector<platform::PadInfo> pads = ctx_->pads();
    if (!pads.empty()) active_ = pads.front().id;
  }
  if (active_) {
    const bool s = ctx_->pressed(*active_, PadButton::Start);
    // True for the single poll at which Start goes down; holding it gives false from the next poll
    // on.
    start_edge_ = s && !start_prev_;
    start_prev_ = s;
  } else {
    start_edge_ = start_prev_ = false;
  }
  const int64_t now = clock_.monotonic_ns();
  // Effect handles are owned here until their expiry has passed, and destroyed by this erase.
  std::erase_if(effects_, [&](const Running& r) { return r.expiry_ns <= now; });
}

// The reads never open the library: before the first poll, list or rumble
// they answer nothing, even with a pad connected.
bool GamepadState::any() {
  if (!ctx_ || !active_) return false;
  for (PadButton b : kAnyButtons)
    if (ctx_->pressed(*active_, b)) return true;
  return false;
}

// Appends one numbered line per pad, or a single line if the library fails to open or lists none;
// text already in out is kept.
void GamepadState::status_text(std::string& out) {
  if (!ensure()) {
    out.append("(").append(lib_.name()).append(" failed to initialise)\n");
    return;
  }
  const std::vector<platform::PadInfo> pads = ctx_->pads();
  int n = 1;
  for (const platform::PadInfo& p : pads) {
    out.append(std::to_string(n++)).append(": \"").append(p.name).append("\" connected=");
    out.append(p.connected ? "true" : "false").append(" rumble=").append(p.force_feedback ? "true" : "false");
    out.append(" map=").append(p.mapping).append("\n");
  }
  if (pads.empty())
    out.append("(no gamepads seen by ").append(lib_.name()).append(" \xE2\x80\x94 try the controller's PC/X-input mode)\n");
}

// Does nothing when no pad is active, when the active pad is no longer listed, or when it reports
// no force feedback.
void GamepadState::start_rumble(uint16_t strong, uint16_t weak, uint32_t duration_ms) {
  if (!ensure() || !active_) return;
  bool ff = false;
  for (const platform::PadInfo& p : ctx_->pads())
    if (p.id == *active_) ff = p.force_feedback;
  if (!ff) return;
  // Rounds up to steps of 50 ms: 1 and 50 give 1, 51 gives 2. Subtracting first avoids the 32-bit
  // overflow that adding 49 could cause near the largest duration.
  const uint32_t ticks = duration_ms == 0 ? 0 : (duration_ms - 1) / 50 + 1;
  std::unique_ptr<platform::RumbleEffect> effect = ctx_->play_rumble(*active_, strong, weak, ticks);
  if (!effect) return;
  // The extra 50 ms outlasts the rounding above: 120 ms plays as 3 steps, 150 ms, and expires
  // after 170 ms. Widening to 64 bits first keeps the nanosecond product from overflowing.
  const int64_t expiry = clock_.monotonic_ns() + (static_cast<int64_t>(duration_ms) + 50) * 1000000;
  effects_.push_back({std::move(effect), expiry});
}

bool GamepadState::button(std::string_view name) {
  if (!ctx_ || !active_) return false;
  for (const ButtonName& b : kButtons)
    if (b.name == name) return ctx_->pressed(*active_, b.button);
  return false;
}

float GamepadState::axis(std::string_view name) {
  if (!ctx_ || !active_) return 0.0f;
  // "l2" and "r2" are also button names; here they give the trigger's axis value, not a pressed
  // state.
  static constexpr std::pair<std::string_view, PadAxis> kAxes[] = {
      {"lx", PadAxis::LeftX},  {"ly", PadAxis::LeftY},       {"rx", PadAxis::RightX},
      {"ry", PadAxis::RightY}, {"l2", PadAxis::LeftTrigger}, {"r2", PadAxis::RightTrigger}};
  for (const auto& [n, a] : kAxes)
    if (n == name) return ctx_->axis(*active_, a);
  return 0.0f;
}

uint16_t rumble_magnitude(float s) {
  // Checked first because clamp lets NaN through, and converting NaN to an integer is undefined.
  // In range the result is truncated: 0.5 gives 32767.
  if (std::isnan(s)) return 0;
  const float v = std::clamp(std::clamp(s, 0.0f, 1.0f) * 65535.0f, 0.0f, 65535.0f);
  return static_cast<uint16_t>(v);
}

uint32_t rumble_duration_ms(double ms) {
  // The negated test catches NaN as well as zero and negative values. A fraction below 1 ms also
  // ends as 0, through the truncating cast.
  if (!(ms > 0)) return 0;
  return ms >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(ms);
}

std::optional<uint8_t> pad_button_index(std::string_view name) {
  const std::string lower = text::ascii_lower(name);
  for (const PadName& p : kPadNames)
    if (p.name == lower) return p.index;
  return std::nullopt;
}

std::unique_ptr<PadRuntime> input_library_init() { return nullptr; }

uint64_t pad_poll(PadInput& input) {
  if (!input.runtime) {
    input.runtime = input_library_init();
    if (!input.runtime) return 0;
  }
  input.runtime->frame_reset();
  input.runtime->pump_events();
  // The timers advance by a fixed 1/60 per call, so they follow the number of polls and not the
  // clock.
  input.runtime->update_timers(1.0f / 60.0f);
  return input.runtime->pad_count();
}

bool pad_button_held(const PadInput& in, uint64_t pad, uint8_t index) {
  // The order of the tests matters: the runtime must exist and the pad number must be below
  // pad_records() before held is asked.
  return in.runtime && pad < in.runtime->pad_records() && in.runtime->held(static_cast<size_t>(pad), index);
}

// True only while the button is held now and was not held before, so a button kept down does not
// count as pressed again.
bool pad_button_pressed(const PadInput& in, uint64_t pad, uint8_t index) {
  return in.runtime && pad < in.runtime->pad_records() && in.runtime->held(static_cast<size_t>(pad), index) &&
         !in.runtime->held_before(static_cast<size_t>(pad), index);
}

double pad_axis_value(const PadInput& in, uint64_t pad, uint8_t axis) {
  if (!in.runtime || pad >= in.runtime->pad_records()) return 0.0;
  return static_cast<double>(in.runtime->axis(static_cast<size_t>(pad), axis));
}

bool pad_connected(const PadInput& in, uint64_t pad) {
  return in.runtime && in.runtime->connected_pad(static_cast<uint8_t>(pad & 0xFF));
}

uint64_t pad_count(const PadInput& in) { return in.runtime ? in.runtime->pad_count() : 0; }

}  // namespace tovu::gfx
