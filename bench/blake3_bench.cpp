// BLAKE3 throughput on 64 MiB, per kernel, next to b3sum hashing the same
// bytes from a file on one thread (when b3sum is installed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/blake3.h"

namespace {

using tovu::crypto::Blake3Backend;

// 67,108,864 bytes: the size of the shared buffer, and so the upper limit for the size given to
// BM_Blake3.
constexpr std::size_t kSize = 64u << 20;

const std::vector<std::uint8_t>& input() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> v(kSize);
        // A xorshift generator must start from a nonzero state, since zero would map to itself
        // forever. The fixed seed gives every kernel and every run the same bytes.
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (auto& b : v) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<std::uint8_t>(x);
        }
        return v;
    }();
    return data;
}

void BM_Blake3(benchmark::State& state, Blake3Backend backend, std::size_t size) {
    // The kernel is selected before any hashing, and a refusal skips the run, so no other kernel
    // is timed under this name.
    if (!tovu::crypto::blake3_set_backend(backend)) {
        state.SkipWithError("kernel not supported by this processor");
        // SkipWithError records the error but does not leave the function, so the return is
        // needed.
        return;
    }
    const auto& data = input();
    for (auto _ : state) {
        auto d = tovu::crypto::blake3_hash(std::span(data).first(size));
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK_CAPTURE(BM_Blake3, portable_64MiB, Blake3Backend::Portable, kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blake3, sse41_64MiB, Blake3Backend::Sse41, kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blake3, avx2_64MiB, Blake3Backend::Avx2, kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blake3, avx512_64MiB, Blake3Backend::Avx512, kSize)->Unit(benchmark::kMillisecond);
// 1 KiB is a single BLAKE3 chunk, so kernels that hash several chunks side by side gain nothing
// from that here.
BENCHMARK_CAPTURE(BM_Blake3, avx512_1KiB, Blake3Backend::Avx512, 1024);
BENCHMARK_CAPTURE(BM_Blake3, portable_1KiB, Blake3Backend::Portable, 1024);

void BM_Blake3Xof(benchmark::State& state, Blake3Backend backend) {
    if (!tovu::crypto::blake3_set_backend(backend)) {
        state.SkipWithError("kernel not supported by this processor");
        return;
    }
    std::vector<std::uint8_t> out(1u << 20);
    tovu::crypto::Blake3 h;
    // The seed is absorbed before timing starts, so the loop measures output alone: 1 MiB is
    // 16,384 output blocks of 64 bytes.
    h.update(std::string_view("seed"));
    for (auto _ : state) {
        h.finalize(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK_CAPTURE(BM_Blake3Xof, portable_1MiB, Blake3Backend::Portable);
BENCHMARK_CAPTURE(BM_Blake3Xof, avx2_1MiB, Blake3Backend::Avx2);
BENCHMARK_CAPTURE(BM_Blake3Xof, avx512_1MiB, Blake3Backend::Avx512);

// Wall time of `b3sum --num-threads 1` on the same 64 MiB in a file, so
// process start and file mapping are included.
void BM_B3sumOneThread(benchmark::State& state) {
    if (std::system("b3sum --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("b3sum is not installed");
        return;
    }
    // mkstemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/tovu-b3bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    // The descriptor served to create the file; the stream below opens it again by name.
    close(fd);
    const auto& data = input();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before b3sum reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), kSize);
    std::string cmd = std::string("b3sum --num-threads 1 --no-names ") + path + " >/dev/null";
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("b3sum failed");
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
    std::remove(path);
}
// The hashing runs in a child process, whose CPU time is not charged to this thread, so the
// measured wall time is reported instead.
BENCHMARK(BM_B3sumOneThread)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
