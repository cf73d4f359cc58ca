// The worker pool on which the project render renders the tracks of one
// route level in parallel. Its threads are named "tdq-dsp-<index>", run at
// raised priority with denormals flushed to zero, start with the first
// batch that takes them and belong to the pool for the life of the process.
// Tasks must be independent (each writes only its own output): the result
// is then the same for any number of workers.
//
// A batch is published with one atomic store and claimed task by task
// without a lock; idle workers poll for a few tens of microseconds before
// they sleep, so batches that follow each other closely need no wake-up
// (while polls keep finding them: when they stop, so do the polls, but for
// one now and then), and the caller only wakes workers that actually sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tovu::daw {

class DspPool {
public:
    explicit DspPool(unsigned threads);
    ~DspPool();
    DspPool(const DspPool&) = delete;
    DspPool& operator=(const DspPool&) = delete;

    // The workers the pool may take (its threads once every one started).
    unsigned thread_count() const;
    // The threads started so far: those of the widest batch yet.
    unsigned started_threads() const;
    // Runs task(0) .. task(n - 1) and returns when all have finished. The
    // calling thread takes part. One batch runs at a time: a caller that
    // finds the pool busy runs its tasks itself.
    void run(std::size_t n, const std::function<void(std::size_t)>& task);
    // The same, while the calling thread does `alongside` (work independent
    // of the tasks): the workers start on the tasks at once and the caller
    // joins them when it is done. Without workers, or while the pool is
    // busy, `alongside` runs first and then the tasks, on the caller.
    void run(std::size_t n, const std::function<void(std::size_t)>& task, const std::function<void()>& alongside);
    // The same, with at most `workers` of the pool's workers taking part
    // beside the caller (0: the caller alone). A worker that takes no task
    // sleeps through the batch: fewer workers, each with more of the
    // batch's tasks, wake and sleep fewer times and carry their caches from
    // one task to the next, where a batch's work would not fill them all.
    void run(std::size_t n, const std::function<void(std::size_t)>& task, const std::function<void()>& alongside,
             unsigned workers);
    // The same, with the roles of the caller and the first worker swapped:
    // the caller takes task 0 (the batch's dearest, in the pool's order) at
    // once, and `alongside` is the batch's first claim, which the first
    // worker free takes (or the caller, once its task is done, when no
    // worker has yet). The thread that holds the batch's longest line is
    // then the caller, which stays busy to the batch's end instead of
    // sleeping until a worker's long task ends and waking with its caches
    // cold, and that line's data stays on one thread from batch to batch.
    // `alongside` must not depend on the thread it runs on; an exception it
    // throws reaches the caller once every task has finished. Without
    // workers, while the pool is busy, or without `alongside`, as run.
    void run_caller_first(std::size_t n, const std::function<void(std::size_t)>& task,
                          const std::function<void()>& alongside, unsigned workers);

    // How often workers ran out of tasks, how often they then polled for
    // the next batch, and how many of those polls found one.
    struct PollCounts {
        std::uint64_t idle = 0, polled = 0, found = 0;
    };
    PollCounts poll_counts() const;
    // How many batches were handed to the workers (not those the caller ran
    // alone); each can cost a wake-up and a sleep of every worker.
    std::uint64_t batch_count() const;
    // How many times a sleeping worker was woken for a batch.
    std::uint64_t wake_count() const;
    // The most workers that took part in one batch.
    unsigned widest_batch() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One more than the fewest of `most` workers with which a batch of tasks
// costing `costs` (in the order the pool hands them out, each to the first
// thread free), the caller first busy for `alongside`, ends no later than
// it does with all of them; the one more takes what is left when a task
// runs longer than its latest time or its thread is kept from running,
// and joins only where a line of several tasks (or two lines alike) sets
// the end: where one item alone does, the dearest task or the work
// alongside on a thread of its own with every other line ending before it,
// the spare would only wake and take a task from a thread that had time
// for it. A worker whose tasks the others would have finished by then anyway only
// wakes, sleeps and takes its tasks' data into its cache: a chunk whose
// longest line is one long track needs few workers beside it. The count
// changes which thread runs a task, never what a task does.
//
// With `worker_ns`, what a worker taking part costs beyond its tasks (its
// wake-up and sleep, and the other threads' work running slower beside
// it, their data in more caches), of
// those fewest only as many take part as make the batch's end plus that
// cost for each of them least (ties to fewer): a batch of light tasks
// wakes only workers that take more off its end than they cost, and one
// lighter than a worker's cost runs on the caller. The one more then joins
// only beside such workers and while a task's line, not the caller's work
// alongside, sets the end: only a task can run longer than its time and
// leave work to take, and the caller, once its own work is done, takes
// what the tasks leave.
//
// The count holds for run_caller_first as well: there the caller and the
// first worker trade the first task and the work alongside, both started
// at once, and every task after goes to the thread free first as here.
unsigned dsp_pool_workers_for(std::span<const std::uint64_t> costs, std::uint64_t alongside, unsigned most,
                              std::uint64_t worker_ns = 0);

// The order in which to hand out a batch's tasks, as their indices into
// `order`: the dearest by `costs` first, ties in index order, so that no
// thread starts a long task last. A task that waits for others placed
// before it keeps them before it as long as it costs no more than they do.
void dsp_pool_dearest_first(std::span<const std::uint64_t> costs, std::vector<std::size_t>& order);

// What a worker taking part in a batch costs beyond its tasks, measured
// on a 15-processor guest: a tracker module's chunks of some forty light
// tracks took 0.1 to 0.25 ms more CPU for each worker more, most of it
// the same work running slower side by side rather than the wake-up.
inline constexpr std::uint64_t kDspPoolWorkerNs = 100000;

// Workers for a machine with `logical` processors: none below 3, else
// min(logical - 1, 8).
unsigned dsp_pool_threads_for(unsigned logical);

// The process's pool, built on first use; nothing on a machine with fewer
// than three logical processors (or when threads cannot be started).
DspPool* dsp_pool();

}  // namespace tovu::daw
