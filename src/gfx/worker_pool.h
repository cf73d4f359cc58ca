#pragma once
// The shared data-parallel worker pool: runs n independent tasks and returns
// when all are done. The calling thread takes part.
#include <cstddef>
#include <functional>

namespace tovu::gfx {

class WorkerPool {
 public:
  virtual ~WorkerPool() = default;
  virtual size_t worker_count() const = 0;
  virtual void run(size_t tasks, const std::function<void(size_t)>& task) = 0;
};

// The process-wide pool, one worker per hardware thread.
WorkerPool& shared_pool();

}  // namespace tovu::gfx
