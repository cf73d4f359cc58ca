// A plain sampler voice's reads and mix in lanes against the frame-by-frame
// read and mix, bit for bit: looped and not, positions next to the end (the
// next frame from the loop start or the frame itself), whole positions,
// positions close together as a voice walks them (read as a window of the
// sample) and far apart, counts that leave a frame over, levels and gains
// that make every product's order show.
#include "daw/sampler/sampler_plain_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "daw/inst/synth_x_detail.h"

namespace tovu::daw {
namespace {

TEST(SamplerPlainRun, LaneMixIsTheFrameMixToTheBit) {
    struct Case {
        const char* what;
        bool loop;
        std::int32_t end, loop_start;
        std::size_t count;
        bool near_end;      // positions in the last two frames
        double step = 0.0;  // above 0: positions a voice walks, from a random start, wrapped into the frames
    };
    const Case cases[] = {{"looped, anywhere", true, 3000, 1000, 64, false},
                          {"looped, at the end", true, 3000, 1000, 64, true},
                          {"one shot, anywhere", false, 500, 0, 63, false},
                          {"one shot, at the end", false, 500, 0, 17, true},
                          {"a single frame", true, 40, 3, 1, true},
                          {"three frames", true, 40, 3, 3, true},
                          {"seven frames", false, 300, 0, 7, false},
                          {"a short block", false, 9, 0, 2, false},
                          {"walked slowly", true, 3000, 1000, 64, false, 0.43},
                          {"walked slowly, backwards", true, 3000, 1000, 64, false, -0.61},
                          {"walked at about the rate", false, 700, 0, 64, false, 0.97},
                          {"walked a little faster", true, 700, 100, 64, false, 1.21},
                          {"walked slowly into the end", true, 40, 10, 64, false, 0.29},
                          {"walked quickly", true, 3000, 1000, 64, false, 2.3}};
    std::mt19937 rng(102);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f), level(0.0f, 1.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> sample(2 * static_cast<std::size_t>(c.end));
        for (float& v : sample) v = value(rng);
        std::vector<double> positions(c.count);
        std::vector<float> levels(c.count);
        std::uniform_real_distribution<double> where(c.near_end ? c.end - 2 : 0, c.end);
        double walked = where(rng);
        for (std::size_t f = 0; f < c.count; ++f) {
            if (c.step != 0.0) {
                positions[f] = walked;
                walked = std::fmod(walked + c.step + c.end, static_cast<double>(c.end));
            } else {
                positions[f] = f % 5 == 3 ? std::floor(where(rng)) : where(rng);
            }
            if (positions[f] >= c.end) positions[f] = std::nextafter(static_cast<double>(c.end), 0.0);
            levels[f] = level(rng);
        }
        const PlainVoiceRead r{sample.data(), c.end, c.loop_start, c.loop, 0.7f + value(rng) * 0.1f,
                               1.0f + value(rng) * 0.2f, 1.2f * 0.6f, 1.2f * 0.81f};
        std::vector<float> before(2 * c.count);
        for (float& v : before) v = value(rng);
        std::vector<float> frames = before;
        plain_voice_mix_frames(r, positions.data(), levels.data(), c.count, frames.data());
        // Two frames a register, four where the processor has AVX2 and eight
        // where it has AVX-512.
        for (const int widest : {2, 4, 8}) {
            SCOPED_TRACE(widest);
            std::vector<float> lanes = before;
            plain_voice_mix(r, positions.data(), levels.data(), c.count, lanes.data(), widest);
            for (std::size_t k = 0; k < lanes.size(); ++k) {
                std::uint32_t a, b;
                std::memcpy(&a, &lanes[k], sizeof a);
                std::memcpy(&b, &frames[k], sizeof b);
                ASSERT_EQ(a, b) << "value " << k << " at position " << positions[k / 2];
            }
        }
        // A voice whose level holds: its amplitude taken once is the frame
        // mix's product of the same level every frame.
        const float held = levels[c.count / 2];
        const std::vector<float> held_levels(c.count, held);
        std::vector<float> held_frames = before;
        plain_voice_mix_frames(r, positions.data(), held_levels.data(), c.count, held_frames.data());
        for (const int widest : {2, 4, 8}) {
            SCOPED_TRACE("held level, " + std::to_string(widest));
            std::vector<float> lanes = before;
            plain_voice_mix(r, positions.data(), held, c.count, lanes.data(), widest);
            for (std::size_t k = 0; k < lanes.size(); ++k)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[k]), std::bit_cast<std::uint32_t>(held_frames[k]))
                    << "value " << k << " at position " << positions[k / 2];
        }
    }
}

TEST(SamplerPlainRun, StretchMixIsTheMixOfItsPositions) {
    // A stretch's positions made inside the mix against the same positions
    // written out and mixed frame by frame, in both widths, with a row of
    // levels and a held level: steps below and above a frame, reversed,
    // a stretch that reads the frame before a loop's end and the last frame
    // of a one-shot, counts that leave frames over.
    struct Case {
        const char* what;
        bool loop;
        std::int32_t end, loop_start;
        double position, step;
        std::size_t count;
    };
    const Case cases[] = {{"slow, forward", true, 3000, 1000, 1200.37, 0.2755, 64},
                          {"faster than the rate", true, 3000, 1000, 1500.5, 1.7391, 61},
                          {"reversed", true, 3000, 1000, 2900.25, -0.618, 64},
                          {"into the loop's last frame", true, 2048, 1000, 2030.001, 0.29, 63},
                          {"into a one-shot's last frame", false, 800, 0, 780.75, 0.3, 64},
                          {"three frames", false, 500, 0, 100.1, 0.5, 3},
                          {"a single frame", true, 40, 10, 39.5, 0.001, 1}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f), level(0.0f, 1.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> sample(2 * static_cast<std::size_t>(c.end));
        for (float& v : sample) v = value(rng);
        const PlainStretch stretch{c.position, c.step, c.count};
        std::vector<double> positions(c.count);
        std::vector<float> levels(c.count);
        for (std::size_t f = 0; f < c.count; ++f) {
            positions[f] = c.position + static_cast<double>(f) * c.step;
            ASSERT_GE(positions[f], 0.0);
            ASSERT_LT(positions[f], static_cast<double>(c.end));
            levels[f] = level(rng);
        }
        const PlainVoiceRead r{sample.data(), c.end, c.loop_start, c.loop, 0.8f, 1.0f + value(rng) * 0.2f,
                               1.2f * 0.6f, 1.2f * 0.81f};
        std::vector<float> before(2 * c.count);
        for (float& v : before) v = value(rng);
        const float held = levels[0];
        const std::vector<float> held_levels(c.count, held);
        for (const bool steady : {false, true}) {
            std::vector<float> frames = before;
            plain_voice_mix_frames(r, positions.data(), steady ? held_levels.data() : levels.data(), c.count,
                                   frames.data());
            for (const int widest : {2, 4, 8}) {
                SCOPED_TRACE(std::string(steady ? "held level, " : "levels, ") + std::to_string(widest));
                std::vector<float> lanes = before;
                if (steady) plain_voice_mix(r, stretch, held, c.count, lanes.data(), widest);
                else plain_voice_mix(r, stretch, levels.data(), c.count, lanes.data(), widest);
                for (std::size_t k = 0; k < lanes.size(); ++k)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[k]), std::bit_cast<std::uint32_t>(frames[k]))
                        << "value " << k << " at position " << positions[k / 2];
            }
        }
    }
}

TEST(SamplerPlainRun, WalkStopsOnTheFrameThatEndsTheVoice) {
    // A forward loop over [10, 20) stepped by 3.25 from 18: wraps to 11.25,
    // and so on; a one-shot voice stops where the next frame would pass the
    // end, with the position it stopped at; a reversed one at its start.
    struct Case {
        const char* what;
        PlainVoiceWalk walk;
        double position, direction;
        std::size_t n;
        std::vector<double> want;
        bool ended;
        double position_after, direction_after;
    };
    const Case cases[] = {
        {"forward loop", {0, 30, 10, 20, true, false, 3.25}, 18, 1, 4, {18, 11.25, 14.5, 17.75}, false, 21, 1},
        {"ping-pong loop", {0, 30, 10, 20, true, true, 3.25}, 18, 1, 3, {18, 18.75, 15.5}, false, 12.25, -1},
        {"ping-pong at the start", {0, 30, 10, 20, true, true, 3}, 11, -1, 2, {11, 12}, false, 15, 1},
        {"one shot to its end", {0, 30, 0, 0, false, false, 2.5}, 24, 1, 8, {24, 26.5}, true, 29, 1},
        {"reversed to its start", {5, 30, 0, 0, false, false, 2}, 9, -1, 8, {9, 7, 5}, true, 3, -1},
        {"not a number", {0, 30, 0, 0, false, false, std::nan("")}, 3, 1, 4, {3}, true, std::nan(""), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double position = c.position, direction = c.direction;
        std::vector<double> got(c.n);
        bool ended = false;
        got.resize(plain_voice_walk(c.walk, position, direction, c.n, got.data(), ended));
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(ended, c.ended);
        if (std::isnan(c.position_after)) EXPECT_TRUE(std::isnan(position));
        else EXPECT_EQ(position, c.position_after);
        EXPECT_EQ(direction, c.direction_after);
    }
}

TEST(SamplerPlainRun, WalkInStretchesIsTheFrameWalkToTheBit) {
    // Positions that cross a binade's edge (1024, 2048, 4096) or sit on
    // one, steps that round to whole units, steps whose remainder is half a
    // unit (ties), steps below a unit, loops both ways, reversed voices,
    // ends inside a run and counts that leave frames over.
    struct Case {
        const char* what;
        PlainVoiceWalk walk;
        double position, direction;
    };
    const double tie = 1.0 + std::ldexp(1.0, -43);  // half a unit at 1024..2048
    const Case cases[] = {
        {"forward loop over 2048", {0, 5000, 1500, 2600, true, false, 1.37}, 2000, 1},
        {"forward loop, a tie", {0, 5000, 1500, 2600, true, false, tie}, 1900, 1},
        {"ping-pong over 1024", {0, 5000, 900, 1100, true, true, 0.731}, 1000, 1},
        {"ping-pong, reversed", {0, 5000, 900, 1100, true, true, 2.0039}, 1030, -1},
        {"one shot to its end", {0, 4100, 0, 0, false, false, 3.3}, 3900, 1},
        {"one shot on the edge", {0, 5000, 0, 0, false, false, 0.5}, 4096, 1},
        {"reversed to its start", {1020, 5000, 0, 0, false, false, 0.9}, 1100, -1},
        {"reversed from an edge", {0, 5000, 0, 0, false, false, 1.25}, 2048, -1},
        {"a step below a unit", {0, 5000, 0, 0, false, false, 1e-14}, 1500, 1},
        {"a step of whole frames", {0, 5000, 100, 300, true, false, 2}, 120, 1},
        {"high, a short loop", {0, 5000, 10, 41, true, false, 7.77}, 12, 1},
        {"from the first frame", {0, 5000, 0, 0, false, false, 0.25}, 0, 1},
    };
    std::size_t all_whole_runs = 0, all_kept_runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t n : {1u, 3u, 4u, 7u, 64u, 256u}) {
            SCOPED_TRACE(n);
            double pa = c.position, da = c.direction, pb = c.position, db = c.direction;
            double pc = c.position, dc = c.direction, pd = c.position, dd = c.direction;
            std::vector<double> a(n + 1, -7), b(n + 1, -7), w(n + 1, -7), kw(n + 1, -7);
            bool ea = false, eb = false, ec = false, ed = false;
            double total = 0;
            std::size_t whole_runs = 0;
            PlainWalkKept kept;
            PlainVoiceWalk k = c.walk;
            // Several calls in a row, as the render's chunks make them; the
            // step, and then the loop's end and the voice's, move between
            // two of them, as automation and the zone's settings may.
            for (int round = 0; round < 40 && !ea; ++round) {
                if (round == 9) k.step = c.walk.step * 1.0007;
                if (round == 17) {
                    k.end_bound -= 3;
                    if (k.loop) k.loop_end -= 5;
                }
                const std::size_t ka = plain_voice_walk(k, pa, da, n, a.data(), ea);
                const std::size_t kb = plain_voice_walk_frames(k, pb, db, n, b.data(), eb);
                ASSERT_EQ(ka, kb);
                ASSERT_EQ(ea, eb);
                for (std::size_t f = 0; f <= n; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(a[f]), std::bit_cast<std::uint64_t>(b[f])) << f;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(pa), std::bit_cast<std::uint64_t>(pb));
                ASSERT_EQ(da, db);
                // A walk that may hand back one stretch instead: its positions
                // made as the mix makes them are the frame walk's.
                std::fill(w.begin(), w.end(), -7.0);
                PlainStretch whole;
                const std::size_t kc = plain_voice_walk(k, pc, dc, n, w.data(), ec, &whole);
                ASSERT_EQ(kc, kb);
                ASSERT_EQ(ec, eb);
                if (whole.frames > 0) {
                    ++whole_runs;
                    ASSERT_EQ(whole.frames, n);
                    for (std::size_t f = 0; f < n; ++f) {
                        ASSERT_EQ(w[f], -7.0) << "a stretch writes no position";
                        w[f] = whole.position + static_cast<double>(f) * whole.step;
                    }
                }
                for (std::size_t f = 0; f < kc; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(w[f]), std::bit_cast<std::uint64_t>(b[f])) << f;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(pc), std::bit_cast<std::uint64_t>(pb));
                ASSERT_EQ(dc, db);
                // A walk that goes on with the stretch it kept from the call
                // before, while it holds.
                std::fill(kw.begin(), kw.end(), -7.0);
                PlainStretch kept_whole;
                all_kept_runs += kept.frames > 0 && kept.position == pd && kept.direction == dd;
                const std::size_t kd = plain_voice_walk(k, pd, dd, n, kw.data(), ed, &kept_whole, &kept);
                ASSERT_EQ(kd, kb);
                ASSERT_EQ(ed, eb);
                if (kept_whole.frames > 0) {
                    ASSERT_EQ(kept_whole.frames, n);
                    for (std::size_t f = 0; f < n; ++f)
                        kw[f] = kept_whole.position + static_cast<double>(f) * kept_whole.step;
                }
                for (std::size_t f = 0; f < kd; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(kw[f]), std::bit_cast<std::uint64_t>(b[f])) << f;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(pd), std::bit_cast<std::uint64_t>(pb));
                ASSERT_EQ(dd, db);
                total += static_cast<double>(ka);
            }
            EXPECT_GT(total, 0.0);
            all_whole_runs += whole_runs;
        }
    }
    // Most of these walks run whole calls inside one stretch, and many go
    // on with the one they kept.
    EXPECT_GT(all_whole_runs, 20u);
    EXPECT_GT(all_kept_runs, 20u);
}

TEST(SamplerPlainRun, EnvelopeValuesInRunsAreTheOneTimeValues) {
    // Growing times that cross points inside a four, start before the
    // first point or end past the last, times that fall back across a
    // point, a segment of no length, points out of order, times and
    // points that are not numbers, counts that leave frames over.
    using Points = std::vector<std::array<float, 2>>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Points volume = {{0.0f, 0.0f}, {0.02f, 1.0f}, {0.15f, 0.6f}, {0.4f, 0.45f}, {1.3f, 0.0f}};
    struct Case {
        const char* what;
        Points pts;
        float from, step;  // times from + j step
    };
    const Case cases[] = {
        {"growing, across the points", volume, 0.0f, 1.0f / 2400.0f},
        {"growing, slowly over a point", volume, 0.1499f, 1.0f / 480000.0f},
        {"before the first point", {{0.05f, 0.2f}, {0.3f, 1.0f}, {0.9f, 0.1f}}, 0.0f, 1.0f / 4800.0f},
        {"past the last point", volume, 1.2999f, 1.0f / 480000.0f},
        {"falling back over points", volume, 0.42f, -1.0f / 2400.0f},
        {"falling inside a segment", volume, 1.1f, -1.0f / 48000.0f},
        {"a segment of no length", {{0.0f, 0.0f}, {0.01f, 1.0f}, {0.01f, 0.3f}, {0.5f, 0.2f}}, 0.0f, 1.0f / 9600.0f},
        {"points out of order", {{0.0f, 0.5f}, {0.3f, 1.0f}, {0.1f, 0.2f}, {0.6f, 0.0f}}, 0.05f, 1.0f / 2400.0f},
        {"a point that is not a number", {{0.0f, 0.5f}, {nan, 1.0f}, {0.2f, 0.2f}, {0.6f, 0.9f}}, 0.0f, 1.0f / 2400.0f},
        {"times that are not numbers", volume, nan, 0.0f},
        {"two points, held time", {{0.0f, 1.0f}, {2.0f, 0.0f}}, 0.7f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t n : {1u, 3u, 4u, 5u, 7u, 8u, 13u, 64u, 256u}) {
            SCOPED_TRACE(n);
            std::vector<float> times(n);
            float t = c.from;
            for (std::size_t f = 0; f < n; ++f) {
                times[f] = t;
                t += c.step;
            }
            std::vector<float> lanes(n + 1, -7.0f), one(n + 1, -7.0f);
            point_envelope_values(c.pts, times.data(), n, lanes.data());
            for (std::size_t f = 0; f < n; ++f) one[f] = point_envelope_value(c.pts, times[f]);
            for (std::size_t f = 0; f <= n; ++f)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[f]), std::bit_cast<std::uint32_t>(one[f])) << f;
        }
    }
}

TEST(SamplerPlainRun, FadeOutLevelsAreTheFrameLevels) {
    // Fades that run out on every lane of a four and in the frames over,
    // levels at and around the end's threshold, a spent fade under a loud
    // envelope, times past the envelope's last point, the quick release,
    // fades below zero and not numbers, held levels without an envelope.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        bool with_envelope;
        float held, fade, fall, time, last_t;
        bool quick;
        float envelope_fall;  // the envelope's values fall by this a frame from 1
    };
    const Case cases[] = {
        {"a fade that runs out", true, 0.0f, 0.05f, 0.0011f, 0.1f, 5.0f, false, 0.0f},
        {"a quiet envelope, fade left", true, 0.0f, 0.9f, 0.0001f, 0.1f, 5.0f, false, 0.0333f},
        {"a quiet envelope, past its points", true, 0.0f, 0.9f, 0.0001f, 5.0f, 5.0f, false, 0.0333f},
        {"a quiet envelope, quick release", true, 0.0f, 0.9f, 0.0001f, 0.1f, 5.0f, true, 0.0333f},
        {"held level, a fade that runs out", false, 0.3f, 0.02f, 0.0007f, 0.1f, 5.0f, false, 0.0f},
        {"held level at the threshold", false, 0.0004f, 1.0f, 0.0f, 0.1f, 5.0f, true, 0.0f},
        {"held level just over it", false, 0.00040001f, 1.0f, 0.0f, 6.0f, 5.0f, true, 0.0f},
        {"a fade below zero, loud", true, 0.0f, -0.5f, 0.01f, 0.1f, 5.0f, false, 0.0f},
        {"a fade that is not a number", false, 0.5f, nan, 0.0f, 0.1f, 5.0f, true, 0.0f},
        {"a level that never ends", false, 0.8f, 1.0f, 0.0f, 0.1f, 5.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 31u, 64u, 256u}) {
            for (std::size_t shift = 0; shift < 4; ++shift) {
                SCOPED_TRACE(n * 10 + shift);
                std::vector<float> fades(n), times(n), envelope(n);
                float fade = c.fade - static_cast<float>(shift) * c.fall;
                float level = 1.0f - static_cast<float>(shift) * c.envelope_fall;
                for (std::size_t f = 0; f < n; ++f) {
                    fades[f] = fade -= c.fall;
                    times[f] = c.time + static_cast<float>(f) * 0.001f;
                    envelope[f] = std::max(level -= c.envelope_fall, 0.0f);
                }
                const float* env = c.with_envelope ? envelope.data() : nullptr;
                std::vector<float> lanes(n, -7.0f), one(n, -7.0f);
                bool lanes_ended = true, one_ended = true;
                const std::size_t a =
                    fade_out_levels(env, c.held, fades.data(), times.data(), c.last_t, c.quick, n, lanes.data(), lanes_ended);
                const std::size_t b = fade_out_levels_frames(env, c.held, fades.data(), times.data(), c.last_t, c.quick, n,
                                                             one.data(), one_ended);
                ASSERT_EQ(a, b);
                ASSERT_EQ(lanes_ended, one_ended);
                const std::size_t written = one_ended ? b + 1 : b;
                for (std::size_t f = 0; f < written; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[f]), std::bit_cast<std::uint32_t>(one[f])) << f;
            }
        }
    }
}

TEST(SamplerPlainRun, HeldTimeWithItsStretchKeptIsTheFrameSum) {
    // held_time_run's last time, its stretch kept from block to block,
    // against the float sum a frame, to the bit: sample periods from times
    // before a sustain point across many binade edges, a step that ties, a
    // step below a quarter of the unit, blocks of 0 to 300 frames, and the
    // time moved elsewhere between blocks (the stretch kept must not be
    // taken there).
    const float tie = 0.0009765625f;
    struct Case {
        float start, dt;
        bool moved;  // the time set elsewhere every seventh block
    };
    const Case cases[] = {{0.0f, 1.0f / 48000.0f, false},     {0.0104f, 1.0f / 44100.0f, false},
                          {0.0104f, 1.0f / 48000.0f, true},    {0.49f, 1.0f / 22050.0f, false},
                          {1.9999f, tie, false},               {2.0f, 3.0f * tie, true},
                          {300.123f, 1.0f / 48000.0f, false},  {1e6f, 1.0f / 48000.0f, false},
                          {0.25f, std::nextafter(tie, 1.0f), true}};
    std::uint32_t seed = 3;
    for (const Case& c : cases) {
        float plain = c.start, run = c.start;
        HeldTimeKept kept;
        for (int block = 0; block < 300; ++block) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t m = block % 9 == 4 ? 0 : (block % 4 == 0 ? 64 : (seed >> 8) % 301);
            if (c.moved && block % 7 == 6) plain = run = plain + 0.003f;
            for (std::size_t f = 0; f < m; ++f) plain += c.dt;
            run = held_time_run(run, c.dt, m, kept);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(run), std::bit_cast<std::uint32_t>(plain))
                << "from " << c.start << " by " << c.dt << " block " << block;
        }
    }
}

TEST(SamplerPlainRun, FadeOutBlockIsThePassesToTheBit) {
    // A released voice's block in one pass against its passes as the
    // sampler takes them (times and fades by the stepped sums 64 frames a
    // call, envelope values, levels and end test): inside one envelope
    // segment, held past the last point, a time too large to move, the
    // quick release, fades and levels that end the voice inside the block;
    // and blocks the pass must leave to the passes (a time crossing a
    // point or a binade, a fade below zero, times not numbers).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float dt = 1.0f / 48000.0f;
    const std::vector<std::array<float, 2>> env = {{0.0f, 0.0f}, {0.004f, 1.0f}, {0.01f, 0.7f}, {0.5f, 0.3f}};
    const std::vector<std::array<float, 2>> slow = {{0.0f, 1.0f}, {10000.0f, 0.0f}};
    const std::vector<std::array<float, 2>> faint = {{0.0f, 0.0005f}, {0.2f, 0.00049f}, {1.0f, 0.0f}};
    struct Case {
        const char* what;
        const std::vector<std::array<float, 2>>* points;  // null: the held value
        float held, time, fade, fall, last_t;
        bool quick;
        bool taken;  // at 64 frames
    };
    const Case cases[] = {
        {"inside a segment, a slow fade", &env, 0.0f, 0.02f, 0.8f, 1.0f / 24000.0f, 0.5f, false, true},
        {"inside a segment, the quick release", &env, 0.0f, 0.3f, 0.97f, dt / 0.006f, 0.5f, true, true},
        {"a faint envelope ending the voice", &faint, 0.0f, 0.12f, 0.83f, dt / 0.006f, 1.0f, true, true},
        {"held, ending past the last point", nullptr, 0.3f, 1.0f, 0.00134f, 1e-6f, 0.5f, false, true},
        {"held, the quick release ending it", nullptr, 0.00049f, 0.7f, 0.9f, dt / 0.006f, 0.5f, true, true},
        {"held, a fade left", nullptr, 0.25f, 0.7f, 0.6f, 1.0f / 96000.0f, 0.5f, false, true},
        {"a time too large to move", &slow, 0.0f, 3000.0f, 0.7f, 1.0f / 48000.0f, 10000.0f, false, true},
        {"a fade too slow to move", &env, 0.0f, 0.2f, 0.7f, 1e-9f, 0.5f, false, true},
        {"a time crossing a point", &env, 0.0f, 0.0095f, 0.8f, 1.0f / 24000.0f, 0.5f, false, false},
        {"a time crossing a binade", &env, 0.0f, 0.1245f, 0.8f, 1.0f / 24000.0f, 0.5f, false, false},
        {"a fade crossing a binade", &env, 0.0f, 0.02f, 0.5005f, 1.0f / 24000.0f, 0.5f, false, false},
        {"a fade below zero", &env, 0.0f, 0.02f, -0.01f, 1.0f / 24000.0f, 0.5f, false, false},
        {"a time not a number", &env, 0.0f, nan, 0.8f, 1.0f / 24000.0f, 0.5f, false, false},
        {"before the first point", &slow, 0.0f, 0.0f, 0.8f, 1.0f / 24000.0f, 10000.0f, false, false},
    };
    std::size_t all_kept_blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t n : {1u, 3u, 8u, 45u, 64u, 100u, 256u}) {
            for (const bool wide : {true, false}) {
                SCOPED_TRACE(n * 2 + wide);
                // The passes.
                std::vector<float> times(n), fades(n), values(n), want(n, -7.0f);
                float t = c.time, fade = c.fade;
                for (std::size_t m = 0; m < n; m += 64) {
                    const std::size_t k = std::min<std::size_t>(64, n - m);
                    t = synth_x_detail::age_run(t, dt, k, times.data() + m);
                    fade = synth_x_detail::stepped_down_run(fade, c.fall, k, fades.data() + m);
                }
                if (c.points) point_envelope_values(*c.points, times.data(), n, values.data());
                bool want_ended = false;
                const std::size_t want_heard =
                    fade_out_levels(c.points ? values.data() : nullptr, c.held, fades.data(), times.data(), c.last_t,
                                    c.quick, n, want.data(), want_ended);
                // The one pass.
                const FadeOutRun run{c.time, dt, c.fade, c.fall, c.held, c.last_t, c.quick};
                std::vector<float> got((n + 7) / 8 * 8, -7.0f);
                FadeOutEnd end;
                const bool taken = fade_out_block(c.points ? std::span<const std::array<float, 2>>(*c.points)
                                                           : std::span<const std::array<float, 2>>{},
                                                  run, n, got.data(), end, wide);
                if (n == 64) {
                    EXPECT_EQ(taken, c.taken);
                }
                if (!taken) continue;
                ASSERT_EQ(end.heard, want_heard);
                ASSERT_EQ(end.ended, want_ended);
                const std::size_t at = want_ended ? want_heard : n - 1;
                for (std::size_t f = 0; f <= at; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[f]), std::bit_cast<std::uint32_t>(want[f])) << f;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(end.time), std::bit_cast<std::uint32_t>(times[at]));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(end.fade), std::bit_cast<std::uint32_t>(fades[at]));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(end.level), std::bit_cast<std::uint32_t>(want[at]));
            }
        }
        // Blocks one after the other with the stretches kept from block to
        // block, the fade's step moved after three, against the passes
        // from where each block starts.
        for (std::size_t n : {7u, 64u, 200u}) {
            SCOPED_TRACE(n);
            FadeOutKept kept;
            float time = c.time, fade = c.fade, fall = c.fall;
            for (int block = 0; block < 12; ++block) {
                if (block == 3) fall *= 1.25f;
                std::vector<float> times(n), fades(n), values(n), want(n, -7.0f);
                float t = time, fd = fade;
                for (std::size_t m = 0; m < n; m += 64) {
                    const std::size_t k = std::min<std::size_t>(64, n - m);
                    t = synth_x_detail::age_run(t, dt, k, times.data() + m);
                    fd = synth_x_detail::stepped_down_run(fd, fall, k, fades.data() + m);
                }
                if (c.points) point_envelope_values(*c.points, times.data(), n, values.data());
                bool want_ended = false;
                const std::size_t want_heard =
                    fade_out_levels(c.points ? values.data() : nullptr, c.held, fades.data(), times.data(), c.last_t,
                                    c.quick, n, want.data(), want_ended);
                all_kept_blocks += kept.time_frames >= n && kept.fade_frames >= n &&
                                   std::bit_cast<std::uint32_t>(kept.time) == std::bit_cast<std::uint32_t>(time) &&
                                   std::bit_cast<std::uint32_t>(kept.fall) == std::bit_cast<std::uint32_t>(fall);
                const FadeOutRun run{time, dt, fade, fall, c.held, c.last_t, c.quick};
                std::vector<float> got((n + 7) / 8 * 8, -7.0f);
                FadeOutEnd end;
                const bool taken = fade_out_block(c.points ? std::span<const std::array<float, 2>>(*c.points)
                                                           : std::span<const std::array<float, 2>>{},
                                                  run, n, got.data(), end, true, &kept);
                if (!taken) break;
                ASSERT_EQ(end.heard, want_heard) << block;
                ASSERT_EQ(end.ended, want_ended) << block;
                const std::size_t at = want_ended ? want_heard : n - 1;
                for (std::size_t f = 0; f <= at; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[f]), std::bit_cast<std::uint32_t>(want[f])) << block;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(end.time), std::bit_cast<std::uint32_t>(times[at])) << block;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(end.fade), std::bit_cast<std::uint32_t>(fades[at])) << block;
                if (end.ended) break;
                time = end.time;
                fade = end.fade;
            }
        }
    }
    // Most of those blocks go on with the stretches kept.
    EXPECT_GT(all_kept_blocks, 40u);
}

}  // namespace
}  // namespace tovu::daw
