// The built-in profiler on the JIT road: built-ins that compiled code calls
// through the runtime are timed and counted like the evaluator's; a call
// from one compiled function to another is a native call and is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "compiled_run.h"

namespace {

using namespace tovu;

// The row of `name` in the report, or the empty text.
std::string report_row(const std::string& report, const std::string& name) {
    const std::string start = "│ " + name + " ";
    const std::size_t at = report.find(start);
    if (at == std::string::npos) return {};
    return report.substr(at, report.find('\n', at) - at);
}

TEST(JitProfiler, BuiltinsCalledFromCompiledCodeAreCounted) {
    // Each thread reads the settings on its first built-in call; the
    // program runs on a thread of its own.
    ::setenv("TOVU_PROFILE", "1", 1);
    ::setenv("TOVU_PROFILE_EVERY", "4", 1);
    const std::string source =
        "fn twice(x) { x * 2 }\n"
        "bind start = do {\n"
        "    bind total = 0\n"
        "    bind i = 0\n"
        "    while i < 4 {\n"
        "        bind total = total + twice(len(str(i)))\n"
        "        show()\n"
        "        bind i = i + 1\n"
        "    }\n"
        "    print(total)\n"
        "}\n";
    platform::FakeEnvironment env;
    env.set("TOVU_JIT_TRACE", "1");
    const compiled_run::Outcome r = compiled_run::run(source, env);
    const std::string& err = r.err;
    ::unsetenv("TOVU_PROFILE");
    ::unsetenv("TOVU_PROFILE_EVERY");
    ASSERT_FALSE(r.error) << r.error->message;
    EXPECT_EQ(r.out, "8\n");
    ASSERT_NE(err.find("jit: twice\n"), std::string::npos) << err;
    EXPECT_NE(err.find("report every 4 frames"), std::string::npos) << err;
    EXPECT_NE(err.find("frames=4"), std::string::npos) << err;
    for (const char* name : {"show", "str", "len"}) {
        const std::string row = report_row(err, name);
        ASSERT_FALSE(row.empty()) << name << "\n" << err;
        EXPECT_NE(row.find(" 4 "), std::string::npos) << row;
    }
    EXPECT_TRUE(report_row(err, "twice").empty()) << err;
}

}  // namespace
