// Tables of built-in calls, each with the text it should show: the display
// form of its value, or "error: <message>".
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "runtime/test_support.h"

namespace tovu::runtime::testing {

struct CallCase {
    const char* name;
    std::vector<Value> args;
    std::string want;
};

inline void expect_calls(Interpreter& in, std::span<const CallCase> cases) {
    for (const CallCase& c : cases)
        EXPECT_EQ(call(in, c.name, c.args), c.want) << c.name << " with " << c.args.size() << " argument(s)";
}

}  // namespace tovu::runtime::testing
