#include "daw/dsp/dsp_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/audio_thread.h"

namespace tovu::daw {

namespace {

// A batch is handed out through one 64-bit ticket: the batch number in the
// high half, the next unclaimed task in the low half. A claim is a
// compare-and-swap on the whole ticket, so a worker that saw an earlier
// batch can never claim a task of a later one; between batches the low half
// holds kClosed.
constexpr std::uint64_t kClosed = 0xFFFFFFFFull;

constexpr std::uint64_t batch_of(std::uint64_t ticket) { return ticket >> 32; }
constexpr std::uint64_t index_of(std::uint64_t ticket) { return ticket & 0xFFFFFFFFull; }

void cpu_relax() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// How long an idle worker, or a caller waiting for its batch to end, keeps
// polling before it sleeps. Renders hand out batches a few hundred
// microseconds to a few milliseconds apart: a short spin catches the next
// one without a wake-up, a long one would burn the cores it is meant to
// save.
constexpr auto kSpin = std::chrono::microseconds(40);
// Workers poll only while batches come this close to each other: when they
// are further apart, polling finds nothing and only takes the cores from
// other work.
constexpr std::int64_t kPollGapNs = 300000;
// Batches close together may still leave the workers idle for longer than a
// poll: a worker that runs out of tasks while the batch's last long task
// runs elsewhere waits for that task, not for the next batch (an offline
// chunk: some six thousand polls in a ten-minute song found a batch about
// ten times). After this many polls in a row found nothing, a worker polls
// only one time in kPollRetry, until one finds a batch again.
constexpr std::uint32_t kPollMisses = 16;
constexpr std::uint32_t kPollRetry = 16;

// Sleeps while `word` holds `seen`, until woken (and now and then for no
// reason: callers look again). On Linux straight on the futex: the
// library's atomic wait yields the processor four times after its pauses,
// each yield a system call and, on a busy machine, a switch to another
// process, and its wake looks up a waiter count shared by every word of
// the same hash, which the workers' words and the batch's count all fall
// in, so that a batch's end made a wake call whenever a worker slept.
void sleep_on(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
    word.wait(seen, std::memory_order_seq_cst);
#endif
}

// Wakes a thread sleeping on `word`.
void wake_on(std::atomic<std::uint32_t>& word) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
    word.notify_all();
#endif
}

}  // namespace

struct DspPool::Impl {
    // The threads the pool may have and those started so far: a worker
    // starts with the first batch that takes it, so a bounce too short for
    // the pool, or one that never takes all of it, does not pay for every
    // thread's start. Started only by the caller whose batch runs.
    std::atomic<unsigned> capacity{0};
    std::vector<std::thread> threads;
    std::mutex run_mu;  // held by the caller whose batch runs
    std::atomic<std::uint64_t> ticket{kClosed};
    std::atomic<const std::function<void(std::size_t)>*> task{nullptr};
    std::atomic<std::uint32_t> total{0};
    std::atomic<std::uint32_t> done{0};
    // Whether the caller sleeps on `done`: the thread that finishes the
    // batch's last task wakes it only then.
    std::atomic<bool> caller_asleep{false};
    // Each worker sleeps on a word of its own, so that a batch wakes the
    // workers it takes part with and no other; a word is bumped only when
    // its worker says it sleeps, so a busy render makes no system call.
    struct alignas(64) Sleep {
        std::atomic<std::uint32_t> wake{0};
        std::atomic<bool> asleep{false};
    };
    std::unique_ptr<Sleep[]> sleep;
    std::atomic<bool> stop{false};
    // Time between the two latest batches, and when the latest began.
    std::atomic<std::int64_t> gap_ns{0};
    // Polls in a row, by any worker, that found no batch.
    std::atomic<std::uint32_t> poll_misses{0};
    std::atomic<std::uint64_t> idle_count{0}, polled_count{0}, found_count{0}, batch_count{0}, wake_count{0};
    // The workers that may take part in the open batch: those whose index
    // is below it, the same ones batch after batch, whose caches then hold
    // what the batch before left. And the most that ever took a task of one
    // batch.
    std::atomic<std::uint32_t> most{0};
    std::atomic<std::uint32_t> widest{0};
    std::chrono::steady_clock::time_point last_batch{};

    bool claimable(std::uint64_t t) const {
        const std::uint64_t i = index_of(t);
        return i != kClosed && i < total.load(std::memory_order_relaxed);
    }

    // Whether worker `index` may take a task of the batch ticket `t` belongs
    // to (`most` is that batch's while its ticket is open).
    bool joinable(std::uint64_t t, unsigned index) const {
        return claimable(t) && index < most.load(std::memory_order_relaxed);
    }

    // Runs one task of the open batch; false when there is none left, or
    // none worker `index` may take (the caller passes none: it takes part in
    // its own batch).
    bool work_one(unsigned index = 0, bool worker = false) {
        std::uint64_t t = ticket.load(std::memory_order_acquire);
        for (;;) {
            if (!claimable(t)) return false;
            if (worker && index >= most.load(std::memory_order_relaxed)) return false;
            if (ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire)) break;
        }
        if (worker && index + 1 > widest.load(std::memory_order_relaxed)) {
            std::uint32_t w = widest.load(std::memory_order_relaxed);
            while (w < index + 1 && !widest.compare_exchange_weak(w, index + 1, std::memory_order_relaxed)) {
            }
        }
        // The claimed task keeps its batch open, so `task` and `total` are
        // that batch's until this task is counted done.
        const std::uint32_t n = total.load(std::memory_order_relaxed);
        (*task.load(std::memory_order_relaxed))(static_cast<std::size_t>(index_of(t)));
        // The count and the caller's flag, each seen by the other's side
        // (seq_cst): a caller that goes to sleep after this sees the count,
        // one asleep before it is woken.
        if (done.fetch_add(1, std::memory_order_seq_cst) + 1 == n && caller_asleep.load(std::memory_order_seq_cst))
            wake_on(done);
        return true;
    }

    // Wakes the first workers, as many as the batch has tasks for besides
    // the caller's own, of those started before it: a worker woken for
    // nothing to do costs two context switches, on every batch of a song
    // with fewer tracks than workers. (Woken one by one, each woken worker
    // waking the next, the batch's wall grew by up to a tenth: each step
    // waits for a thread to be scheduled, where the caller's wake-ups are a
    // few microseconds each.)
    void wake_sleepers(std::uint32_t others) {
        for (std::uint32_t i = 0; i < others && i < threads_started(); ++i) {
            Sleep& s = sleep[i];
            if (!s.asleep.load(std::memory_order_seq_cst)) continue;
            s.wake.fetch_add(1, std::memory_order_seq_cst);
            wake_count.fetch_add(1, std::memory_order_relaxed);
            wake_on(s.wake);
        }
    }

    // Threads started, as the workers may read it while the caller starts
    // more.
    std::atomic<std::uint32_t> started{0};
    std::uint32_t threads_started() const { return started.load(std::memory_order_acquire); }

    void loop(unsigned index) {
        platform::name_current_thread("tdq-dsp-" + std::to_string(index));
        platform::raise_current_thread_priority();
        platform::flush_denormals_on_current_thread();
        std::uint32_t idle = 0;
        Sleep& mine = sleep[index];
        for (;;) {
            if (work_one(index, true)) continue;
            if (stop.load(std::memory_order_acquire)) return;
            // Poll for a while before sleeping, when batches come often and
            // polling has been finding them.
            ++idle;
            const bool poll = gap_ns.load(std::memory_order_relaxed) < kPollGapNs &&
                              (poll_misses.load(std::memory_order_relaxed) < kPollMisses || idle % kPollRetry == 0);
            const auto until = std::chrono::steady_clock::now() + kSpin;
            bool found = false;
            for (unsigned k = 1; poll; ++k) {
                if (joinable(ticket.load(std::memory_order_acquire), index) || stop.load(std::memory_order_relaxed)) {
                    found = true;
                    break;
                }
                cpu_relax();
                if (k % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
            }
            idle_count.fetch_add(1, std::memory_order_relaxed);
            if (poll) {
                polled_count.fetch_add(1, std::memory_order_relaxed);
                found_count.fetch_add(found ? 1 : 0, std::memory_order_relaxed);
                if (found) {
                    poll_misses.store(0, std::memory_order_relaxed);
                } else if (poll_misses.load(std::memory_order_relaxed) < kPollMisses) {
                    poll_misses.fetch_add(1, std::memory_order_relaxed);
                }
            }
            if (found) continue;
            const std::uint32_t seen = mine.wake.load(std::memory_order_seq_cst);
            mine.asleep.store(true, std::memory_order_seq_cst);
            // A batch published before the flag is seen here; one published
            // after it finds the flag and bumps the word.
            if (!joinable(ticket.load(std::memory_order_seq_cst), index) && !stop.load(std::memory_order_seq_cst))
                sleep_on(mine.wake, seen);
            mine.asleep.store(false, std::memory_order_seq_cst);
        }
    }

    // Starts workers up to `n` (no more than the pool's capacity); returns
    // how many there are. A thread that cannot be started leaves the pool
    // the ones it has.
    unsigned start_threads(unsigned n) {
        n = std::min(n, capacity.load(std::memory_order_relaxed));
        while (threads.size() < n) {
            const unsigned i = static_cast<unsigned>(threads.size());
            try {
                threads.emplace_back([this, i] { loop(i); });
            } catch (const std::system_error&) {
                capacity.store(i, std::memory_order_relaxed);
                break;
            }
            started.store(i + 1, std::memory_order_release);
        }
        return static_cast<unsigned>(threads.size());
    }

    void shut_down() {
        stop.store(true, std::memory_order_seq_cst);
        for (std::size_t i = 0; i < threads.size(); ++i) {
            sleep[i].wake.fetch_add(1, std::memory_order_seq_cst);
            wake_on(sleep[i].wake);
        }
        for (auto& t : threads) t.join();
        threads.clear();
    }

    // Publishes a batch of `n` claims of `task`, `others` of which are for
    // workers, at most `workers` of them taking part, and wakes or starts
    // them. Held by the caller whose batch runs; returns its number.
    std::uint64_t open_batch(std::size_t n, const std::function<void(std::size_t)>& task, std::size_t others,
                             unsigned workers) {
        const std::uint32_t most_now = std::min<std::uint32_t>(workers, capacity.load(std::memory_order_relaxed));
        const std::uint64_t batch = batch_of(ticket.load(std::memory_order_relaxed)) + 1;
        const auto now = std::chrono::steady_clock::now();
        gap_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_batch).count(),
                     std::memory_order_relaxed);
        last_batch = now;
        this->task.store(&task, std::memory_order_relaxed);
        total.store(static_cast<std::uint32_t>(n), std::memory_order_relaxed);
        done.store(0, std::memory_order_relaxed);
        most.store(most_now, std::memory_order_relaxed);
        const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::size_t>(others, most_now));
        ticket.store(batch << 32, std::memory_order_seq_cst);
        batch_count.fetch_add(1, std::memory_order_relaxed);
        wake_sleepers(wanted);
        // Workers the batch is the first to take start now, and find it open.
        start_threads(wanted);
        return batch;
    }

    // The caller takes the batch's unclaimed tasks, then finishes it.
    void work_then_finish(std::uint64_t batch, std::size_t n) {
        while (work_one()) {
        }
        finish_batch(batch, n);
    }

    // Every task of the batch is claimed: waits for the ones still running
    // elsewhere, then closes the batch.
    void finish_batch(std::uint64_t batch, std::size_t n) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (unsigned k = 1;; ++k) {
            const std::uint32_t d = done.load(std::memory_order_acquire);
            if (d == n) break;
            if (k % 32 == 0 && std::chrono::steady_clock::now() >= until) {
                caller_asleep.store(true, std::memory_order_seq_cst);
                if (done.load(std::memory_order_seq_cst) == d) sleep_on(done, d);
                caller_asleep.store(false, std::memory_order_relaxed);
            } else {
                cpu_relax();
            }
        }
        ticket.store((batch << 32) | kClosed, std::memory_order_release);
    }
};

DspPool::DspPool(unsigned threads) : impl_(std::make_unique<Impl>()) {
    impl_->capacity.store(threads, std::memory_order_relaxed);
    impl_->sleep = std::make_unique<Impl::Sleep[]>(threads);
    impl_->threads.reserve(threads);
    impl_->most.store(threads, std::memory_order_relaxed);
}

DspPool::~DspPool() { impl_->shut_down(); }

unsigned DspPool::thread_count() const { return impl_->capacity.load(std::memory_order_relaxed); }

unsigned DspPool::started_threads() const { return impl_->threads_started(); }

std::uint64_t DspPool::batch_count() const { return impl_->batch_count.load(std::memory_order_relaxed); }

std::uint64_t DspPool::wake_count() const { return impl_->wake_count.load(std::memory_order_relaxed); }

unsigned DspPool::widest_batch() const { return impl_->widest.load(std::memory_order_relaxed); }

DspPool::PollCounts DspPool::poll_counts() const {
    return {impl_->idle_count.load(std::memory_order_relaxed), impl_->polled_count.load(std::memory_order_relaxed),
            impl_->found_count.load(std::memory_order_relaxed)};
}

void DspPool::run(std::size_t n, const std::function<void(std::size_t)>& task) {
    if (n == 1) {
        task(0);
        return;
    }
    run(n, task, nullptr);
}

void DspPool::run(std::size_t n, const std::function<void(std::size_t)>& task,
                  const std::function<void()>& alongside) {
    run(n, task, alongside, thread_count());
}

void DspPool::run_caller_first(std::size_t n, const std::function<void(std::size_t)>& task,
                               const std::function<void()>& alongside, unsigned workers) {
    if (!alongside || n == 0 || impl_->capacity.load(std::memory_order_relaxed) == 0 || n >= kClosed ||
        workers == 0) {
        run(n, task, alongside, workers);
        return;
    }
    Impl& m = *impl_;
    std::unique_lock run_lock(m.run_mu, std::try_to_lock);
    if (!run_lock.owns_lock()) {
        alongside();
        for (std::size_t i = 0; i < n; ++i) task(i);
        return;
    }
    // The batch's claims: the work alongside first, then tasks 1 .. n - 1;
    // task 0 is the caller's own, outside them.
    std::exception_ptr alongside_threw;
    const std::function<void(std::size_t)> claim = [&](std::size_t k) {
        if (k > 0) {
            task(k);
            return;
        }
        try {
            alongside();
        } catch (...) {
            alongside_threw = std::current_exception();
        }
    };
    const std::uint64_t batch = m.open_batch(n, claim, n, workers);
    try {
        task(0);
    } catch (...) {
        m.work_then_finish(batch, n);
        throw;
    }
    m.work_then_finish(batch, n);
    // The claim that ran it was counted done after it, so what it left is
    // seen here.
    if (alongside_threw) std::rethrow_exception(alongside_threw);
}

void DspPool::run(std::size_t n, const std::function<void(std::size_t)>& task, const std::function<void()>& alongside,
                  unsigned workers) {
    auto on_caller = [&] {
        if (alongside) alongside();
        for (std::size_t i = 0; i < n; ++i) task(i);
    };
    if (n == 0 || impl_->capacity.load(std::memory_order_relaxed) == 0 || n >= kClosed || workers == 0) {
        on_caller();
        return;
    }
    Impl& m = *impl_;
    // While another caller's batch runs (a bounce beside the live render),
    // this one renders on its own thread rather than wait for it.
    std::unique_lock run_lock(m.run_mu, std::try_to_lock);
    if (!run_lock.owns_lock()) {
        on_caller();
        return;
    }
    // A caller busy alongside takes no task at first: every task is one
    // for a worker.
    const std::uint64_t batch = m.open_batch(n, task, alongside ? n : n - 1, workers);
    if (alongside) {
        // The batch must end, and `task` stay valid, even when `alongside`
        // throws: the caller then finishes its share before passing it on.
        try {
            alongside();
        } catch (...) {
            m.work_then_finish(batch, n);
            throw;
        }
    }
    m.work_then_finish(batch, n);
}

namespace {

// When a batch of `costs` ends on the caller and `workers` workers, each
// task going to the thread free first, the caller free after `alongside`.
// With `by_one`, whether one item alone sets that end: the batch's dearest
// task (or the caller's work alongside, where that is the longer) holds its
// thread by itself, and every other thread's line ends before it.
std::uint64_t batch_end(std::span<const std::uint64_t> costs, std::uint64_t alongside, unsigned workers,
                        bool* by_one = nullptr) {
    constexpr unsigned kMost = 64;
    std::array<std::uint64_t, kMost + 1> free_at{};
    std::array<std::uint32_t, kMost + 1> items{};
    const unsigned threads = std::min(workers, kMost) + 1;
    free_at[0] = alongside;
    items[0] = alongside > 0 ? 1 : 0;
    unsigned first_on = 0;
    for (std::size_t k = 0; k < costs.size(); ++k) {
        std::uint64_t* first = std::min_element(free_at.begin(), free_at.begin() + threads);
        const unsigned t = static_cast<unsigned>(first - free_at.begin());
        if (k == 0) first_on = t;
        *first += costs[k];
        ++items[t];
    }
    const std::uint64_t end = *std::max_element(free_at.begin(), free_at.begin() + threads);
    if (by_one) {
        const unsigned lead = !costs.empty() && costs[0] >= alongside ? first_on : 0;
        bool alone = items[lead] == 1 && free_at[lead] == end;
        for (unsigned t = 0; t < threads && alone; ++t) alone = t == lead || free_at[t] < end;
        *by_one = alone;
    }
    return end;
}

}  // namespace

unsigned dsp_pool_workers_for(std::span<const std::uint64_t> costs, std::uint64_t alongside, unsigned most,
                              std::uint64_t worker_ns) {
    // Nothing measured yet: every worker, as before any count was kept.
    if (std::all_of(costs.begin(), costs.end(), [](std::uint64_t c) { return c == 0; })) return most;
    const std::uint64_t all = batch_end(costs, alongside, most);
    // Up to the fewest workers that keep the end with all of them, each
    // count's end taken once: the cheapest of them by end and cost, ties to
    // fewer.
    unsigned fewest = most, best = 0;
    std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max(), best_end = 0;
    for (unsigned w = 0; w <= most; ++w) {
        const std::uint64_t end = w == most ? all : batch_end(costs, alongside, w);
        const std::uint64_t cost = end + w * worker_ns;
        if (cost < best_cost) {
            best = w;
            best_cost = cost;
            best_end = end;
        }
        if (end <= all) {
            fewest = w;
            break;
        }
    }
    // One worker more than the schedule needs takes what a task left over
    // when one runs longer than it did in the chunk before, or its thread
    // is kept from running; but not where one item alone sets the end (the
    // dearest task, a kit or a choir that cannot split, or the caller's
    // work alongside): the caller or a worker runs that item from the
    // batch's start to its end, and the lines beside it end before it, so a
    // task that runs long among them most often still ends in time, and the
    // spare would wake, take a task from a thread that had time for it and
    // run it with its caches cold (a thread that slept for milliseconds
    // comes back slow).
    auto spare_pays = [&](unsigned w) {
        bool by_one = false;
        batch_end(costs, alongside, w, &by_one);
        return !by_one;
    };
    if (worker_ns == 0) return fewest > 0 && fewest < most && !spare_pays(fewest) ? fewest : std::min(fewest + 1, most);
    // The one more only beside workers worth their cost, and while a
    // task's line, which may run long, sets the end.
    return best > 0 && best < most && best_end > alongside && spare_pays(best) ? best + 1 : best;
}

void dsp_pool_dearest_first(std::span<const std::uint64_t> costs, std::vector<std::size_t>& order) {
    order.resize(costs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
}

unsigned dsp_pool_threads_for(unsigned logical) {
    if (logical < 3) return 0;
    return std::min(logical - 1, 8u);
}

DspPool* dsp_pool() {
    static DspPool* const pool = []() -> DspPool* {
        const unsigned n = dsp_pool_threads_for(platform::logical_processor_count());
        if (n == 0) return nullptr;
        try {
            // Lives until the process ends, like its threads.
            return new DspPool(n);
        } catch (const std::system_error&) {
            return nullptr;
        }
    }();
    return pool;
}

}  // namespace tovu::daw
