// The thread family: isolates (thread_), channels (chan_), the shared store
// (shared_) and, inside isolates, the cancellable sleep in every spelling and
// __thread_panic. These built-ins answer to their English names only.
#include <cmath>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/audio_thread.h"
#include "runtime/builtin_table.h"
#include "runtime/cancel.h"
#include "runtime/capability.h"
#include "runtime/channel.h"
#include "runtime/display.h"
#include "builtins/families.h"
#include "runtime/handle_id.h"
#include "runtime/handles.h"
#include "runtime/interpreter.h"
#include "runtime/isolate.h"
#include "runtime/sandbox.h"
#include "runtime/shared_store.h"

namespace tovu::runtime {

namespace {

namespace fs = std::filesystem;
using BuiltinsThreadsArgs = std::vector<Value>;

// A failure raised on purpose inside an isolate; the isolate's thread turns
// it into "panic: <message>".
struct IsolatePanic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Serves the isolate, channel and shared-store calls by name. sleep_builtin takes the call and
// passes it to serve(), which picks the function. Scripts hold threads and channel ends as string
// ids, looked up in the interpreter's own handle table, while values crossing between threads go
// through to_transfer and from_transfer. Misuse, such as a wrong argument type or an unknown
// handle, fails the call; expected outcomes such as a timeout, a full queue or a closed channel
// come back as error values the script can test. Waits that are cancelled end as a runtime
// failure.
Flow fail(std::string_view name, std::string_view what) {
    return Flow::runtime(std::string(name) + ": " + std::string(what));
}

BuiltinResult ok(Value v) { return Value::ok(std::move(v)); }
BuiltinResult err(std::string text) { return Value::err(Value::str(std::move(text))); }

std::string nth(std::size_t i) { return "argument " + std::to_string(i + 1); }

// Accepts strings only, with no conversion. The pointer refers into args, so it holds only while
// that vector and its element stay untouched.
Result<const std::string*> str_arg(std::string_view name, const BuiltinsThreadsArgs& args, std::size_t i) {
    if (i >= args.size() || !args[i].is_str()) return fail(name, nth(i) + " must be a string");
    return &args[i].as_str();
}

// Unlike value_as_number, used for sleep, this refuses text such as "5". NaN and infinity do pass,
// so callers that care must check.
Result<double> num_arg(std::string_view name, const BuiltinsThreadsArgs& args, std::size_t i) {
    if (i >= args.size() || !args[i].is_number()) return fail(name, nth(i) + " must be a number");
    return args[i].as_number();
}

// Having a capability set is what marks an isolate, even when that set is empty; the main program
// has none.
bool is_isolate(const Interpreter& in) { return in.granted_caps.has_value(); }
// Null when the interpreter has no cancel flag.
const std::atomic<bool>* cancel_of(const Interpreter& in) { return in.cancel_flag.get(); }

// Ids resolve only in this interpreter's table, so an id string copied from another thread is
// unknown here. The returned pointer is borrowed from the table and dies with its entry.
Result<HandleEntry*> held_entry(Interpreter& in, std::string_view name, const Value& v, std::size_t i) {
    if (!v.is_str()) return fail(name, nth(i) + " must be a string");
    auto it = in.handles.find(v.as_str());
    if (it == in.handles.end()) return fail(name, "unknown handle (not held by this thread)");
    return it->second.get();
}

// An isolate handle: an IsolateHandleEntry, or a JoinedIsolateEntry once a
// join has answered.
Result<HandleEntry*> thread_arg(Interpreter& in, std::string_view name, const BuiltinsThreadsArgs& args) {
    // A missing argument is replaced by this default value, which is not a string, so it gets the
    // ordinary type error for argument 1.
    static const Value missing;
    auto e = held_entry(in, name, args.empty() ? missing : args[0], 0);
    if (!e) return e.take_flow();
    if (!dynamic_cast<IsolateHandleEntry*>(e.value()) && !dynamic_cast<JoinedIsolateEntry*>(e.value()))
        return fail(name, "not a thread handle");
    return e.value();
}

// The isolate's record while no join has answered yet.
IsolateRecord* running_record(HandleEntry* e) {
    auto* iso = dynamic_cast<IsolateHandleEntry*>(e);
    return iso ? iso->record.get() : nullptr;
}

// want None: either end.
Result<ChannelHandleEntry*> chan_arg(Interpreter& in, std::string_view name, const Value& v, std::size_t i,
                                     ChannelEnd::Side want) {
    auto e = held_entry(in, name, v, i);
    if (!e) return e.take_flow();
    // Null for a handle of another kind, so a thread handle passed here ends in the error for the
    // wanted side, not in a bad cast.
    auto* ch = dynamic_cast<ChannelHandleEntry*>(e.value());
    if (want == ChannelEnd::None) {
        if (!ch) return fail(name, "not a channel handle");
    } else if (!ch || ch->end.side() != want) {
        return fail(name, want == ChannelEnd::Send ? "not a channel send handle" : "not a channel receive handle");
    }
    return ch;
}

// The static value lets a missing argument be returned by reference without dangling.
const Value& builtins_threads_arg_or_unit(const BuiltinsThreadsArgs& args, std::size_t i) {
    static const Value unit;
    return i < args.size() ? args[i] : unit;
}

// ---- isolates ----

struct FoundModule {
    // Empty with denied false means that no candidate was a regular file.
    std::optional<std::string> path;
    bool denied = false;  // a confined isolate asked for a file outside the program's folder
};

// Tries the path as written before the same path with ".tovu" added, and the base folder before
// the current directory. With base /app, "worker" is sought as /app/worker, /app/worker.tovu,
// worker, then worker.tovu. The first regular file wins.
FoundModule find_module(const Interpreter& in, const std::string& path) {
    std::vector<fs::path> candidates;
    const fs::path p(path);
    if (p.is_absolute()) {
        candidates = {p, fs::path(path + ".tovu")};
    } else {
        if (in.base_dir) {
            const fs::path base(*in.base_dir);
            candidates.push_back(base / p);
            candidates.push_back(base / fs::path(path + ".tovu"));
        }
        candidates.push_back(p);
        candidates.push_back(fs::path(path + ".tovu"));
    }
    // Must come before the loop below, so that a confined isolate's candidates are filtered before
    // this function probes the disk for them.
    if (confined_to_program_folder(in)) {
        auto inside = confined_candidates(candidates);
        if (!inside) return FoundModule{std::nullopt, true};
        candidates = std::move(*inside);
    }
    for (const fs::path& c : candidates) {
        // With an error code, a path that cannot be examined counts as no file and the search goes
        // on, where the other overload would throw.
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) return FoundModule{c.string(), false};
    }
    return FoundModule{};
}

// Everything is checked and converted before spawn_isolate runs, so no early return leaves a
// thread behind. Wrong argument types fail the call; unknown capabilities, missing modules, load
// errors and values that cannot be transferred are error values.
BuiltinResult thread_spawn(Interpreter& in, BuiltinsThreadsArgs& args) {
    constexpr std::string_view name = "thread_spawn";
    auto path = str_arg(name, args, 0);
    if (!path) return path.take_flow();
    auto entry = str_arg(name, args, 1);
    if (!entry) return entry.take_flow();

    const Value& list = builtins_threads_arg_or_unit(args, 2);
    if (list.kind() != Value::List && list.kind() != Value::Unit) return fail(name, "args must be a list");

    // Stays empty when the argument is left out, so a new isolate gets no capability it was not
    // explicitly given.
    std::set<std::string> caps;
    const Value& cap_arg = builtins_threads_arg_or_unit(args, 3);
    if (cap_arg.kind() == Value::List) {
        // The whole list is type-checked before any name is judged, so a list with an unknown name
        // followed by a number fails on the type instead of answering with the unknown name.
        for (const Value& c : cap_arg.as_list().items())
            if (!c.is_str()) return fail(name, "caps must be a list of strings");
        for (const Value& c : cap_arg.as_list().items()) {
            const std::string& cap = c.as_str();
            if (!is_grantable_cap(cap)) return err("unknown capability \"" + cap + "\"");
            // An isolate can pass on only what it holds itself. The main program has no set, so it
            // may grant any grantable capability.
            if (in.granted_caps && !in.granted_caps->count(cap)) return err("capability \"" + cap + "\" not granted");
            caps.insert(cap);
        }
    } else if (cap_arg.kind() != Value::Unit) {
        return fail(name, "caps must be a list");
    }

    auto module = find_module(in, *path.value());
    if (module.denied) return err(kFsNotGranted);
    auto& found = module.path;
    if (!found) return err("cannot find '" + *path.value() + "'");
    auto program = load_isolate_source(*found);
    if (auto* e = std::get_if<std::string>(&program)) return err(std::move(*e));

    IsolateStart start;
    start.program = std::get<SharedProgram>(std::move(program));
    start.source_path = *found;
    std::error_code ec;
    fs::path canon = fs::canonical(*found, ec);
    // When the canonical path cannot be determined, the path as found stands in for it.
    start.abs_path = ec ? *found : canon.string();
    start.entry = *entry.value();
    start.caps = std::move(caps);
    if (list.kind() == Value::List) {
        // One budget variable runs through the conversion of all the arguments, instead of
        // starting afresh for each.
        std::uint64_t budget = 0;
        const auto& items = list.as_list().items();
        // Sized up front because to_transfer writes each result into its slot.
        start.args.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            if (auto e = to_transfer(in, items[i], true, budget, start.args[i])) return err(std::move(*e));
    }

    auto spawned = spawn_isolate(std::move(start));
    if (auto* e = std::get_if<std::string>(&spawned)) return err(std::move(*e));
    auto record = std::get<std::shared_ptr<IsolateRecord>>(std::move(spawned));
    // The id is copied out before the record is moved into the table entry; afterwards record is
    // empty.
    std::string id = record->id();
    in.handles[id] = std::make_shared<IsolateHandleEntry>(std::move(record));
    return ok(Value::str(std::move(id)));
}

BuiltinResult joined_answer(const JoinedIsolateEntry& j) { return j.ok ? ok(j.value) : Value::err(j.value); }

// The first join that gets an answer replaces the handle's entry with a JoinedIsolateEntry, so
// later joins on the same id repeat that answer without waiting. A timeout or cancellation returns
// before the replacement, leaving the thread joinable.
BuiltinResult thread_join(Interpreter& in, std::string_view name, BuiltinsThreadsArgs& args, bool timed) {
    auto h = thread_arg(in, name, args);
    if (!h) return h.take_flow();
    std::optional<WaitClock::time_point> deadline;
    if (timed) {
        auto ms = num_arg(name, args, 1);
        if (!ms) return ms.take_flow();
        deadline = deadline_after_ms(ms.value());
    }
    IsolateRecord* record = running_record(h.value());
    // thread_arg admits two entry types only, and no record means it is not the running one, so
    // this cast cannot yield null. A timed join still has its milliseconds checked before getting
    // here.
    if (!record) return joined_answer(*dynamic_cast<JoinedIsolateEntry*>(h.value()));
    auto out = record->join(deadline, cancel_of(in));
    std::shared_ptr<JoinedIsolateEntry> joined;
    switch (out.status) {
        case IsolateRecord::JoinStatus::value:
            // from_transfer turns the result into a value of this interpreter once, and the stored
            // value then serves every repeated join.
            joined = std::make_shared<JoinedIsolateEntry>(true, from_transfer(in, std::move(out.value)));
            break;
        case IsolateRecord::JoinStatus::error:
            joined = std::make_shared<JoinedIsolateEntry>(false, Value::str(std::move(out.error)));
            break;
        case IsolateRecord::JoinStatus::timeout: return err("timeout");
        case IsolateRecord::JoinStatus::cancelled: return Flow::runtime("cancelled");
    }
    // Built before the entry is moved into the table, since joined is null after that.
    BuiltinResult answer = joined_answer(*joined);
    in.handles[args[0].as_str()] = std::move(joined);  // lets the record go
    return answer;
}

// An isolate sees the set it was given, while the main program sees every grantable capability.
BuiltinResult thread_caps(Interpreter& in) {
    std::vector<Value> out;
    if (in.granted_caps) {
        for (const std::string& c : *in.granted_caps) out.push_back(Value::str(c));  // std::set: byte order
    } else {
        for (std::string_view c : kGrantableCaps) out.push_back(Value::str(std::string(c)));
    }
    return Value::list(std::move(out));
}

BuiltinResult isolate_sleep(Interpreter& in, BuiltinsThreadsArgs& args) {
    // Stays 0 for a missing argument, a value that is neither number nor text, and text that does
    // not convert; none of these fails the call.
    double ms = 0;
    if (!args.empty()) {
        if (args[0].is_number()) ms = args[0].as_number();
        else if (args[0].is_str())
            if (auto d = value_as_number(args[0])) ms = d.value();
    }
    if (!sleep_cancellable(in, ms)) return Flow::runtime("cancelled");
    return Value::unit();
}

// ---- channels ----

BuiltinResult chan_new(Interpreter& in, std::string_view name, BuiltinsThreadsArgs& args, bool secure) {
    auto cap = num_arg(name, args, 0);
    if (!cap) return cap.take_flow();
    const double c = cap.value();
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too. The range is settled before the cast to an integer below, and the floor test refuses
    // fractions such as 2.5.
    if (!(c >= 1 && c <= static_cast<double>(kMaxChannelCapacity)) || c != std::floor(c))
        return fail(name, "capacity must be an integer in 1..=65536");
    auto ch = std::make_shared<Channel>(static_cast<std::uint64_t>(c), secure);
    // Both ends share ownership of one channel and are registered as separate handles. The send id
    // comes first in the returned pair.
    std::string send_id = add_channel_handle(in, ChannelEnd(ch, ChannelEnd::Send));
    std::string recv_id = add_channel_handle(in, ChannelEnd(ch, ChannelEnd::Recv));
    return Value::list({Value::str(std::move(send_id)), Value::str(std::move(recv_id))});
}

BuiltinResult chan_send(Interpreter& in, std::string_view name, BuiltinsThreadsArgs& args, bool blocking) {
    auto h = chan_arg(in, name, builtins_threads_arg_or_unit(args, 0), 0, ChannelEnd::Send);
    if (!h) return h.take_flow();
    // Holds its own share of the channel, so the channel outlives this call whatever becomes of
    // the handle entry during conversion or waiting.
    std::shared_ptr<Channel> ch = h.value()->end.channel();
    TransferValue msg;
    std::uint64_t budget = 0;
    if (auto e = to_transfer(in, builtins_threads_arg_or_unit(args, 1), true, budget, msg)) {
        // A failed conversion may already have filled part of the message, so on a secure channel
        // that part is wiped before the error leaves.
        if (ch->secure()) transfer_wipe(msg);
        return fail(name, *e);
    }
    // blocking separates chan_send from chan_try_send. A full or closed channel is an answer for
    // the script, whereas cancellation ends the call as a failure.
    switch (ch->send(std::move(msg), blocking, cancel_of(in))) {
        case Channel::SendStatus::sent: return ok(Value::unit());
        case Channel::SendStatus::full: return err("full");
        case Channel::SendStatus::closed: return err("closed");
        case Channel::SendStatus::cancelled: return Flow::runtime("cancelled");
    }
    return Value::unit();
}

// The transferred value is consumed only for the value status; the others leave it unread.
BuiltinResult recv_answer(Interpreter& in, Channel::RecvStatus st, TransferValue& v) {
    switch (st) {
        case Channel::RecvStatus::value: return ok(from_transfer(in, std::move(v)));
        case Channel::RecvStatus::empty: return err("empty");
        case Channel::RecvStatus::timeout: return err("timeout");
        case Channel::RecvStatus::closed: return err("closed");
        case Channel::RecvStatus::cancelled: return Flow::runtime("cancelled");
    }
    return Value::unit();
}

// One body serves three calls: chan_recv blocks without a deadline, chan_try_recv does not block,
// and chan_recv_timeout blocks with one.
BuiltinResult chan_recv(Interpreter& in, std::string_view name, BuiltinsThreadsArgs& args, bool blocking, bool timed) {
    auto h = chan_arg(in, name, builtins_threads_arg_or_unit(args, 0), 0, ChannelEnd::Recv);
    if (!h) return h.take_flow();
    std::optional<WaitClock::time_point> deadline;
    if (timed) {
        auto ms = num_arg(name, args, 1);
        if (!ms) return ms.take_flow();
        double m = ms.value();
        // NaN and negative times become 0, so neither can turn into an endless wait.
        if (std::isnan(m) || m < 0) m = 0;
        deadline = deadline_after_ms(m);  // infinite or too far: no deadline
    }
    std::shared_ptr<Channel> ch = h.value()->end.channel();
    TransferValue v;
    auto st = ch->recv(v, blocking, deadline, cancel_of(in));
    return recv_answer(in, st, v);
}

// Polls the listed channels in turn and sleeps between rounds until a message arrives, all are
// closed, the thread is cancelled or time runs out. The answer holds the list position and the
// message. All handles are checked before anything is registered, so one bad handle fails the call
// without taking a message.
BuiltinResult chan_select(Interpreter& in, BuiltinsThreadsArgs& args) {
    constexpr std::string_view name = "chan_select";
    if (args.empty() || !args[0].is_list()) return fail(name, "first argument must be a list of receive handles");
    const auto& items = args[0].as_list().items();
    if (items.empty()) return fail(name, "empty handle list");
    std::vector<std::shared_ptr<Channel>> chans;
    chans.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto h = chan_arg(in, name, items[i], i, ChannelEnd::Recv);
        if (!h) return h.take_flow();
        chans.push_back(h.value()->end.channel());
    }
    std::optional<WaitClock::time_point> deadline;
    // A missing timeout, or one that is not a number, leaves the wait without a deadline.
    if (args.size() > 1 && args[1].is_number()) deadline = deadline_after_ms(args[1].as_number());

    auto waiter = std::make_shared<SelectWaiter>();
    // Registered before the first poll, so a message that arrives between a poll and the wait
    // finds the waiter already in place.
    for (const auto& c : chans) c->add_waiter(waiter);
    // Takes the waiter off every channel on each way out, including exceptions. It is declared
    // after chans and waiter, so it is destroyed before them and its reference and pointer are
    // still valid.
    struct Unregister {
        const std::vector<std::shared_ptr<Channel>>& chans;
        const SelectWaiter* w;
        ~Unregister() {
            for (const auto& c : chans) c->remove_waiter(w);
        }
    } unregister{chans, waiter.get()};

    const std::size_t n = chans.size();
    // Each call starts one place further on, so a busy channel early in the list cannot starve the
    // others. With 3 channels and the counter at 4, the order is 1, 2, 0. The empty-list check
    // above keeps n from being 0.
    const std::size_t start = static_cast<std::size_t>(in.select_counter % n);
    ++in.select_counter;
    for (;;) {
        // Counted afresh in every round; a total kept across rounds would count the same closed
        // channel repeatedly.
        std::size_t closed = 0;
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t pos = (start + m) % n;
            TransferValue v;
            // Does not block: waiting on one channel here would miss messages on the rest.
            auto st = chans[pos]->recv(v, false, std::nullopt, nullptr);
            // pos is the index in the caller's list, not the place in this call's rotated order.
            if (st == Channel::RecvStatus::value)
                return ok(Value::list({Value::number(static_cast<double>(pos)), from_transfer(in, std::move(v))}));
            if (st == Channel::RecvStatus::closed) ++closed;
        }
        // Some closed channels do not end the wait while another may still deliver.
        if (closed == n) return err("closed");
        // Cancellation and the deadline are looked at only after a full round, so a message
        // already waiting is delivered even when the time is up.
        if (cancel_requested(in)) return Flow::runtime("cancelled");
        const auto slice = next_wait_slice(deadline);
        if (slice.count() == 0) return err("timeout");
        // Waits for one slice at most and then polls again, so cancellation is noticed even if no
        // channel signals.
        waiter->wait(slice);
    }
}

BuiltinResult chan_close_or_len(Interpreter& in, std::string_view name, BuiltinsThreadsArgs& args, bool close) {
    auto h = chan_arg(in, name, builtins_threads_arg_or_unit(args, 0), 0, ChannelEnd::None);
    if (!h) return h.take_flow();
    const ChannelEnd& end = h.value()->end;
    // Either end may close, and the channel is told whether the sending side did it.
    if (close) return Value::boolean(end.channel()->close(end.side() == ChannelEnd::Send));
    return Value::number(static_cast<double>(end.channel()->len()));
}

// ---- shared store ----

BuiltinResult shared_put(Interpreter& in, BuiltinsThreadsArgs& args) {
    constexpr std::string_view name = "shared_put";
    auto key = str_arg(name, args, 0);
    if (!key) return key.take_flow();
    TransferValue v;
    std::uint64_t budget = 0;
    if (auto e = to_transfer(in, builtins_threads_arg_or_unit(args, 1), false, budget, v)) return fail(name, *e);
    // A refused put is reported as an existing key, so the script can tell it from misuse.
    if (!shared_store_put(*key.value(), std::move(v))) return err("exists");
    return ok(Value::unit());
}

BuiltinResult shared_get(Interpreter& in, BuiltinsThreadsArgs& args) {
    auto key = str_arg("shared_get", args, 0);
    if (!key) return key.take_flow();
    // Converts a copy, because from_transfer consumes its input and the stored value must remain
    // for later readers.
    if (auto stored = shared_store_get(*key.value())) return from_transfer(in, TransferValue(*stored));
    // An absent key gives the caller's fallback, or unit without one; it is not an error.
    return args.size() > 1 ? args[1] : Value::unit();
}

// Every name serve() answers (the isolate-only sleep and panic aside).
constexpr std::string_view kThreadNames[] = {
    "thread_spawn", "thread_join",   "thread_join_timeout", "thread_alive",      "thread_cancel", "thread_self",
    "thread_cpus",  "thread_caps",   "chan_new",            "chan_new_secure",   "chan_send",     "chan_try_send",
    "chan_recv",    "chan_try_recv", "chan_recv_timeout",   "chan_close",        "chan_len",      "chan_select",
    "shared_put",   "shared_get",
};

// The names tested here and those in kThreadNames must be kept in step, since
// thread_family_names() reports that table and not these branches.
BuiltinResult serve(Interpreter& in, std::string_view name, BuiltinsThreadsArgs& args) {
    if (name == "thread_spawn") return thread_spawn(in, args);
    if (name == "thread_join") return thread_join(in, name, args, false);
    if (name == "thread_join_timeout") return thread_join(in, name, args, true);
    if (name == "thread_alive") {
        auto h = thread_arg(in, name, args);
        if (!h) return h.take_flow();
        IsolateRecord* rec = running_record(h.value());
        // A joined handle has no record left and so counts as not alive.
        return Value::boolean(rec && rec->running());
    }
    if (name == "thread_cancel") {
        auto h = thread_arg(in, name, args);
        if (!h) return h.take_flow();
        IsolateRecord* rec = running_record(h.value());
        if (!rec) return Value::boolean(false);  // joined: it has ended
        const bool running = rec->running();
        // The exchange sets the flag and reads its old value in one atomic step, so among
        // competing callers only one sees it unset. This only asks the isolate to stop; it does
        // not wait for it.
        const bool was_set = rec->cancel_flag()->exchange(true);
        // True only when this call made the request while the isolate was running: a second cancel
        // answers false.
        return Value::boolean(running && !was_set);
    }
    if (name == "thread_self") {
        // Created on first request and then kept, so repeated calls from one thread return the
        // same id.
        if (!in.self_id) in.self_id = new_handle_id();
        return Value::str(*in.self_id);
    }
    if (name == "thread_cpus") {
        // The processors the process may run on (taskset, a cpuset), not
        // the machine's count: more threads than that only take turns.
        const unsigned n = platform::logical_processor_count();
        // A count of 0 is reported as 1, so a script can size a worker pool or divide by it.
        return Value::number(n ? n : 1);
    }
    if (name == "thread_caps") return thread_caps(in);
    if (name == "chan_new") return chan_new(in, name, args, false);
    if (name == "chan_new_secure") return chan_new(in, name, args, true);
    if (name == "chan_send") return chan_send(in, name, args, true);
    if (name == "chan_try_send") return chan_send(in, name, args, false);
    if (name == "chan_recv") return chan_recv(in, name, args, true, false);
    if (name == "chan_try_recv") return chan_recv(in, name, args, false, false);
    if (name == "chan_recv_timeout") return chan_recv(in, name, args, true, true);
    if (name == "chan_close") return chan_close_or_len(in, name, args, true);
    if (name == "chan_len") return chan_close_or_len(in, name, args, false);
    if (name == "chan_select") return chan_select(in, args);
    if (name == "shared_put") return shared_put(in, args);
    if (name == "shared_get") return shared_get(in, args);
    return Flow::runtime("unknown builtin '" + std::string(name) + "'");
}

// Every spelling of `sleep` (its row in the core table, once that row
// exists), and the two English names before it does.
bool is_sleep_name(std::string_view name) {
    if (name == "sleep" || name == "sleep_ms") return true;
    auto id = find_core_builtin(name);
    if (!id) return false;
    // The first name in the row stands for all its spellings, so they need not be listed here.
    std::string_view canonical = builtin_row(*id).names[0];
    return canonical == "sleep" || canonical == "sleep_ms";
}

}  // namespace

// The views point at string literals, so they stay valid after the returned vector is gone.
std::vector<std::string_view> thread_family_names() { return {std::begin(kThreadNames), std::end(kThreadNames)}; }

// The three prefixes are served in the main program as well as in isolates, and an unknown name
// carrying one fails in serve(). For other names an empty answer means the call is not handled
// here: outside an isolate that covers sleep too, and inside one everything but sleep and
// __thread_panic.
FamilyAnswer sleep_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    if (name.starts_with("thread_") || name.starts_with("chan_") || name.starts_with("shared_")) {
        // The handlers take a mutable argument vector while the caller's is const, so they work on
        // a copy.
        BuiltinsThreadsArgs copy = args;
        return serve(in, name, copy);
    }
    if (!is_isolate(in)) return std::nullopt;
    if (name == "__thread_panic") {
        std::string msg = args.empty() ? std::string() : value_to_string(args[0]);
        // Leaves as a C++ exception instead of a Flow, so it unwinds past the callers' ordinary
        // failure handling.
        throw IsolatePanic(msg);
    }
    if (is_sleep_name(name)) {
        BuiltinsThreadsArgs copy = args;
        return isolate_sleep(in, copy);
    }
    return std::nullopt;
}

}  // namespace tovu::runtime
