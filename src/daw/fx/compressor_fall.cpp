#include "daw/fx/compressor_fall.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace tovu::daw {

// Once env r is env again (zero, or a subnormal that r no longer moves) it
// stays there, so that is looked at every eight frames rather than on every
// frame, and the multiplications of eight frames follow one another with
// nothing between them.
float compressor_fall_by_steps(float env, float r, std::uint64_t frames) {
    std::uint64_t f = 0;
    for (; f + 8 <= frames && env * r != env; f += 8)
        for (int j = 0; j < 8; ++j) env *= r;
    for (; f < frames && env * r != env; ++f) env *= r;
    return env;
}

namespace {

// A fall through the normal floats is the same in every binade: while env
// and env r are both normal, env r is m r scaled by env's power of two,
// where m is env's significand in [1, 2), so the significands' walk does
// not depend on the exponent. A binade is entered (the first step below
// its top) at a significand within 2 (1 - r) of 2, so only some 2^24 (1 - r)
// entries exist, and the walk from each to the next binade's entry is the
// same for every binade and every silence. Those walks are kept, a table
// per release: the steps of each, the entry it leads to, and
// its significand every kMarkEvery steps, so that a silence crosses each
// binade in one look-up and ends inside one after fewer than kMarkEvery
// multiplications. Only the walk into the first entry and out of the
// lowest normal binade (whose steps go subnormal) are taken step by step.
constexpr std::uint32_t kMarkEvery = 64;  // a whole number of eights
// Releases faster than this many entries cross a binade in a few hundred
// steps (2^24 (1 - r) entries; r above about 0.996): those are left to the
// steps.
constexpr std::uint32_t kMostEntries = 1u << 16;
// Shorter silences than this are taken step by step: a table's walks cost
// as much as the steps they replace the first time.
constexpr std::uint64_t kFallsWorthWalks = 4096;

constexpr std::uint32_t kTop = 0x40000000u;  // the bits of 2.0f

// Steps m by r eight at a time while the eighth product is still at least
// 1 (the walk falls monotonically: then all eight were), at most `most`
// steps, telling `look` the steps taken before each eight is tried.
// Returns the steps taken; m is left at the end of the last whole eight.
template <class Look>
std::uint64_t eights_at_least_one(float& m, float r, std::uint64_t most, Look look) {
    std::uint64_t s = 0;
    for (; s + 8 <= most; s += 8) {
        look(s);
        const float from = m;
        for (int j = 0; j < 8; ++j) m *= r;
        if (m < 1.0f) {
            m = from;
            break;
        }
    }
    return s;
}

struct BinadeWalk {
    std::uint32_t steps = 0;  // 0 until walked
    std::uint32_t next = 0;   // the next binade's entry
    std::uint32_t marks = 0;  // where its marks start in the pool
};

struct FallWalks {
    std::uint32_t r_bits = 0;
    std::vector<BinadeWalk> walks;  // by entry: kTop less the significand's bits
    std::vector<float> marks;

    const BinadeWalk& walk(std::uint32_t entry, float r) {
        BinadeWalk& w = walks[entry];
        if (w.steps != 0) return w;
        w.marks = static_cast<std::uint32_t>(marks.size());
        float m = std::bit_cast<float>(kTop - entry);
        // Eight steps between looks, the last eight again one by one.
        std::uint32_t s = static_cast<std::uint32_t>(
            eights_at_least_one(m, r, std::numeric_limits<std::uint64_t>::max(), [&](std::uint64_t at) {
                if (at % kMarkEvery == 0) marks.push_back(m);
            }));
        for (;;) {
            m *= r;
            ++s;
            if (m < 1.0f) break;
        }
        w.steps = s;
        w.next = kTop - std::bit_cast<std::uint32_t>(m * 2.0f);
        return walks[entry];
    }
};

// A few releases (the tracks of a module share one; the master's may
// differ), the oldest given up for a new one. One set for the process,
// behind a lock, so that the tracks on the workers walk each binade once
// between them; a fall takes the lock for its look-ups, once, when it is free.
struct FallTables {
    std::array<FallWalks, 4> tables;
    std::uint32_t oldest = 0;

    FallWalks& for_release(float r) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(r);
        for (FallWalks& t : tables)
            if (t.r_bits == bits && !t.walks.empty()) return t;
        FallWalks& t = tables[oldest];
        oldest = (oldest + 1) % tables.size();
        t.r_bits = bits;
        t.marks.clear();
        // Entries run from 1 to 2^24 (1 - r) + 1 (the significand m r
        // rounded is at least r, so the entry 2 m r at least 2r).
        const double span = (1.0 - static_cast<double>(r)) * 0x1p24 + 3.0;
        t.walks.assign(static_cast<std::size_t>(span), BinadeWalk{});
        return t;
    }
};

float with_exponent(float m, std::uint32_t biased) {
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(m) & 0x007FFFFFu) | (biased << 23));
}

}  // namespace

float compressor_fall(float env, float r, std::uint64_t frames) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(env);
    // Biased exponent at least 2: env and the first step of its fall out of
    // its binade are normal. Positive and finite only.
    const std::uint32_t exponent = bits >> 23;
    if (frames < kFallsWorthWalks || exponent < 2 || exponent > 254 || !(r < 1.0f) ||
        !(static_cast<double>(1.0f - r) * 0x1p24 < kMostEntries) || !(r >= 0.5f))
        return compressor_fall_by_steps(env, r, frames);
    std::uint32_t e = exponent;
    // The walk into the next binade's entry, step by step.
    float m = with_exponent(env, 127);
    frames -= eights_at_least_one(m, r, frames, [](std::uint64_t) {});
    for (;;) {
        if (frames == 0) return with_exponent(m, e);
        m *= r;
        --frames;
        if (m < 1.0f) break;
    }
    m *= 2.0f;
    --e;
    static FallTables tables;
    static std::mutex lock;
    std::uint32_t entry = kTop - std::bit_cast<std::uint32_t>(m);
    {
        // Whole binades while their falls, into a normal binade, are owed;
        // then the rest, after the lock, from the last mark. A fall never
        // waits for the lock (the live audio thread takes falls too): while
        // another thread holds it, this one takes the plain steps, which
        // give the same bits.
        const std::unique_lock<std::mutex> held(lock, std::try_to_lock);
        if (!held.owns_lock()) return compressor_fall_by_steps(with_exponent(m, e), r, frames);
        FallWalks& t = tables.for_release(r);
        m = std::bit_cast<float>(kTop - entry);
        while (e >= 2 && entry < t.walks.size()) {
            const BinadeWalk& w = t.walk(entry, r);
            if (frames < w.steps) {
                m = t.marks[w.marks + frames / kMarkEvery];
                frames %= kMarkEvery;
                break;
            }
            frames -= w.steps;
            entry = w.next;
            m = std::bit_cast<float>(kTop - entry);
            --e;
        }
    }
    return compressor_fall_by_steps(with_exponent(m, e), r, frames);
}

}  // namespace tovu::daw
