// The pace of refused logins across every connection of one SSH server.
// Each connection already waits after a refusal, but many connections
// guessing side by side would multiply that; here refusals are answered in
// arrival order, one per spacing, so the guesses per second stay bounded
// however many connections make them. A correct login never waits.
#pragma once

#include <chrono>
#include <mutex>

namespace tovu::net {

inline constexpr std::chrono::milliseconds kSshRefusalSpacing{200};  // 5 refusals a second

class LoginPacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginPacer(std::chrono::milliseconds spacing = kSshRefusalSpacing) : spacing_(spacing) {}
    // When a refusal that arrived at `now` is answered: no sooner than
    // `delay` after it, and one spacing after the refusal answered before.
    Clock::time_point refusal_time(Clock::time_point now, std::chrono::milliseconds delay);

private:
    std::chrono::milliseconds spacing_;
    std::mutex lock_;
    Clock::time_point next_{};
};

}  // namespace tovu::net
