// The process gate: while a thread's gate is closed no way of the process
// runner starts a program (the program here would leave a mark), a thread
// started with the gate carried is held to it, and the gate opens again at
// the end of its scope.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <variant>

#include "platform/child_process.h"
#include "platform/process_gate.h"
#include "platform/process_runner.h"

namespace tovu::platform {
namespace {

namespace fs = std::filesystem;

class ProcessGate : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tovu-gate-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        mark_ = dir_ / "ran";
        tool_ = dir_ / "leave-a-mark";
        std::ofstream(tool_) << "#!/bin/sh\necho \"$@\" >> '" << mark_.string() << "'\n";
        ::chmod(tool_.c_str(), 0755);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> argv(const char* word) const { return {tool_.string(), word}; }
    bool marked() const { return fs::exists(mark_); }
    // A detached program may leave its mark a moment after it started.
    bool marked_soon() const {
        for (int i = 0; i < 50 && !marked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return marked();
    }

    fs::path dir_, mark_, tool_;
};

TEST_F(ProcessGate, AClosedGateStartsNothing) {
    const fs::path log = dir_ / "child.log";
    const struct {
        const char* way;
        std::function<std::string()> start;  // the reason it did not start
    } ways[] = {
        {"run_process", [&] { return run_process(argv("run")).error; }},
        {"run_process_bounded", [&] { return run_process_bounded(argv("bounded"), "", 100, 10).error; }},
        {"run_inherited", [&] { return run_inherited(argv("inherited")).error; }},
        {"start_piped_child",
         [&] {
             auto started = start_piped_child(argv("piped"));
             return std::holds_alternative<std::string>(started) ? std::get<std::string>(started) : "started";
         }},
        {"start_child",
         [&] {
             auto started = start_child({argv("child"), {}, {}, log.string()});
             return std::holds_alternative<std::string>(started) ? std::get<std::string>(started) : "started";
         }},
        {"start_detached",
         [&] {
             int err = 0;
             return start_detached(argv("detached"), &err) ? std::string("started") : std::to_string(err);
         }},
    };
    {
        ProcessGateScope closed(false);
        EXPECT_FALSE(process_starts_allowed());
        for (const auto& w : ways) {
            const std::string why = w.start();
            EXPECT_EQ(why, std::string(w.way) == "start_detached" ? std::to_string(EPERM) : std::string(kProcessNotGranted))
                << w.way;
        }
        // Nor is the child's log made.
        EXPECT_FALSE(fs::exists(log));
    }
    EXPECT_FALSE(marked_soon());
    // Open again once the scope ends: the same program runs.
    EXPECT_TRUE(process_starts_allowed());
    EXPECT_TRUE(run_process(argv("open")).started);
    EXPECT_TRUE(marked());
}

// A thread started for a gated call carries the gate; one started without
// it has its own (open) gate.
TEST_F(ProcessGate, AThreadCarriesTheGateOfItsStarter) {
    ProcessResult carried, plain;
    {
        ProcessGateScope closed(false);
        std::thread(carry_process_gate([&] { carried = run_process(argv("carried")); })).join();
        std::thread([&] { plain = run_process(argv("plain")); }).join();
    }
    EXPECT_FALSE(carried.started);
    EXPECT_EQ(carried.error, kProcessNotGranted);
    EXPECT_TRUE(plain.started) << plain.error;
    std::ifstream in(mark_);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "plain");
}

}  // namespace
}  // namespace tovu::platform
