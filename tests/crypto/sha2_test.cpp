/*
 * Checks sha256 and sha512 against fixed digests for three inputs and requires the string and
 * byte-span forms of sha256 to agree.
 */
#include "crypto/sha2.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/hex.h"

using namespace tovu;

TEST(Sha2, KnownDigests) {
    struct Case {
        std::string input;
        const char* sha256;
        const char* sha512;
    };
    // The empty input hashes padding alone and "abc" fits in one block. A million bytes are
    // exactly 15625 SHA-256 blocks of 64, so the padding needs a block of its own; with 128-byte
    // SHA-512 blocks, half a block is left over.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::hex_encode_lower(crypto::sha256(c.input)), c.sha256);
        EXPECT_EQ(codec::hex_encode_lower(crypto::sha512(c.input)), c.sha512);
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.input.data());
        EXPECT_EQ(crypto::sha256(std::span<const std::uint8_t>(p, c.input.size())), crypto::sha256(c.input));
    }
}
