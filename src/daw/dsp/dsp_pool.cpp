#include "daw/dsp/dsp_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio_thread.h"

namespace tovu::daw {

struct DspPool::Impl {
    std::vector<std::thread> threads;
    std::mutex mu, run_mu;
    std::condition_variable wake, finished;
    const std::function<void(std::size_t)>* task = nullptr;
    std::atomic<std::size_t> next{0};
    std::size_t total = 0;
    std::size_t done = 0;
    unsigned busy = 0;  // workers inside the current batch
    std::uint64_t generation = 0;
    bool stop = false;

    void work() {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= total) return;
            (*task)(i);
            std::lock_guard lock(mu);
            if (++done == total) finished.notify_all();
        }
    }

    void loop(unsigned index) {
        platform::name_current_thread("tdq-dsp-" + std::to_string(index));
        platform::raise_current_thread_priority();
        platform::flush_denormals_on_current_thread();
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mu);
                wake.wait(lock, [&] { return stop || generation != seen; });
                if (stop) return;
                seen = generation;
                if (!task) continue;
                ++busy;
            }
            work();
            std::lock_guard lock(mu);
            if (--busy == 0) finished.notify_all();
        }
    }
};

DspPool::DspPool(unsigned threads) : impl_(std::make_unique<Impl>()) {
    for (unsigned i = 0; i < threads; ++i)
        impl_->threads.emplace_back([this, i] { impl_->loop(i); });
}

DspPool::~DspPool() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->stop = true;
    }
    impl_->wake.notify_all();
    for (auto& t : impl_->threads) t.join();
}

unsigned DspPool::thread_count() const { return static_cast<unsigned>(impl_->threads.size()); }

void DspPool::run(std::size_t n, const std::function<void(std::size_t)>& task) {
    if (n == 0) return;
    if (n == 1 || impl_->threads.empty()) {
        for (std::size_t i = 0; i < n; ++i) task(i);
        return;
    }
    std::lock_guard run_lock(impl_->run_mu);
    {
        std::lock_guard lock(impl_->mu);
        impl_->task = &task;
        impl_->total = n;
        impl_->next.store(0);
        impl_->done = 0;
        ++impl_->generation;
    }
    impl_->wake.notify_all();
    impl_->work();
    std::unique_lock lock(impl_->mu);
    // Also wait for every worker to leave the batch, so none can touch the
    // next batch's counters with this batch's task.
    impl_->finished.wait(lock, [&] { return impl_->done == impl_->total && impl_->busy == 0; });
    impl_->task = nullptr;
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
