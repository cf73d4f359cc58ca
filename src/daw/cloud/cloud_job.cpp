/*
 * Runs one request at a time on a background thread and reports on it when polled; a separate
 * helper collects a project's lyrics as text. start() launches the job, the worker writes its
 * outcome and then raises a finished flag, and poll() joins the thread and turns the outcome into
 * a state. The mutex guards the slot's own fields, while the worker touches just its run record
 * and the progress counter.
 */
#include "daw/cloud/cloud_job.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/text_case.h"

namespace tovu::daw::cloud {

CloudJobSlot::~CloudJobSlot() {
    // Destroying a joinable std::thread ends the process, so this waits for the job.
    if (running_ && running_->thread.joinable()) running_->thread.join();
}

CloudJobSlot& CloudJobSlot::process_slot() {
    static CloudJobSlot* slot = new CloudJobSlot();  // lives until the process ends
    return *slot;
}

bool CloudJobSlot::start(std::string phase, Body body) {
    std::unique_lock lock(mu_);
    if (state_ == State::Running && running_) return false;
    // A job that ended but was never polled is collected (and dropped) here.
    if (running_ && running_->thread.joinable()) running_->thread.join();
    // Shared with the worker, and kept after the run record is gone because poll() still reports
    // it for a failed job.
    auto progress = std::make_shared<std::atomic<std::uint32_t>>(0);
    auto run = std::make_unique<Running>();
    // The record stays at this heap address when its unique_ptr moves, and poll() joins the thread
    // before freeing it.
    Running* r = run.get();
    r->thread = std::thread([r, progress, body = std::move(body)] {
        // An exception leaving a thread's function would terminate the process.
        try {
            r->outcome = body(*progress);
        } catch (...) {
            r->crashed = true;
        }
        // Must stay the last write: its release pairs with the acquire in poll(), which makes the
        // outcome visible there.
        r->finished.store(true, std::memory_order_release);
    });
    state_ = State::Running;
    phase_ = std::move(phase);
    result_.clear();
    progress_ = std::move(progress);
    running_ = std::move(run);
    return true;
}

void CloudJobSlot::wait_for_job() {
    // The lock is held through the join, so poll() and start() block meanwhile, and a job body
    // must not call into the slot. The state is left for poll() to update.
    std::unique_lock lock(mu_);
    if (running_ && running_->thread.joinable()) running_->thread.join();
}

CloudPoll CloudJobSlot::poll() {
    std::unique_lock lock(mu_);
    if (state_ == State::Running && running_ && running_->finished.load(std::memory_order_acquire)) {
        if (running_->thread.joinable()) running_->thread.join();
        if (running_->crashed) {
            state_ = State::Failed;
            result_ = "the request crashed";
        } else if (running_->outcome.index() == 0) {
            state_ = State::Done;
            result_ = std::get<0>(running_->outcome);
        } else {
            state_ = State::Failed;
            result_ = std::get<1>(running_->outcome);
        }
        running_.reset();
    }
    // Done and Failed persist, so repeated polls give the same answer until another job starts.
    switch (state_) {
        case State::Idle: return {0, "", 0, ""};
        case State::Running: return {1, phase_ + " ...", progress_->load(), ""};
        case State::Done: return {2, "done", 100, result_};
        case State::Failed: return {-1, result_, progress_->load(), ""};
    }
    return {};
}

std::string project_lyrics_text(const Project& p) {
    struct Lyric {
        double start;
        std::string text;
    };
    std::vector<Lyric> all;
    for (const Track& t : p.tracks)
        for (const Clip& c : t.clips) {
            std::string text(text::utf8_trim(c.lyric_text));
            if (!text.empty()) all.push_back({c.start, std::move(text)});
        }
    std::stable_sort(all.begin(), all.end(), [](const Lyric& a, const Lyric& b) {
        // A total order on the starts: NaN after every number.
        if (std::isnan(a.start) || std::isnan(b.start)) return !std::isnan(a.start) && std::isnan(b.start);
        return a.start < b.start;
    });
    std::vector<std::string> kept;
    // Keeps the first copy in time order: a verse at 0, a chorus at 16 and the same verse at 32
    // give verse, then chorus.
    for (Lyric& l : all)
        if (std::find(kept.begin(), kept.end(), l.text) == kept.end()) kept.push_back(std::move(l.text));
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += "\n\n";
        out += kept[i];
    }
    return out;
}

}  // namespace tovu::daw::cloud
