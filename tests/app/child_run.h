// Running the real executable as a child process, for the end-to-end tests:
// its own folder, a chosen working folder and environment, and everything it
// writes to standard output and standard error.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace child_run {

namespace fs = std::filesystem;

// A safety net against a hung child, not a performance check.
inline constexpr auto kChildTimeLimit = std::chrono::seconds(120);

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lays out a run folder in `dir`: the real executable, and its modules
// beside it (symbolic links: they are large and never change during a test
// run). The executable finds its folder through its own path, so it must be
// a file of that folder: a hard link, or a copy where the temporary folder
// is on another file system (copying the instrumented executable for every
// case was most of the end-to-end tests' time). Returns the executable's
// path.
inline fs::path place_executable(const fs::path& dir) {
    const fs::path exe = dir / "tovudesk";
    std::error_code ec;
    fs::create_hard_link(TOVUDESK_PATH, exe, ec);
    if (ec) fs::copy_file(TOVUDESK_PATH, exe);
    for (const fs::path module : {TOVU_SDL_MODULE_PATH, TOVU_SVG_HELPER_PATH, TOVU_HTTP_MODULE_PATH,
                                  TOVU_OPENSSL_MODULE_PATH, TOVU_AUDIO_MODULE_PATH})
        fs::create_symlink(module, dir / module.filename());
    return exe;
}

inline fs::path make_temp_dir(const char* stem) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    return fs::path(tmpl);
}

inline bool controlled_variable(std::string_view entry) {
    std::string_view name = entry.substr(0, entry.find('='));
    return name.rfind("TOVU_", 0) == 0 || name == "NO_COLOR" || name == "CLICOLOR_FORCE";
}

inline std::vector<std::string> child_environment(const fs::path& env_file) {
    std::vector<std::string> env;
    bool asan_options = false;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!controlled_variable(*e)) env.emplace_back(*e);
        asan_options = asan_options || std::string_view(*e).starts_with("ASAN_OPTIONS=");
    }
    // The leak checker of this toolchain can crash at exit while it walks
    // the dynamic thread-local blocks of a loaded module (the JIT module
    // has some); it must not see them through __tls_get_addr.
    if (!asan_options) env.emplace_back("ASAN_OPTIONS=intercept_tls_get_addr=0");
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

inline ChildOutcome run_child(const fs::path& exe, const fs::path& cwd, const std::vector<std::string>& env) {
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

    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        r.failure = "fork failed";
        return r;
    }
    if (pid == 0) {
        // A test killed by its runner's own time limit must not leave the
        // program running on: it ends with the test.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(125);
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

}  // namespace child_run
