// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "crypto/random.h"
#include "builtins/call_table.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

using Case = CallCase;

// The next byte to hand out, shared by all draws: a later draw goes on where the last one stopped,
// and after 255 it wraps to 0.
std::uint8_t g_next = 0;
void counter_fill(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = g_next++;
}

// The counter pattern as the random source for one scope.
struct CounterSource {
    tovu::crypto::FillFn old;
    CounterSource() {
        // Reset before the install, so the first byte drawn in the scope is 0 whatever an earlier
        // scope left behind.
        g_next = 0;
        old = tovu::crypto::install_random_source(counter_fill);
    }
    // Puts the former source back also when a failed ASSERT leaves the test early, so later tests
    // do not run on predictable bytes.
    ~CounterSource() { tovu::crypto::install_random_source(old); }
};

const std::string kSeed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

}  // namespace

TEST(CryptoBuiltins, HashesAndLabels) {
    auto in = interp_new();
    // Each row holds a built-in's name, its arguments and the text expected back. Without a length
    // shake_hex yields 32 bytes; a length of 4 yields the first 4 of them, 8 digits, and 0 an
    // empty text. The fragment count is 2 at 24 characters and 3 at 25.
    const Case cases[] = {
        // SHA3-256 of "tovu-geo-holo-hash-v1" and of it followed by "abc".
        {"crypto_hash", {}, "6e072d2e4fd728aec66944121ba0f138918cd8c3f68c5fc4eedc854fdeec90b2"},
        // The same domain hash over no samples: the label is hashed once.
        {"mic_seed", {}, "6e072d2e4fd728aec66944121ba0f138918cd8c3f68c5fc4eedc854fdeec90b2"},
        {"крипто_хеш", {S("abc")}, "af4efe931e4e9f631e48927d997d37e7d6372998412132a5323ca9a53b52d95b"},
        {"shake_hex", {S("")}, "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"},
        {"shake_hex", {S(""), N(4)}, "46b9dd2b"},
        {"shake_hex", {S(""), N(0)}, ""},
        {"shake_hex", {S(""), S("x")}, "error: cannot convert 'x' to number"},
        {"knot_label", {S("hello")}, "knot-14_11-v9.2"},
        {"holo_fragment_count", {}, "2"},
        {"holo_fragment_count", {S(std::string(24, 'a'))}, "2"},
        {"holo_fragment_count", {S(std::string(25, 'a'))}, "3"},
        {"totp_uri", {S("JBSWY3DP")}, "otpauth://totp/tovumi:user?secret=JBSWY3DP&issuer=tovumi&algorithm=SHA1&digits=6&period=30"},
        {"totp_uri", {S("s"), S("ann"), S("acme co")}, "otpauth://totp/acme co:ann?secret=s&issuer=acme co&algorithm=SHA1&digits=6&period=30"},
    };
    expect_calls(*in, cases);
    std::vector<Value> empty_text = {S("")};
    auto pts = call_builtin(*in, "knot_points", empty_text);
    ASSERT_TRUE(pts.ok());
    EXPECT_EQ(pts.value().as_list().size(), 768u);
    EXPECT_EQ(call(*in, "knot_points", {S("x")}), call(*in, "knot_points", {S("x")}));
    std::vector<Value> abc = {S("abc")};
    auto hp = call_builtin(*in, "holo_points", abc);
    ASSERT_TRUE(hp.ok());
    EXPECT_EQ(hp.value().as_list().size(), 8u);
}

TEST(CryptoBuiltins, SealAndOpen) {
    auto in = interp_new();
    const std::string key(64, '1');
    auto sealed = call(*in, "crypto_seal", {S(key), S("hello")});
    // 90 hex digits: the 5 bytes of text plus 40 bytes of overhead, 24 for the nonce and 16 for
    // the tag.
    ASSERT_EQ(sealed.size(), 2u * (24 + 5 + 16)) << sealed;
    EXPECT_NE(sealed, call(*in, "crypto_seal", {S(key), S("hello")}));
    EXPECT_EQ(call(*in, "crypto_open", {S(key), S(sealed)}), "hello");
    EXPECT_EQ(call(*in, "crypto_open", {S(" " + key + " "), S("  " + sealed)}), "hello");
    auto tampered = sealed;
    // Picks a digit that differs from the present one, so the text surely changes while staying
    // valid hex of the same length.
    tampered[60] = tampered[60] == '0' ? '1' : '0';
    EXPECT_EQ(call(*in, "crypto_open", {S(key), S(tampered)}), "Err(decryption/auth failed)");
    // 46 digits are 23 bytes, one short of the nonce. 48 digits just pass the length check and
    // then fail as a message without a valid tag.
    EXPECT_EQ(call(*in, "crypto_open", {S(key), S(std::string(46, 'a'))}), "Err(too short)");
    EXPECT_EQ(call(*in, "crypto_open", {S(key), S(std::string(48, 'a'))}), "Err(decryption/auth failed)");
    auto empty = call(*in, "crypto_seal", {S(key), S("")});
    EXPECT_EQ(empty.size(), 80u);
    EXPECT_EQ(call(*in, "crypto_open", {S(key), S(empty)}), "");
    // Sealing reads the key text as opening does: zero-padded to 32 bytes,
    // cut after 32. A message sealed under any spelling of a key opens under
    // every other spelling of it.
    struct KeyPair { std::string seal_key, open_key; };
    const std::string long_a = std::string(64, '1') + "ab";
    const std::string long_b = std::string(64, '1') + "cd";
    // Covers padding from nothing, from one or two bytes and from 31 bytes, and cutting from 33.
    // In the last pair 62 digits are 31 bytes, and the padding adds the 00 that the open key
    // spells out.
    for (const KeyPair& kp : {KeyPair{"00", ""}, KeyPair{"", std::string(64, '0')}, KeyPair{"", "0000"},
                              KeyPair{long_a, long_b}, KeyPair{long_a, std::string(64, '1')},
                              KeyPair{std::string(62, '1'), std::string(62, '1') + "00"}}) {
        auto s = call(*in, "crypto_seal", {S(kp.seal_key), S("old")});
        ASSERT_EQ(s.size(), 2u * (24 + 3 + 16)) << kp.seal_key << ": " << s;
        EXPECT_EQ(call(*in, "crypto_open", {S(kp.open_key), S(s)}), "old") << kp.seal_key << " / " << kp.open_key;
    }
    // A key that differs within its first 32 bytes does not open it.
    auto other = call(*in, "crypto_seal", {S("01"), S("old")});
    EXPECT_EQ(call(*in, "crypto_open", {S("00"), S(other)}), "Err(decryption/auth failed)");
    auto zero_sealed = call(*in, "crypto_seal", {S(std::string(64, '0')), S("old")});
    EXPECT_EQ(call(*in, "crypto_open", {S("00"), S(zero_sealed)}), "old");
    EXPECT_EQ(call(*in, "crypto_open", {S(""), S(zero_sealed)}), "old");
}

TEST(CryptoBuiltins, InvalidUtf8OpensWithReplacement) {
    auto in = interp_new();
    // Seal the bytes ff 61 with the library and open through the built-in.
    const std::string key(64, '2');
    // The literal is split because a hex escape takes every hex digit that follows, and "\xffa"
    // would be read as one escape.
    std::string plain = "\xff" "a";
    auto sealed = call(*in, "crypto_seal", {S(key), S(plain)});
    // The lone ff byte becomes one U+FFFD, EF BF BD in UTF-8, and the valid "a" after it is kept.
    EXPECT_EQ(call(*in, "crypto_open", {S(key), S(sealed)}), "\xEF\xBF\xBD" "a");
}

TEST(CryptoBuiltins, Passwords) {
    auto in = interp_new();
    auto h = call(*in, "password_hash", {S("pw")});
    // The cost settings travel inside the hash text: 65536 KiB of memory, 3 passes, 4 lanes. In
    // unpadded base64, 22 characters hold a 16-byte salt and 43 a 32-byte hash.
    EXPECT_TRUE(std::regex_match(h, std::regex(R"(\$argon2id\$v=19\$m=65536,t=3,p=4\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})"))) << h;
    EXPECT_EQ(call(*in, "password_verify", {S("pw"), S(h)}), "true");
    EXPECT_EQ(call(*in, "비밀번호확인", {S("pW"), S(h)}), "false");
    EXPECT_EQ(call(*in, "password_verify", {S("pw"), S("not a hash")}), "false");
}

TEST(CryptoBuiltins, Ed25519Table) {
    auto in = interp_new();
    EXPECT_EQ(call(*in, "ed25519_public", {}), "");
    EXPECT_EQ(call(*in, "ed25519_keygen_from_seed", {S(kSeed)}), "0");
    // Keys are not looked up by seed: the same seed again adds a second entry, with the next
    // index.
    EXPECT_EQ(call(*in, "ed25519_keygen_from_seed", {S(kSeed)}), "1");
    const std::string pub = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
    EXPECT_EQ(call(*in, "ed25519_public", {}), pub);
    EXPECT_EQ(call(*in, "ed25519_public", {N(1)}), pub);
    // A negative index still finds a key, while one past the end gives an empty text. 1e30 is
    // beyond any 64-bit integer, so the range has to be settled before the number is converted to
    // one.
    EXPECT_EQ(call(*in, "ed25519_public", {N(-5)}), pub);
    EXPECT_EQ(call(*in, "ed25519_public", {N(1e30)}), "");
    EXPECT_EQ(call(*in, "ed25519_public", {S("x")}), "error: cannot convert 'x' to number");
    const std::string sig =
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";
    EXPECT_EQ(call(*in, "ed25519_sign", {N(0), S("")}), sig);
    EXPECT_EQ(call(*in, "ed25519_sign", {N(9), S("")}), "");
    EXPECT_EQ(call(*in, "ed25519_verify", {S(pub), S(""), S(sig)}), "true");
    EXPECT_EQ(call(*in, "ed25519_verify", {S(pub), S("x"), S(sig)}), "false");
    EXPECT_EQ(call(*in, "ed25519_verify", {S(pub), S(""), S(sig.substr(0, 126))}), "false");
    EXPECT_EQ(call(*in, "ed25519_verify", {S(pub.substr(0, 62)), S(""), S(sig)}), "false");
    // A seed text of another length is padded with zero bytes or cut to
    // its first 32 bytes, like a sealing key.
    struct SeedCase {
        std::string text, same_as;
    };
    // 10 digits are padded with 54 zeros to 64, 80 digits are cut to the first 64, and no digits
    // stand for 32 zero bytes.
    const SeedCase seeds[] = {
        {"0011223344", "0011223344" + std::string(54, '0')},
        {kSeed + kSeed.substr(0, 16), kSeed},
        {"", std::string(64, '0')},
    };
    for (const SeedCase& c : seeds) {
        // Each call adds an entry, so the two indices differ and the public keys are what must
        // agree.
        const std::string id = call(*in, "ed25519_keygen_from_seed", {S(c.text)});
        const std::string ref = call(*in, "ed25519_keygen_from_seed", {S(c.same_as)});
        EXPECT_EQ(call(*in, "ed25519_public", {N(std::stod(id))}), call(*in, "ed25519_public", {N(std::stod(ref))}))
            << c.text;
    }
    // Two entries from kSeed and six from the loop take indices 0 to 7.
    EXPECT_EQ(call(*in, "ed25519_keygen", {}), "8");
    // Another interpreter has its own tables.
    auto other = interp_new();
    EXPECT_EQ(call(*other, "ed25519_public", {}), "");
}

TEST(CryptoBuiltins, MlDsaTables) {
    auto in = interp_new();
    // The two parameter sets number their keys apart: each table starts at 0, whatever the other
    // holds.
    EXPECT_EQ(call(*in, "mldsa_keygen_from_seed", {S(kSeed)}), "0");
    EXPECT_EQ(call(*in, "mldsa87_keygen", {}), "0");
    EXPECT_EQ(call(*in, "mldsa87_keygen_from_seed", {S(kSeed)}), "1");
    auto pk65 = call(*in, "mldsa_public", {});
    auto pk87 = call(*in, "mldsa87_public", {N(1)});
    EXPECT_EQ(pk65.size(), 3904u);
    EXPECT_EQ(pk87.size(), 5184u);
    auto sig65 = call(*in, "mldsa_sign", {N(0), S("msg")});
    auto sig87 = call(*in, "mldsa87_sign", {N(1), S("msg")});
    EXPECT_EQ(sig65.size(), 6618u);
    EXPECT_EQ(sig87.size(), 9254u);
    EXPECT_EQ(call(*in, "mldsa_sign", {N(0), S("msg")}), sig65);
    EXPECT_EQ(call(*in, "mldsa_verify", {S(pk65), S("msg"), S(sig65)}), "true");
    EXPECT_EQ(call(*in, "mldsa87_verify", {S(pk87), S("msg"), S(sig87)}), "true");
    EXPECT_EQ(call(*in, "mldsa_verify", {S(pk65), S("msh"), S(sig65)}), "false");
    EXPECT_EQ(call(*in, "mldsa87_verify", {S(pk65), S("msg"), S(sig65)}), "false");
    EXPECT_EQ(call(*in, "mldsa_verify", {S(pk65), S("msg"), S(sig65.substr(2))}), "false");
    EXPECT_EQ(call(*in, "mldsa_public", {N(1)}), "");
    EXPECT_EQ(call(*in, "mldsa87_sign", {N(2), S("m")}), "");
    EXPECT_EQ(call(*in, "mldsa_keygen_from_seed", {S("00")}), "1");
    EXPECT_EQ(call(*in, "mldsa_keygen_from_seed", {S(std::string(64, '0'))}), "2");
    EXPECT_EQ(call(*in, "mldsa_public", {N(1)}), call(*in, "mldsa_public", {N(2)}));
    EXPECT_EQ(call(*in, "mldsa_sign", {S("x"), S("m")}), "error: cannot convert 'x' to number");
}

TEST(CryptoBuiltins, KnotKeys) {
    auto in = interp_new();
    EXPECT_EQ(call(*in, "knot_public", {}), "");
    // knot_keygen and hybrid_keygen fill one table, which is why the second call gives 1.
    EXPECT_EQ(call(*in, "knot_keygen", {}), "0");
    EXPECT_EQ(call(*in, "hybrid_keygen", {}), "1");
    auto pk = call(*in, "knot_public", {});
    ASSERT_EQ(pk.size(), 2432u);
    std::vector<Value> pk_arg = {S(pk)};
    auto enc = call_builtin(*in, "knot_encapsulate", pk_arg);
    ASSERT_TRUE(enc.ok());
    // Refers into enc, so enc has to outlive the uses of items.
    const auto& items = enc.value().as_list().items();
    ASSERT_EQ(items.size(), 2u);
    const std::string ct = value_to_string(items[0]);
    const std::string ss = value_to_string(items[1]);
    EXPECT_EQ(ct.size(), 2240u);
    EXPECT_EQ(ss.size(), 64u);
    EXPECT_EQ(call(*in, "knot_decapsulate", {N(0), S(ct)}), ss);
    // The other key in the table must not recover the same secret; the check leaves open what it
    // gives instead.
    EXPECT_NE(call(*in, "hybrid_decapsulate", {N(1), S(ct)}), ss);
    EXPECT_EQ(call(*in, "knot_decapsulate", {N(2), S(ct)}), "");
    EXPECT_EQ(call(*in, "knot_decapsulate", {N(0), S(ct.substr(2))}), "");
    EXPECT_EQ(call(*in, "knot_encapsulate", {S(pk.substr(2))}), "Err(hybrid public key wrong length)");
    std::string bad = pk;
    // Overwrites two bytes behind the first 32 and keeps the length, so the refusal comes from the
    // key's contents and not from the length check above.
    bad.replace(64, 4, "ffff");
    EXPECT_EQ(call(*in, "knot_encapsulate", {S(bad)}), "Err(invalid encapsulation key)");

    // A counter random source makes keys and encapsulations reproducible.
    auto fixed = interp_new();
    // Installed after interp_new, so the counter starts at 0 with the first draw made from here
    // on. The pinned texts depend on the order of draws: an extra or moved draw in key generation
    // or encapsulation changes them.
    CounterSource src;
    EXPECT_EQ(call(*fixed, "knot_keygen", {}), "0");
    auto fpk = call(*fixed, "knot_public", {});
    EXPECT_EQ(fpk.substr(0, 64), "8f40c5adb68f25624ae5b214ea767a6ec94d829d3d7b5e1ad1ba6f3e2138285f");
    auto fenc = call(*fixed, "knot_encapsulate", {S(fpk)});
    // The last 65 characters are the 64 digits of the shared secret and the "]" that closes the
    // list.
    EXPECT_EQ(fenc.substr(fenc.size() - 65), "57b35897bac6eb95fa391a0f4791a117e8bdfee2fc685def832740c3ebe946ab]");
}
