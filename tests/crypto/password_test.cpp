/*
 * Checks Argon2id password hashing at two levels: the linked Argon2 library directly, then the
 * module's own functions for hash strings and derived keys. Hash strings made here and elsewhere
 * are verified, then malformed and too costly ones are refused. Faults are reported as text, so
 * the tests compare exact messages; a string that cannot be parsed gets a different answer from
 * one whose password or costs do not fit.
 */
#include "crypto/password.h"

#include <gtest/gtest.h>

#include <argon2.h>

#include <chrono>
#include <cstring>
#include <regex>

#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

TEST(Argon2, Rfc9106VectorThroughTheLinkedLibrary) {
    // RFC 9106 section 5.3 (Argon2id with secret and associated data).
    std::uint8_t pwd[32], salt[16], secret[8], ad[12], out[32];
    std::memset(pwd, 1, sizeof pwd);
    std::memset(salt, 2, sizeof salt);
    std::memset(secret, 3, sizeof secret);
    std::memset(ad, 4, sizeof ad);
    // Value initialisation leaves the allocator callbacks null and the flags zero, so the library
    // uses its own allocation and leaves the input buffers alone.
    argon2_context ctx{};
    ctx.out = out;
    ctx.outlen = 32;
    ctx.pwd = pwd;
    ctx.pwdlen = 32;
    ctx.salt = salt;
    ctx.saltlen = 16;
    ctx.secret = secret;
    ctx.secretlen = 8;
    ctx.ad = ad;
    ctx.adlen = 12;
    ctx.t_cost = 3;
    // Memory is counted in KiB and must be at least 8 per lane: 8 * 4 = 32 is the lowest value
    // allowed for four lanes.
    ctx.m_cost = 32;
    ctx.lanes = 4;
    ctx.threads = 4;
    ctx.version = ARGON2_VERSION_13;
    ASSERT_EQ(argon2_ctx(&ctx, Argon2_id), ARGON2_OK);
    EXPECT_EQ(testvec::hex(out, 32), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

TEST(PasswordHash, HashVerifyAndForeignStrings) {
    auto h = password_hash(kPasswordHashParams, "correct horse");
    ASSERT_TRUE(h.error.empty());
    // Base64 without padding turns the 16-byte salt into 22 characters and the 32-byte hash into
    // 43.
    EXPECT_TRUE(std::regex_match(h.hash, std::regex(R"(\$argon2id\$v=19\$m=65536,t=3,p=4\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})")))
        << h.hash;
    EXPECT_EQ(password_verify("correct horse", h.hash), "");
    EXPECT_EQ(password_verify("Correct horse", h.hash), "password incorrect");
    EXPECT_EQ(password_verify("correct horse ", h.hash), "password incorrect");
    auto h2 = password_hash(kPasswordHashParams, "correct horse");
    EXPECT_NE(h.hash, h2.hash);
    auto empty = password_hash(kPasswordHashParams, "");
    EXPECT_EQ(password_verify("", empty.hash), "");
    // Made elsewhere with other costs (the reference implementation's own
    // test string, m=65536,t=2,p=1) and with m=4096.
    EXPECT_EQ(password_verify("password", "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc"), "");
    auto small = argon2_derive_key({4096, 1, 1}, "pw", std::vector<std::uint8_t>(16, 7), 32);
    ASSERT_TRUE(small.error.empty());
    std::string enc(200, '\0');
    std::vector<std::uint8_t> salt(16, 7);
    ASSERT_EQ(argon2id_hash_encoded(1, 4096, 1, "pw", 2, salt.data(), 16, 32, enc.data(), enc.size()), ARGON2_OK);
    // The buffer is longer than the encoded string; cutting at the first NUL keeps the padding out
    // of what password_verify parses.
    enc.resize(std::strlen(enc.c_str()));
    EXPECT_EQ(password_verify("pw", enc), "");
}

TEST(PasswordHash, MalformedAndOverCostStrings) {
    for (const char* bad : {"", "plain text", "$argon2id$v=19$m=65536,t=3$AAAAAAAAAAAAAAAAAAAAAA$AAAA",
                            "$scrypt$v=19$m=8,t=1,p=1$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAA", "$argon2id$v=19$m=8,t=1,p=1$**$AA"})
        EXPECT_EQ(password_verify("pw", bad), "invalid hash string") << bad;
    // Costs past the limits are answered without computing: quickly.
    const char* huge[] = {
        "$argon2id$v=19$m=4194305,t=1,p=1$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        "$argon2id$v=19$m=65536,t=1025,p=1$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        "$argon2id$v=19$m=65536,t=1,p=65$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    };
    auto start = std::chrono::steady_clock::now();
    // These strings parse, so the answer is the mismatch text rather than the malformed one. The
    // first would ask for just over 4 GiB if it were computed.
    for (const char* h : huge) EXPECT_EQ(password_verify("pw", h), "password incorrect") << h;
    std::string long_out = "$argon2id$v=19$m=8,t=1,p=1$AAAAAAAAAAAAAAAAAAAAAA$" + std::string(1368, 'A');  // 1,026 bytes
    EXPECT_EQ(password_verify("pw", long_out), "password incorrect");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Parameters Argon2 itself refuses (m below 8p).
    EXPECT_EQ(password_verify("pw", "$argon2id$v=19$m=8,t=1,p=2$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
              "password incorrect");
}

TEST(PasswordKey, ParameterRules) {
    std::uint8_t salt[16] = {1};
    EXPECT_EQ(password_key("pw", salt, {8, 1, 0}).error, "invalid argon2 params");
    EXPECT_EQ(password_key("pw", salt, {8, 0, 1}).error, "invalid argon2 params");
    // Two lanes need 8 * 2 = 16 KiB, one more than the 15 given.
    EXPECT_EQ(password_key("pw", salt, {15, 1, 2}).error, "invalid argon2 params");
    auto ok = password_key("pw", salt, {8, 1, 1});
    EXPECT_TRUE(ok.error.empty());
    EXPECT_EQ(ok.key.size(), 32u);
    EXPECT_EQ(ok.key, password_key("pw", salt, {8, 1, 1}).key);
    // Argon2 output is at least 4 bytes long, so 3 is refused and 4 is the shortest that works.
    EXPECT_EQ(argon2_derive_key({8, 1, 1}, "pw", salt, 3).error, "invalid params");
    EXPECT_EQ(argon2_derive_key({8, 1, 1}, "pw", salt, 4).key.size(), 4u);
    EXPECT_EQ(password_hash({8, 1, 0}, "pw").error, "invalid argon2 params");
}
