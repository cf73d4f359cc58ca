// BIP-39 recovery phrases over the English word list: entropy of 16 to 32
// bytes (a multiple of 4) and its checksum bits as 12 to 24 words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

// The 2,048 words in list order.
std::span<const std::string_view> bip39_english();

// Nothing for an entropy length BIP-39 does not define.
std::optional<std::vector<std::string>> mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

enum class MnemonicFault : std::uint8_t { none, bad_word_count, unknown_word, checksum };
struct MnemonicParse {
    codec::SecureBytes entropy;
    MnemonicFault fault = MnemonicFault::none;
    std::size_t word = 0;  // position from 0 of the first unknown word
};
// Words exactly as listed (no case folding).
MnemonicParse mnemonic_to_entropy(std::span<const std::string_view> words);

}  // namespace tovu::crypto
