/*
 * Keeps the speech jobs in one locked table and hands out shared pointers to them, so that the
 * worker and the readers hold the same job; the table's lock guards only the map, and a job's own
 * lock guards its fields.
 */
#include "speech/stt_job.h"

#include <atomic>
#include <chrono>
#include <map>

namespace tovu::speech {

namespace {

struct JobTable {
    std::mutex lock;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::shared_ptr<SttJob>, std::less<>> jobs;
};

JobTable& job_table() {
    static JobTable* table = new JobTable;  // outlives every worker thread
    return *table;
}

}  // namespace

std::string new_stt_job_id() {
    static std::atomic<std::uint64_t> counter{0};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    const std::uint64_t n = counter.fetch_add(1) + 1;
    // A clock set before 1970 counts as 0; the counter still tells the ids apart.
    return "stt" + std::to_string(micros > 0 ? micros : 0) + "-" + std::to_string(n);
}

void insert_stt_job(const std::string& id, std::shared_ptr<SttJob> job) {
    JobTable& t = job_table();
    std::lock_guard<std::mutex> g(t.lock);
    t.jobs[id] = std::move(job);
}

std::shared_ptr<SttJob> find_stt_job(std::string_view id) {
    JobTable& t = job_table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.jobs.find(id);
    return it == t.jobs.end() ? nullptr : it->second;
}

SttJobData snapshot(SttJob& job) {
    std::lock_guard<std::mutex> g(job.lock);
    return job.data;
}

}  // namespace tovu::speech
