// A fresh interpreter per test, headless, whose workstation commands are
// called by name through the dispatcher like a program calls them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/daw/daw_state.h"
#include "platform/file_read.h"
#include "runtime/test_support.h"

namespace daw_cmd_test {

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) { return tovu::platform::read_file(p, SIZE_MAX).bytes; }

class DawCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
    }
    void TearDown() override {
        in.reset();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    BuiltinResult raw(std::string_view name, std::vector<Value> args = {}) { return call_builtin(*in, name, args); }
    double num(std::string_view name, std::vector<Value> args = {}) {
        BuiltinResult r = call_builtin(*in, name, args);
        EXPECT_TRUE(r.ok()) << name;
        if (!r.ok() || r.value().kind() != Value::Number) {
            ADD_FAILURE() << name << " answered " << outcome(std::move(r));
            return -12345;
        }
        return r.value().as_number();
    }
    DawState& state() {
        if (!in->daw) c("daw_track_count");
        return *in->daw;
    }
    // A folder of this test's own, removed afterwards.
    std::filesystem::path dir() {
        if (dir_.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-dawcmd-XXXXXX").string();
            dir_ = ::mkdtemp(tmpl.data());
        }
        return dir_;
    }
    std::unique_ptr<Interpreter> in;

private:
    std::filesystem::path dir_;
};

}  // namespace daw_cmd_test
