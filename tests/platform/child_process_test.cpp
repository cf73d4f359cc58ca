// Children started for long jobs (encoders, browsers, voice tools) and the
// private folders their files go to.
#include "platform/child_process.h"
#include "platform/private_temp_folder.h"
#include "platform/process_runner.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tovu::platform {
namespace {

namespace fs = std::filesystem;

// A stand-in workstation (a forked copy of the test) starts a long child in
// each of the ways programs are started and is then killed outright: the
// child must end with it. This process takes in the orphan so that its end
// can be waited for and read.
TEST(ChildProcess, ChildEndsWhenTheWorkstationIsKilled) {
    // Each way writes the child's process id, as text, to descriptor `fd`.
    using Start = void (*)(int fd);
    const struct {
        const char* name;
        Start start;
    } ways[] = {
        {"start_child",
         [](int fd) {
             auto started = start_child({{"sleep", "20"}, {}, {}, "/dev/null"});
             const std::string pid = std::to_string(std::get<ChildProcess>(started).pid()) + "\n";
             (void)!::write(fd, pid.data(), pid.size());
             for (;;) ::pause();
         }},
        {"start_piped_child",
         [](int fd) {
             auto started = start_piped_child({"sleep", "20"});
             const std::string pid = std::to_string(std::get<PipedChild>(started).pid) + "\n";
             (void)!::write(fd, pid.data(), pid.size());
             for (;;) ::pause();
         }},
        {"run_process",
         [](int fd) {
             const std::string script = "echo $$ >&" + std::to_string(fd) + "; exec sleep 20";
             (void)run_process({"sh", "-c", script});
             _exit(0);
         }},
    };
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const auto& way : ways) {
        int link[2];
        ASSERT_EQ(::pipe(link), 0);
        const pid_t workstation = ::fork();
        ASSERT_GE(workstation, 0);
        if (workstation == 0) {
            ::close(link[0]);
            way.start(link[1]);
            _exit(0);
        }
        ::close(link[1]);
        char text[32] = {};
        ssize_t got_bytes = 0;
        for (ssize_t n; got_bytes < 31 && (n = ::read(link[0], text + got_bytes, 31 - got_bytes)) > 0;) {
            got_bytes += n;
            if (std::memchr(text, '\n', static_cast<std::size_t>(got_bytes))) break;
        }
        ::close(link[0]);
        const pid_t child = static_cast<pid_t>(std::atoi(text));
        ::kill(workstation, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(workstation, &status, 0), workstation) << way.name;
        ASSERT_GT(child, 0) << way.name;
        // The orphan comes to this process; it must have been killed, not
        // have slept its twenty seconds out.
        status = 0;
        pid_t got;
        while ((got = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        EXPECT_EQ(got, child) << way.name;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << way.name << ": " << status;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ChildProcess, StartFailuresAndTheLog) {
    const fs::path dir = fs::temp_directory_path() / ("tovu-child-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A program that is not there, one that cannot run, a working folder
    // that is not there: the system's reason, and no child.
    auto missing = start_child({{(dir / "nothing").string()}, {}, {}, (dir / "a.log").string()});
    EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
    EXPECT_EQ(std::get<std::string>(start_child({{"no-such-program-here"}, {}, {}, (dir / "a.log").string()})),
              "No such file or directory");
    std::ofstream(dir / "plain") << "#!/bin/sh\n";
    EXPECT_EQ(std::get<std::string>(start_child({{(dir / "plain").string()}, {}, {}, (dir / "a.log").string()})),
              "Permission denied");
    EXPECT_EQ(std::get<std::string>(start_child({{"true"}, (dir / "gone").string(), {}, (dir / "a.log").string()})),
              "No such file or directory");
    // The log is never opened through a link planted under its name.
    std::ofstream(dir / "victim") << "keep";
    fs::create_symlink(dir / "victim", dir / "planted.log");
    auto planted = start_child({{"echo", "overwritten"}, {}, {}, (dir / "planted.log").string()});
    EXPECT_EQ(std::get<std::string>(planted).rfind("log: ", 0), 0u);
    std::ifstream victim(dir / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
    // A started child runs in the given folder with the given variables,
    // its output in the log.
    auto ran = start_child({{"sh", "-c", "echo \"$TOVU_CHILD_WORD\" $(pwd)"}, dir.string(), {{"TOVU_CHILD_WORD", "hello"}},
                            (dir / "b.log").string()});
    ASSERT_TRUE(std::holds_alternative<ChildProcess>(ran)) << std::get<std::string>(ran);
    auto& child = std::get<ChildProcess>(ran);
    std::variant<std::monostate, int, std::string> end;
    while (std::holds_alternative<std::monostate>(end = child.try_wait())) ::usleep(10000);
    EXPECT_EQ(std::get<int>(end), 0);
    std::ifstream log(dir / "b.log");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "hello " + fs::canonical(dir).string() + "\n");
    fs::remove_all(dir);
}

// A private folder is the process's own (0700), goes with everything in it,
// and one left by a process that has ended is cleared by the next.
TEST(PrivateTempFolder, OwnModeRemovedAndLeftoversCleared) {
    const fs::path tmp = fs::temp_directory_path();
    const std::string prefix = "tovu-ptf-test-";
    // A leftover of a process that no longer runs: a child that has ended.
    const pid_t gone = ::fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const fs::path left = tmp / (prefix + std::to_string(gone) + "-abcdef");
    fs::create_directories(left / "deep");
    std::ofstream(left / "deep" / "big.log") << "log";
    // One of a process that still runs (this one's parent) stays.
    const fs::path alive = tmp / (prefix + std::to_string(::getppid()) + "-abcdef");
    fs::create_directories(alive);
    std::string made;
    {
        PrivateTempFolder f(prefix);
        ASSERT_FALSE(f.path().empty()) << f.error();
        made = f.path();
        EXPECT_EQ(fs::path(made).parent_path(), tmp);
        EXPECT_EQ(fs::path(made).filename().string().rfind(prefix + std::to_string(::getpid()) + "-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::ofstream(f.file("x.png")) << "png";
        fs::create_directories(fs::path(f.file("sub")));
        EXPECT_FALSE(fs::exists(left));
        EXPECT_TRUE(fs::exists(alive));
    }
    EXPECT_FALSE(fs::exists(made));
    fs::remove_all(alive);
}

}  // namespace
}  // namespace tovu::platform
