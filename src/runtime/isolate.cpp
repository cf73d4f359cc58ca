#include "runtime/isolate.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <system_error>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "lang/source_text.h"
#include "platform/program_end.h"
#include "runtime/call_wrapper.h"
#include "runtime/handle_id.h"
#include "runtime/handles.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace fs = std::filesystem;

static_assert(sizeof(pthread_t) == sizeof(unsigned long));

namespace {

std::atomic<std::uint32_t> g_live{0};
std::atomic<std::uint32_t> g_limit{kMaxLiveIsolates};
std::atomic<std::size_t> g_records{0};
// How long a process that ends without the end steps waits for its isolates.
constexpr std::chrono::seconds kExitAllowance{4};

// Full thread names of the live isolates by id.
std::mutex g_names_mutex;
std::unordered_map<std::string, std::string>& names() {
    static std::unordered_map<std::string, std::string> table;
    return table;
}

void forget_name(const std::string& id) {
    std::lock_guard<std::mutex> lk(g_names_mutex);
    names().erase(id);
}

// Every isolate thread not yet joined or detached. The first completed
// thread_join joins its thread. A thread whose record is gone (nobody holds
// its handle any more) is detached when it ends, or when its record goes
// after it has ended, so that the system frees its stack without a join.
// Once the program ends, the end step joins every thread that ends.
struct IsolateThread {
    pthread_t handle{};
    std::shared_ptr<std::atomic<bool>> cancel;
    bool ended = false;     // its function has returned
    bool orphaned = false;  // its record is gone: nobody else joins it
};
struct IsolateThreads {
    std::mutex lock;
    std::condition_variable changed;  // after the close: a thread ended, or a joiner took one
    std::unordered_map<std::string, IsolateThread> table;
    std::vector<pthread_t> finished;  // ended after the close, for the end step to join
    bool closed = false;              // the program is ending
};
// Never destroyed: threads still ending use it while the process exits.
IsolateThreads& isolate_threads() {
    static auto* t = new IsolateThreads;
    return *t;
}

void isolate_thread_ended(const std::string& id) {
    IsolateThreads& t = isolate_threads();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.table.find(id);
    if (it == t.table.end()) return;  // a joiner has taken it
    if (t.closed) {
        t.finished.push_back(it->second.handle);
        t.table.erase(it);
        t.changed.notify_all();
    } else if (it->second.orphaned) {
        pthread_detach(it->second.handle);
        t.table.erase(it);
    } else {
        it->second.ended = true;
    }
}

// Joins a thread that has ended its function, waiting at most until the
// deadline; a thread still ending then is detached. True when joined.
bool join_until(pthread_t th, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() + until.tv_nsec;
    until.tv_sec += static_cast<time_t>(ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
    if (pthread_timedjoin_np(th, nullptr, &until) == 0) return true;
    pthread_detach(th);
    return false;
}

struct ThreadStart {
    IsolateStart start;
    std::shared_ptr<IsolateRecord> record;
    std::string name;
};

void* isolate_thread_main(void* arg) {
    std::unique_ptr<ThreadStart> ts(static_cast<ThreadStart*>(arg));
    // The system keeps 15 bytes of a thread name; the registry keeps it all.
    pthread_setname_np(pthread_self(), ts->name.substr(0, 15).c_str());
    std::shared_ptr<IsolateRecord> record = std::move(ts->record);
    std::variant<TransferValue, std::string> result;
    try {
        result = run_isolate_program(std::move(ts->start), record->id(), record->cancel_flag());
    } catch (const std::exception& e) {
        result = std::string("panic: ") + e.what();
    } catch (...) {
        result = std::string("panic: unknown");
    }
    if (std::holds_alternative<std::string>(result) && record->cancel_flag()->load()) result = std::string("cancelled");
    const std::string id = record->id();
    record->publish(std::move(result));
    // Without this thread's own references, whether anybody still holds the
    // record (and so may join the thread) is settled by the time it ends.
    ts.reset();
    record.reset();
    forget_name(id);
    g_live.fetch_sub(1);
    isolate_thread_ended(id);
    return nullptr;
}

}  // namespace

// ---- record ----

IsolateRecord::IsolateRecord(std::string id)
    : id_(std::move(id)), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    g_records.fetch_add(1, std::memory_order_relaxed);
}

IsolateRecord::~IsolateRecord() {
    g_records.fetch_sub(1, std::memory_order_relaxed);
    IsolateThreads& t = isolate_threads();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.table.find(id_);
    if (it == t.table.end()) return;
    if (it->second.ended && !t.closed) {
        pthread_detach(it->second.handle);
        t.table.erase(it);
    } else {
        it->second.orphaned = true;
    }
}

void IsolateRecord::publish(std::variant<TransferValue, std::string> result) {
    TransferValue old;
    {
        auto g = mutex_.guard();
        if (auto* err = std::get_if<std::string>(&result)) {
            state_ = State::failed;
            error_ = std::move(*err);
        } else {
            state_ = State::finished;
            old = std::exchange(value_, std::move(std::get<TransferValue>(result)));
        }
    }
    done_.notify_all();
}

bool IsolateRecord::running() {
    auto g = mutex_.guard();
    return g.usable() && state_ == State::pending;
}

IsolateRecord::JoinOutcome IsolateRecord::join(std::optional<WaitClock::time_point> deadline,
                                               const std::atomic<bool>* waiter_cancel) {
    JoinOutcome out{JoinStatus::error, {}, {}};
    {
        auto g = mutex_.guard();
        if (!g.usable()) {
            out.error = "panic: unknown";
            return out;
        }
        while (state_ == State::pending) {
            if (waiter_cancel && waiter_cancel->load(std::memory_order_relaxed)) {
                out.status = JoinStatus::cancelled;
                return out;
            }
            const auto slice = next_wait_slice(deadline);
            if (slice.count() == 0) {
                out.status = JoinStatus::timeout;
                return out;
            }
            done_.wait_for(g.lock(), slice);
        }
        if (state_ == State::failed) {
            out.error = error_;
        } else {
            out.status = JoinStatus::value;
            out.value = value_;
        }
    }
    std::optional<pthread_t> th;
    {
        IsolateThreads& t = isolate_threads();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.table.find(id_);
        if (it != t.table.end()) {
            th = it->second.handle;
            t.table.erase(it);
            t.changed.notify_all();  // the end step may be waiting for the table to empty
        }
    }
    if (th) pthread_join(*th, nullptr);
    return out;
}

// ---- running ----

std::variant<TransferValue, std::string> run_isolate_program(IsolateStart start, const std::string& self_id,
                                                             std::shared_ptr<std::atomic<bool>> cancel) {
    auto in = interp_new_isolate(std::move(start.caps));
    in->cancel_flag = std::move(cancel);
    in->self_id = self_id;
    const fs::path source(start.source_path);
    if (source.has_parent_path()) in->base_dir = source.parent_path().string();
    in->loaded_modules.insert(start.abs_path);

    if (auto err = interp_load_program(*in, *start.program)) return std::move(*err);
    if (!in->functions.count(start.entry))
        return "thread_spawn: no function '" + start.entry + "' in '" + start.source_path + "'";

    std::vector<Value> args;
    args.reserve(start.args.size());
    for (TransferValue& t : start.args) args.push_back(from_transfer(*in, std::move(t)));
    start.args.clear();

    BuiltinResult r = call_builtin_profiled(*in, start.entry, args);
    Value value;
    if (r.ok()) {
        value = r.take();
    } else {
        Flow& f = r.flow();
        switch (f.kind) {
            case Flow::Return: value = std::move(f.value); break;
            case Flow::Break: return std::string("unexpected break");
            case Flow::Runtime: return std::move(f.message);
        }
    }
    std::uint64_t budget = 0;
    TransferValue out;
    if (auto err = to_transfer(*in, value, true, budget, out)) return std::move(*err);
    return out;
}

std::variant<SharedProgram, std::string> load_isolate_source(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    const std::string key = ec ? path : abs.lexically_normal().string();
    lang::SourceText file = lang::read_source_text(fs::path(path));
    if (!file.ok()) return "cannot read '" + path + "': " + *file.error;
    auto parsed = program_cache_parse(key, file.text);
    if (auto* err = std::get_if<std::string>(&parsed)) return "parse error in '" + path + "': " + *err;
    return std::get<SharedProgram>(std::move(parsed));
}

std::variant<std::shared_ptr<IsolateRecord>, std::string> spawn_isolate(IsolateStart start) {
    const std::uint32_t before = g_live.fetch_add(1);
    if (before >= g_limit.load()) {
        g_live.fetch_sub(1);
        return std::string("too many threads (limit 1024)");
    }
    auto record = std::make_shared<IsolateRecord>(new_handle_id());
    auto ts = std::make_unique<ThreadStart>();
    ts->start = std::move(start);
    ts->record = record;
    ts->name = std::string(kThreadNamePrefix) + record->id().substr(0, 8);
    {
        std::lock_guard<std::mutex> lk(g_names_mutex);
        names()[record->id()] = ts->name;
    }

    static std::once_flag registered;
    std::call_once(registered, [] {
        platform::at_program_end(platform::EndStage::program_threads, stop_all_isolates);
        // A process that ends without the steps (a test executable) still
        // stops and joins its isolates.
        std::atexit([] { stop_all_isolates(std::chrono::steady_clock::now() + kExitAllowance); });
    });
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, kIsolateStackBytes);
    bool closed = false;
    {
        // Held across the start, so that the thread's end finds its entry.
        IsolateThreads& t = isolate_threads();
        std::lock_guard<std::mutex> g(t.lock);
        closed = t.closed;
        pthread_t th{};
        if (!closed && rc == 0) rc = pthread_create(&th, &attr, &isolate_thread_main, ts.get());
        if (!closed && rc == 0) {
            t.table[record->id()] = IsolateThread{th, record->cancel_flag()};
            ts.release();  // the thread owns it now
        }
    }
    pthread_attr_destroy(&attr);
    if (closed || rc != 0) {
        forget_name(record->id());
        g_live.fetch_sub(1);
        if (closed) return std::string("spawn failed: the program is ending");
        return "spawn failed: " + std::error_code(rc, std::generic_category()).message();
    }
    return record;
}

bool stop_all_isolates(std::chrono::steady_clock::time_point deadline) {
    IsolateThreads& t = isolate_threads();
    std::unique_lock<std::mutex> g(t.lock);
    if (!t.closed) {
        t.closed = true;
        for (auto it = t.table.begin(); it != t.table.end();) {
            it->second.cancel->store(true);
            if (it->second.ended) {
                t.finished.push_back(it->second.handle);
                it = t.table.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Threads are joined in the order they end, so a slow one holds up no
    // other, and no join waits past the deadline.
    bool all_joined = true;
    for (;;) {
        std::vector<pthread_t> ended;
        ended.swap(t.finished);
        if (!ended.empty()) {
            g.unlock();
            for (pthread_t th : ended) all_joined = join_until(th, deadline) && all_joined;
            g.lock();
            continue;
        }
        if (t.table.empty()) return all_joined;
        if (std::chrono::steady_clock::now() >= deadline) break;
        t.changed.wait_until(g, deadline);
    }
    // What still runs cannot be waited for: detached, it ends with the
    // process and no thread is left ended and never joined.
    for (auto& [id, th] : t.table) pthread_detach(th.handle);
    t.table.clear();
    return false;
}

std::uint32_t live_isolate_count() { return g_live.load(); }

std::optional<std::string> isolate_thread_name(std::string_view id) {
    std::lock_guard<std::mutex> lk(g_names_mutex);
    auto it = names().find(std::string(id));
    if (it == names().end()) return std::nullopt;
    return it->second;
}

std::size_t isolate_thread_table_size() {
    IsolateThreads& t = isolate_threads();
    std::lock_guard<std::mutex> g(t.lock);
    return t.table.size() + t.finished.size();
}

std::size_t isolate_record_count() { return g_records.load(std::memory_order_relaxed); }

void set_isolate_limit_for_test(std::uint32_t limit) { g_limit.store(limit ? limit : kMaxLiveIsolates); }

}  // namespace tovu::runtime
