/*
 * Translates between entropy bytes and words by treating both as one bit string, most significant
 * bit first: the entropy, then the leading bits of its SHA-256 digest, cut into 11-bit indices
 * into a sorted word table. Parsing looks each word up, rebuilds the bit string and recomputes the
 * digest bits to check them.
 */
#include "crypto/mnemonic.h"

#include <algorithm>
#include <array>

#include "crypto/sha2.h"

namespace tovu::crypto {

namespace {

constexpr std::string_view kWords[] = {
#include "crypto/bip39_english.inc"
};
// 2048 is 2^11, so no 11-bit index can run past the table.
static_assert(std::size(kWords) == 2048);

// The list is sorted, so a binary search finds a word's index.
std::optional<std::size_t> word_index(std::string_view w) {
    auto it = std::lower_bound(std::begin(kWords), std::end(kWords), w);
    if (it == std::end(kWords) || *it != w) return std::nullopt;
    return static_cast<std::size_t>(it - std::begin(kWords));
}

bool bit_at(std::span<const std::uint8_t> bytes, std::size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

}  // namespace

std::span<const std::string_view> bip39_english() { return kWords; }

std::optional<std::vector<std::string>> mnemonic_from_entropy(std::span<const std::uint8_t> entropy) {
    const std::size_t n = entropy.size();
    if (n < 16 || n > 32 || n % 4 != 0) return std::nullopt;
    const std::size_t cs_bits = n / 4;
    auto digest = sha256(entropy);
    codec::SecureBytes bits(entropy.begin(), entropy.end());
    // One digest byte suffices: 16 bytes of entropy use 4 checksum bits (132 bits, 12 words) and
    // 32 bytes use 8 (264 bits, 24 words).
    bits.push_back(digest[0]);
    const std::size_t words = (n * 8 + cs_bits) / 11;
    std::vector<std::string> out;
    out.reserve(words);
    for (std::size_t w = 0; w < words; ++w) {
        std::size_t idx = 0;
        for (std::size_t b = 0; b < 11; ++b) idx = (idx << 1) | (bit_at(bits, w * 11 + b) ? 1u : 0u);
        out.emplace_back(kWords[idx]);
    }
    return out;
}

MnemonicParse mnemonic_to_entropy(std::span<const std::string_view> words) {
    MnemonicParse r;
    const std::size_t count = words.size();
    if (count < 12 || count > 24 || count % 3 != 0) {
        r.fault = MnemonicFault::bad_word_count;
        return r;
    }
    codec::SecureBytes bits((count * 11 + 7) / 8, 0);
    for (std::size_t w = 0; w < count; ++w) {
        auto idx = word_index(words[w]);
        if (!idx) {
            r.fault = MnemonicFault::unknown_word;
            r.word = w;
            return r;
        }
        for (std::size_t b = 0; b < 11; ++b)
            if ((*idx >> (10 - b)) & 1) {
                const std::size_t at = w * 11 + b;
                bits[at / 8] |= static_cast<std::uint8_t>(0x80u >> (at % 8));
            }
    }
    // Three words carry 33 bits, 32 of them entropy, so the division is exact: 12 words give 128 +
    // 4.
    const std::size_t ent_bits = count * 11 * 32 / 33;
    const std::size_t cs_bits = ent_bits / 32;
    codec::SecureBytes entropy(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(ent_bits / 8));
    auto digest = sha256(entropy);
    for (std::size_t b = 0; b < cs_bits; ++b)
        if (bit_at(bits, ent_bits + b) != (((digest[0] >> (7 - b)) & 1) != 0)) {
            r.fault = MnemonicFault::checksum;
            return r;
        }
    // Set only once the checksum matches, so entropy stays empty on every fault.
    r.entropy = std::move(entropy);
    return r;
}

}  // namespace tovu::crypto
