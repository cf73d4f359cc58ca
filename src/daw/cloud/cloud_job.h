// The one cloud job of the process: a sign-in, account check or upload
// running on its own thread, polled by the user interface until it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "daw/cloud/cloud_upload.h"
#include "daw/project/model.h"

namespace tovu::daw::cloud {

struct CloudPoll {
    int state = 0;  // 0 idle, 1 running, 2 done, -1 failed
    std::string text;
    std::uint32_t progress = 0;
    std::string reply;
};

class CloudJobSlot {
public:
    using Body = std::function<CloudOutcome(std::atomic<std::uint32_t>& progress)>;

    ~CloudJobSlot();

    // Starts `body` on a thread of its own unless a job is running.
    bool start(std::string phase, Body body);
    // Collects a finished job, then answers the state.
    CloudPoll poll();
    // Waits until a running job has ended; the next poll reports it.
    void wait_for_job();

    // The slot shared by the cloud commands.
    static CloudJobSlot& process_slot();

private:
    struct Running {
        std::thread thread;
        std::atomic<bool> finished{false};
        CloudOutcome outcome;
        bool crashed = false;
    };
    std::mutex mu_;
    enum class State { Idle, Running, Done, Failed } state_ = State::Idle;
    std::string phase_;
    std::string result_;
    std::shared_ptr<std::atomic<std::uint32_t>> progress_ = std::make_shared<std::atomic<std::uint32_t>>(0);
    std::unique_ptr<Running> running_;
};

// The project's lyric texts, trimmed, in order of their clips' starts,
// without repeats, separated by blank lines.
std::string project_lyrics_text(const Project& project);

}  // namespace tovu::daw::cloud
