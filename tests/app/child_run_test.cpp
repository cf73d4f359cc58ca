// The end-to-end tests' child runner. A test that hangs is ended by the
// test runner's time limit with SIGKILL; the program it started must end
// with it, not run on with nobody to read it (a hung program left so kept
// a processor busy for half an hour).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"

namespace {

using namespace child_run;
using namespace std::chrono_literals;

std::vector<pid_t> children_of(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/children");
    std::vector<pid_t> out;
    for (pid_t c; in >> c;) out.push_back(c);
    return out;
}

// Alive and not a zombie waiting to be reaped.
bool running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

TEST(ChildRun, ProgramEndsWithTheTestThatStartedIt) {
    const fs::path dir = make_temp_dir("tovu-child-run-exe");
    const fs::path cwd = make_temp_dir("tovu-child-run-cwd");
    ASSERT_FALSE(dir.empty());
    ASSERT_FALSE(cwd.empty());
    const fs::path exe = place_executable(dir);
    fs::create_directory(dir / "tovu");
    std::ofstream(dir / "tovu" / "main.tovu") << "bind start = do {\n    while 1 == 1 { sleep(20) }\n}\n";
    const std::vector<std::string> env = child_environment(cwd / "no-env-file");

    // The test's stand-in: a process that runs the program and is then
    // killed as the test runner kills a test over its time.
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        run_child(exe, cwd, env);
        ::_exit(0);
    }
    pid_t program = 0;
    for (int i = 0; i < 4000 && program == 0; ++i) {
        const std::vector<pid_t> c = children_of(test);
        if (c.empty()) std::this_thread::sleep_for(5ms);
        else program = c.front();
    }
    ::kill(test, SIGKILL);
    int status = 0;
    ::waitpid(test, &status, 0);
    ASSERT_NE(program, 0) << "the program was never started";

    bool ended = false;
    for (int i = 0; i < 2000 && !ended; ++i) {
        ended = !running(program);
        if (!ended) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(ended) << "the program runs on after the test that started it was killed";
    if (!ended) ::kill(program, SIGKILL);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(cwd, ec);
}
