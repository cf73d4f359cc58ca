// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "builtins/call_table.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

using Case = CallCase;

std::string fnv_fraction(std::uint64_t low24) { return number_display(static_cast<double>(low24) / 16777215.0); }

// First word of what `tool` prints for a file holding `bytes`; nullopt
// when the tool cannot be run here.
std::optional<std::string> tool_digest(const std::string& tool, const std::string& bytes) {
    char path[] = "/tmp/tovu-hash-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    { std::ofstream(path, std::ios::binary) << bytes; }
    std::string cmd = tool + " '" + path + "' 2>/dev/null";
    std::optional<std::string> out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        std::string text;
        while (std::fgets(buf, sizeof buf, p)) text += buf;
        if (::pclose(p) == 0 && text.size() >= 64) out = text.substr(0, text.find_first_of(" \n"));
    }
    std::remove(path);
    return out;
}

bool tool_available(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(HashBuiltins, KnownValues) {
    auto in = interp_new();
    const Case cases[] = {
        // FNV-1a 64 of "" is cbf29ce484222325, of "a" af63dc4c8601ec8c, of
        // "foobar" 85944171f73967e8.
        {"hash_str", {}, fnv_fraction(0x222325)},
        {"hash_str", {S("a")}, fnv_fraction(0x01ec8c)},
        {"แฮช", {S("foobar")}, fnv_fraction(0x3967e8)},
        {"hash_int", {S("a"), N(1e20)}, number_display(static_cast<double>(0xaf63dc4c8601ec8cull))},
        {"hash_int", {S("foobar"), N(1000)}, std::to_string(0x85944171f73967e8ull % 1000)},
        {"hash_int", {S("foobar")}, std::to_string(0x85944171f73967e8ull % 100)},
        {"hash_int", {S("foobar"), N(0)}, "0"},
        {"hash_int", {S("anything"), N(0.9)}, "0"},
        {"hash_int", {S("anything"), N(-7)}, "0"},
        {"hash_int", {S("a"), S("65536")}, std::to_string(0xaf63dc4c8601ec8cull % 65536)},
        // A number is hashed by its display text.
        {"hash_int", {N(5), N(1e20)}, call(*in, "hash_int", {S("5"), N(1e20)})},
        {"hash_hex", {}, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
        {"sha256_hex", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"SHA256哈希", {S("abc")}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    expect_calls(*in, cases);
}

// The digests must agree with the system's own tools on the same bytes.
TEST(HashBuiltins, AgreeWithSystemTools) {
    const bool have_b3 = tool_available("b3sum"), have_sha = tool_available("sha256sum");
    if (!have_b3 && !have_sha) GTEST_SKIP() << "neither b3sum nor sha256sum is installed";
    auto in = interp_new();
    std::string long_text;
    for (int i = 0; i < 5000; ++i) long_text += static_cast<char>('a' + i % 26);
    const std::vector<Value> inputs = {S(""), S("abc"), S("héllo wörld ✓"), S(std::string(1024, 'x')),
                                       S(std::string(1025, 'y')), S(long_text), N(42.5), L({N(1), S("a")})};
    for (const Value& v : inputs) {
        const std::string bytes = value_to_string(v);
        if (have_b3) {
            auto want = tool_digest("b3sum", bytes);
            ASSERT_TRUE(want) << "b3sum failed";
            EXPECT_EQ(call(*in, "hash_hex", {v}), *want) << bytes.substr(0, 20);
        }
        if (have_sha) {
            auto want = tool_digest("sha256sum", bytes);
            ASSERT_TRUE(want) << "sha256sum failed";
            EXPECT_EQ(call(*in, "sha256_hex", {v}), *want) << bytes.substr(0, 20);
        }
    }
    if (!have_b3 || !have_sha) GTEST_SKIP() << "one of b3sum and sha256sum is missing; compared the other";
}

// Two built-ins answer to random_hex's names: the families are asked before
// the core, so the exact name "random_hex" meets the game family's (1 to
// 256 bytes, 32 by default, zero gives one), and the core's other names meet
// the core's (16 bytes by default, zero gives none, too many is an error).
TEST(HashBuiltins, RandomHex) {
    auto in = interp_new();
    const std::string a = call(*in, "random_hex", {});
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, call(*in, "random_hex", {}));
    const struct {
        double n;
        std::size_t digits;
    } game[] = {{0, 2}, {1, 2}, {3.9, 6}, {-4, 2}, {NAN, 2}, {256, 512}, {1000, 512}, {1e300, 512}};
    for (const auto& g : game) EXPECT_EQ(call(*in, "random_hex", {N(g.n)}).size(), g.digits) << g.n;
    EXPECT_EQ(call(*in, "random_hex", {B(true)}).size(), 2u);
    const std::string core = call(*in, "무작위16진수", {});
    ASSERT_EQ(core.size(), 32u);
    EXPECT_EQ(core.find_first_not_of("0123456789abcdef"), std::string::npos) << core;
    EXPECT_EQ(call(*in, "무작위16진수", {N(3.9)}).size(), 6u);
    EXPECT_EQ(call(*in, "무작위16진수", {N(0)}), "");
    EXPECT_EQ(call(*in, "무작위16진수", {N(-4)}), "");
    EXPECT_EQ(call(*in, "무작위16진수", {N(NAN)}), "");
    EXPECT_EQ(call(*in, "무작위16진수", {N(1e300)}), "error: random_hex: byte count too large");
    EXPECT_EQ(call(*in, "무작위16진수", {S("x")}), "error: cannot convert 'x' to number");
}
