#include "net/ssh_login_pacer.h"

#include <algorithm>

namespace tovu::net {

LoginPacer::Clock::time_point LoginPacer::refusal_time(Clock::time_point now, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> g(lock_);
    Clock::time_point at = std::max(now + delay, next_);
    next_ = at + spacing_;
    return at;
}

}  // namespace tovu::net
