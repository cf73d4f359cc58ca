// Background terrain patches: a table from job id to its grid (none while
// the job waits or runs), filled by a few worker threads that take the
// jobs in the order they came. A finished grid stays in the table, so every
// poll of its id answers it again. Dropping the table drops the jobs still
// waiting and joins the workers, so no thread outlives it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "game/terrain_grid.h"

namespace tovu::game {

class TerrainJobs {
public:
    static constexpr std::size_t kWorkers = 2;

    enum class Start { Queued, TooLarge, NoWorker };

    TerrainJobs() = default;
    ~TerrainJobs();
    TerrainJobs(const TerrainJobs&) = delete;
    TerrainJobs& operator=(const TerrainJobs&) = delete;

    // Queues the patch around (x, z) under `id`, replacing an entry of that
    // id. Nothing is queued when the patch is unbounded or larger than
    // kTerrainMaxSide a side, or when no worker thread could be started.
    Start start(const std::string& id, double x, double z, double step, double radius);
    // A copy of the finished grid of `id`, which stays in the table; none
    // while the job waits or runs, and for an id the table does not hold.
    std::optional<TerrainGrid> poll(const std::string& id) const;
    // Jobs waiting or running.
    std::size_t unfinished() const;
    // Blocks until no job waits or runs.
    void wait_idle();

private:
    struct Job {
        std::string id;
        double x, z, step, radius;
    };
    void run();

    mutable std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::unordered_map<std::string, std::optional<TerrainGrid>> table_;
    std::deque<Job> waiting_;
    std::size_t running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace tovu::game
