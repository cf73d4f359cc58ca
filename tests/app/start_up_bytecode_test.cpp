// The start-up road never hands a program to the bytecode back end: with
// TOVU_BYTECODE=1 set, the JIT road still compiles the program natively.
#include <gtest/gtest.h>

#include <string>

#include "compiled_run.h"

namespace {

using namespace tovu;

TEST(StartUpRoad, BytecodeVariableLeavesTheNativeRoad) {
    platform::FakeEnvironment env;
    env.set("TOVU_BYTECODE", "1");
    env.set("TOVU_JIT_TRACE", "1");
    const compiled_run::Outcome r = compiled_run::run("bind start = do { print(1 + 2) }\n", env);
    EXPECT_FALSE(r.error) << r.error->message;
    EXPECT_EQ(r.out, "3\n");
    EXPECT_NE(r.err.find("jit: __main__\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("bytecode"), std::string::npos) << r.err;
}

}  // namespace
