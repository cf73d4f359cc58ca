/*
 * Runs a batch of numbered tasks on a fixed set of threads plus the calling thread. run publishes
 * the batch under mu_, moves generation_ on and wakes the threads; caller and threads then claim
 * indices from next_ until it passes total_. The caller returns once done_ shows that the claimed
 * tasks have finished too, so the task object need only live as long as the call.
 */
#include "gfx/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tovu::gfx {
namespace {

class ThreadPool final : public WorkerPool {
 public:
  explicit ThreadPool(size_t workers) : workers_(std::max<size_t>(workers, 1)) {
    // Starts at 1 because the caller is the first worker: 8 workers mean 7 threads.
    for (size_t i = 1; i < workers_; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~ThreadPool() override {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  size_t worker_count() const override { return workers_; }

  void run(size_t tasks, const std::function<void(size_t)>& task) override {
    if (tasks == 0) return;
    if (tasks == 1 || threads_.empty()) {
      for (size_t i = 0; i < tasks; ++i) task(i);
      return;
    }
    std::lock_guard run_lock(run_mu_);  // one batch at a time
    {
      std::lock_guard lock(mu_);
      task_ = &task;
      total_.store(tasks);
      next_.store(0);
      done_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mu_);
    finished_.wait(lock, [&] { return done_ == total_; });
    task_ = nullptr;
  }

 private:
  void work() {
    for (;;) {
      size_t i = next_.fetch_add(1);
      if (i >= total_) return;
      (*task_)(i);
      std::lock_guard lock(mu_);
      if (++done_ == total_) finished_.notify_all();
    }
  }
  void loop() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mu_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        // A thread that wakes after the batch has ended finds task_ null and waits for the next
        // generation.
        if (!task_) continue;
      }
      work();
    }
  }

  size_t workers_;
  std::vector<std::thread> threads_;
  std::mutex mu_, run_mu_;
  std::condition_variable wake_, finished_;
  const std::function<void(size_t)>* task_ = nullptr;
  std::atomic<size_t> total_{0};
  size_t done_ = 0;
  std::atomic<size_t> next_{0};
  uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace

WorkerPool& shared_pool() {
  // hardware_concurrency may answer 0; the pool then has no threads and run loops on the caller.
  static ThreadPool pool(std::max(1u, std::thread::hardware_concurrency()));
  return pool;
}

}  // namespace tovu::gfx
