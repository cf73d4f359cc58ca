// The present built-in feeds the per-thread phase timer: the report line
// comes every 120 presents, the post pass counts as toon and the present
// itself (pacing wait included) as blit, which needs a window.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "builtins/gfx/graphics_state.h"
#include "runtime/profiler.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Fixture that turns on phase timing for the current thread and collects the profiler's output in
// a string. The timer and profiler are per-thread state and not part of the interpreter, so they
// are set before it is created and put back after it is gone.
class ShowPhase : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        ::unsetenv("TOVU_FPS_CAP");
        ProfilerHooks hooks;
        hooks.write_err = [this](std::string_view s) { err.append(s); };
        // This clock stands still at zero, yet the blit test still measures time, so the phases
        // are not timed with it.
        hooks.wall_seconds = [] { return 0.0; };
        reset_thread_profiler(ProfileState{}, hooks);
        PhaseTiming on;
        on.enabled = true;
        tls_init_phase_timing() = on;
        in = interp_new();
    }
    void TearDown() override {
        in.reset();
        tls_init_phase_timing() = PhaseTiming{};
        // The hook writes into this fixture's string, so it must be replaced before the fixture is
        // destroyed, or later output on the thread would go to a dead object.
        reset_thread_profiler(ProfileState{}, default_profiler_hooks());
        ::unsetenv("TOVU_HEADLESS");
    }
    // A failed assertion here leaves the helper and not the calling test, which then goes on to
    // its own checks.
    void shows(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(call(*in, "show", {}), "()");
    }
    std::string err;
    std::unique_ptr<Interpreter> in;
};

}  // namespace

// The line appears at the 120th present, not before, and the frame count starts again from zero,
// so another 120 presents add a second line.
TEST_F(ShowPhase, WithoutWindowNoBlitTime) {
    shows(119);
    EXPECT_EQ(err, "");
    shows(1);
    EXPECT_EQ(err, "[phase] sort=0.00 flush=0.00 toon=0.00 blit=0.00 distort=0.00 ms/frame\n");
    EXPECT_EQ(tls_init_phase_timing().frames, 0u);
    shows(120);
    EXPECT_EQ(err, "[phase] sort=0.00 flush=0.00 toon=0.00 blit=0.00 distort=0.00 ms/frame\n"
                   "[phase] sort=0.00 flush=0.00 toon=0.00 blit=0.00 distort=0.00 ms/frame\n");
}

TEST_F(ShowPhase, PresentTimeIsBlit) {
    ASSERT_EQ(call(*in, "gfx_window", {N(4), N(4)}), "()");
    shows(120);
    ASSERT_EQ(err.rfind("[phase] ", 0), 0u) << err;
    EXPECT_EQ(err.find(" blit=0.00 "), std::string::npos) << err;
    EXPECT_NE(err.find(" toon=0.00 "), std::string::npos) << err;
    // The first newline is also the last character, so exactly one line was written.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// A default-constructed timing state is disabled. 240 presents would be enough for two lines if it
// were not.
TEST_F(ShowPhase, SwitchedOffNoLine) {
    tls_init_phase_timing() = PhaseTiming{};
    ASSERT_EQ(call(*in, "gfx_window", {N(4), N(4)}), "()");
    shows(240);
    EXPECT_EQ(err, "");
    EXPECT_EQ(tls_init_phase_timing().acc[static_cast<int>(Phase::blit)], 0u);
}

// Four presents in total stay well below 120, so the accumulators are read before a report is due.
TEST_F(ShowPhase, FlushAndSortChargedOnlyWhenCommandsAreQueued) {
    auto acc = [](Phase p) { return tls_init_phase_timing().acc[static_cast<int>(p)]; };
    ASSERT_EQ(call(*in, "gfx_window", {N(64), N(64)}), "()");
    shows(3);
    EXPECT_EQ(acc(Phase::flush), 0u);
    EXPECT_EQ(acc(Phase::sort), 0u);
    // Enough overlapping triangles that rasterising them takes measurable time.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(call(*in, "depth_triangle", {N(0), N(0), N(64), N(0), N(0), N(64), N(i)}), "()");
    shows(1);
    EXPECT_GT(acc(Phase::flush), 0u);
}
