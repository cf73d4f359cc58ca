#include "daw/engine/background_job.h"

#include <algorithm>

#include "platform/audio_thread.h"

namespace tovu::daw {

void JobTicker::set_stage(std::string_view text) {
    std::lock_guard<std::mutex> g(stage_lock_);
    stage_.assign(text);
}

std::string JobTicker::stage() const {
    std::lock_guard<std::mutex> g(stage_lock_);
    return stage_;
}

std::size_t job_worker_count(std::size_t items) {
    unsigned procs = platform::logical_processor_count();
    if (procs == 0) procs = 1;
    return std::max<std::size_t>(1, std::min<std::size_t>(items, procs));
}

void name_job_thread(std::string_view name) { platform::name_current_thread(name); }

}  // namespace tovu::daw
