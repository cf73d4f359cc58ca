// The key built-ins (qv_): result forms, argument messages, handles of the
// wrong kind, the conversions and the isolate capability.
// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "builtins/call_table.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

using Case = CallCase;

// Every byte is the same digit twice: hex_of(2, 'f') is "ffff". Sizes are given in bytes, so a
// case one byte off a limit reads as 31 or 33.
std::string hex_of(std::size_t bytes, char digit = '0') { return std::string(2 * bytes, digit); }

// A handle's text from an Ok(...) display.
std::string handle_of(const std::string& shown) {
    EXPECT_EQ(shown.rfind("Ok(", 0), 0u) << shown;
    // Drops "Ok(" and the final ")", 4 characters in all, so 36 characters give the 32 of a
    // handle. It serves for other Ok texts too, such as the ring signature below.
    return shown.substr(3, shown.size() - 4);
}

// The display of 32 zero bytes as a list of words. 24 words of 11 bits hold 264 bits, 256 of data
// and 8 of checksum, and the checksum is what makes the last word differ.
const std::string kZeroMnemonic =
    "[abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, "
    "abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, abandon, art]";

}  // namespace

// No case here creates a key, so every text given as a handle is unknown, even hex_of(16), which
// has the length and digits of a real one. Argon2 needs 8 KiB of memory for each lane, so 15 KiB
// fails with 2 lanes although the number itself is in range. 9007199254740992 is 2^53, one more
// than the largest number accepted there. The long QR texts exceed what the largest symbol holds,
// the second one even in the denser mode for digits.
TEST(KeysBuiltins, ArgumentMessagesAndForms) {
    auto in = interp_new();
    // Arguments are checked from left to right, and the first fault decides the message: a bad
    // list item is reported although arguments 3 and 4 are missing too. The ring's contents come
    // before the signer index and the handle, so "nope" is looked up only once the ring and index
    // have passed. Limits are tested just outside, such as 31 and 33 bytes for 32, or 1048577 for
    // 1048576.
    const Case cases[] = {
        // wrapped: argument faults come back as Err
        {"qv_id_keypair", {}, "Err(missing argument 1)"},
        {"qv_id_keypair", {N(1)}, "Err(argument 1 must be a string)"},
        {"qv_id_keypair", {S("0g")}, "Err(argument 1 is not valid hex)"},
        {"qv_id_keypair", {S("000")}, "Err(argument 1 is not valid hex)"},
        {"qv_id_keypair", {S(hex_of(31))}, "Err(argument 1 must be 32 bytes (got 31))"},
        {"qv_kem_keypair", {S(hex_of(32))}, "Err(argument 1 must be 96 bytes (got 32))"},
        {"qv_spend_keypair", {S(hex_of(33))}, "Err(argument 1 must be 32 bytes (got 33))"},
        {"qv_password_key", {S("pw"), S(hex_of(15)), N(8), N(1), N(1)}, "Err(argument 2 must be 16 bytes (got 15))"},
        {"qv_password_key", {S("pw"), S(hex_of(16)), N(8), N(0), N(1)}, "Err(invalid Argon2id parameters)"},
        {"qv_password_key", {S("pw"), S(hex_of(16)), N(8), N(1), N(0)}, "Err(invalid Argon2id parameters)"},
        {"qv_password_key", {S("pw"), S(hex_of(16)), N(15), N(1), N(2)}, "Err(invalid Argon2id parameters)"},
        {"qv_password_key", {S("pw"), S(hex_of(16)), N(4194305), N(1), N(1)},
         "Err(argument 3 must be an integer in 0..=4194304)"},
        {"qv_password_key", {S("pw"), S(hex_of(16)), N(8), N(1025), N(1)},
         "Err(argument 4 must be an integer in 0..=1024)"},
        {"qv_password_key", {S("pw"), S(hex_of(16)), N(8), N(1), N(65)}, "Err(argument 5 must be an integer in 0..=64)"},
        {"qv_password_key", {N(1)}, "Err(argument 1 must be a string)"},
        {"qv_mnemonic_to", {}, "Err(missing argument 1)"},
        {"qv_mnemonic_to", {N(3)}, "Err(argument 1 must be a string)"},
        {"qv_aead_open", {S(hex_of(32)), S(hex_of(24)), S(""), S(hex_of(16))}, "Err(authentication failed)"},
        {"qv_kem_encaps", {S(hex_of(1600, 'f')), S("")}, "Err(invalid KEM public key)"},
        {"qv_kem_encaps", {S(hex_of(1599)), S("")}, "Err(invalid KEM public key)"},
        {"qv_onetime_public", {S(hex_of(2943)), S(hex_of(32)), N(0)}, "Err(invalid spend public key)"},
        {"qv_onetime_public", {S(hex_of(2944)), S(hex_of(32)), N(4294967296)},
         "Err(argument 3 must be an integer in 0..=4294967295)"},
        {"qv_onetime_public", {S(hex_of(2944)), S(hex_of(32)), N(1.5)},
         "Err(argument 3 must be an integer in 0..=4294967295)"},
        {"qv_ring_sign", {S(hex_of(32)), S("x")}, "Err(argument 2 must be a list)"},
        {"qv_ring_sign", {S(hex_of(32)), L({N(1)})}, "Err(list item 0 must be a hex string)"},
        {"qv_ring_sign", {S(hex_of(32)), L({S(hex_of(2944)), S("zz")})}, "Err(list item 1 is not valid hex)"},
        {"qv_ring_sign", {S(hex_of(32)), L({})}, "Err(ring must have 1..=64 members)"},
        {"qv_ring_sign", {S(hex_of(32)), L({S(hex_of(2944)), S(hex_of(2943))})},
         "Err(ring member 1 is not a valid public key)"},
        {"qv_ring_sign", {S(hex_of(32)), L({S(hex_of(2944))}), N(65)}, "Err(argument 3 must be an integer in 0..=64)"},
        {"qv_ring_sign", {S(hex_of(32)), L({S(hex_of(2944))}), N(0), S("nope")}, "Err(unknown key handle)"},
        {"qv_ring_sign", {S(hex_of(32)), L({S(hex_of(2944))}), N(0)}, "Err(missing argument 4)"},
        // plain: "<name>: <message>" runtime errors
        {"qv_id_public", {S("00")}, "error: qv_id_public: unknown key handle"},
        {"qv_kem_public", {}, "error: qv_kem_public: missing argument 1"},
        {"qv_spend_public", {N(0)}, "error: qv_spend_public: argument 1 must be a string"},
        {"qv_id_fingerprint", {S(hex_of(2591))}, "error: qv_id_fingerprint: public key must be 2592 bytes"},
        {"qv_random", {N(1048577)}, "error: qv_random: argument 1 must be an integer in 0..=1048576"},
        {"qv_random", {N(-1)}, "error: qv_random: argument 1 must be an integer in 0..=1048576"},
        {"qv_random", {S("4")}, "error: qv_random: argument 1 must be a number"},
        {"qv_random", {N(0)}, ""},
        {"qv_xof", {S("l"), L({}), N(1048577)}, "error: qv_xof: argument 3 must be an integer in 0..=1048576"},
        {"qv_xof", {S("l"), L({}), N(0)}, ""},
        {"qv_h256", {N(1)}, "error: qv_h256: argument 1 must be a string"},
        {"qv_h256", {S("l"), L({N(1)})}, "error: qv_h256: list item 0 must be a hex string"},
        {"qv_h256", {S("l"), L({S("abc")})}, "error: qv_h256: list item 0 is not valid hex"},
        {"qv_h256", {S("l")}, "error: qv_h256: missing argument 2"},
        {"qv_aead_seal", {S(hex_of(32)), S(hex_of(23))}, "error: qv_aead_seal: argument 2 must be 24 bytes (got 23)"},
        {"qv_pow_hash", {S("x")}, "error: qv_pow_hash: argument 1 is not valid hex"},
        {"qv_pow_trace", {S(""), N(9007199254740992.0)},
         "error: qv_pow_trace: argument 2 must be an integer in 0..=9007199254740991"},
        {"qv_mnemonic_from", {S(hex_of(16))}, "error: qv_mnemonic_from: argument 1 must be 32 bytes (got 16)"},
        {"qv_mnemonic_from", {S(hex_of(32))}, kZeroMnemonic},
        {"qv_qr", {N(1)}, "error: qv_qr: argument 1 must be a string"},
        {"qv_qr", {S(std::string(3000, 'a'))}, "error: qv_qr: text too long for a QR code"},
        {"qv_qr", {S(std::string(1 << 20, '1'))}, "error: qv_qr: text too long for a QR code"},
        // Bool: every failure is false
        {"qv_id_verify", {}, "false"},
        {"qv_id_verify", {S(hex_of(2592)), S("ctx"), S(""), S(hex_of(4627))}, "false"},
        {"qv_ring_verify", {S(hex_of(32)), L({S(hex_of(2944))}), S(hex_of(2944)), S(hex_of(9632))}, "false"},
        {"qv_ring_verify", {N(1)}, "false"},
        {"qv_pk_valid", {S(hex_of(2944))}, "true"},
        {"qv_pk_valid", {S(hex_of(2944, 'f'))}, "false"},
        {"qv_pk_valid", {S(hex_of(2943))}, "false"},
        {"qv_pk_valid", {}, "false"},
        {"qv_key_drop", {}, "false"},
        {"qv_key_drop", {N(1)}, "false"},
        {"qv_key_drop", {S(hex_of(16))}, "false"},
    };
    expect_calls(*in, cases);
}

TEST(KeysBuiltins, DifficultyArgument) {
    auto in = interp_new();
    const std::string zero = hex_of(32);
    // One message covers every fault of the difficulty, even a missing argument, so it is written
    // once.
    const std::string bad = "error: qv_meets_difficulty: difficulty must be an unsigned 128-bit decimal";
    // The two long decimals are 2^128 - 1, the largest accepted, and 2^128. Leading zeros are
    // allowed up to 100 digits; 101 are refused although the value would still be 0. Signs, blanks
    // and fractions are refused. A number has to be a whole one below 2^53, since a double cannot
    // hold each integer above that. Difficulty 0 is not met even by the zero hash, and the largest
    // hash, all f, meets 1 but not 2.
    const Case cases[] = {
        {"qv_meets_difficulty", {S(zero), S("340282366920938463463374607431768211455")}, "true"},
        {"qv_meets_difficulty", {S(zero), S("340282366920938463463374607431768211456")}, bad},
        {"qv_meets_difficulty", {S(zero), S("000000000000000000000000000000000000000000000001")}, "true"},
        {"qv_meets_difficulty", {S(zero), S(std::string(101, '0'))}, bad},
        {"qv_meets_difficulty", {S(zero), S(std::string(100, '0'))}, "false"},
        {"qv_meets_difficulty", {S(zero), S("-1")}, bad},
        {"qv_meets_difficulty", {S(zero), S("1.0")}, bad},
        {"qv_meets_difficulty", {S(zero), S(" 1")}, bad},
        {"qv_meets_difficulty", {S(zero), S("")}, bad},
        {"qv_meets_difficulty", {S(zero), N(1.5)}, bad},
        {"qv_meets_difficulty", {S(zero), N(-1)}, bad},
        {"qv_meets_difficulty", {S(zero), N(9007199254740992.0)}, bad},
        {"qv_meets_difficulty", {S(zero), B(true)}, bad},
        {"qv_meets_difficulty", {S(zero)}, bad},
        {"qv_meets_difficulty", {S(zero), N(1)}, "true"},
        {"qv_meets_difficulty", {S(zero), N(0)}, "false"},
        {"qv_meets_difficulty", {S(hex_of(32, 'f')), N(1)}, "true"},
        {"qv_meets_difficulty", {S(hex_of(32, 'f')), N(2)}, "false"},
        {"qv_meets_difficulty", {S(hex_of(31)), N(2)},
         "error: qv_meets_difficulty: argument 1 must be 32 bytes (got 31)"},
    };
    expect_calls(*in, cases);
}

TEST(KeysBuiltins, HandlesKindsAndDrop) {
    auto in = interp_new();
    const std::string seed = hex_of(32, '1');
    // The seed fixes the key but not the handle: two calls give two handles whose public keys
    // agree.
    const std::string id1 = handle_of(call(*in, "qv_id_keypair", {S(seed)}));
    const std::string id2 = handle_of(call(*in, "qv_id_keypair", {S(seed)}));
    EXPECT_NE(id1, id2);
    ASSERT_EQ(id1.size(), 32u);
    EXPECT_EQ(id1.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(call(*in, "qv_id_public", {S(id1)}), call(*in, "qv_id_public", {S(id2)}));

    // A handle of the wrong kind has its own message, naming the kind that was wanted. As with
    // argument faults, the built-in decides the form: an Err value or a runtime error with its
    // name in front.
    EXPECT_EQ(call(*in, "qv_kem_public", {S(id1)}), "error: qv_kem_public: handle is not a KEM key");
    EXPECT_EQ(call(*in, "qv_kem_decaps", {S(id1), S(hex_of(1600)), S("")}), "Err(handle is not a KEM key)");
    EXPECT_EQ(call(*in, "qv_spend_public", {S(id1)}), "error: qv_spend_public: handle is not a spend key");
    EXPECT_EQ(call(*in, "qv_onetime_key_image", {S(id1)}),
              "error: qv_onetime_key_image: handle is not a one-time key");
    EXPECT_EQ(call(*in, "qv_onetime_secret", {S(id1), S(seed), N(0)}), "Err(handle is not a spend key)");

    const std::string kem = handle_of(call(*in, "qv_kem_keypair", {S(hex_of(96, '2'))}));
    EXPECT_EQ(call(*in, "qv_id_sign", {S(kem), S("c"), S("")}), "error: qv_id_sign: handle is not an identity key");
    EXPECT_EQ(call(*in, "qv_kem_decaps", {S(kem), S(hex_of(1599)), S("")}), "Err(ciphertext must be 1600 bytes)");

    // Only the first drop finds the key. From then on the handle reads as one that never existed.
    EXPECT_EQ(call(*in, "qv_key_drop", {S(id1)}), "true");
    EXPECT_EQ(call(*in, "qv_key_drop", {S(id1)}), "false");
    EXPECT_EQ(call(*in, "qv_id_public", {S(id1)}), "error: qv_id_public: unknown key handle");
}

TEST(KeysBuiltins, IdentitiesAndKemRoundTrip) {
    auto in = interp_new();
    const std::string id = handle_of(call(*in, "qv_id_keypair", {S(hex_of(32, '3'))}));
    const std::string pk = call(*in, "qv_id_public", {S(id)});
    ASSERT_EQ(pk.size(), 2 * 2592u);
    // The message is hex, here 3 bytes. The checks after it change the context or the message, one
    // at a time, so the signature is bound to both.
    const std::string sig = call(*in, "qv_id_sign", {S(id), S("ctx"), S("c0ffee")});
    ASSERT_EQ(sig.size(), 2 * 4627u);
    EXPECT_EQ(call(*in, "qv_id_verify", {S(pk), S("ctx"), S("c0ffee"), S(sig)}), "true");
    EXPECT_EQ(call(*in, "qv_id_verify", {S(pk), S("ctx2"), S("c0ffee"), S(sig)}), "false");
    EXPECT_EQ(call(*in, "qv_id_verify", {S(pk), S("ctx"), S("c0ffef"), S(sig)}), "false");
    const std::string fp = call(*in, "qv_id_fingerprint", {S(pk)});
    EXPECT_EQ(fp.size(), 19u);
    EXPECT_EQ(fp[4], '-');

    const std::string kem = handle_of(call(*in, "qv_kem_keypair", {S(hex_of(96, '4'))}));
    const std::string kpk = call(*in, "qv_kem_public", {S(kem)});
    ASSERT_EQ(kpk.size(), 3200u);
    const std::string enc = call(*in, "qv_kem_encaps", {S(kpk), S("aa")});
    // The text is Ok([ciphertext, secret]): 4 characters in front, 3200 digits, 2 for the comma
    // and blank, 64 digits and 2 closing characters, 3272 together. The length is asserted first
    // because the cuts below rely on these offsets.
    ASSERT_EQ(enc.size(), 3 + 1 + 3200 + 2 + 64 + 1 + 1u) << enc.substr(0, 40);
    const std::string ct = enc.substr(4, 3200), secret = enc.substr(4 + 3200 + 2, 64);
    EXPECT_EQ(call(*in, "qv_kem_decaps", {S(kem), S(ct), S("aa")}), "Ok(" + secret + ")");
    EXPECT_NE(call(*in, "qv_kem_decaps", {S(kem), S(ct), S("ab")}), "Ok(" + secret + ")");
}

TEST(KeysBuiltins, RingSignaturesThroughHandles) {
    auto in = interp_new();
    const std::string spend = handle_of(call(*in, "qv_spend_keypair", {S(hex_of(32, '5'))}));
    const std::string spend_pub = call(*in, "qv_spend_public", {S(spend)});
    const std::string r = hex_of(32, '6');
    const std::string ot = handle_of(call(*in, "qv_onetime_secret", {S(spend), S(r), N(4294967295.0)}));
    const std::string ot_pub = call(*in, "qv_onetime_public_of", {S(ot)});
    // Both ways must meet in one key: from the spend public key with r and the index, without any
    // secret key, and from the spend secret with the same two values.
    EXPECT_EQ(call(*in, "qv_onetime_public", {S(spend_pub), S(r), N(4294967295.0)}), "Ok(" + ot_pub + ")");
    const std::string image = call(*in, "qv_onetime_key_image", {S(ot)});
    EXPECT_EQ(call(*in, "qv_pk_valid", {S(image)}), "true");

    // Dropping the spend key leaves its one-time key usable.
    EXPECT_EQ(call(*in, "qv_key_drop", {S(spend)}), "true");
    const std::string msg = hex_of(32, '7');
    const Value ring = L({S(spend_pub), S(ot_pub)});
    const std::string signed_ = call(*in, "qv_ring_sign", {S(msg), ring, N(1), S(ot)});
    // 32 bytes plus 9600 for each of the 2 ring members make 19232 bytes, 38464 digits, and Ok()
    // adds 4. A ring of one takes the 9632 bytes used in the verify row of the argument table.
    ASSERT_EQ(signed_.size(), 3 + 2 * (32 + 2 * 9600) + 1);
    const std::string sig = handle_of(signed_);
    EXPECT_EQ(call(*in, "qv_ring_verify", {S(msg), ring, S(image), S(sig)}), "true");
    EXPECT_EQ(call(*in, "qv_ring_verify", {S(hex_of(32, '8')), ring, S(image), S(sig)}), "false");
    EXPECT_EQ(call(*in, "qv_ring_verify", {S(msg), L({S(ot_pub), S(spend_pub)}), S(image), S(sig)}), "false");
    const std::string cannot =
        "Err(cannot sign: ring size must be 1..=64, signer index in range, and the one-time key must match "
        "ring[signer])";
    // Index 0 is in range but names the spend key, which is not the key being signed with. Index
    // 64 passes the argument check, whose limit is 64, and fails later since the ring has 2
    // members.
    EXPECT_EQ(call(*in, "qv_ring_sign", {S(msg), ring, N(0), S(ot)}), cannot);
    EXPECT_EQ(call(*in, "qv_ring_sign", {S(msg), ring, N(64), S(ot)}), cannot);
    // 65 members, one over the limit. Index 0 does hold the signer's own key here, so the size is
    // the only fault.
    std::vector<Value> many(65, S(ot_pub));
    EXPECT_EQ(call(*in, "qv_ring_sign", {S(msg), L(many), N(0), S(ot)}), "Err(ring must have 1..=64 members)");
}

TEST(KeysBuiltins, ConversionsAndHashes) {
    auto in = interp_new();
    // The mnemonic of 32 zero bytes and back.
    std::string phrase = " abandon\tabandon\nabandon  abandon abandon abandon abandon abandon abandon abandon abandon "
                         "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                         "abandon\u3000art\r\n";
    EXPECT_EQ(call(*in, "qv_mnemonic_to", {S(phrase)}), "Ok(" + hex_of(32) + ")");
    EXPECT_EQ(call(*in, "qv_mnemonic_to", {S("abandon art")}), "Err(a recovery phrase has exactly 24 words)");
    const std::string legal = "legal winner thank year wave sausage worth useful legal winner thank year wave sausage "
                              "worth useful legal winner thank year wave sausage worth title";
    std::string seven_f;
    for (int i = 0; i < 32; ++i) seven_f += "7f";
    EXPECT_EQ(call(*in, "qv_mnemonic_to", {S(legal)}), "Ok(" + seven_f + ")");
    // The first two words change places. All 24 are still in the list, so only the checksum can
    // catch it.
    std::string swapped = "winner legal" + legal.substr(std::string("legal winner").size());
    EXPECT_EQ(call(*in, "qv_mnemonic_to", {S(swapped)}), "Err(checksum mismatch (check each word and the order))");
    std::string misspelt = legal;
    // find gives the first "wave", the fifth word, and the message counts from 1.
    misspelt.replace(misspelt.find("wave"), 4, "wavy");
    EXPECT_EQ(call(*in, "qv_mnemonic_to", {S(misspelt)}), "Err(word 5 is not in the BIP-39 English list)");

    // The first 32 bytes of the XOF are the hash; parts are length-framed.
    const std::string h = call(*in, "qv_h256", {S("label"), L({S("00"), S("")})});
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(call(*in, "qv_xof", {S("label"), L({S("00"), S("")}), N(40)}).substr(0, 64), h);
    // The empty part adds no bytes of its own, so only the framing can tell the two lists apart.
    EXPECT_NE(call(*in, "qv_h256", {S("label"), L({S("00")})}), h);
    EXPECT_NE(call(*in, "qv_h256", {S("label"), L({})}), call(*in, "qv_h256", {S("label2"), L({})}));
    EXPECT_EQ(call(*in, "qv_random", {N(16)}).size(), 32u);

    // Explicit-nonce sealing.
    const std::string key = hex_of(32, '9'), nonce = hex_of(24, '1');
    const std::string sealed = call(*in, "qv_aead_seal", {S(key), S(nonce), S("ad"), S("68656c6c6f")});
    // 42 digits: 5 bytes of text and the 16-byte tag. The caller supplies the nonce, so unlike
    // with crypto_seal it is not part of the result and must be given again to open.
    ASSERT_EQ(sealed.size(), 2 * (5 + 16u));
    EXPECT_EQ(call(*in, "qv_aead_open", {S(key), S(nonce), S("ad"), S(sealed)}), "Ok(68656c6c6f)");
    std::string flipped = sealed;
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    EXPECT_EQ(call(*in, "qv_aead_open", {S(key), S(nonce), S("ad"), S(flipped)}), "Err(authentication failed)");

    // QR: the empty text is a version-1 symbol; rows are texts of 0 and 1.
    std::vector<Value> empty = {S("")};
    auto qr = call_builtin(*in, "qv_qr", empty);
    ASSERT_TRUE(qr.ok());
    const auto& rows = qr.value().as_list().items();
    // A version-1 symbol is 21 by 21 modules, so the rows carry no quiet zone around it.
    ASSERT_EQ(rows.size(), 21u);
    for (const Value& row : rows) {
        ASSERT_EQ(row.as_str().size(), 21u);
        EXPECT_EQ(row.as_str().find_first_not_of("01"), std::string::npos);
    }
    // The top edge of the finder pattern in the corner is seven dark modules, which shows that 1
    // stands for dark.
    EXPECT_EQ(rows[0].as_str().substr(0, 7), "1111111");

    // Password keys: RFC 9106-style parameters at the smallest valid cost.
    const std::string pk = call(*in, "qv_password_key", {S("pw"), S(hex_of(16)), N(8), N(1), N(1)});
    EXPECT_EQ(pk.size(), 3 + 64 + 1u) << pk;
}

// In an isolate without "keys" the twelve key-holding built-ins are refused
// before their arguments are read; the others run.
TEST(KeysBuiltins, IsolateCapability) {
    auto in = interp_new();
    // Creates an empty set of grants, so nothing is granted. The other tests leave it unset, and
    // there the same built-ins run without a grant.
    in->granted_caps.emplace();
    // The calls pass no arguments: were the arguments read first, the answer would be about a
    // missing argument instead of the refusal.
    for (const char* n : {"qv_id_keypair", "qv_id_public", "qv_id_sign", "qv_kem_keypair", "qv_kem_public",
                          "qv_kem_decaps", "qv_spend_keypair", "qv_spend_public", "qv_onetime_secret",
                          "qv_onetime_public_of", "qv_onetime_key_image", "qv_ring_sign"})
        EXPECT_EQ(call(*in, n, {}), "error: capability \"keys\" not granted") << n;
    EXPECT_EQ(call(*in, "qv_random", {N(0)}), "");
    EXPECT_EQ(call(*in, "qv_pk_valid", {S(hex_of(2944))}), "true");
    in->granted_caps->insert("keys");
    // The grant works at once on the same interpreter, and the call now gets as far as its
    // argument check.
    EXPECT_EQ(call(*in, "qv_id_keypair", {}), "Err(missing argument 1)");
}
