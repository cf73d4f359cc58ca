/*
 * Checks is_builtin_name against a fixture of exact names read from disk and against the rules the
 * fixture doesn't spell out: prefix families, one-byte names and length limits. The fixture is
 * loaded on first use and shared by the tests that walk it. The near-miss test compares the
 * function with a second, simpler model of the rule, while the others use hand-written tables or
 * ranges. A loop over an empty fixture checks nothing, so the size assertion is what shows that
 * the file was found.
 */
#include "lang/builtin_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lang/token.h"

namespace tovu::lang {
namespace {

std::vector<std::string> load_fixture() {
    // Binary mode keeps each name's bytes as they stand, so a carriage return would become part of
    // the name. A file that can't be opened yields an empty list here, not an error.
    std::ifstream in(TOVU_TESTDATA_DIR "/lang/data/builtin_names.txt", std::ios::binary);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) names.push_back(line);
    return names;
}

const std::vector<std::string>& fixture() {
    static const std::vector<std::string> names = load_fixture();
    return names;
}

TEST(BuiltinNames, FixtureHoldsTheExactNamesOnce) {
    const auto& names = fixture();
    ASSERT_EQ(names.size(), 2050u);
    std::set<std::string> unique(names.begin(), names.end());
    // The set drops repeats, so the sizes agree only if no name occurs twice.
    EXPECT_EQ(unique.size(), names.size());
    for (const auto& n : names) {
        // Lengths are in bytes: "π" takes two and meets the lower bound alone. One-byte names are
        // left to a separate rule.
        EXPECT_GE(n.size(), 2u) << n;
        EXPECT_LE(n.size(), 57u) << n;
    }
}

TEST(BuiltinNames, AcceptsEveryExactName) {
    for (const auto& n : fixture()) EXPECT_TRUE(is_builtin_name(n)) << n;
}

// An independent model of the accepted set: the fixture plus the prefix
// families and the one-byte names.
bool model_accepts(const std::set<std::string>& exact, const std::string& n) {
    // rfind with position 0 can match only at the start, so "xfs_" is no family member, while the
    // bare prefix "fs_" is.
    for (const char* p : {"daw_", "fs_", "dlg_", "st_", "px_", "body_", "video_"}) {
        if (n.rfind(p, 0) == 0) return true;
    }
    // An empty string passes this line and is refused by the set, which holds nothing shorter than
    // two bytes.
    if (n.size() == 1) return (n[0] >= '0' && n[0] <= '9') || (n[0] >= 'a' && n[0] <= 'z');
    return exact.count(n) > 0;
}

// Bytes of multi-byte UTF-8 characters lie outside both letter ranges and pass through: "aBπ"
// becomes "Abπ".
std::string flip_ascii_case(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Near misses of every exact name: shortened at either end (which also cuts
// multi-byte characters in half), lengthened, case-flipped. Whether each
// should be accepted comes from the model, since some near misses are names
// in their own right ("atan2" -> "atan").
TEST(BuiltinNames, NearMissesFollowTheModel) {
    const auto& names = fixture();
    const std::set<std::string> exact(names.begin(), names.end());
    std::size_t rejected = 0;
    for (const auto& n : names) {
        // The last variant ends in a NUL byte that counts towards the length, so a comparison that
        // stops at NUL would be caught.
        const std::vector<std::string> variants = {
            n.substr(0, n.size() - 1), n.substr(1),     n + "x",      n + "_",
            "x" + n,                   n + n.substr(0, 1), flip_ascii_case(n), n + '\0',
        };
        for (const auto& v : variants) {
            const bool want = model_accepts(exact, v);
            EXPECT_EQ(is_builtin_name(v), want) << "variant of " << n << ": " << v;
            if (!want) ++rejected;
        }
    }
    // 2050 names with 8 variants each give 16400 checks, so well over half must be refused.
    EXPECT_GT(rejected, 10000u);  // the variants are mostly real misses
}

TEST(BuiltinNames, PrefixFamilies) {
    struct Case { std::string name; bool accepted; };
    // The row with 100 letters is 104 bytes long, so the 57-byte limit of exact names doesn't bind
    // the families.
    const Case cases[] = {
        {"fs_", true},    {"st_", true},    {"px_", true},       {"daw_", true},
        {"dlg_", true},   {"body_", true},  {"video_", true},    {"daw_" + std::string(100, 'q'), true},
        {"fs_read", true}, {"px_\xe0\xb8\x81", true},            {"video_play", true},
        {"daw", false},   {"dlg", false},   {"vide", false},     {"video", false},
        {"body", false},  {"fs", false},    {"st", false},       {"px", false},
        {"Daw_", false},  {"DAW_x", false}, {"FS_", false},      {"_fs_", false},
        {"xdaw_", false}, {"fs-", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_builtin_name(c.name), c.accepted) << c.name;
}

TEST(BuiltinNames, LengthLimits) {
    EXPECT_FALSE(is_builtin_name(""));
    EXPECT_FALSE(is_builtin_name(std::string(58, 'a')));
    EXPECT_FALSE(is_builtin_name(std::string(1000, 'a')));
    // The longest exact names are 57 bytes; one more byte is a miss.
    for (const auto& n : fixture()) {
        if (n.size() == 57) {
            EXPECT_FALSE(is_builtin_name(n + "a")) << n;
        }
    }
}

TEST(BuiltinNames, OneByteNames) {
    for (int c = 0; c < 256; ++c) {
        // The count-and-char constructor makes c == 0 a one-byte string holding NUL, not an empty
        // one.
        const std::string s(1, static_cast<char>(c));
        const bool want = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(is_builtin_name(s), want) << c;
    }
}

TEST(BuiltinNames, NotableNames) {
    struct Case { const char* name; bool accepted; };
    // Case is not folded: "AABB" and "aabb" are both accepted, but the mixed spellings are not.
    // Likewise "Vec::" opens no family, although longer names starting with it are accepted.
    const Case cases[] = {
        {"AABB", true},     {"aabb", true},      {"Aabb", false},    {"aaBB", false},
        {"print", true},    {"afficher", true},  {"imprimir", true}, {"arctan2", true},
        {"len", true},      {"str", true},       {"int", true},      {"push", true},
        {"read_file", true}, {"write_file", true}, {"sleep", true},
        {"pop", false},     {"type", false},     {"assert", false},  {"now", false},
        {"ok", false},      {"bad", false},      {"stop", false},    {"spawn", false},
        {"count", false},   {"Print", false},    {"PRINT", false},   {"print ", false},
        {" print", false},  {"вывести", true},   {"форматировать", true},
        {"π", true},        {"τ", true},         {"Π", false},       {"kp*", true},
        {"Vec::from", true}, {"Vec::", false},   {"Vec::with_capacity", true},
        {"ML-KEM-768", true}, {"ML-KEM-76", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_builtin_name(c.name), c.accepted) << c.name;
}

TEST(BuiltinNames, NoEnglishKeywordIsABuiltin) {
    for (int k = 0; k < kKeywordKindCount; ++k) {
        const auto word = keyword_english(static_cast<TokenKind>(k));
        // An empty word would pass the next check unnoticed, because the empty string is no
        // builtin name.
        ASSERT_FALSE(word.empty());
        EXPECT_FALSE(is_builtin_name(word)) << word;
    }
}

}  // namespace
}  // namespace tovu::lang
