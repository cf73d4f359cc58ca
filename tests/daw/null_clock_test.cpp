#include "daw/live/null_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "daw/engine/engine.h"

namespace {

using tovu::daw::NullClock;
using tovu::daw::SharedEngine;

constexpr std::int64_t kMs = 1'000'000;

struct Engine {
    SharedEngine shared;
    Engine() { shared.engine = tovu::daw::engine_new(48000.0f); }
    void play(bool on) {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.engine.playing = on;
    }
    std::uint64_t frames() {
        std::lock_guard<std::mutex> hold(shared.lock);
        return shared.engine.sample_clock;
    }
    double beat() {
        std::lock_guard<std::mutex> hold(shared.lock);
        return shared.engine.position;
    }
};

// Frames rendered by each step, given when the clock is read and whether
// the engine plays at that moment.
TEST(NullClock, RendersTheTimeThatPassedWhilePlayingAndForASecondAfter) {
    struct Step {
        std::int64_t at_ms;
        bool playing;
        std::uint64_t frames;  // rendered by this step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"stopped: nothing moves", {{0, false, 0}, {500, false, 0}}},
        // 500 ms at 48 kHz is 24,000 frames: 93 whole blocks of 256; the
        // 192 frames left over are owed to the next step.
        {"playing: the time since the last step", {{0, true, 0}, {500, true, 23808}, {1000, true, 24064}}},
        {"the first reading only starts the clock", {{7000, true, 0}, {7010, true, 256}}},
        {"after a stop the meters fall for a second", {{0, true, 0}, {100, false, 4608}, {600, false, 24064}, {1100, false, 19456}, {1600, false, 0}}},
        {"a long gap is not caught up", {{0, true, 0}, {10000, true, 47872}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        NullClock clock;
        for (const Step& s : c.steps) {
            e.play(s.playing);
            const std::uint64_t before = e.frames();
            clock.advance(e.shared, 48000.0f, s.at_ms * kMs);
            EXPECT_EQ(e.frames() - before, s.frames) << "at " << s.at_ms << " ms";
        }
    }
}

// Stopped or paused, the release tails render for a second and the meters
// follow them; once that second is over nothing runs to let them fall.
TEST(NullClock, TheMetersRestWhenTheTailIsOver) {
    Engine e;
    NullClock clock;
    e.play(true);
    clock.advance(e.shared, 48000.0f, 0);
    clock.advance(e.shared, 48000.0f, 100 * kMs);
    e.play(false);
    auto lit = [&e] {
        std::lock_guard<std::mutex> hold(e.shared.lock);
        e.shared.engine.project.master_meter = {0.5f, 0.5f};
    };
    auto meter = [&e] {
        std::lock_guard<std::mutex> hold(e.shared.lock);
        return e.shared.engine.project.master_meter[0];
    };
    lit();
    clock.advance(e.shared, 48000.0f, 600 * kMs);
    EXPECT_GT(meter(), 0.0f) << "within the tail the meters fall as it sounds";
    clock.advance(e.shared, 48000.0f, 1200 * kMs);
    EXPECT_EQ(meter(), 0.0f);
}

TEST(NullClock, MovesThePlayheadInTime) {
    Engine e;
    NullClock clock;
    e.play(true);
    for (std::int64_t ms = 0; ms <= 2000; ms += 16) clock.advance(e.shared, 48000.0f, ms * kMs);
    // Two seconds at 120 beats a minute, less what is still owed.
    EXPECT_NEAR(e.beat(), 4.0, 0.05);
}

}  // namespace
