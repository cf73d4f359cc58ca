#include "builtins/core/file_jobs.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/uri.h"
#include "platform/file_ops.h"
#include "platform/program_end.h"

namespace tovu::runtime {

namespace {

struct JobList {
    std::mutex lock;
    std::vector<double> states;
    int running = 0;
    bool closed = false;  // the program is ending: no new workers
    std::condition_variable idle;
};

JobList& jobs() {
    static JobList* list = new JobList;  // outlives detached workers at exit
    return *list;
}

// A copy under way finishes before the process ends: its worker writes
// the destination and the job list, and uses the C library's file state.
bool stop_file_jobs(platform::EndClock::time_point deadline) {
    JobList& j = jobs();
    std::unique_lock<std::mutex> g(j.lock);
    j.closed = true;
    return j.idle.wait_until(g, deadline, [&] { return j.running == 0; });
}

void worker_ended(std::uint64_t id, double state) {
    JobList& j = jobs();
    std::lock_guard<std::mutex> g(j.lock);
    j.states[id] = state;
    --j.running;
    j.idle.notify_all();
}

std::string absolute(std::string_view p) {
    if (p.starts_with('/')) return std::string(p);
    auto cwd = platform::current_dir();
    if (!cwd) return std::string(p);
    return *cwd + "/" + std::string(p);
}

}  // namespace

std::optional<std::uint64_t> fetch_to_file(std::string_view source, const std::string& dest) {
    if (source.size() > 4 && source.starts_with("data:")) {
        auto bytes = codec::decode_data_uri(source.substr(5));
        if (!bytes) return std::nullopt;
        if (platform::write_bytes(dest, bytes.value(), false) != 0) return std::nullopt;
        return bytes.value().size();
    }
    // No web client in this build: web addresses fail without any traffic.
    if (source.starts_with("http://") || source.starts_with("https://")) return std::nullopt;
    if (source.starts_with("file:")) source.remove_prefix(5);
    auto path = codec::file_uri_path(source);
    if (!path) return std::nullopt;
    if (!platform::copy_file(path.value(), dest)) return std::nullopt;
    return platform::file_size(dest);
}

std::uint64_t file_fetch_start(std::string_view source, std::string_view dest) {
    // A plain relative source and the destination are resolved now: the
    // program may change folders before the worker runs.
    std::string src(source);
    if (!src.empty() && !src.starts_with("data:") && !src.starts_with("file:") && !src.starts_with("http://") &&
        !src.starts_with("https://"))
        src = absolute(src);
    std::string dst = dest.empty() ? std::string() : absolute(dest);
    static std::once_flag registered;
    std::call_once(registered, [] { platform::at_program_end(platform::EndStage::services, stop_file_jobs); });
    JobList& j = jobs();
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> g(j.lock);
        id = j.states.size();
        j.states.push_back(j.closed ? kFileJobFailed : kFileJobRunning);
        if (j.closed) return id;
        ++j.running;
    }
    try {
        std::thread([src = std::move(src), dst = std::move(dst), id] {
            auto n = fetch_to_file(src, dst);
            worker_ended(id, n ? static_cast<double>(*n) : kFileJobFailed);
        }).detach();
    } catch (const std::system_error&) {
        worker_ended(id, kFileJobFailed);
    }
    return id;
}

double file_job_state(std::uint64_t id) {
    JobList& j = jobs();
    std::lock_guard<std::mutex> g(j.lock);
    return id < j.states.size() ? j.states[id] : kFileJobFailed;
}

}  // namespace tovu::runtime
