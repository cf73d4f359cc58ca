/*
 * Times ML-KEM key generation, encapsulation and decapsulation, ML-DSA key generation, signing and
 * verification, and SHAKE256 absorbing and squeezing. The public-key benchmarks turn their integer
 * argument into a parameter set and prepare before the loop whatever the timed step consumes, such
 * as a key pair and ciphertext for decapsulation. Seeds and messages are fixed starting values,
 * some of them changed by one byte per iteration, so runs use a repeatable sequence of inputs.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "crypto/keccak.h"
#include "crypto/mldsa.h"
#include "crypto/mlkem.h"

using namespace tovu::crypto;

namespace {

// Any value other than 768 selects the 1024 set, so a mistyped argument would go unnoticed;
// dsa_params treats 65 and 87 the same way.
const MlKemParams* kem_params(int which) { return which == 768 ? &kMlKem768 : &kMlKem1024; }
const MlDsaParams* dsa_params(int which) { return which == 65 ? &kMlDsa65 : &kMlDsa87; }

void BM_MlKemKeygen(benchmark::State& state) {
    const MlKemParams& p = *kem_params(static_cast<int>(state.range(0)));
    std::uint8_t d[32] = {1}, z[32] = {2};
    for (auto _ : state) {
        auto kp = mlkem_keygen(p, d, z);
        benchmark::DoNotOptimize(kp.ek.data());
        // Gives the next iteration a different seed. The byte wraps, so the inputs repeat after
        // 256 keys.
        ++d[0];
    }
}

void BM_MlKemEncaps(benchmark::State& state) {
    const MlKemParams& p = *kem_params(static_cast<int>(state.range(0)));
    std::uint8_t d[32] = {1}, z[32] = {2}, m[32] = {3};
    auto kp = mlkem_keygen(p, d, z);
    for (auto _ : state) {
        auto e = mlkem_encaps(p, kp.ek, m);
        benchmark::DoNotOptimize(e.ct.data());
        ++m[0];
    }
}

void BM_MlKemDecaps(benchmark::State& state) {
    const MlKemParams& p = *kem_params(static_cast<int>(state.range(0)));
    std::uint8_t d[32] = {1}, z[32] = {2}, m[32] = {3};
    auto kp = mlkem_keygen(p, d, z);
    auto e = mlkem_encaps(p, kp.ek, m);
    for (auto _ : state) {
        auto k = mlkem_decaps(p, kp.dk, e.ct);
        benchmark::DoNotOptimize(k.data);
    }
}

void BM_MlDsaKeygen(benchmark::State& state) {
    const MlDsaParams& p = *dsa_params(static_cast<int>(state.range(0)));
    std::uint8_t xi[32] = {1};
    for (auto _ : state) {
        auto kp = mldsa_keygen(p, xi);
        benchmark::DoNotOptimize(kp.pk.data());
        ++xi[0];
    }
}

void BM_MlDsaSign(benchmark::State& state) {
    const MlDsaParams& p = *dsa_params(static_cast<int>(state.range(0)));
    std::uint8_t xi[32] = {1};
    auto kp = mldsa_keygen(p, xi);
    std::vector<std::uint8_t> msg(32, 5);
    for (auto _ : state) {
        auto sig = mldsa_sign_deterministic(p, kp.sk, msg);
        benchmark::DoNotOptimize(sig.data());
        ++msg[0];  // a new message each time: rejection counts vary as in use
    }
}

void BM_MlDsaVerify(benchmark::State& state) {
    const MlDsaParams& p = *dsa_params(static_cast<int>(state.range(0)));
    std::uint8_t xi[32] = {1};
    auto kp = mldsa_keygen(p, xi);
    std::vector<std::uint8_t> msg(32, 5);
    auto sig = mldsa_sign_deterministic(p, kp.sk, msg);
    // Verification has no rejection loop, so unlike signing it can be measured on one message and
    // signature.
    for (auto _ : state) benchmark::DoNotOptimize(mldsa_verify(p, kp.pk, msg, {}, sig));
}

void BM_Shake256(benchmark::State& state) {
    // The SHAKE256 rate is 136 bytes: a 64-byte input fits in one block, while 1 MiB takes 7,711
    // with padding.
    std::vector<std::uint8_t> in(static_cast<std::size_t>(state.range(0)), 0x61);
    std::uint8_t out[32];
    for (auto _ : state) {
        Shake256 s;
        s.absorb(in);
        s.squeeze(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Shake256Squeeze(benchmark::State& state) {
    // The short seed needs one block, so nearly all the time goes into producing output.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Shake256 s;
        s.absorb(std::string_view("seed"));
        s.squeeze(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_MlKemKeygen)->Arg(768)->Arg(1024);
BENCHMARK(BM_MlKemEncaps)->Arg(768)->Arg(1024);
BENCHMARK(BM_MlKemDecaps)->Arg(768)->Arg(1024);
BENCHMARK(BM_MlDsaKeygen)->Arg(65)->Arg(87);
BENCHMARK(BM_MlDsaSign)->Arg(65)->Arg(87);
BENCHMARK(BM_MlDsaVerify)->Arg(65)->Arg(87);
BENCHMARK(BM_Shake256)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Shake256Squeeze)->Arg(1 << 20);
