// Power and user-activity state of the machine, behind an interface so that
// tests can feed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tovu::platform {

class SystemState {
public:
    virtual ~SystemState() = default;
    // Mains power: 0 offline, 1 online, 255 not known; nothing when the
    // query fails.
    virtual std::optional<std::uint8_t> ac_line_status() const = 0;
    // Millisecond tick (wrapping at 2^32) of the user's last keyboard or mouse
    // input; nothing when it cannot be asked (no display).
    virtual std::optional<std::uint32_t> last_input_tick() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32.
    virtual std::uint32_t tick_count() const = 0;
};

// Reads the power supplies under `power_supply_dir` (normally
// /sys/class/power_supply). There is no display server connection here, so
// the last input time is never known.
class LinuxSystemState final : public SystemState {
public:
    explicit LinuxSystemState(std::string power_supply_dir = "/sys/class/power_supply")
        : dir_(std::move(power_supply_dir)) {}
    std::optional<std::uint8_t> ac_line_status() const override;
    std::optional<std::uint32_t> last_input_tick() const override { return std::nullopt; }
    std::uint32_t tick_count() const override;

private:
    std::string dir_;
};

class FakeSystemState final : public SystemState {
public:
    std::optional<std::uint8_t> ac_line = 1;
    std::optional<std::uint32_t> last_input;
    std::uint32_t now = 0;
    std::optional<std::uint8_t> ac_line_status() const override { return ac_line; }
    std::optional<std::uint32_t> last_input_tick() const override { return last_input; }
    std::uint32_t tick_count() const override { return now; }
};

// The process's system state; tests may replace it (nullptr restores the
// real one). Not synchronised: set it before other threads ask.
const SystemState& system_state();
void set_system_state(const SystemState* s);

// The two answers programs see: on battery only when the mains line is
// known to be offline; idle seconds, or 1,000,000,000 when unknown.
bool on_battery(const SystemState& s);
double idle_seconds(const SystemState& s);

}  // namespace tovu::platform
