// Tests of built-ins that listen on every interface, or on fixed ports
// such as 22, run in a child copy of the test binary inside a network
// namespace of its own (`unshare -rn`): nothing there is reachable but the
// namespace's own loopback, so no socket opens on the machine's network.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// Local ports in this namespace's socket table ("/proc/net/tcp" or
// "/proc/net/udp"); with `state`, only sockets in that state ("0A" is a
// listening TCP socket).
inline std::set<std::uint16_t> private_net_ports(const char* table, const std::string& state = {}) {
    std::set<std::uint16_t> ports;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, st;
        fields >> slot >> local >> remote >> st;
        if (!state.empty() && st != state) continue;
        std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
    }
    return ports;
}

inline std::set<std::uint16_t> private_net_listening_ports() { return private_net_ports("/proc/net/tcp", "0A"); }

// Polls until the condition holds or about ten seconds pass.
template <class F>
bool private_net_eventually(F f) {
    for (int i = 0; i < 1000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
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
    // The probe also brings a loopback up, as the child must.
    auto probe = platform::run_process({"unshare", "-rn", "ip", "link", "set", "lo", "up"});
    if (!probe.started || probe.exit_code != 0) {
        run.why_not = "no private network namespace here (`unshare -rn ip link set lo up`: " +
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

// Runs the child test `name` in its namespace and checks that it passed.
// Returns why it could not run (the caller skips with that), else "".
inline std::string private_net_check(const std::string& name) {
    PrivateNetRun run = private_net_rerun(name);
    if (!run.ran) return run.why_not;
    EXPECT_TRUE(run.result.started) << run.result.error;
    EXPECT_TRUE(run.passed()) << run.result.out;
    return {};
}

}  // namespace tovu::testing
