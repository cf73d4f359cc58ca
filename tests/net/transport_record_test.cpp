/*
 * Checks how three 32-byte inputs become six transport keys, and how records are sealed and opened
 * with them. A record takes two keys, k[2] with k[4] or k[3] with k[5], one pair for each
 * direction, and opens only with the pair that sealed it. The round trips would still pass if
 * sealing and opening changed together, so a separate test holds the derived keys against fixed
 * values.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codec/hex.h"
#include "net/transport_record.h"
#include "text/utf8.h"

namespace tovu::net {
namespace {

// Returns a view, not a copy, so the string must outlive it. A temporary works inside a single
// call, as in record_bytes("same"), but a stored span would dangle.
std::span<const std::uint8_t> record_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The inputs run 00 to 1f, 40 to 5f and 80 to 9f. Having no byte in common, they cannot be swapped
// without changing the keys. The frozen values below depend on these exact bytes.
TransportKeys record_test_keys() {
    std::array<std::uint8_t, 32> secret{}, cr{}, sr{};
    for (int i = 0; i < 32; ++i) {
        secret[i] = static_cast<std::uint8_t>(i);
        cr[i] = static_cast<std::uint8_t>(0x40 + i);
        sr[i] = static_cast<std::uint8_t>(0x80 + i);
    }
    return transport_key_schedule(secret, cr, sr);
}

TEST(TransportRecord, KeyScheduleGivesSixDistinctKeysDependingOnEveryInput) {
    TransportKeys k = record_test_keys();
    // Starting j at i + 1 compares each of the 15 pairs once.
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_NE(codec::hex_encode_lower(k[i]), codec::hex_encode_lower(k[j])) << i << " " << j;
    std::array<std::uint8_t, 32> secret{}, cr{}, sr{};
    TransportKeys base = transport_key_schedule(secret, cr, sr);
    // Changing the last byte would go unnoticed if the schedule cut this input short.
    sr[31] = 1;
    TransportKeys other = transport_key_schedule(secret, cr, sr);
    EXPECT_NE(codec::hex_encode_lower(base[0]), codec::hex_encode_lower(other[0]));
    // Client and server derive the same keys from the same inputs.
    EXPECT_EQ(codec::hex_encode_lower(record_test_keys()[5]), codec::hex_encode_lower(k[5]));
}

// The six keys of a fixed input, as Python's hmac over hashlib.sha3_256
// computes HKDF with the same salt and labels. Changing a label or the
// derivation breaks every peer.
TEST(TransportRecord, KeysOfAFixedInputAreFrozen) {
    const char* want[6] = {
        "33b00686ea479de5e5fd789f4b4a8d974079ca542ae1dd854721d99ddd6bc22e",
        "5bc3a1c36b4a69a12f55844f523c2d8dca094521a08814f3622a20288f3fcb4c",
        "7f8682fca6744abd8a2ad06790b7c12c6bb7f6ee0cfe4075a328cd235a957859",
        "176c21c5f5e6d2192d2d64ae8f7834f6dc6031eee84f4ba99f10dc06afdfb2c3",
        "d1305df466b1f22b816693bf34726c826c9c7f4733e5c95d3ae45f6a6dc32263",
        "6f5ed9a69349a7bd809a18042c044403478d1950037e2aa0e05d540901cf62c6",
    };
    TransportKeys k = record_test_keys();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(codec::hex_encode_lower(k[i]), want[i]) << i;
}

TEST(TransportRecord, SealedRecordIsPlaintextPlus96AndOpens) {
    TransportKeys k = record_test_keys();
    for (std::string plain : {std::string(), std::string("hello"), std::string(5000, 'x')}) {
        auto sealed = transport_seal(k[2], k[4], record_bytes(plain));
        // The overhead does not depend on the length: an empty text still gives a full record of
        // kRecordOverhead bytes, and 5000 bytes grow by the same amount.
        EXPECT_EQ(sealed.size(), plain.size() + kRecordOverhead);
        RecordOpen o = transport_open(k[2], k[4], sealed);
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(std::string(o.plain.begin(), o.plain.end()), plain);
    }
}

TEST(TransportRecord, FreshNoncesMakeEveryRecordDifferent) {
    TransportKeys k = record_test_keys();
    auto a = transport_seal(k[2], k[4], record_bytes("same"));
    auto b = transport_seal(k[2], k[4], record_bytes("same"));
    EXPECT_NE(a, b);
    // The second record opens although the first was never opened, so records do not depend on the
    // order of opening.
    EXPECT_EQ(transport_open(k[2], k[4], b).error, "");
}

TEST(TransportRecord, WrongDirectionOrAnyChangedByteFails) {
    TransportKeys k = record_test_keys();
    auto sealed = transport_seal(k[2], k[4], record_bytes("request"));
    EXPECT_NE(transport_open(k[3], k[5], sealed).error, "");
    // Here and in the next line one key of the two is right, which shows that both take part in
    // opening.
    EXPECT_NE(transport_open(k[2], k[5], sealed).error, "");
    EXPECT_NE(transport_open(k[3], k[4], sealed).error, "");
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        // A new copy each round keeps the damage to one bit, so every position is tested by
        // itself, whichever part of the record it belongs to.
        auto bad = sealed;
        bad[i] ^= 0x01;
        EXPECT_NE(transport_open(k[2], k[4], bad).error, "") << "byte " << i;
    }
    // A record cut to 55 bytes must come back as an error, without a read past its end.
    EXPECT_NE(transport_open(k[2], k[4], std::span<const std::uint8_t>(sealed.data(), 55)).error, "");
}

TEST(TransportRecord, InvalidUtf8BecomesReplacementCharacters) {
    TransportKeys k = record_test_keys();
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    const std::string raw = "a\xFF" "b";
    auto sealed = transport_seal(k[3], k[5], record_bytes(raw));
    RecordOpen o = transport_open(k[3], k[5], sealed);
    ASSERT_EQ(o.error, "");
    // Opening hands back the raw bytes, and the conversion is a separate step after it. The single
    // bad byte becomes the three bytes of U+FFFD, so 3 bytes turn into 5.
    EXPECT_EQ(text::utf8_lossy(std::string(o.plain.begin(), o.plain.end())), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace tovu::net
