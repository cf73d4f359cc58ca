/*
 * Runs BackgroundJob through its life: start a body on another thread, poll its state, progress
 * and stage text, then take the outcome. The body talks to the poller through a JobTicker, which
 * also carries the cancel request back to it. The outcome is a variant, with the value at index 0
 * and an error text at index 1. Tests that start a thread share the job through a shared_ptr and
 * wait for its end with wait_end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include "daw/engine/background_job.h"

namespace tovu::daw {
namespace {

using Job = BackgroundJob<int>;
using Body = std::function<Job::Outcome(JobTicker&)>;

// Polls for at least 4 seconds (2000 times 2 ms), passing the text a finished job should show. If
// the job is still running after that, the last poll is returned as it is, so the caller's state
// check fails and the test doesn't hang here.
JobPoll wait_end(const Job& job) {
    for (int i = 0; i < 2000; ++i) {
        JobPoll p = job.poll("finished");
        if (p.state != JobState::Running) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return job.poll();
}

TEST(BackgroundJob, ProgressAndStageAreVisibleWhileRunning) {
    auto job = std::make_shared<Job>();
    std::atomic<bool> go{false};
    ASSERT_TRUE(start_background_job<int>("tovu-test", job,
                                          [&](JobTicker& t) -> Job::Outcome {
                                              // The stage goes before the progress because the
                                              // polling loop below stops on the progress and then
                                              // expects this text.
                                              t.set_stage("measuring track 2 of 4");
                                              // Progress counts in thousandths: 450 reads as a
                                              // fraction of 0.45.
                                              t.set_progress(450);
                                              while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                              t.set_progress(5000);  // clamped
                                              return 42;
                                          },
                                          "the job crashed"));
    JobPoll p;
    // Waits until the body's progress shows; the body then stays blocked on `go`, so the checks
    // that follow see a job that is surely running.
    for (int i = 0; i < 2000 && p.fraction < 0.4; ++i) {
        p = job->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // These checks must not return early: the body reads `go` by reference, and leaving the test
    // before it is set would destroy it under a running thread.
    EXPECT_EQ(p.state, JobState::Running);
    EXPECT_DOUBLE_EQ(p.fraction, 0.45);
    EXPECT_EQ(p.text, "measuring track 2 of 4");
    EXPECT_TRUE(job->pending());
    // Taking too early yields nothing and leaves the job able to finish.
    EXPECT_FALSE(job->take().has_value());
    go = true;
    p = wait_end(*job);
    EXPECT_EQ(p.state, JobState::Done);
    EXPECT_DOUBLE_EQ(p.fraction, 1.0);
    EXPECT_EQ(p.text, "finished");
    EXPECT_EQ(job->ticker.progress(), 1000u);
    auto out = job->take();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(std::get<0>(*out), 42);
    // Taken: the slot reads as no job, and a second take finds nothing.
    EXPECT_EQ(job->poll().state, JobState::None);
    EXPECT_FALSE(job->take().has_value());
}

TEST(BackgroundJob, CancelEndsTheJobAsCancelledNeverAsDone) {
    auto job = std::make_shared<Job>();
    ASSERT_TRUE(start_background_job<int>("tovu-test", job,
                                          [](JobTicker& t) -> Job::Outcome {
                                              // The loop has no return, so the only way out is the
                                              // exception from stop_if_cancelled. Progress wraps
                                              // at 999 and never reaches the full 1000.
                                              for (std::uint32_t k = 0;; k = (k + 1) % 1000) {
                                                  t.set_progress(k);
                                                  stop_if_cancelled(t);
                                                  std::this_thread::sleep_for(std::chrono::microseconds(200));
                                              }
                                          },
                                          "the job crashed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(job->poll().state, JobState::Running);
    job->ticker.cancel();
    const JobPoll p = wait_end(*job);
    EXPECT_EQ(p.state, JobState::Cancelled);
    EXPECT_EQ(p.text, "cancelled");
    auto out = job->take();
    ASSERT_TRUE(out.has_value());
    // A cancelled job still leaves an outcome to take, in the error alternative.
    EXPECT_EQ(out->index(), 1u);
}

// Every way a body can end badly reaches the poll as a failure with a text.
TEST(BackgroundJob, FailuresEndWithTheirErrorText) {
    struct Case {
        const char* what;
        Body body;
        JobState state;
        const char* text;
    };
    // An error text returned by the body is passed on, while an exception's own message ("x")
    // gives way to the crash text given at the start. The thrown number checks that types outside
    // std::exception are caught too. Running out of memory has its own text, and the cancel marker
    // ends as cancelled even though nobody called cancel().
    const Case cases[] = {
        {"error text", [](JobTicker&) -> Job::Outcome { return Job::Outcome(std::in_place_index<1>, "no clips"); },
         JobState::Failed, "no clips"},
        {"throws", [](JobTicker&) -> Job::Outcome { throw std::runtime_error("x"); }, JobState::Failed,
         "the job crashed"},
        {"throws a number", [](JobTicker&) -> Job::Outcome { throw 7; }, JobState::Failed, "the job crashed"},
        {"out of memory", [](JobTicker&) -> Job::Outcome { throw std::bad_alloc(); }, JobState::Failed,
         "not enough memory"},
        {"cancel marker", [](JobTicker&) -> Job::Outcome { throw JobCancelledError{}; }, JobState::Cancelled,
         "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto job = std::make_shared<Job>();
        ASSERT_TRUE(start_background_job<int>("tovu-test", job, c.body, "the job crashed"));
        const JobPoll p = wait_end(*job);
        EXPECT_EQ(p.state, c.state);
        EXPECT_EQ(p.text, c.text);
    }
}

TEST(BackgroundJob, OutcomeIsWrittenOnceAndPeekLeavesIt) {
    Job job;
    // Runs the body before returning, so a job on the stack is enough and the outcome can be read
    // without waiting.
    run_background_job<int>(job, [](JobTicker&) -> Job::Outcome { return 3; }, "crash");
    job.fail("late");  // ignored: the outcome is already written
    auto seen = job.peek();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(std::get<0>(*seen), 3);
    // Peeking leaves the state at Done, where take() would have reset it to None.
    EXPECT_EQ(job.poll().state, JobState::Done);
}

TEST(BackgroundJob, WorkerCountStaysWithinItemsAndProcessors) {
    // No items still gives one worker. For 64 items only the lower bound is checked, since the
    // count also depends on the processor.
    EXPECT_EQ(job_worker_count(0), 1u);
    EXPECT_EQ(job_worker_count(1), 1u);
    EXPECT_GE(job_worker_count(64), 1u);
    EXPECT_LE(job_worker_count(3), 3u);
}

}  // namespace
}  // namespace tovu::daw
