// Tests of built-ins that listen on every interface, or on fixed ports
// such as 22, run in a child copy of the test binary inside a network
// namespace of its own (`unshare -rn`): nothing there is reachable but the
// namespace's own loopback, so no socket opens on the machine's network.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace tovu::testing {

inline constexpr const char* kPrivateNetVar = "TOVU_TEST_PRIVATE_NET";

// The interfaces of this process's network namespace (/proc/net follows
// the namespace; /sys/class/net shows the one sysfs was mounted in).
inline std::set<std::string> private_net_interfaces() {
    std::set<std::string> names;
    std::ifstream dev("/proc/net/dev");
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(dev, line); ++skip) {
    }
    while (std::getline(dev, line)) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t start = line.find_first_not_of(' ');
        names.insert(line.substr(start, colon - start));
    }
    return names;
}

// True only in the child started by `private_net_rerun`, and only when the
// namespace holds nothing but a loopback interface.
inline bool private_net_inside() {
    return std::getenv(kPrivateNetVar) != nullptr && private_net_interfaces() == std::set<std::string>{"lo"};
}

// Brings the namespace's loopback up, gives it one more address (so a test
// can tell a listener on every interface from one on 127.0.0.1) and routes
// the broadcast address 255.255.255.255 to it from 127.0.0.1.
inline bool private_net_bring_up(const std::string& extra_address) {
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "addr", "add", extra_address + "/32", "dev", "lo"},
        {"ip", "route", "add", "broadcast", "255.255.255.255", "dev", "lo", "table", "local", "src", "127.0.0.1"},
    };
    for (const auto& step : steps) {
        auto r = platform::run_process(step);
        if (!r.started || r.exit_code != 0) return false;
    }
    return true;
}

// TCP ports in the listening state in this namespace.
inline std::set<std::uint16_t> private_net_listening_ports() {
    std::set<std::uint16_t> ports;
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state != "0A") continue;
        std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
    }
    return ports;
}

struct PrivateNetRun {
    bool ran = false;
    std::string why_not;  // when it could not run: the reason for the skip
    platform::ProcessResult result;
    bool passed() const { return result.exit_code == 0 && result.out.find("[  PASSED  ] 1 test") != std::string::npos; }
};

// Runs the one test `name` (usually a DISABLED_ one) of this binary in a
// new user and network namespace, unsharded.
inline PrivateNetRun private_net_rerun(const std::string& name) {
    PrivateNetRun run;
    auto probe = platform::run_process({"unshare", "-rn", "true"});
    if (!probe.started || probe.exit_code != 0) {
        run.why_not = "no private network namespace here (`unshare -rn`: " +
                      (probe.started ? "exit status " + std::to_string(probe.exit_code) : probe.error) +
                      "); these built-ins listen on every interface, so they run only inside one";
        return run;
    }
    run.ran = true;
    run.result = platform::run_process(
        {"timeout", "240", "unshare", "-rn", "/usr/bin/env", std::string(kPrivateNetVar) + "=1", "GTEST_TOTAL_SHARDS=1",
         "GTEST_SHARD_INDEX=0", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_also_run_disabled_tests", "--gtest_filter=" + name});
    return run;
}

}  // namespace tovu::testing
