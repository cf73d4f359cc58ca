// Running a program on the JIT road inside the test process, with what it
// writes to standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/jit_bridge.h"
#include "lang/parser.h"
#include "platform/fakes.h"

namespace compiled_run {

struct Outcome {
    std::optional<tovu::lang::CompileError> error;  // none: the program finished
    std::string out, err;
};

inline Outcome run(const std::string& source, const tovu::platform::FakeEnvironment& env) {
    tovu::lang::ParseResult parsed = tovu::lang::tokenize_and_parse(source);
    EXPECT_TRUE(parsed.ok()) << *parsed.error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome r;
    r.error = tovu::app::run_compiled(parsed.items, parsed.items, 0, std::nullopt, env);
    r.err = testing::internal::GetCapturedStderr();
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

}  // namespace compiled_run
