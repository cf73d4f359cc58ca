// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "runtime/builtin_table.h"
#include "runtime/wall_clock.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// The maths, time, random, hashing, list and motion built-ins take numbers
// and lists: text samples alone would only show that every alias fails the
// same conversion.
// random_hex is left out: its exact name meets the game family's built-in
// and its other names the core's (HashBuiltins.RandomHex checks both).
const std::set<std::string_view> kNumericBuiltins = {
    "tau", "pi", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "tanh", "exp", "ln", "log10", "log2",
    "sqrt", "cbrt", "abs", "floor", "ceil", "round", "int", "fract", "sign", "hypot", "pow", "min", "max",
    "clamp", "lerp", "smoothstep", "rand", "time_now", "now_unix", "datetime", "Timer::now", "Timer::hour",
    "sleep", "to_number", "hex_to_number", "Vec::with_capacity", "Vec::from", "try", "Flow::parallel",
    "__tovu_global", "hash_str", "hash_int", "hash_hex", "sha256_hex",
    "list_new", "list_push", "list_get", "list_set", "list_map", "list_filter", "list_find", "list_max",
    "list_min", "list_cat", "list_iota",
    "rack", "gear_couple", "gear_train", "piston", "spring_to", "wobble", "breathe", "gait_phase",
    "gait_swing", "gait_lift", "tween", "ik2",
};

}  // namespace

TEST(NumericAliasWalk, EveryAliasGivesTheCanonicalResult) {
    set_wall_clock_for_test([] { return 1234.5; });
    const std::vector<std::vector<Value>> samples = {
        {N(0.3), N(2), N(5)},
        {L({N(3), N(1), N(2)}), N(1), N(9)},
        {N(0.5), L({N(10), N(20)}), N(4)},
        {S("0.5"), S("7"), S("0.25")},
    };
    std::size_t rows = 0;
    for (const BuiltinRow& row : builtin_rows()) {
        if (!kNumericBuiltins.contains(row.names.front())) continue;
        ++rows;
        for (const auto& sample : samples) {
            auto first = interp_new();
            const std::string canon = call(*first, row.names.front(), sample);
            for (std::string_view alias : row.names.subspan(1)) {
                auto fresh = interp_new();
                EXPECT_EQ(call(*fresh, alias, sample), canon) << alias << " (" << row.names.front() << ")";
            }
        }
    }
    set_wall_clock_for_test(nullptr);
    EXPECT_EQ(rows, kNumericBuiltins.size());
}
