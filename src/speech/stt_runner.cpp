/*
 * Runs the Python recogniser as a child process and feeds its output into jobs. stt_start writes
 * the script, lists the job and starts a detached worker; the worker reads stdout line by line
 * into the job while a second thread collects stderr, then reaps the child and marks the job done.
 * Cancelling sets a flag and kills the process group, and the end of the program stops running
 * jobs the same way. One lock guards the list of running jobs and another each job's fields;
 * neither is taken while the other is held, which rules out a deadlock between them.
 */
#include "speech/stt_runner.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/process_gate.h"
#include "platform/process_runner.h"
#include "platform/program_end.h"
#include "speech/stt_job.h"

namespace tovu::speech {

namespace {

namespace fs = std::filesystem;

const std::string kScript =
#include "speech/tovu_stt_script.inc"
    ;

bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Makes the folder for the fallback location: ours alone, or refused.
std::optional<std::string> private_folder(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string(std::strerror(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return std::string(std::strerror(errno));
    // lstat does not follow a symbolic link, so a link in place of the folder fails here. The mode
    // given to mkdir counts only for a new folder; an existing one must belong to this user and
    // have no group or other bits: 0700 passes, 0755 does not.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return dir.string() + " is not a private folder of this user";
    return std::nullopt;
}

struct AvailableCache {
    std::mutex lock;
    std::string path;
    bool yes = false;
};

// Reads a pipe to its end into `out`.
void drain(int fd, std::string& out) {
    char buf[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got > 0) out.append(buf, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR) continue;
        else break;
    }
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length; 0 marks a stray continuation byte or a lead of F8 and
        // above.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (len == 2 && c < 0xC2) return false;
        if (len == 3) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            // E0 followed by less than A0 is an overlong form, and ED followed by A0 or more is a
            // surrogate: ED A0 80 would decode to U+D800. The four-byte test below likewise
            // refuses overlong forms and values beyond U+10FFFF.
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false;
        }
        if (len == 4) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return false;
        }
        i += len;
    }
    return true;
}

std::string last_nonblank_line(std::string_view err) {
    std::string last;
    for (std::string_view line : split_output_lines(err)) {
        std::string_view t = line;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
        if (!t.empty()) last = std::string(line);
    }
    return last;
}

void run_job(std::vector<std::string> argv, std::shared_ptr<SttJob> job) {
    auto started = platform::start_piped_child(argv);
    if (auto* why = std::get_if<std::string>(&started)) {
        std::lock_guard<std::mutex> g(job->lock);
        // A cancel that came first has already set its own text, which stays.
        if (job->data.error.empty())
            job->data.error =
                "could not start Python (" + *why + "); set TOVU_STT_PYTHON or create the faster-whisper venv";
        job->data.done = true;
        return;
    }
    const platform::PipedChild child = std::get<platform::PipedChild>(started);
    {
        std::lock_guard<std::mutex> g(job->lock);
        // The pid is published and the flag read under one lock, so a cancel either finds the pid
        // and kills the group itself or is seen by the test below.
        job->pid = child.pid;
        // A cancel that came before the start still stops the recogniser.
        if (job->data.cancelled) platform::kill_process_group(child.pid);
    }
    std::string err_text;
    // Reads stderr beside stdout: a child that fills the stderr pipe would otherwise block while
    // this thread waits for its stdout. err_text belongs to that thread until the join.
    std::thread err_reader([fd = child.err_fd, &err_text] { drain(fd, err_text); });
    std::string pending;
    char buf[4096];
    bool stop = false;
    while (!stop) {
        const ssize_t got = ::read(child.out_fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buf, static_cast<std::size_t>(got));
        // No answer line is this long; a recogniser that never ends its line
        // must not grow this buffer without end.
        constexpr std::size_t kMaxLine = std::size_t{16} << 20;
        if (pending.size() > kMaxLine && pending.find('\n') == std::string::npos) {
            stop = true;
            break;
        }
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            // A view into pending, so it must not be used after the erase below.
            std::string_view line(pending.data(), nl);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Invalid UTF-8 ends the reading; the job keeps what earlier lines gave it.
            if (!valid_utf8(line)) {
                stop = true;
                break;
            }
            {
                std::lock_guard<std::mutex> g(job->lock);
                apply_stt_line(job->data, line);
            }
            pending.erase(0, nl + 1);
        }
    }
    // The last line counts even without a line end after it.
    if (!stop && !pending.empty()) {
        std::string_view line(pending);
        if (line.back() == '\r') line.remove_suffix(1);
        if (valid_utf8(line)) {
            std::lock_guard<std::mutex> g(job->lock);
            apply_stt_line(job->data, line);
        }
    }
    // Whatever is left unread, the child must not block on a full pipe.
    ::close(child.out_fd);
    {
        // From here on the process is reaped; a cancel must not signal a
        // process group whose number may be reused.
        std::lock_guard<std::mutex> g(job->lock);
        job->pid.reset();
    }
    const int status = platform::wait_child(child.pid);
    err_reader.join();
    ::close(child.err_fd);
    std::lock_guard<std::mutex> g(job->lock);
    // An error the recogniser reported itself, or a cancel, wins over the exit status. Otherwise
    // the last stderr line that is not blank becomes the error; for an ordinary Python traceback
    // that is the line naming the exception.
    if (job->data.error.empty() && !job->data.cancelled && status != 0) {
        const std::string last = last_nonblank_line(err_text);
        job->data.error = last.empty() ? "the speech recognizer stopped unexpectedly" : last;
    }
    // Set under the same lock as the error, so a reader that sees done also sees why the job
    // failed.
    job->data.done = true;
}

void cancel_job(SttJob& job) {
    // The lock is held across the kill, so run_job cannot clear the pid and reap the child in
    // between. While there is no pid yet, the flag alone makes run_job kill the child once it has
    // started.
    std::lock_guard<std::mutex> g(job.lock);
    job.data.cancelled = true;
    if (job.pid && !job.data.done) platform::kill_process_group(*job.pid);
    if (job.data.error.empty()) job.data.error = "cancelled";
}

// The jobs whose worker thread still runs.
struct Workers {
    std::mutex lock;
    std::condition_variable idle;
    std::vector<std::shared_ptr<SttJob>> running;
    bool closed = false;  // the program is ending: no new jobs
};

Workers& workers() {
    static Workers* w = new Workers;  // outlives the workers at exit
    return *w;
}

// At the end of the program every recogniser is killed and its worker,
// which reads the recogniser's pipes and reaps it, is waited for.
bool stop_stt_jobs(platform::EndClock::time_point deadline) {
    Workers& w = workers();
    std::vector<std::shared_ptr<SttJob>> running;
    {
        std::lock_guard<std::mutex> g(w.lock);
        // Closing and copying happen under one lock, so a job is either in the copy or refused by
        // stt_start. The lock is released before the cancels, and workers can leave the list
        // meanwhile.
        w.closed = true;
        running = w.running;
    }
    for (const auto& job : running) cancel_job(*job);
    std::unique_lock<std::mutex> g(w.lock);
    return w.idle.wait_until(g, deadline, [&] { return w.running.empty(); });
}

void worker_ended(const std::shared_ptr<SttJob>& job) {
    Workers& w = workers();
    std::lock_guard<std::mutex> g(w.lock);
    // The job must still be in the list, because erasing end() is undefined. stt_start adds it
    // once before the thread starts, and either the thread or the failed start calls this, not
    // both.
    w.running.erase(std::find(w.running.begin(), w.running.end(), job));
    w.idle.notify_all();
}

}  // namespace

std::string stt_data_dir(const platform::Environment& env) {
    if (auto local = env.get("LOCALAPPDATA")) return (fs::path(*local) / "TovuDesk" / "stt").string();
    if (auto home = env.get("HOME")) return (fs::path(*home) / ".local" / "share" / "tovudesk" / "stt").string();
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return (tmp / ("tovudesk-stt-" + std::to_string(::getuid()))).string();
}

const std::string& stt_script_text() { return kScript; }

std::string write_stt_script(std::string& error, const platform::Environment& env) {
    const fs::path dir = stt_data_dir(env);
    // Without either variable the folder lies in the temporary directory, which users may share,
    // so it gets the stricter check.
    if (!env.get("LOCALAPPDATA") && !env.get("HOME")) {
        if (auto why = private_folder(dir)) {
            error = *why;
            return {};
        }
    } else {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
    }
    const fs::path script = dir / "tovu_stt.py";
    const platform::FileReadResult current = platform::read_file(script, kScript.size() + 1);
    // A script that already matches is not written again; one with other contents is replaced.
    if (current.ok() && current.bytes == kScript) return script.string();
    const int rc = platform::write_file_atomic(
        script.string(), {reinterpret_cast<const std::uint8_t*>(kScript.data()), kScript.size()});
    if (rc != 0) {
        error = std::strerror(rc);
        return {};
    }
    return script.string();
}

std::string find_stt_python(const platform::Environment& env) {
    // The variable is taken as it stands, without a look at the file system. The venv comes next,
    // in its Windows and then its Unix layout.
    if (auto v = env.get("TOVU_STT_PYTHON")) return *v;
    const fs::path venv = fs::path(stt_data_dir(env)) / "venv";
    if (regular_file(venv / "Scripts/python.exe")) return (venv / "Scripts/python.exe").string();
    if (regular_file(venv / "bin/python")) return (venv / "bin/python").string();
    return "python";
}

bool stt_available() {
    static AvailableCache* cache = new AvailableCache;
    const std::string python = find_stt_python();
    {
        std::lock_guard<std::mutex> g(cache->lock);
        // Only a success is reused, and only for the same interpreter path. A failure is tested
        // again, so an installation made meanwhile is noticed. The lock is free during the import,
        // so two callers may both run it.
        if (cache->yes && cache->path == python) return true;
    }
    const platform::ProcessResult r = platform::run_process({python, "-c", "import faster_whisper"});
    const bool yes = r.started && r.exit_code == 0;
    std::lock_guard<std::mutex> g(cache->lock);
    cache->path = python;
    cache->yes = yes;
    return yes;
}

std::vector<SttModel> stt_models() {
    std::string error;
    const std::string script = write_stt_script(error);
    if (script.empty()) return {};
    const platform::ProcessResult r = platform::run_process({find_stt_python(), script, "models"});
    if (!r.started) return {};
    return parse_stt_models(r.out);
}

// An empty id means that no job was made: the script could not be written or the program is
// ending. Later failures show in the job's error.
std::string stt_start(const std::string& audio_path, const std::string& model, const std::string& language,
                      bool words) {
    std::string error;
    const std::string script = write_stt_script(error);
    if (script.empty()) return {};
    std::string audio = audio_path;
    for (char& c : audio)
        if (c == '\\') c = '/';
    static std::once_flag registered;
    // Registered once, before the first job is listed, so that the end of the program can stop
    // that job too.
    std::call_once(registered, [] { platform::at_program_end(platform::EndStage::services, stop_stt_jobs); });
    auto job = std::make_shared<SttJob>();
    {
        Workers& w = workers();
        std::lock_guard<std::mutex> g(w.lock);
        if (w.closed) return {};
        w.running.push_back(job);
    }
    const std::string id = new_stt_job_id();
    insert_stt_job(id, job);
    std::vector<std::string> argv = {find_stt_python(),
                                     script,
                                     "transcribe",
                                     audio,
                                     "--model",
                                     model.empty() ? "small" : model,
                                     "--lang",
                                     language.empty() ? "auto" : language,
                                     "--words",
                                     words ? "1" : "0"};
    try {
        std::thread(platform::carry_process_gate([argv = std::move(argv), job]() mutable {
            run_job(std::move(argv), job);
            // Must follow run_job: once the list is empty, stop_stt_jobs no longer waits.
            worker_ended(job);
        })).detach();
    } catch (const std::system_error& e) {
        {
            // Without a thread no worker will finish the job, so it is ended here; the id is still
            // returned and leads to the error.
            std::lock_guard<std::mutex> g(job->lock);
            job->data.error = e.what();
            job->data.done = true;
        }
        worker_ended(job);
    }
    return id;
}

void stt_cancel(std::string_view id) {
    // An unknown id does nothing. The shared pointer keeps the job alive during the cancel.
    auto job = find_stt_job(id);
    if (job) cancel_job(*job);
}

}  // namespace tovu::speech
