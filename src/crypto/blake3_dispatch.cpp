// Run-time choice of the kernel that hashes many chunks (or parents) at once.
#include <atomic>

#include "crypto/blake3.h"
#include "crypto/blake3_impl.h"

namespace tovu::crypto {
namespace {

// Without the x86 SIMD build flag only Portable is reported, so no kernel that was left out of the
// build can be selected.
bool cpu_has(Blake3Backend b) {
#if defined(TOVU_BLAKE3_X86_SIMD)
    switch (b) {
        case Blake3Backend::Portable: return true;
        case Blake3Backend::Sse41: return __builtin_cpu_supports("sse4.1");
        case Blake3Backend::Avx2: return __builtin_cpu_supports("avx2");
        case Blake3Backend::Avx512:
            // Both features are required; with only one of them, best_backend() moves on to the
            // narrower sets.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    }
    return false;
#else
    return b == Blake3Backend::Portable;
#endif
}

// Ordered from widest to narrowest, so the first match is the preferred one.
Blake3Backend best_backend() {
    for (auto b : {Blake3Backend::Avx512, Blake3Backend::Avx2, Blake3Backend::Sse41})
        if (cpu_has(b)) return b;
    return Blake3Backend::Portable;
}

// 0xFF: not chosen yet.
std::atomic<std::uint8_t> g_backend{0xFF};

}  // namespace

bool blake3_backend_supported(Blake3Backend b) { return cpu_has(b); }

// Threads racing through the first call detect the same processor and store the same value.
// Relaxed order is enough because the byte guards no other data.
Blake3Backend blake3_backend() {
    std::uint8_t v = g_backend.load(std::memory_order_relaxed);
    if (v == 0xFF) {
        v = static_cast<std::uint8_t>(best_backend());
        g_backend.store(v, std::memory_order_relaxed);
    }
    return static_cast<Blake3Backend>(v);
}

// Takes effect from the next kernel call on; a call already running has read its choice once and
// keeps it.
bool blake3_set_backend(Blake3Backend b) {
    if (!cpu_has(b)) return false;
    g_backend.store(static_cast<std::uint8_t>(b), std::memory_order_relaxed);
    return true;
}

std::string_view blake3_backend_name(Blake3Backend b) {
    switch (b) {
        case Blake3Backend::Portable: return "portable";
        case Blake3Backend::Sse41: return "sse4.1";
        case Blake3Backend::Avx2: return "avx2";
        case Blake3Backend::Avx512: return "avx512";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

namespace b3 {

// Works down from the widest kernel to the narrowest, each taking full groups from what is left.
// With AVX-512 chosen, 31 inputs are split as 16 + 8 + 4, and the last 3 go to the portable code.
void hash_many(const ManyArgs& a) {
    ManyArgs rest = a;
    auto step = [&](std::size_t lanes, void (*kernel)(const ManyArgs&)) {
        while (rest.count >= lanes) {
            kernel(rest);
            rest.inputs += lanes;
            rest.count -= lanes;
            rest.out += lanes * kOutLen;
            // Parents must all be hashed with the same counter, so it moves only for chunks.
            if (rest.increment_counter) rest.counter += lanes;
        }
    };
#if defined(TOVU_BLAKE3_X86_SIMD)
    switch (blake3_backend()) {
        case Blake3Backend::Avx512:
            step(16, hash16_avx512);
            [[fallthrough]];
        case Blake3Backend::Avx2:
            step(8, hash8_avx2);
            [[fallthrough]];
        case Blake3Backend::Sse41:
            step(4, hash4_sse41);
            [[fallthrough]];
        case Blake3Backend::Portable:
            break;
    }
#else
    (void)step;
#endif
    // Takes whatever the wide kernels left: everything for the portable choice, possibly nothing
    // otherwise.
    hash_many_portable(rest);
}

// The same cascade over output blocks: with AVX2 chosen, 13 blocks go as 8 + 4 + 1.
void xof_many(const XofArgs& a) {
    XofArgs rest = a;
    auto step = [&](std::size_t lanes, void (*kernel)(const XofArgs&)) {
        while (rest.blocks >= lanes) {
            kernel(rest);
            rest.blocks -= lanes;
            // Output blocks are numbered consecutively, so here the counter moves in every case.
            rest.counter += lanes;
            rest.out += lanes * 64;
        }
    };
#if defined(TOVU_BLAKE3_X86_SIMD)
    switch (blake3_backend()) {
        case Blake3Backend::Avx512:
            step(16, xof16_avx512);
            [[fallthrough]];
        case Blake3Backend::Avx2:
            step(8, xof8_avx2);
            [[fallthrough]];
        case Blake3Backend::Sse41:
            step(4, xof4_sse41);
            [[fallthrough]];
        case Blake3Backend::Portable:
            break;
    }
#else
    (void)step;
#endif
    xof_many_portable(rest);
}

}  // namespace b3
}  // namespace tovu::crypto
