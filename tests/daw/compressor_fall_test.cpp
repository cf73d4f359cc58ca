#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "daw/fx/compressor_fall.h"

namespace tovu::daw {
namespace {

// The compressor's release coefficient for its "release" setting x, as it
// takes it.
float release_coefficient(float x, float sample_rate) {
    const float release = (990.0f * x + 10.0f) / 1000.0f;
    return std::exp(-1.0f / (sample_rate * release));
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// The fall as one multiplication a frame, for any envelope: from `env`,
// the envelope after each count of frames in `counts` (ascending). Once a
// step leaves env as it was, every later step does too; "as it was" as
// the compressor has always read it, env r == env (which, where subnormals
// are read as zero, leaves a subnormal envelope as it is).
std::vector<float> falls_by_single_steps(float env, float r, const std::vector<std::uint64_t>& counts) {
    std::vector<float> out;
    std::uint64_t done = 0;
    for (std::uint64_t count : counts) {
        for (; done < count; ++done) {
            const float next = env * r;
            if (next == env) {
                done = count;
                break;
            }
            env = next;
        }
        out.push_back(env);
    }
    return out;
}

// The fall over a silence in walks through whole binades and from their
// marks has the bits of the frame-by-frame multiplications: envelopes near
// 1, at powers of two, tiny, at the lowest normal binades, subnormal, zero,
// signed zero, infinite, NaN, negative; silences of none, one, a few,
// around the walks' threshold and a binade's walk, thousands and millions
// of frames; the module import's release and the fastest and slowest at
// 48 and 44.1 kHz, and coefficients the walks leave to the steps. Each is
// asked twice, the longest silence first and then the shortest, more
// releases than the tables are kept for, so that walks are taken both
// fresh and from tables already holding them; with subnormals kept and
// with them flushed to zero.
TEST(CompressorFall, WalksAreTheFrameStepsToTheBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float envs[] = {1.0f,
                          std::nextafter(1.0f, 0.0f),
                          0.5f,
                          2.0f,
                          1.5f,
                          0.8f,
                          0.3f,
                          3e-5f,
                          1e-20f,
                          0x1p-124f,
                          0x1p-125f,
                          std::nextafter(0x1p-125f, 0.0f),
                          0x1p-126f,
                          1e-39f,
                          std::numeric_limits<float>::denorm_min(),
                          0.0f,
                          -0.0f,
                          nan,
                          inf,
                          std::numeric_limits<float>::max(),
                          -0.5f};
    const float rs[] = {
        release_coefficient(0.13f, 48000.0f),  // the module import's tracks
        release_coefficient(0.0f, 48000.0f),   // the fastest
        release_coefficient(1.0f, 48000.0f),   // the slowest
        release_coefficient(0.13f, 44100.0f),
        release_coefficient(0.5f, 44100.0f),
        1.0f - 0x1p-20f,  // long walks
        0.99f,            // entries beyond the tables: steps
        0.5f,
        0.3f,
        1.0f,
        0.0f,
    };
    const std::vector<std::uint64_t> counts = {0,    1,    2,     7,     8,     9,      63,     64,      65,     4095,
                                               4096, 4097, 4615,  4616,  9231,  12345,  65536,  160000,  500009, 2000000};
    // Render threads flush subnormals to zero and read them as zero; the
    // tests' own thread may or may not: both ways.
    struct KeptCsr {
        unsigned csr = _mm_getcsr();
        ~KeptCsr() { _mm_setcsr(csr); }
    } kept;
    for (int round = 0; round < 4; ++round) {
        _mm_setcsr(round % 2 == 0 ? kept.csr & ~0x8040u : kept.csr | 0x8040u);
        for (float r : rs) {
            for (float env : envs) {
                SCOPED_TRACE(::testing::Message() << "env " << env << " (" << bits(env) << "), r " << r << " ("
                                                  << bits(r) << "), csr " << _mm_getcsr());
                const std::vector<float> want = falls_by_single_steps(env, r, counts);
                for (std::size_t i = 0; i < counts.size(); ++i) {
                    const std::size_t k = round < 2 ? counts.size() - 1 - i : i;
                    EXPECT_EQ(bits(compressor_fall(env, r, counts[k])), bits(want[k])) << counts[k] << " frames";
                    EXPECT_EQ(bits(compressor_fall_by_steps(env, r, counts[k])), bits(want[k]))
                        << counts[k] << " frames by steps";
                }
            }
        }
    }
}

// A silence's fall taken in pieces ends where the whole one does: each
// piece starts from another significand, so its walks start from entries
// and marks the earlier pieces left.
TEST(CompressorFall, PiecesOfASilenceFallAsTheWhole) {
    const float r = release_coefficient(0.13f, 48000.0f);
    const std::uint64_t pieces[] = {4096, 5000, 64, 70000, 4099, 1, 123457, 9000};
    std::uint64_t total = 0;
    float env = 0.97f;
    for (std::uint64_t n : pieces) {
        env = compressor_fall(env, r, n);
        total += n;
        EXPECT_EQ(bits(env), bits(falls_by_single_steps(0.97f, r, {total})[0])) << total << " frames";
    }
}

// Silences that end on, just before and just after the frame where the
// envelope leaves a binade (a walk's last step), and on either side of a
// mark, from an envelope entering its binade and from one inside it.
TEST(CompressorFall, SilencesEndingAtABinadesEdgeFallAsTheFrameSteps) {
    for (float r : {release_coefficient(0.13f, 48000.0f), release_coefficient(0.0f, 44100.0f)}) {
        for (float start : {1.0f, 0.97f}) {
            SCOPED_TRACE(::testing::Message() << "r " << r << ", from " << start);
            std::vector<std::uint64_t> edges;
            float env = start;
            for (std::uint64_t f = 1; edges.size() < 12; ++f) {
                const float next = env * r;
                if ((bits(next) >> 23) != (bits(env) >> 23)) edges.push_back(f);
                env = next;
            }
            std::vector<std::uint64_t> counts;
            for (std::uint64_t edge : edges)
                for (std::uint64_t n : {edge - 65, edge - 64, edge - 63, edge - 2, edge - 1, edge, edge + 1, edge + 63,
                                        edge + 64, edge + 65})
                    counts.push_back(n);
            std::sort(counts.begin(), counts.end());
            const std::vector<float> want = falls_by_single_steps(start, r, counts);
            for (std::size_t i = 0; i < counts.size(); ++i)
                EXPECT_EQ(bits(compressor_fall(start, r, counts[i])), bits(want[i])) << counts[i] << " frames";
        }
    }
}

// The walks are kept once for the process: falls taken on several threads
// at once, each filling and reading the same tables, keep the steps' bits.
TEST(CompressorFall, FallsOnSeveralThreadsAtOnceAreTheFrameSteps) {
    const float rs[] = {release_coefficient(0.13f, 48000.0f), release_coefficient(0.2f, 48000.0f)};
    const std::vector<std::uint64_t> counts = {4096, 5003, 17000, 40001, 90000};
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            for (float r : rs)
                for (float env : {0.61f + 0.07f * static_cast<float>(i), 1.0f, 3e-3f}) {
                    const std::vector<float> want = falls_by_single_steps(env, r, counts);
                    for (std::size_t k = 0; k < counts.size(); ++k)
                        wrong[i] += bits(compressor_fall(env, r, counts[k])) != bits(want[k]);
                }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(wrong[i], 0) << "thread " << i;
}

}  // namespace
}  // namespace tovu::daw
