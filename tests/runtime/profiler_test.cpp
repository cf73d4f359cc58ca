/*
 * Checks the profiler's settings, counters, report text and phase timer without a real clock or
 * terminal. Most tests either pass a settings maker a reader over a fixed map, or fill a state by
 * hand and compare the text made from it; what would go to the error stream lands in a string
 * through the hooks. The last test is the exception: it sets real environment variables and lets
 * two threads build their own settings, so each must replace its hook before it first asks for
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdlib.h>
#include <thread>

#include "runtime/profiler.h"

using namespace tovu::runtime;

namespace {

// The map is captured by value, so the reader outlives the argument it was built from. A missing
// key gives nullopt while a key set to "" gives an empty string; the phase switch depends on that
// difference.
EnvReader fake_env(std::map<std::string, std::string> vars) {
    return [vars](const char* k) -> std::optional<std::string> {
        auto it = vars.find(k);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

struct Capture {
    std::string err;
    ProfilerHooks hooks() {
        ProfilerHooks h;
        // The hook holds this object's address, so the Capture must stay alive and in place as
        // long as its hooks are used.
        h.write_err = [this](std::string_view s) { err.append(s); };
        h.wall_seconds = [] { return 0.0; };
        return h;
    }
};

}  // namespace

TEST(ProfilerSettings, SwitchRule) {
    EXPECT_FALSE(env_switch_on(std::nullopt));
    EXPECT_FALSE(env_switch_on(std::string("")));
    EXPECT_FALSE(env_switch_on(std::string("0")));
    EXPECT_FALSE(env_switch_on(std::string("\xff")));
    // Just the exact text "0" turns a switch off, not the number zero: "00" and " 0" count as on,
    // and so does the word "false".
    for (const char* on : {"1", "yes", "00", " 0", "false"}) EXPECT_TRUE(env_switch_on(std::string(on))) << on;
}

TEST(ProfilerSettings, ReportPeriod) {
    EXPECT_EQ(parse_profile_every(std::nullopt), 240u);
    // Bad text falls back to 240 instead of being clamped: 99999999999999999999 is past the 64-bit
    // maximum, and zero would leave no period to count.
    for (const char* bad : {"0", "-5", "+", "12a", "", "abc", "99999999999999999999", "++1", " 1", "\xff"})
        EXPECT_EQ(parse_profile_every(std::string(bad)), 240u) << bad;
    EXPECT_EQ(parse_profile_every(std::string("+60")), 60u);
    EXPECT_EQ(parse_profile_every(std::string("18446744073709551615")), UINT64_MAX);
}

TEST(ProfilerSettings, BannerOnlyWhenOn) {
    Capture cap;
    auto st = make_profile_state(fake_env({{"TOVU_PROFILE", "1"}, {"TOVU_PROFILE_EVERY", "+60"}}), cap.hooks());
    EXPECT_TRUE(st.enabled);
    EXPECT_EQ(st.every, 60u);
    EXPECT_EQ(cap.err, "#[tovu-profile] ON \u2014 report every 60 frames (set TOVU_PROFILE_EVERY to change)\n");

    Capture off;
    auto st2 = make_profile_state(fake_env({{"TOVU_PROFILE", "0"}}), off.hooks());
    EXPECT_FALSE(st2.enabled);
    EXPECT_EQ(st2.every, 240u);
    EXPECT_EQ(off.err, "");
}

TEST(ProfilerSettings, FpsAndPhaseSwitches) {
    EXPECT_TRUE(make_fps_state(fake_env({{"TOVU_FPS", "1"}})).enabled);
    EXPECT_FALSE(make_fps_state(fake_env({{"TOVU_FPS", "0"}})).enabled);
    EXPECT_FALSE(make_fps_state(fake_env({})).enabled);
    // This switch looks at presence alone, so an empty value and "0" both turn it on, unlike the
    // FPS switch above.
    EXPECT_TRUE(make_phase_timing(fake_env({{"TOVU_PHASE", ""}})).enabled);
    EXPECT_TRUE(make_phase_timing(fake_env({{"TOVU_PHASE", "0"}})).enabled);
    EXPECT_FALSE(make_phase_timing(fake_env({})).enabled);
}

TEST(Profiler, PresentNames) {
    for (const char* n : {"show", "显", "呈现", "表示", "표시", "present", "gfx_present", "แสดงผล"})
        EXPECT_TRUE(is_present_name(n)) << n;
    for (const char* n : {"Show", "presents", "present_now", "", "sho", "הצג", "gfx_present "})
        EXPECT_FALSE(is_present_name(n)) << n;
}

TEST(Profiler, ElapsedSaturates) {
    // A clock that steps back or gives NaN counts as no time, and a span too long for 128 bits of
    // nanoseconds stops at the largest value instead of wrapping.
    EXPECT_EQ(elapsed_ns(1.0, 0.5), 0u);
    EXPECT_EQ(elapsed_ns(0.0, NAN), 0u);
    EXPECT_EQ(elapsed_ns(0.0, 1e300), ~u128{0});
    EXPECT_EQ(elapsed_ns(0.0, 0.25), 250000000u);
}

TEST(Profiler, ReportEveryPeriodFrames) {
    Capture cap;
    ProfileState st;
    st.enabled = true;
    st.every = 3;
    int reports = 0;
    for (int frame = 1; frame <= 9; ++frame) {
        profiler_record(st, "sin", 1000, false, cap.hooks());
        // Measured after the "sin" record, so growth seen below can come just from the presenting
        // call that ends the frame.
        std::size_t before = cap.err.size();
        profiler_record(st, "show", 2000, true, cap.hooks());
        if (cap.err.size() != before) {
            ++reports;
            EXPECT_EQ(frame % 3, 0) << frame;
        }
    }
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(st.stats["sin"].count, 9u);
    // Nine frames of 2000 ns give 18000, which shows that a report does not clear the totals.
    EXPECT_EQ(st.stats["show"].total_ns, 18000u);
}

TEST(Profiler, ReportText) {
    ProfileState st;
    st.enabled = true;
    st.frames = 2;
    st.stats["show"] = {2, 3000000};
    st.stats["sin"] = {10, 1000000};
    st.stats["an_extremely_long_builtin_name"] = {1, 0};
    // The dash takes several bytes in UTF-8, so the string constructor that repeats one char
    // cannot build this line.
    const std::string dash78 = [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }();
    std::string want;
    want += "\n┌─ TOVU PROFILE ── frames=2 ─ builtin calls by total inclusive time ─────────────\n";
    want += "│ builtin                      calls  calls/fr   total_ms  ms/frame  %time\n";
    want += "├" + dash78 + "\n";
    want += "│ show                             2       1.0        3.0     1.500  75.0%\n";
    want += "│ sin                             10       5.0        1.0     0.500  25.0%\n";
    // The name column is 24 characters wide: a longer name keeps its first 23 and ends in an
    // ellipsis.
    want += "│ an_extremely_long_built…         1       0.5        0.0     0.000   0.0%\n";
    want += "├" + dash78 + "\n";
    // 13 calls over 2 frames are 6.5, printed here as 6.
    want += "│ TOTAL 13 builtin calls, 4.0 ms over 2 frames  →  6 calls/frame, 2.00 ms/frame in builtins\n";
    want += "└" + dash78 + "\n";
    EXPECT_EQ(profiler_report_text(st), want);
}

TEST(Profiler, ReportNamesPadByCharactersAndEmptyTable) {
    ProfileState st;
    st.stats["表示"] = {1, 0};
    std::string text = profiler_report_text(st);
    // Two characters and 22 spaces fill the 24 columns, although the name is six bytes long. With
    // zero frames the per-frame figures divide by one, and a zero total gives 0.0% rather than
    // NaN.
    const std::string row = "│ 表示" + std::string(22, ' ') + " " + std::string(8, ' ') + "1       1.0        0.0     0.000   0.0%\n";
    EXPECT_NE(text.find(row),
              std::string::npos)
        << text;
    ProfileState empty;
    EXPECT_NE(profiler_report_text(empty).find("TOTAL 0 builtin calls, 0.0 ms over 0 frames  →  0 calls/frame"),
              std::string::npos);
}

TEST(Profiler, ReportLimitedToThirtyRows) {
    ProfileState st;
    for (int i = 0; i < 40; ++i) st.stats["b" + std::to_string(i)] = {1, static_cast<u128>(i)};
    std::string text = profiler_report_text(st);
    std::size_t rows = 0, pos = 0;
    while ((pos = text.find("\n│ b", pos)) != std::string::npos) {
        // The header row also begins with "│ b", so it is told apart by its first 12 bytes, the
        // bar taking three of them.
        if (text.compare(pos, 12, "\n│ builtin") != 0) ++rows;
        ++pos;
    }
    EXPECT_EQ(rows, 30u);
    EXPECT_NE(text.find("│ b39 "), std::string::npos);
    EXPECT_EQ(text.find("│ b9 "), std::string::npos);
}

TEST(PhaseTiming, LineEvery120Frames) {
    PhaseTiming pt;
    pt.enabled = true;
    for (int i = 0; i < 119; ++i) {
        phase_add(pt, Phase::toon, 1000000);
        phase_add(pt, Phase::sort, 2000000);
        EXPECT_FALSE(phase_tick(pt));
    }
    phase_add(pt, Phase::blit, 120 * 500000);
    auto line = phase_tick(pt);
    ASSERT_TRUE(line);
    // Averages are over 120 frames although sort and toon were added in 119: 238 ms / 120 = 1.98
    // and 119 ms / 120 = 0.99.
    EXPECT_EQ(*line, "[phase] sort=1.98 flush=0.00 toon=0.99 blit=0.50 distort=0.00 ms/frame\n");
    EXPECT_EQ(pt.frames, 0u);
    EXPECT_EQ(pt.acc[1], 0u);

    PhaseTiming off;
    phase_add(off, Phase::toon, 5);
    EXPECT_EQ(off.acc[1], 0u);
    EXPECT_FALSE(phase_tick(off));
}

TEST(ProfilerThreads, EachThreadReadsTheEnvironmentAndPrintsItsOwnBanner) {
    setenv("TOVU_PROFILE", "1", 1);
    setenv("TOVU_PROFILE_EVERY", "+7", 1);
    std::string banners[2];
    std::uint64_t every[2] = {0, 0};
    auto body = [&](int k) {
        // Set before the first profile_settings call, because creating the settings is what writes
        // the banner.
        thread_profiler_hooks().write_err = [&, k](std::string_view s) { banners[k].append(s); };
        every[k] = profile_settings().every;
        (void)profile_settings();  // created once per thread
    };
    std::thread a(body, 0), b(body, 1);
    a.join();
    b.join();
    // Removed after both joins, since changing the environment while another thread reads it is a
    // data race.
    unsetenv("TOVU_PROFILE");
    unsetenv("TOVU_PROFILE_EVERY");
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(every[k], 7u);
        EXPECT_EQ(banners[k], "#[tovu-profile] ON \u2014 report every 7 frames (set TOVU_PROFILE_EVERY to change)\n");
    }
}
