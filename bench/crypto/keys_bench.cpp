// Ring signature signing and verification by ring size, and one proof of
// work (table fill, chain pass and walk).
#include <benchmark/benchmark.h>

#include "crypto/hypertorus.h"
#include "crypto/ring_sig.h"

using namespace tovu::crypto;

namespace {

// The members and views share one order, so signer is an index into both. The key image comes from
// the same secret as the signer's public key.
struct Ring {
    lattice::PolyVec secret;
    std::vector<std::vector<std::uint8_t>> members;
    std::vector<RingBytes> views;
    std::vector<std::uint8_t> image;
    std::size_t signer;
};

Ring make_ring(std::size_t n) {
    Ring r;
    std::array<std::uint8_t, 32> seed{}, data{};
    seed[0] = 1;
    // The signer's key derives from a seed whose second byte is still zero; the decoys below use
    // nonzero values there.
    r.secret = qv_onetime_secret(qv_spend_keypair(seed), data, 0);
    r.signer = n / 2;
    for (std::size_t k = 0; k < n; ++k) {
        if (k == r.signer) {
            r.members.push_back(qv_spend_public(r.secret));
        } else {
            // Adding 1 keeps decoy seeds apart from the signer's. This holds up to k = 254; at 255
            // the byte would wrap to zero. The largest ring here has 64 members.
            seed[1] = static_cast<std::uint8_t>(k + 1);
            r.members.push_back(qv_spend_public(qv_spend_keypair(seed)));
        }
    }
    r.views.assign(r.members.begin(), r.members.end());
    r.image = qv_onetime_key_image(r.secret);
    return r;
}

const std::array<std::uint8_t, 32> kMessage{7};

void BM_RingSign(benchmark::State& state) {
    Ring r = make_ring(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(lrs_sign_with_ring(r.secret, kMessage, r.views, r.signer));
}
BENCHMARK(BM_RingSign)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_RingVerify(benchmark::State& state) {
    Ring r = make_ring(static_cast<std::size_t>(state.range(0)));
    // Signing is done once in setup, so its cost stays out of the verification time.
    auto sig = *lrs_sign_with_ring(r.secret, kMessage, r.views, r.signer);
    for (auto _ : state) {
        bool ok = lrs_verify(kMessage, r.views, r.image, sig);
        // Reports a rejected signature as an error, so the time of a failed check is not taken for
        // a valid result.
        if (!ok) state.SkipWithError("signature did not verify");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_RingVerify)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ProofOfWork(benchmark::State& state) {
    HypertorusTable table = hypertorus_table_new();
    std::uint8_t input[80] = {};
    std::uint32_t nonce = 0;
    for (auto _ : state) {
        // Consecutive inputs differ in their first byte and repeat after 256 iterations; the table
        // object is reused throughout.
        input[0] = static_cast<std::uint8_t>(nonce++);
        benchmark::DoNotOptimize(hypertorus_mix(table, input));
    }
}
BENCHMARK(BM_ProofOfWork)->Unit(benchmark::kMillisecond);

}  // namespace
