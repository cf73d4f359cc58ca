// Isolates through the thread built-ins, with module files on disk: joins,
// errors, cancellation, sleeps, select, channel ends crossing threads, the
// live limit, the thread-name registry, and what is left of an isolate once
// it is joined, once it outlives its spawner and once the program ends.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/child_process.h"
#include "platform/program_end.h"
#include "runtime/isolate.h"
#include "test_support.h"

namespace tovu::runtime {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const char* kWorker = R"(
fn multiply(a, b) {
    return a * b
}
fn wait_on(rx) {
    chan_recv(rx)
}
fn echo_back(rx, tx) {
    bind got = chan_recv(rx)
    chan_send(tx, got)
    return "done"
}
fn sleeper(ms) {
    sleep(ms)
    return "woke"
}
fn sleeper_alias(ms) {
    sleep_ms(ms)
    return "woke"
}
fn sleeper_thai(ms) {
    นอน(ms)
    return "woke"
}
fn panics() {
    __thread_panic("boom")
}
fn gives_fn() {
    return multiply
}
fn breaks() {
    while true { break }
    return 1
}
fn caps() {
    thread_caps()
}
fn spawn_net() {
    thread_spawn("worker", "caps", [], ["net"])
}
fn send_n(tx, n) {
    bind i = 0
    while i < n {
        chan_send(tx, i)
        bind i = i + 1
    }
    chan_close(tx)
}
fn self_id() {
    thread_self()
}
fn depth(n) {
    if n == 0 { 0 } else { 1 + depth(n - 1) }
}
fn pair() {
    [6, "seven", ok(8)]
}
fn spawns_waiter(rx) {
    match thread_spawn("worker", "wait_on", [rx], ["fs"]) { ok(h) => "spawned", bad(e) => e }
}
fn spins() {
    bind i = 0
    while true { bind i = i + 1 }
    return i
}
)";

// Isolate stacks mapped in this process: a guard mapping with no access
// right below a read-write one of the isolate stack's size. (Counting every
// mapping would also count the allocator's per-thread arenas, which come and
// go as it likes.)
std::size_t mapped_isolate_stacks() {
    std::ifstream in("/proc/self/maps");
    std::size_t n = 0;
    unsigned long guard_end = 0;
    for (std::string line; std::getline(in, line);) {
        unsigned long lo = 0, hi = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &lo, &hi, perms) != 3) continue;
        if (std::string_view(perms) == "---p") {
            guard_end = hi;
            continue;
        }
        if (lo == guard_end && std::string_view(perms, 2) == "rw" && hi - lo == kIsolateStackBytes) ++n;
        guard_end = 0;
    }
    return n;
}
std::size_t thread_count() {
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task", ec), fs::directory_iterator()));
}

class IsolateTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tovu_iso_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        std::ofstream(dir_ / "worker.tovu", std::ios::binary) << kWorker;
        in_ = interp_new();
        in_->base_dir = dir_.string();
    }
    void TearDown() override {
        in_.reset();
        fs::remove_all(dir_);
    }
    // The handle text of a successful spawn.
    std::string spawn(const char* fn, std::vector<Value> args = {}, std::vector<Value> caps = {}) {
        std::vector<Value> a{S("worker"), S(fn), L(std::move(args)), L(std::move(caps))};
        BuiltinResult r = call_builtin(*in_, "thread_spawn", a);
        if (!r.ok() || r.value().kind() != Value::Ok) {
            ADD_FAILURE() << "spawn failed: " << outcome(std::move(r));
            return {};
        }
        return r.value().ok_inner().as_str();
    }
    std::string c(std::string_view name, std::vector<Value> args) { return call(*in_, name, std::move(args)); }
    std::pair<std::string, std::string> chan(int cap = 4) {
        std::vector<Value> a{N(cap)};
        BuiltinResult r = call_builtin(*in_, "chan_new", a);
        const auto& items = r.value().as_list().items();
        return {items[0].as_str(), items[1].as_str()};
    }
    fs::path dir_;
    std::unique_ptr<Interpreter> in_;
};

TEST_F(IsolateTest, JoinAnswersResultsAndErrors) {
    struct Case {
        const char* fn;
        std::vector<Value> args;
        std::string expect;
    };
    const Case cases[] = {
        {"multiply", {N(6), N(7)}, "Ok(42)"},
        {"missing", {}, "Err(thread_spawn: no function 'missing' in '" + (dir_ / "worker.tovu").string() + "')"},
        {"panics", {}, "Err(panic: boom)"},
        {"gives_fn", {}, "Err(functions cannot be sent between threads)"},
        {"caps", {}, "Ok([])"},
        {"spawn_net", {}, "Ok(Err(capability \"net\" not granted))"},
        {"sleeper_alias", {N(-5)}, "Ok(woke)"},
    };
    for (const Case& k : cases) {
        std::string h = spawn(k.fn, k.args);
        EXPECT_EQ(c("thread_join", {S(h)}), k.expect) << k.fn;
        EXPECT_EQ(c("thread_join", {S(h)}), k.expect) << k.fn << " (second join)";
        EXPECT_EQ(c("thread_alive", {S(h)}), "false") << k.fn;
        EXPECT_EQ(c("thread_cancel", {S(h)}), "false") << k.fn;
    }
}

// An isolate's thread has a fixed stack: a tovu call level must stay small
// on it. Sanitizer builds spend several times more stack per native frame
// (the test body itself may be compiled without them, so ask the build).
#if defined(TOVU_SANITIZED_BUILD)
constexpr int kIsolateDepth = 2000;
#else
constexpr int kIsolateDepth = 20000;
#endif

TEST_F(IsolateTest, DeepRecursionFitsTheIsolateStack) {
    std::string h = spawn("depth", {N(kIsolateDepth)});
    EXPECT_EQ(c("thread_join", {S(h)}), "Ok(" + std::to_string(kIsolateDepth) + ")");
}

TEST_F(IsolateTest, SpawnFailures) {
    struct Case {
        std::vector<Value> args;
        const char* expect;
    };
    const Case cases[] = {
        {{N(1), S("f")}, "error: thread_spawn: argument 1 must be a string"},
        {{S("worker")}, "error: thread_spawn: argument 2 must be a string"},
        {{S("worker"), S("f"), N(3)}, "error: thread_spawn: args must be a list"},
        {{S("worker"), S("f"), Value(), S("fs")}, "error: thread_spawn: caps must be a list"},
        {{S("worker"), S("f"), Value(), L({N(1)})}, "error: thread_spawn: caps must be a list of strings"},
        {{S("worker"), S("f"), Value(), L({S("gui")})}, "Err(unknown capability \"gui\")"},
        {{S("nowhere"), S("f")}, "Err(cannot find 'nowhere')"},
        // Endless or special files are refused before any byte is read.
        {{S("/dev/zero"), S("f")}, "Err(cannot find '/dev/zero')"},
        {{S("/dev/null"), S("f")}, "Err(cannot find '/dev/null')"},
        {{S("worker"), S("f"), L({Value::fn(nullptr)})}, "Err(functions cannot be sent between threads)"},
    };
    for (const Case& k : cases) EXPECT_EQ(c("thread_spawn", k.args), k.expect);
    // A program file past the size limit fails like any other read failure
    // (a sparse file: nothing is written to disk).
    {
        std::ofstream(dir_ / "huge.tovu", std::ios::binary) << "fn f() { 1 }\n";
        fs::resize_file(dir_ / "huge.tovu", std::uintmax_t{64} << 20);
        const std::string p = (dir_ / "huge.tovu").string();
        EXPECT_EQ(c("thread_spawn", {S(p), S("f")}), "Err(cannot read '" + p + "': file too large)");
    }
    EXPECT_EQ(c("thread_join", {S("0123456789abcdef0123456789abcdef")}),
              "error: thread_join: unknown handle (not held by this thread)");
    auto [tx, rx] = chan();
    EXPECT_EQ(c("thread_join", {S(tx)}), "error: thread_join: not a thread handle");
    EXPECT_EQ(c("thread_join_timeout", {S(tx), S("1")}), "error: thread_join_timeout: not a thread handle");
}

TEST_F(IsolateTest, CancelEndsBlockedReceiveAndSleeps) {
    auto [tx, rx] = chan();
    std::string blocked = spawn("wait_on", {S(rx)});
    std::string sleeping = spawn("sleeper", {N(1e300)});
    std::string sleeping_alias = spawn("sleeper_alias", {N(1e9)});
    std::string sleeping_thai = spawn("sleeper_thai", {N(1e9)});
    EXPECT_EQ(c("thread_join_timeout", {S(blocked), N(0)}), "Err(timeout)");
    for (const std::string& h : {blocked, sleeping, sleeping_alias, sleeping_thai}) {
        EXPECT_EQ(c("thread_alive", {S(h)}), "true");
        EXPECT_EQ(c("thread_cancel", {S(h)}), "true");
        EXPECT_EQ(c("thread_cancel", {S(h)}), "false");
    }
    for (const std::string& h : {blocked, sleeping, sleeping_alias, sleeping_thai})
        EXPECT_EQ(c("thread_join", {S(h)}), "Err(cancelled)");
}

TEST_F(IsolateTest, ChannelEndsCrossThreadsAndCloseWhenTheHolderEnds) {
    auto [to_worker_tx, to_worker_rx] = chan();
    auto [back_tx, back_rx] = chan();
    std::string h = spawn("echo_back", {S(to_worker_rx), S(back_tx)});
    auto [inner_tx, inner_rx] = chan();
    EXPECT_EQ(c("chan_send", {S(to_worker_tx), L({S(inner_rx), S("payload")})}), "Ok(())");
    std::string echoed = c("chan_recv", {S(back_rx)});
    EXPECT_EQ(echoed, "Ok(Ok([" + inner_rx + ", payload]))");
    EXPECT_EQ(c("thread_join", {S(h)}), "Ok(done)");

    // The only sender left with the worker: the main side's send handle
    // still lives, so close it and watch the receiver drain then close.
    std::string counter = spawn("send_n", {S(inner_tx), N(3)});
    in_->handles.erase(inner_tx);
    EXPECT_EQ(c("thread_join", {S(counter)}), "Ok(true)");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c("chan_recv", {S(inner_rx)}), "Ok(" + std::to_string(i) + ")");
    EXPECT_EQ(c("chan_recv", {S(inner_rx)}), "Err(closed)");
}

TEST_F(IsolateTest, ChannelArgumentRules) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* expect;
    };
    auto [tx, rx] = chan(1);
    const Case cases[] = {
        {"chan_new", {N(0)}, "error: chan_new: capacity must be an integer in 1..=65536"},
        {"chan_new", {N(1.5)}, "error: chan_new: capacity must be an integer in 1..=65536"},
        {"chan_new_secure", {N(65537)}, "error: chan_new_secure: capacity must be an integer in 1..=65536"},
        {"chan_new", {N(std::nan(""))}, "error: chan_new: capacity must be an integer in 1..=65536"},
        {"chan_new", {S("4")}, "error: chan_new: argument 1 must be a number"},
        {"chan_send", {S(rx), N(1)}, "error: chan_send: not a channel send handle"},
        {"chan_recv", {S(tx)}, "error: chan_recv: not a channel receive handle"},
        {"chan_close", {N(1)}, "error: chan_close: argument 1 must be a string"},
        {"chan_len", {S("nope")}, "error: chan_len: unknown handle (not held by this thread)"},
        {"chan_send", {S(tx), Value::fn(nullptr)}, "error: chan_send: functions cannot be sent between threads"},
        {"chan_recv_timeout", {S(rx), S("5")}, "error: chan_recv_timeout: argument 2 must be a number"},
        {"chan_recv_timeout", {S(rx), N(-3)}, "Err(timeout)"},
        {"chan_recv_timeout", {S(rx), N(std::nan(""))}, "Err(timeout)"},
        {"chan_select", {N(1)}, "error: chan_select: first argument must be a list of receive handles"},
        {"chan_select", {L({})}, "error: chan_select: empty handle list"},
        {"chan_select", {L({S(rx), S(tx)})}, "error: chan_select: not a channel receive handle"},
        {"chan_select", {L({S(rx), N(2)})}, "error: chan_select: argument 2 must be a string"},
        {"chan_select", {L({S(rx)}), N(0)}, "Err(timeout)"},
        {"shared_put", {N(1)}, "error: shared_put: argument 1 must be a string"},
        {"shared_get", {}, "error: shared_get: argument 1 must be a string"},
        {"thread_nope", {}, "error: unknown builtin 'thread_nope'"},
    };
    for (const Case& k : cases) EXPECT_EQ(c(k.name, k.args), k.expect) << k.name;
    EXPECT_EQ(c("chan_new", {N(65536)}).size(), 68u);  // [<32>, <32>]
}

TEST_F(IsolateTest, SelectRotatesAndReportsClosed) {
    auto [tx1, rx1] = chan();
    auto [tx2, rx2] = chan();
    for (int i = 0; i < 2; ++i) {
        c("chan_send", {S(tx1), S("a")});
        c("chan_send", {S(tx2), S("b")});
    }
    std::string first = c("chan_select", {L({S(rx1), S(rx2)})});
    std::string second = c("chan_select", {L({S(rx1), S(rx2)})});
    EXPECT_NE(first, second);
    c("chan_close", {S(tx1)});
    c("chan_close", {S(tx2)});
    c("chan_select", {L({S(rx1), S(rx2)})});
    c("chan_select", {L({S(rx1), S(rx2)})});
    EXPECT_EQ(c("chan_select", {L({S(rx1), S(rx2)})}), "Err(closed)");
}

// Many senders on their own threads, each closing its channel when done:
// one select loop gets every value, then "closed".
TEST_F(IsolateTest, SelectOverManyChannelsWithSendersClosing) {
    constexpr int kChannels = 24, kEach = 20;
    std::vector<Value> rxs;
    std::vector<std::string> workers;
    for (int i = 0; i < kChannels; ++i) {
        auto [tx, rx] = chan(2);
        rxs.push_back(S(rx));
        workers.push_back(spawn("send_n", {S(tx), N(kEach)}));
        in_->handles.erase(tx);
    }
    int got = 0;
    for (;;) {
        std::vector<Value> a{L(rxs), N(60000)};
        BuiltinResult r = call_builtin(*in_, "chan_select", a);
        ASSERT_TRUE(r.ok());
        if (r.value().kind() == Value::Err) {
            EXPECT_EQ(value_to_string(r.value().err_inner()), "closed");
            break;
        }
        ++got;
    }
    EXPECT_EQ(got, kChannels * kEach);
    for (const std::string& w : workers) EXPECT_EQ(c("thread_join", {S(w)}), "Ok(true)");
}

TEST_F(IsolateTest, SelfIdsAndNames) {
    std::string main_id = c("thread_self", {});
    EXPECT_EQ(main_id.size(), 32u);
    EXPECT_EQ(c("thread_self", {}), main_id);
    std::string h = spawn("self_id");
    EXPECT_EQ(c("thread_join", {S(h)}), "Ok(" + h + ")");
    auto [tx, rx] = chan();
    std::string w = spawn("wait_on", {S(rx)});
    EXPECT_EQ(isolate_thread_name(w).value_or(""), "tovu-isolate-" + w.substr(0, 8));
    c("chan_close", {S(tx)});
    EXPECT_EQ(c("thread_join", {S(w)}), "Ok(Err(closed))");
    EXPECT_FALSE(isolate_thread_name(w).has_value());
    EXPECT_NE(c("thread_cpus", {}), "0");
}

// thread_cpus counts the processors the process may run on: under
// `taskset -c N` that is one, whatever the machine has.
TEST_F(IsolateTest, CpusCountsTheAffinityMask) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    const std::string allowed = std::to_string(CPU_COUNT(&all));
    EXPECT_EQ(c("thread_cpus", {}), allowed);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::string narrowed = c("thread_cpus", {});
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, "1");
}

// 1024 isolates live at once, each blocked on one channel; the 1025th is
// refused; closing the channel lets them all finish.
TEST_F(IsolateTest, LiveLimitAndCancelledReceiveLatency) {
    const std::uint32_t before = live_isolate_count();
    ASSERT_EQ(before, 0u);
    auto [tx, rx] = chan();
    std::vector<std::string> live;
    for (std::uint32_t i = 0; i < kMaxLiveIsolates; ++i) {
        live.push_back(spawn("wait_on", {S(rx)}));
        if (live.back().empty()) break;
    }
    ASSERT_EQ(live.size(), kMaxLiveIsolates);
    EXPECT_EQ(c("thread_spawn", {S("worker"), S("wait_on"), L({S(rx)})}), "Err(too many threads (limit 1024))");

    // A blocked receive ends soon after its cancel: far under the margin.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c("thread_cancel", {S(live[0])}), "true");
    EXPECT_EQ(c("thread_join", {S(live[0])}), "Err(cancelled)");
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(5)) << "cancelled receive took too long";

    c("chan_close", {S(tx)});
    for (std::size_t i = 1; i < live.size(); ++i) EXPECT_EQ(c("thread_join", {S(live[i])}), "Ok(Err(closed))");
    EXPECT_EQ(live_isolate_count(), 0u);
}

// A joined isolate's handle keeps its answer and nothing else: the record
// (lock, cancel flag, copy of the result) and the thread are gone, while
// every later join, timed or not, gives the same answer.
TEST_F(IsolateTest, JoinedIsolateKeepsOnlyItsAnswer) {
    struct Case {
        const char* fn;
        std::vector<Value> args;
        const char* expect;
    };
    const Case cases[] = {
        {"multiply", {N(6), N(7)}, "Ok(42)"},
        {"pair", {}, "Ok([6, seven, Ok(8)])"},
        {"panics", {}, "Err(panic: boom)"},
    };
    const std::size_t records = isolate_record_count();
    std::vector<std::pair<std::string, std::string>> joined;
    for (const Case& k : cases) {
        std::string h = spawn(k.fn, k.args);
        std::string answer = c("thread_join", {S(h)});
        EXPECT_EQ(answer, k.expect) << k.fn;
        joined.emplace_back(h, answer);
    }
    EXPECT_EQ(isolate_record_count(), records);
    EXPECT_EQ(isolate_thread_table_size(), 0u);
    for (const auto& [h, answer] : joined) {
        EXPECT_EQ(c("thread_join", {S(h)}), answer);
        EXPECT_EQ(c("thread_join_timeout", {S(h), N(0)}), answer);
        EXPECT_EQ(c("thread_join_timeout", {S(h), S("0")}), "error: thread_join_timeout: argument 2 must be a number");
        EXPECT_EQ(c("thread_alive", {S(h)}), "false");
        EXPECT_EQ(c("thread_cancel", {S(h)}), "false");
    }
}

// Isolates whose spawner has ended (its handles gone with it) are reclaimed
// when they end: no thread, stack or mapping stays behind.
TEST_F(IsolateTest, IsolatesOutlivingTheirSpawnerAreReclaimed) {
    constexpr int kOrphans = 16;
    // As many threads at once first, joined, so that the stack the thread
    // library keeps cached is counted before.
    {
        auto [tx, rx] = chan();
        std::vector<std::string> waiting;
        for (int i = 0; i < kOrphans + 1; ++i) waiting.push_back(spawn("wait_on", {S(rx)}));
        c("chan_close", {S(tx)});
        for (const std::string& h : waiting) EXPECT_EQ(c("thread_join", {S(h)}), "Ok(Err(closed))");
    }
    const std::size_t stacks_before = mapped_isolate_stacks();
    const std::size_t threads_before = thread_count();

    auto [tx, rx] = chan();
    for (int i = 0; i < kOrphans; ++i) EXPECT_EQ(c("thread_join", {S(spawn("spawns_waiter", {S(rx)}, {S("fs")}))}), "Ok(spawned)");
    EXPECT_EQ(isolate_thread_table_size(), static_cast<std::size_t>(kOrphans));  // the waiters
    EXPECT_GE(mapped_isolate_stacks(), stacks_before + kOrphans - 1);
    c("chan_close", {S(tx)});

    // The thread library keeps one freed stack for the next thread.
    std::size_t stacks = 0, threads = 0;
    for (int i = 0; i < 3000; ++i) {
        stacks = mapped_isolate_stacks();
        threads = thread_count();
        if (isolate_thread_table_size() == 0 && stacks <= stacks_before + 1 && threads <= threads_before) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(isolate_thread_table_size(), 0u);
    EXPECT_LE(stacks, stacks_before + 1);
    EXPECT_LE(threads, threads_before);
}

// The end of a program whose isolates still run (spinning, waiting on a
// channel, outliving their spawner, ended and never joined), in a process of
// its own: it stops and joins them and exits with status 0, which under
// ThreadSanitizer also means no thread was left ended and never joined.
constexpr const char* kEndChildDir = "TOVU_ISOLATE_END_DIR";

TEST(IsolateProgramEnd, Child) {
    const char* dir = std::getenv(kEndChildDir);
    if (!dir) GTEST_SKIP() << "runs only as the child of IsolateTest.ProgramEndStopsAndJoinsRunningIsolates";
    auto in = interp_new();
    in->base_dir = dir;
    auto spawn = [&](const char* fn, std::vector<Value> args) {
        std::vector<Value> a{S("worker"), S(fn), L(std::move(args)), L({S("fs")})};
        BuiltinResult r = call_builtin(*in, "thread_spawn", a);
        if (!r.ok() || r.value().kind() != Value::Ok) std::_Exit(3);
        return r.value().ok_inner().as_str();
    };
    auto channel = [&] {
        std::vector<Value> a{N(4)};
        BuiltinResult r = call_builtin(*in, "chan_new", a);
        const auto& ends = r.value().as_list().items();
        return std::pair{ends[0].as_str(), ends[1].as_str()};
    };
    constexpr int kEach = 4;
    {
        // As many threads at once first, so that the stack the thread
        // library keeps cached is counted before.
        auto [tx, rx] = channel();
        std::vector<std::string> warm;
        for (int i = 0; i < 3 * kEach + 1; ++i) warm.push_back(spawn("wait_on", {S(rx)}));
        (void)call(*in, "chan_close", {S(tx)});
        for (const std::string& h : warm) (void)call(*in, "thread_join", {S(h)});
    }
    const std::size_t stacks_before = mapped_isolate_stacks();
    const std::string rx = channel().second;
    for (int i = 0; i < kEach; ++i) {
        spawn("spins", {});
        spawn("wait_on", {S(rx)});
        if (call(*in, "thread_join", {S(spawn("spawns_waiter", {S(rx)}))}) != "Ok(spawned)") std::_Exit(3);
    }
    const std::string ended = spawn("multiply", {N(1), N(2)});
    while (call(*in, "thread_alive", {S(ended)}) == "true") std::this_thread::sleep_for(std::chrono::milliseconds(5));
    in.reset();  // as when the program's main function has returned
    // Once the isolates have stopped, no stack of theirs may stay mapped.
    platform::at_program_end(platform::EndStage::services, [stacks_before](platform::EndClock::time_point) {
        const std::size_t stacks = mapped_isolate_stacks();
        if (stacks > stacks_before + 1) {
            std::fprintf(stderr, "%zu isolate stacks mapped after the end, %zu before\n", stacks, stacks_before);
            std::_Exit(4);
        }
        return true;
    });
    platform::end_program(0);
}

TEST_F(IsolateTest, ProgramEndStopsAndJoinsRunningIsolates) {
    platform::ChildSpec spec;
    spec.argv = {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=IsolateProgramEnd.Child"};
    // A sharded run must not shard the child's one test away.
    spec.env = {{kEndChildDir, dir_.string()}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}};
    spec.log_path = (dir_ / "child.log").string();
    auto started = platform::start_child(spec);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started)) << std::get<std::string>(started);
    auto child = std::move(std::get<platform::ChildProcess>(started));
    int status = -2;
    // Generous: the end itself takes well under a second.
    for (int i = 0; i < 6000 && status == -2; ++i) {
        auto w = child.try_wait();
        if (auto* code = std::get_if<int>(&w)) status = *code;
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status == -2) child.kill_and_wait();
    std::ostringstream log;
    log << std::ifstream(spec.log_path).rdbuf();
    EXPECT_EQ(status, 0) << log.str();
    EXPECT_EQ(log.str().find("ThreadSanitizer"), std::string::npos) << log.str();
}

}  // namespace
}  // namespace tovu::runtime
