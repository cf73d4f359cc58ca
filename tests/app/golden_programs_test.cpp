// Runs the real executable on each folder of tests/programs/ and compares
// what it prints, its exit status and its log with the folder's expected
// files:
//   tovu/            the program (main.tovu and its modules)
//   no-main          marker: the case deliberately has no tovu/main.tovu
//   stdout, stderr   expected bytes
//   status           expected exit status
//   env              optional KEY=VALUE lines added to the child's environment
//   log              optional expected tovudesk.log beside the executable
//   files/           optional files the run must leave beside the executable,
//                    at the same relative paths, with the same bytes
// The executable is copied into a fresh folder with the case's tovu/ and
// empty assets/ and instruments/ folders, and started from another folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kProgramsDir = TOVU_PROGRAMS_DIR;
const fs::path kExecutable = TOVUDESK_PATH;
// A safety net against a hung child, not a performance check.
constexpr auto kChildTimeLimit = std::chrono::seconds(120);

std::vector<std::string> list_cases() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kProgramsDir, ec)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path make_temp_dir(const char* stem) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    return fs::path(tmpl);
}

bool controlled_variable(std::string_view entry) {
    std::string_view name = entry.substr(0, entry.find('='));
    return name.rfind("TOVU_", 0) == 0 || name == "NO_COLOR" || name == "CLICOLOR_FORCE";
}

std::vector<std::string> child_environment(const fs::path& env_file) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!controlled_variable(*e)) env.emplace_back(*e);
    }
    if (fs::exists(env_file)) {
        std::ifstream in(env_file);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            env.push_back(line);
        }
    }
    return env;
}

struct ChildOutcome {
    std::string out, err;
    int status = -1;
    std::string failure;  // set when the child could not be run
};

ChildOutcome run_child(const fs::path& exe, const fs::path& cwd, const std::vector<std::string>& env) {
    ChildOutcome r;
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        r.failure = "pipe failed";
        return r;
    }
    std::vector<char*> envp;
    for (const std::string& s : env) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    std::string exe_text = exe.string();
    char* argv[] = {exe_text.data(), nullptr};

    pid_t pid = ::fork();
    if (pid < 0) {
        r.failure = "fork failed";
        return r;
    }
    if (pid == 0) {
        int null_in = ::open("/dev/null", O_RDONLY);
        if (null_in < 0 || ::dup2(null_in, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err_pipe[1], 2) < 0 ||
            ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + kChildTimeLimit;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    while (open_count > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            r.failure = "the program did not finish in time";
            break;
        }
        int n = ::poll(fds, 2, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd& f : fds) {
        if (f.fd >= 0) ::close(f.fd);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) r.status = 128 + WTERMSIG(wstatus);
    return r;
}

class GoldenProgram : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override {
        std::error_code ec;
        if (!exe_dir_.empty()) fs::remove_all(exe_dir_, ec);
        if (!work_dir_.empty()) fs::remove_all(work_dir_, ec);
    }
    fs::path exe_dir_, work_dir_;
};

TEST_P(GoldenProgram, OutputStatusAndLogMatch) {
    const fs::path case_dir = kProgramsDir / GetParam();
    const bool no_main = fs::exists(case_dir / "no-main");
    ASSERT_NE(no_main, fs::exists(case_dir / "tovu" / "main.tovu"))
        << "a case needs tovu/main.tovu, or the no-main marker and no main file";
    for (const char* name : {"stdout", "stderr", "status"}) {
        ASSERT_TRUE(fs::is_regular_file(case_dir / name)) << "missing expected file " << name;
    }

    exe_dir_ = make_temp_dir("tovu-golden-exe");
    work_dir_ = make_temp_dir("tovu-golden-cwd");
    ASSERT_FALSE(exe_dir_.empty());
    ASSERT_FALSE(work_dir_.empty());
    const fs::path exe = exe_dir_ / "tovudesk";
    fs::copy_file(kExecutable, exe);
    if (fs::exists(case_dir / "tovu")) fs::copy(case_dir / "tovu", exe_dir_ / "tovu", fs::copy_options::recursive);
    fs::create_directory(exe_dir_ / "assets");
    fs::create_directory(exe_dir_ / "instruments");

    ChildOutcome got = run_child(exe, work_dir_, child_environment(case_dir / "env"));
    ASSERT_TRUE(got.failure.empty()) << got.failure;

    EXPECT_EQ(got.out, read_file(case_dir / "stdout"));
    EXPECT_EQ(got.err, read_file(case_dir / "stderr"));
    EXPECT_EQ(got.status, std::stoi(read_file(case_dir / "status")));

    const fs::path log = exe_dir_ / "tovudesk.log";
    if (fs::exists(case_dir / "log")) {
        ASSERT_TRUE(fs::exists(log)) << "no tovudesk.log beside the executable";
        EXPECT_EQ(read_file(log), read_file(case_dir / "log"));
    } else if (got.status == 0) {
        EXPECT_FALSE(fs::exists(log)) << "a successful run wrote tovudesk.log";
    }
    EXPECT_FALSE(fs::exists(work_dir_ / "tovudesk.log")) << "the log must be written beside the executable";

    const fs::path files = case_dir / "files";
    if (fs::exists(files)) {
        for (const auto& entry : fs::recursive_directory_iterator(files)) {
            if (!entry.is_regular_file()) continue;
            const fs::path rel = fs::relative(entry.path(), files);
            ASSERT_TRUE(fs::exists(exe_dir_ / rel)) << "missing output file " << rel;
            EXPECT_EQ(read_file(exe_dir_ / rel), read_file(entry.path())) << rel;
        }
    }
}

std::string case_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, GoldenProgram, ::testing::ValuesIn(list_cases()), case_test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenProgram);

}  // namespace
