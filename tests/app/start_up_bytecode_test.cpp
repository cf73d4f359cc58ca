// The start-up road never hands a program to the bytecode back end: with
// TOVU_BYTECODE=1 set, the JIT road still compiles the program natively.
#include <gtest/gtest.h>

#include <string>

#include "app/jit_bridge.h"
#include "lang/parser.h"
#include "platform/fakes.h"

namespace {

using namespace tovu;

TEST(StartUpRoad, BytecodeVariableLeavesTheNativeRoad) {
    lang::ParseResult parsed = lang::tokenize_and_parse("bind start = do { print(1 + 2) }\n");
    ASSERT_TRUE(parsed.ok()) << *parsed.error;
    platform::FakeEnvironment env;
    env.set("TOVU_BYTECODE", "1");
    env.set("TOVU_JIT_TRACE", "1");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto failed = app::run_compiled(parsed.items, parsed.items, 0, std::nullopt, env);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(failed) << failed->message;
    EXPECT_EQ(out, "3\n");
    EXPECT_NE(err.find("jit: __main__\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("bytecode"), std::string::npos) << err;
}

}  // namespace
