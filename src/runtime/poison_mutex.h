// A mutex that remembers a holder that failed. When a thread leaves a guard
// by an exception (it could not finish what it was doing under the lock),
// the data behind the lock may be half-changed, so every later user sees the
// lock as unusable and skips the operation that needed it.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace tovu::runtime {

class PoisonMutex {
public:
    class Guard {
    public:
        explicit Guard(PoisonMutex& m) : m_(m), lock_(m.mutex_), exceptions_(std::uncaught_exceptions()) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (std::uncaught_exceptions() > exceptions_) m_.poisoned_.store(true, std::memory_order_relaxed);
        }
        // False once any holder failed: the caller must not touch the data.
        bool usable() const { return !m_.poisoned_.load(std::memory_order_relaxed); }
        // For condition-variable waits.
        std::unique_lock<std::mutex>& lock() { return lock_; }

    private:
        PoisonMutex& m_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    Guard guard() { return Guard(*this); }
    bool poisoned() const { return poisoned_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
};

}  // namespace tovu::runtime
