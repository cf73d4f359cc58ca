#include "game/terrain_jobs.h"

#include <new>
#include <system_error>
#include <utility>

namespace tovu::game {

TerrainJobs::~TerrainJobs() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

TerrainJobs::Start TerrainJobs::start(const std::string& id, double x, double z, double step, double radius) {
    if (!terrain_grid_side(step, radius, kTerrainMaxSide)) return Start::TooLarge;
    std::lock_guard<std::mutex> hold(lock_);
    if (stop_) return Start::NoWorker;
    // A worker more while every one is busy or none runs yet; a machine that
    // cannot start one more still has the ones it started.
    if (workers_.size() < kWorkers && workers_.size() <= running_ + waiting_.size()) {
        try {
            workers_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            if (workers_.empty()) return Start::NoWorker;
        }
    }
    table_[id] = std::nullopt;
    waiting_.push_back(Job{id, x, z, step, radius});
    wake_.notify_one();
    return Start::Queued;
}

std::optional<TerrainGrid> TerrainJobs::poll(const std::string& id) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = table_.find(id);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

std::size_t TerrainJobs::unfinished() const {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_.size() + running_;
}

void TerrainJobs::wait_idle() {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return waiting_.empty() && running_ == 0; });
}

void TerrainJobs::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stop_ || !waiting_.empty(); });
            if (stop_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            ++running_;
        }
        TerrainGrid grid;
        try {
            grid = terrain_generate_grid(job.x, job.z, job.step, job.radius);
        } catch (const std::bad_alloc&) {
            // Out of memory: the job ends with an empty patch rather than never.
            grid = TerrainGrid{};
            grid.center_x = job.x;
            grid.center_z = job.z;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Only the entry still waiting for this job takes the grid; one
            // replaced since is left alone.
            auto it = table_.find(job.id);
            if (it != table_.end() && !it->second) it->second = std::move(grid);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace tovu::game
