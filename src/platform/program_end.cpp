#include "platform/program_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace tovu::platform {

namespace {

struct EndSteps {
    std::mutex lock;
    std::vector<std::pair<EndStage, EndStep>> steps;
    bool ran = false;
    bool all_stopped = true;
};
// Never destroyed: a thread may register its area's step while the process
// is already ending.
EndSteps& end_steps() {
    static auto* s = new EndSteps;
    return *s;
}

std::atomic<bool> g_ending{false};

}  // namespace

void at_program_end(EndStage stage, EndStep step) {
    std::lock_guard<std::mutex> g(end_steps().lock);
    end_steps().steps.emplace_back(stage, std::move(step));
}

bool program_ending() { return g_ending.load(); }

bool stop_program_threads(std::chrono::milliseconds allowance) {
    EndSteps& s = end_steps();
    std::unique_lock<std::mutex> g(s.lock);
    if (s.ran) return s.all_stopped;
    s.ran = true;
    g_ending.store(true);
    for (EndStage stage : {EndStage::program_threads, EndStage::services}) {
        const auto deadline = EndClock::now() + allowance;
        // A step may register another (an area's first thread started by a
        // stopping isolate): the list is walked by index and copied out.
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            if (s.steps[i].first != stage) continue;
            EndStep step = s.steps[i].second;
            g.unlock();
            const bool stopped = step(deadline);
            g.lock();
            s.all_stopped = s.all_stopped && stopped;
        }
    }
    return s.all_stopped;
}

void end_program(int status) {
    const bool stopped = stop_program_threads();
    std::fflush(stdout);
    std::fflush(stderr);
    if (!stopped) std::_Exit(status);
    std::exit(status);
}

}  // namespace tovu::platform
