// Keccak-f[1600] and the sponges built on it: SHA3-256, SHA3-512, SHAKE128
// and SHAKE256. The sponge can be squeezed any number of times, so an
// extendable output is read in pieces without materialising it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovu::crypto {

// The 24-round permutation over 25 lanes, lane i at bytes 8i..8i+8
// little-endian.
void keccak_f1600(std::uint64_t state[25]) noexcept;

// A sponge with a given rate and domain byte: absorb, then squeeze. The
// state is wiped on destruction since it often holds key material.
class KeccakSponge {
public:
    KeccakSponge(std::size_t rate, std::uint8_t domain) noexcept : rate_(rate), domain_(domain) {}
    KeccakSponge(const KeccakSponge&) = default;
    KeccakSponge& operator=(const KeccakSponge&) = default;
    ~KeccakSponge();

    // Input after the first squeeze is refused (ignored) by design of the
    // sponge; callers absorb everything first.
    KeccakSponge& absorb(std::span<const std::uint8_t> data) noexcept;
    KeccakSponge& absorb(std::string_view data) noexcept;
    // The next out.size() bytes of output; the first call pads and
    // finalises the input.
    void squeeze(std::span<std::uint8_t> out) noexcept;
    void reset() noexcept;

private:
    void finish() noexcept;
    std::uint64_t s_[25] = {};
    std::size_t rate_;
    std::size_t pos_ = 0;  // byte position inside the current block
    std::uint8_t domain_;
    bool squeezing_ = false;
};

struct Shake128 : KeccakSponge {
    static constexpr std::size_t kRate = 168;
    Shake128() noexcept : KeccakSponge(kRate, 0x1F) {}
};
struct Shake256 : KeccakSponge {
    static constexpr std::size_t kRate = 136;
    Shake256() noexcept : KeccakSponge(kRate, 0x1F) {}
};
struct Sha3_256 : KeccakSponge {
    static constexpr std::size_t kRate = 136;
    Sha3_256() noexcept : KeccakSponge(kRate, 0x06) {}
};
struct Sha3_512 : KeccakSponge {
    static constexpr std::size_t kRate = 72;
    Sha3_512() noexcept : KeccakSponge(kRate, 0x06) {}
};

using Sha3_256Digest = std::array<std::uint8_t, 32>;
using Sha3_512Digest = std::array<std::uint8_t, 64>;

Sha3_256Digest sha3_256(std::span<const std::uint8_t> data);
Sha3_256Digest sha3_256(std::string_view data);
// SHA3-256 of the parts concatenated in order, nothing between them.
Sha3_256Digest sha3_256_parts(std::span<const std::span<const std::uint8_t>> parts);
Sha3_512Digest sha3_512(std::span<const std::uint8_t> data);
// SHAKE256 of data squeezed to n bytes (no label).
std::vector<std::uint8_t> shake256(std::span<const std::uint8_t> data, std::size_t n);
std::vector<std::uint8_t> shake128(std::span<const std::uint8_t> data, std::size_t n);

}  // namespace tovu::crypto
