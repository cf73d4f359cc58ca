/*
 * Sets up interpreters and backs the name lookups done while they run. Function bodies get their
 * layout on first request, and top-level bindings stay in an ordered table with an index. Name
 * epochs come from one process-wide counter, so a number remembered under one interpreter cannot
 * match another's.
 */
#include "runtime/interpreter.h"

#include <chrono>

#include "runtime/compact_body.h"
#include "runtime/resolve.h"
#include "runtime/wall_clock.h"

namespace tovu::runtime {

const lang::FrameLayout* FnLayout::resolve_now() const {
    lang::Block* body = body_;
    // Cleared so that a null layout also counts as an answer: get() then returns it without
    // resolving again.
    body_ = nullptr;
    held_ = resolve_body(*body, *params_);
    ready_ = held_.get();
    return ready_;
}

// A name bound again takes the later binding's place, as the compiled road's
// merged item list keeps only the later definition where it stands.
void BindingTable::insert(std::string name, lang::Expr e) {
    auto it = index_.find(name);
    if (it != index_.end()) {
        const std::size_t at = it->second;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        // Closes the gap in the index: rebinding x in x, y, z moves y to 0 and z to 1, then x
        // takes 2.
        for (auto& [n, i] : index_)
            if (i > at) --i;
        it->second = entries_.size();
        entries_.emplace_back(std::move(name), std::move(e));
        return;
    }
    index_.emplace(name, entries_.size());
    entries_.emplace_back(std::move(name), std::move(e));
}

// The pointer leads into entries_, so a later insert can invalidate it.
const lang::Expr* BindingTable::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

namespace {
std::atomic<std::uint64_t> g_next_epoch{1};
}  // namespace

Interpreter::Interpreter() : names_epoch(g_next_epoch.fetch_add(1)), start_time(now_unix_secs()) {}

void Interpreter::names_changed() { names_epoch = g_next_epoch.fetch_add(1); }
Interpreter::~Interpreter() { compact_forget(this); }

std::unique_ptr<Interpreter> interp_new() { return std::make_unique<Interpreter>(); }

std::unique_ptr<Interpreter> interp_new_isolate(std::set<std::string> granted) {
    auto in = interp_new();
    in->granted_caps = std::move(granted);
    return in;
}

namespace {
// Per thread: a clock set on one thread leaves the others unaffected.
thread_local WallClock g_wall_clock = nullptr;
}  // namespace

void set_wall_clock_for_test(WallClock clock) { g_wall_clock = clock; }

double now_unix_secs() {
    if (g_wall_clock) return g_wall_clock();
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    if (ns < 0) return 0;
    // Seconds and remainder convert separately, since present-day nanosecond counts exceed 2^53:
    // 1500000000 gives 1 + 0.5.
    return static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
}

}  // namespace tovu::runtime
