// Isolates: tovu functions running on threads of their own, each in a fresh
// interpreter that holds only the capabilities its spawner granted. They
// share nothing with their spawner but channels, the cancel flag and the
// result record.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/cancel.h"
#include "runtime/loader.h"
#include "runtime/poison_mutex.h"
#include "runtime/transfer.h"

namespace tovu::runtime {

inline constexpr std::size_t kIsolateStackBytes = std::size_t{32} << 20;
inline constexpr std::uint32_t kMaxLiveIsolates = 1024;
inline constexpr std::string_view kThreadNamePrefix = "tovu-isolate-";

// Shared by the spawner's handle entry and the isolate's thread.
class IsolateRecord {
public:
    explicit IsolateRecord(std::string id);
    // Nobody can join the thread any more: it is detached once it has ended
    // (at once when it already has), so the system frees its stack.
    ~IsolateRecord();

    const std::string& id() const { return id_; }
    const std::shared_ptr<std::atomic<bool>>& cancel_flag() const { return cancel_; }

    // Stores the result once and wakes every joiner.
    void publish(std::variant<TransferValue, std::string> result);
    bool running();

    enum class JoinStatus { value, error, timeout, cancelled };
    struct JoinOutcome {
        JoinStatus status;
        TransferValue value;  // a copy of the result (status value)
        std::string error;    // status error
    };
    // Waits in 20 ms slices for the result, the deadline or the waiter's own
    // cancel flag. The first completed join also joins the thread.
    JoinOutcome join(std::optional<WaitClock::time_point> deadline, const std::atomic<bool>* waiter_cancel);

private:
    std::string id_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    PoisonMutex mutex_;
    std::condition_variable done_;
    enum class State { pending, failed, finished } state_ = State::pending;
    TransferValue value_;
    std::string error_;
};

// What a spawn needs besides the record.
struct IsolateStart {
    SharedProgram program;
    std::string source_path;  // as found on disk
    std::string abs_path;     // the module's canonical path
    std::string entry;
    std::vector<TransferValue> args;
    std::set<std::string> caps;
};

// Starts the isolate thread (32 MiB stack, named "tovu-isolate-" and the first
// 8 id digits). The record or an error text: "too many threads (limit 1024)"
// when 1024 isolates are live, "spawn failed: <reason>" ("spawn failed: the
// program is ending" once the end of the program has stopped the isolates).
std::variant<std::shared_ptr<IsolateRecord>, std::string> spawn_isolate(IsolateStart start);

// Runs the entry function in a fresh isolate interpreter on the calling
// thread: the result value, or the error text.
std::variant<TransferValue, std::string> run_isolate_program(IsolateStart start, const std::string& self_id,
                                                             std::shared_ptr<std::atomic<bool>> cancel);

// The parsed program of a module file, through the process-wide cache.
std::variant<SharedProgram, std::string> load_isolate_source(const std::string& path);

std::uint32_t live_isolate_count();

// The full thread name of a live isolate (the system keeps only 15 bytes).
std::optional<std::string> isolate_thread_name(std::string_view id);

// The end of the program: raises every running isolate's cancel flag and
// joins the threads, in the order they end, until the deadline; true when
// none is left. Threads still running then are detached. No isolate starts
// afterwards. Registered with platform::at_program_end at the first spawn
// (and with atexit, for processes that end without the steps); tests call it
// directly.
bool stop_all_isolates(std::chrono::steady_clock::time_point deadline);

// Tests: the threads neither joined nor detached yet, and the isolate
// records alive (a joined isolate's handle keeps only its answer).
std::size_t isolate_thread_table_size();
std::size_t isolate_record_count();

// Tests: lower the live limit (0 restores it).
void set_isolate_limit_for_test(std::uint32_t limit);

}  // namespace tovu::runtime
