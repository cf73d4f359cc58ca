// Every program runs on both roads, the interpreter (TOVU_JIT=0) and the JIT
// at optimisation levels 0 to 3 (TOVU_JIT_LEVEL), and must print the
// same bytes on standard output and standard error and end with the same
// status. The suite is every golden program with a main file plus the cases
// of tests/jit_programs/<case>/:
//   main.tovu   the program
//   *.tovu      modules it uses
//   env         optional KEY=VALUE lines for both runs
//   one-road    marker in a golden case: its work happens in isolates, which
//               run on the interpreter on both roads, and it is too costly
//               to run three times;
//   declined    marker: the JIT must leave this program to the interpreter;
//               without it the program must run as native code;
//   roads       optional lines "compiled NAME" and "interpreted NAME": the
//               functions the JIT must compile, and those it must leave to
//               the interpreter while the rest runs as native code;
//   few-roads   marker: a long program of built-in calls (the built-in edge
//               layer: every built-in reachable headless with missing, empty
//               and ill-typed arguments). It runs at levels 0 and 3 only:
//               its calls go through the helpers, the same at every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;

const fs::path kGoldenDir = TOVU_PROGRAMS_DIR;
const fs::path kJitDir = TOVU_JIT_PROGRAMS_DIR;

struct Case {
    std::string name;
    fs::path dir;
    bool golden = false;
};

std::vector<Case> list_cases() {
    std::vector<Case> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kGoldenDir, ec))
        if (e.is_directory() && fs::exists(e.path() / "tovu" / "main.tovu") &&
            !fs::exists(e.path() / "one-road"))
            out.push_back({"golden_" + e.path().filename().string(), e.path(), true});
    for (const auto& e : fs::directory_iterator(kJitDir, ec))
        if (e.is_directory()) out.push_back({e.path().filename().string(), e.path(), false});
    std::sort(out.begin(), out.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    return out;
}

struct RoadRun {
    ChildOutcome outcome;
    std::string log;
};

class BothRoads : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override {
        std::error_code ec;
        for (const auto& d : dirs_) fs::remove_all(d, ec);
    }

    RoadRun run(const std::vector<std::string>& extra_env) {
        const Case& c = GetParam();
        fs::path exe_dir = make_temp_dir("tovu-jit-diff-exe");
        fs::path work_dir = make_temp_dir("tovu-jit-diff-cwd");
        dirs_.push_back(exe_dir);
        dirs_.push_back(work_dir);
        place_executable(exe_dir);
        if (c.golden) {
            fs::copy(c.dir / "tovu", exe_dir / "tovu", fs::copy_options::recursive);
        } else {
            // The program and the modules it uses, beside each other.
            fs::create_directory(exe_dir / "tovu");
            for (const auto& e : fs::directory_iterator(c.dir))
                if (e.path().extension() == ".tovu") fs::copy_file(e.path(), exe_dir / "tovu" / e.path().filename());
        }
        fs::create_directory(exe_dir / "assets");
        fs::create_directory(exe_dir / "instruments");
        std::vector<std::string> env = child_environment(c.dir / "env");
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        RoadRun r;
        r.outcome = run_child(exe_dir / "tovudesk", work_dir, env);
        if (fs::exists(exe_dir / "tovudesk.log")) r.log = read_file(exe_dir / "tovudesk.log");
        return r;
    }

    std::vector<fs::path> dirs_;
};

// Standard error without the JIT's own trace lines.
std::string without_trace(const std::string& err) {
    std::string out;
    std::size_t pos = 0;
    while (pos < err.size()) {
        std::size_t nl = err.find('\n', pos);
        std::size_t end = nl == std::string::npos ? err.size() : nl + 1;
        if (err.compare(pos, 5, "jit: ") != 0) out.append(err, pos, end - pos);
        pos = end;
    }
    return out;
}

TEST_P(BothRoads, SameOutputStatusAndLog) {
    RoadRun interp = run({"TOVU_JIT=0"});
    ASSERT_TRUE(interp.outcome.failure.empty()) << interp.outcome.failure;
    // Levels 0 to 3 on native code. Golden programs skip levels 1 and 2 to
    // keep the suite's run time down: level 3 runs every pass those levels
    // run, while the suite's own programs, small and aimed at the passes,
    // run at every level.
    for (const int level : {0, 1, 2, 3}) {
        if ((GetParam().golden || fs::exists(GetParam().dir / "few-roads")) && (level == 1 || level == 2)) continue;
        const std::string label = "TOVU_JIT_LEVEL=" + std::to_string(level);
        SCOPED_TRACE(label);
        // The lowest and highest levels also say whether the program ran
        // compiled.
        const bool traced = level == 0 || level == 3;
        std::vector<std::string> env{"TOVU_JIT_LEVEL=" + std::to_string(level)};
        if (traced) env.push_back("TOVU_JIT_TRACE=1");
        RoadRun jit = run(env);
        ASSERT_TRUE(jit.outcome.failure.empty()) << jit.outcome.failure;
        EXPECT_EQ(jit.outcome.out, interp.outcome.out);
        EXPECT_EQ(traced ? without_trace(jit.outcome.err) : jit.outcome.err, interp.outcome.err);
        EXPECT_EQ(jit.outcome.status, interp.outcome.status);
        EXPECT_EQ(jit.log, interp.log);
        if (GetParam().golden || !traced) continue;
        // The suite's own programs say whether they run as native code.
        const std::string& err = jit.outcome.err;
        if (fs::exists(GetParam().dir / "declined")) {
            EXPECT_NE(err.find("jit: declined: "), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find("jit: __main__\n"), std::string::npos) << err;
            // The functions are named before the code generator runs; a
            // refusal after that still hands the program to the interpreter.
            EXPECT_EQ(err.find("jit: declined: "), std::string::npos) << err;
            std::ifstream roads(GetParam().dir / "roads");
            std::string road, name;
            while (roads >> road >> name) {
                const bool compiled = err.find("jit: " + name + "\n") != std::string::npos;
                const bool left = err.find("jit: interpreted: " + name + ": ") != std::string::npos;
                EXPECT_EQ(compiled, road == "compiled") << road << " " << name << "\n" << err;
                EXPECT_EQ(left, road == "interpreted") << road << " " << name << "\n" << err;
            }
        }
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, BothRoads, ::testing::ValuesIn(list_cases()), case_name);

}  // namespace
