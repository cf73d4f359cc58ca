// Handle texts, deadlines and the cancellable sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "runtime/cancel.h"
#include "runtime/handle_id.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

TEST(HandleId, IsThirtyTwoLowercaseHexDigitsAndFresh) {
    std::set<std::string> seen;
    // A repeated id would be stored once, so a set of 200 after 200 calls proves them all
    // distinct.
    for (int i = 0; i < 200; ++i) {
        std::string id = new_handle_id();
        EXPECT_TRUE(is_handle_id(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

// The rows are empty, one digit short, in upper case, one digit too long, and of the right length
// but with a g.
TEST(HandleId, RejectsOtherTexts) {
    for (const char* t : {"", "0123456789abcdef0123456789abcde", "0123456789ABCDEF0123456789abcdef",
                          "0123456789abcdef0123456789abcdefa", "0123456789abcdeg0123456789abcdef"})
        EXPECT_FALSE(is_handle_id(t)) << t;
    EXPECT_TRUE(is_handle_id("0123456789abcdef0123456789abcdef"));
}

TEST(Deadline, FarAheadOrInvalidMeansNone) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs its own row because it compares false with every number, so a plain test for ms <
    // 0 would let it through.
    for (double ms : {-1.0, std::nan(""), inf, -inf, 1e300, 1.8e16, std::numeric_limits<double>::max()})
        EXPECT_FALSE(deadline_after_ms(ms).has_value()) << ms;
}

TEST(Deadline, OrdinaryCountsLieAheadNeverInThePast) {
    // Taken before the deadlines are made, so each must lie at or after it. The fraction has to
    // survive too: 1.5 ms is at least 1500 microseconds ahead.
    const auto before = WaitClock::now();
    auto zero = deadline_after_ms(0);
    auto one_and_half = deadline_after_ms(1.5);
    auto year = deadline_after_ms(365.0 * 24 * 3600 * 1000);
    ASSERT_TRUE(zero && one_and_half && year);
    EXPECT_GE(*zero, before);
    EXPECT_GE(*one_and_half - before, std::chrono::microseconds(1500));
    EXPECT_GT(*year, before + std::chrono::hours(24 * 364));
    EXPECT_EQ(next_wait_slice(deadline_after_ms(0)).count(), 0);
    EXPECT_LE(next_wait_slice(std::nullopt), kWaitSlice);
    EXPECT_LE(next_wait_slice(year), kWaitSlice);
}

TEST(CancelRequested, OnlyIsolatesWithTheFlagSet) {
    auto main_in = interp_new();
    EXPECT_FALSE(cancel_requested(*main_in));
    auto iso = interp_new_isolate({});
    iso->cancel_flag = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(cancel_requested(*iso));
    iso->cancel_flag->store(true);
    EXPECT_TRUE(cancel_requested(*iso));
}

TEST(SleepCancellable, ShortAndNegativeSleepsFinish) {
    auto in = interp_new();
    EXPECT_TRUE(sleep_cancellable(*in, -5));
    EXPECT_TRUE(sleep_cancellable(*in, std::nan("")));
    EXPECT_TRUE(sleep_cancellable(*in, 1));
}

// Infinity gives no deadline, so only the flag can end this sleep, and false reports that it was
// cut short. The thread holds its own shared pointer to the flag. It must be joined before the
// test returns, because destroying a joinable std::thread terminates the process.
TEST(SleepCancellable, EndlessSleepStopsWhenCancelled) {
    auto iso = interp_new_isolate({});
    iso->cancel_flag = std::make_shared<std::atomic<bool>>(false);
    auto flag = iso->cancel_flag;
    std::thread canceller([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        flag->store(true);
    });
    EXPECT_FALSE(sleep_cancellable(*iso, std::numeric_limits<double>::infinity()));
    canceller.join();
}

}  // namespace
}  // namespace tovu::runtime
