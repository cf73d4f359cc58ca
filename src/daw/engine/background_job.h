// Background jobs of the workstation: long work (renders, analyses,
// imports) runs on a thread of its own and talks to the command side only
// through shared records: progress in thousandths with a short stage text
// the screen can show, a cancel flag, and an outcome written once. A job
// that throws or returns without an outcome ends failed with its crash
// text, never as a success.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "platform/process_gate.h"

namespace tovu::daw {

// What the command side reads of a running or finished job.
enum class JobState : std::uint8_t { None, Running, Done, Failed, Cancelled };

struct JobPoll {
    JobState state = JobState::None;
    double fraction = 0.0;  // 0..1
    std::string text;       // the stage while running, the end text after
};

// Progress, cancel and the stage text shared by a job and its commands.
class JobTicker {
public:
    // Thousandths, clamped to 0..1000.
    void set_progress(std::uint32_t thousandths) { progress_.store(thousandths > 1000 ? 1000 : thousandths); }
    std::uint32_t progress() const { return progress_.load(); }
    double fraction() const { return progress_.load() / 1000.0; }
    std::atomic<std::uint32_t>& progress_counter() { return progress_; }

    void set_stage(std::string_view text);
    std::string stage() const;

    void cancel() { cancel_.store(true); }
    bool cancelled() const { return cancel_.load(); }
    const std::atomic<bool>& cancel_flag() const { return cancel_; }

private:
    std::atomic<std::uint32_t> progress_{0};
    std::atomic<bool> cancel_{false};
    mutable std::mutex stage_lock_;
    std::string stage_;
};

inline constexpr std::string_view kJobCancelledText = "cancelled";

// Thrown by a body (or a callback deep inside it) that saw the cancel
// flag: the job then ends failed with "cancelled".
struct JobCancelledError {};
inline void stop_if_cancelled(const JobTicker& t) {
    if (t.cancelled()) throw JobCancelledError{};
}

// One job's shared record: the ticker and a result slot that is pending
// until the body ends, then holds a value or an error text.
template <class T>
class BackgroundJob {
public:
    using Outcome = std::variant<T, std::string>;

    JobTicker ticker;

    bool pending() const {
        std::lock_guard<std::mutex> g(lock_);
        return !outcome_.has_value();
    }
    // Written once; a later write is ignored.
    void finish(Outcome outcome) {
        std::lock_guard<std::mutex> g(lock_);
        if (!outcome_) outcome_ = std::move(outcome);
    }
    void fail(std::string text) { finish(Outcome(std::in_place_index<1>, std::move(text))); }
    // The finished outcome, taken out of the slot (pending again after);
    // nothing while the job runs.
    std::optional<Outcome> take() {
        std::lock_guard<std::mutex> g(lock_);
        if (!outcome_) return std::nullopt;
        std::optional<Outcome> out = std::move(outcome_);
        outcome_.reset();
        taken_ = true;
        return out;
    }
    // A copy of the finished outcome, left in the slot.
    std::optional<Outcome> peek() const {
        std::lock_guard<std::mutex> g(lock_);
        return outcome_;
    }
    // True once take() gave the outcome away.
    bool taken() const {
        std::lock_guard<std::mutex> g(lock_);
        return taken_;
    }

    // The state, the progress fraction and the text a screen shows: the
    // stage while running, the error text when failed ("cancelled" when the
    // cancel ended it), `done_text` when done.
    JobPoll poll(std::string_view done_text = "done") const {
        std::lock_guard<std::mutex> g(lock_);
        if (!outcome_) {
            if (taken_) return {};
            return {JobState::Running, ticker.fraction(), ticker.stage()};
        }
        if (outcome_->index() == 0) return {JobState::Done, 1.0, std::string(done_text)};
        const std::string& err = std::get<1>(*outcome_);
        return {err == kJobCancelledText ? JobState::Cancelled : JobState::Failed, ticker.fraction(), err};
    }

private:
    mutable std::mutex lock_;
    std::optional<Outcome> outcome_;
    bool taken_ = false;
};

// The number of workers for `items` pieces of work: no more than the
// processors (1 when unknown) nor the items, at least one.
std::size_t job_worker_count(std::size_t items);

// Runs `body` on a thread named `thread_name` that nobody joins. The body
// returns the value or an error text; a throw becomes `crash_text` (or
// "not enough memory" for an allocation failure). A body that ends by
// itself after a cancel still reports what it returned: the body decides
// whether a cancel was seen in time. False when no thread could be started
// (the job then holds the failure).
template <class T>
bool start_background_job(std::string thread_name, std::shared_ptr<BackgroundJob<T>> job,
                          std::function<typename BackgroundJob<T>::Outcome(JobTicker&)> body,
                          std::string crash_text);

// Runs the body on the calling thread with the same crash handling: what
// the thread runs, usable by tests and by commands that wait anyway.
template <class T>
void run_background_job(BackgroundJob<T>& job, const std::function<typename BackgroundJob<T>::Outcome(JobTicker&)>& body,
                        const std::string& crash_text) {
    try {
        job.finish(body(job.ticker));
    } catch (const JobCancelledError&) {
        job.fail(std::string(kJobCancelledText));
    } catch (const std::bad_alloc&) {
        job.fail("not enough memory");
    } catch (...) {
        job.fail(crash_text);
    }
    if (job.pending() && !job.taken()) job.fail(crash_text);
}

void name_job_thread(std::string_view name);

// The running jobs, for the end of the program: it cancels each and waits
// for their threads to leave the job. `job_thread_begin` is false once the
// program is ending (the job is then not started).
bool job_thread_begin(JobTicker* ticker);
void job_thread_end(JobTicker* ticker);
inline constexpr std::string_view kJobProgramEndingText = "the program is ending";

template <class T>
bool start_background_job(std::string thread_name, std::shared_ptr<BackgroundJob<T>> job,
                          std::function<typename BackgroundJob<T>::Outcome(JobTicker&)> body,
                          std::string crash_text) {
    if (!job_thread_begin(&job->ticker)) {
        job->fail(std::string(kJobProgramEndingText));
        return false;
    }
    try {
        // The job starts programs only where its caller may.
        std::thread(platform::carry_process_gate([job, body = std::move(body), name = std::move(thread_name),
                                                  crash = std::move(crash_text)]() mutable {
            name_job_thread(name);
            run_background_job<T>(*job, body, crash);
            body = nullptr;  // what the work held goes while the job still counts as running
            job_thread_end(&job->ticker);
        })).detach();
        return true;
    } catch (...) {
        job_thread_end(&job->ticker);
        job->fail("failed to spawn thread");
        return false;
    }
}

}  // namespace tovu::daw
