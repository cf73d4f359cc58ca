/*
 * Answers power and idle questions from the power-supply directory and the monotonic clock.
 * Callers take system_state(), which gives the override when one is set and otherwise one shared
 * reader, and pass it to on_battery or idle_seconds. Those two turn missing answers into definite
 * ones.
 */
#include "platform/system_state.h"

#include <time.h>

#include <filesystem>
#include <fstream>

namespace tovu::platform {

namespace {

// A file that is missing or cannot be read gives an empty string, the same as an empty first line.
std::string read_first_line(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

const SystemState* g_override = nullptr;

}  // namespace

// A "Mains" (or USB-C) supply tells whether the line is online. Without one,
// a discharging battery means the line is offline; a machine with no supply
// entries at all answers "not known".
std::optional<std::uint8_t> LinuxSystemState::ac_line_status() const {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir_, ec);
    if (ec) return std::nullopt;
    bool any_mains = false, mains_online = false, battery_seen = false, discharging = false;
    for (const auto& entry : it) {
        std::string type = read_first_line(entry.path() / "type");
        if (type == "Mains" || type == "USB" || type == "USB_C") {
            std::string online = read_first_line(entry.path() / "online");
            // A supply without a readable value is skipped, so it cannot pass for an offline line
            // and a battery may still decide.
            if (online.empty()) continue;
            any_mains = true;
            if (online == "1") mains_online = true;
        } else if (type == "Battery") {
            battery_seen = true;
            if (read_first_line(entry.path() / "status") == "Discharging") discharging = true;
        }
    }
    if (any_mains) return mains_online ? 1 : 0;
    // A battery in any state but Discharging, an unreadable one included, counts as mains online.
    if (battery_seen) return discharging ? 0 : 1;
    return 255;
}

std::uint32_t LinuxSystemState::tick_count() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

const SystemState& system_state() {
    static const LinuxSystemState real;
    return g_override ? *g_override : real;
}

// Only the pointer is kept, so the object must live until it is replaced or reset.
void set_system_state(const SystemState* s) { g_override = s; }

bool on_battery(const SystemState& s) {
    auto ac = s.ac_line_status();
    return ac.has_value() && *ac == 0;
}

double idle_seconds(const SystemState& s) {
    auto last = s.last_input_tick();
    if (!last) return 1000000000.0;
    // With the last input at 4294967290 and the counter now at 10, the difference is 16, which
    // gives 0.016 seconds.
    std::uint32_t elapsed = s.tick_count() - *last;  // unsigned: right across the counter's wrap
    return elapsed / 1000.0;
}

}  // namespace tovu::platform
