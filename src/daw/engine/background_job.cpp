/*
 * Keeps a process-wide set of the tickers of running jobs, so the end of the program can cancel
 * them together. A job thread enters the set before it starts and leaves it as its last step; the
 * end hook closes the set, raises every cancel flag and waits for it to empty. The stage text has
 * a lock of its own.
 */
#include "daw/engine/background_job.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <set>

#include "platform/audio_thread.h"
#include "platform/program_end.h"

namespace tovu::daw {

namespace {

struct RunningJobs {
    std::mutex lock;
    std::condition_variable none_left;
    std::set<JobTicker*> tickers;
    bool closed = false;
};
// Never destroyed: a job thread still ending uses it while the process exits.
RunningJobs& running_jobs() {
    static auto* r = new RunningJobs;
    return *r;
}

// True when the set emptied before the deadline. The wait lets go of the lock, which lets
// job_thread_end erase its ticker meanwhile.
bool stop_background_jobs(platform::EndClock::time_point deadline) {
    RunningJobs& r = running_jobs();
    std::unique_lock<std::mutex> g(r.lock);
    r.closed = true;
    for (JobTicker* t : r.tickers) t->cancel();
    return r.none_left.wait_until(g, deadline, [&] { return r.tickers.empty(); });
}

}  // namespace

bool job_thread_begin(JobTicker* ticker) {
    static std::once_flag registered;
    std::call_once(registered, [] { platform::at_program_end(platform::EndStage::services, stop_background_jobs); });
    RunningJobs& r = running_jobs();
    std::lock_guard<std::mutex> g(r.lock);
    // Tested under the lock that sets it, so no job slips in after the cancel pass.
    if (r.closed) return false;
    r.tickers.insert(ticker);
    return true;
}

void job_thread_end(JobTicker* ticker) {
    RunningJobs& r = running_jobs();
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.tickers.erase(ticker);
    }
    r.none_left.notify_all();
}

void JobTicker::set_stage(std::string_view text) {
    std::lock_guard<std::mutex> g(stage_lock_);
    stage_.assign(text);
}

std::string JobTicker::stage() const {
    std::lock_guard<std::mutex> g(stage_lock_);
    return stage_;
}

// With 8 processors, 3 items give 3 workers, 20 give 8 and 0 still give 1.
std::size_t job_worker_count(std::size_t items) {
    unsigned procs = platform::logical_processor_count();
    if (procs == 0) procs = 1;
    return std::max<std::size_t>(1, std::min<std::size_t>(items, procs));
}

void name_job_thread(std::string_view name) { platform::name_current_thread(name); }

}  // namespace tovu::daw
