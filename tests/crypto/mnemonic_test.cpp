// BIP-39 English recovery phrases: the embedded list is the published one,
// the reference vectors, round trips and the parse faults.
#include <gtest/gtest.h>

#include <algorithm>

#include "crypto/mnemonic.h"
#include "crypto/sha2.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

namespace {

// The result holds views into s, so the string passed in must outlive the words. Two spaces in a
// row would give an empty word, while one trailing space adds nothing.
std::vector<std::string_view> split(const std::string& s) {
    std::vector<std::string_view> out;
    std::string_view v(s);
    while (!v.empty()) {
        auto sp = v.find(' ');
        out.push_back(v.substr(0, sp));
        // npos + 1 wraps to 0, so without this break the last word would be pushed again without
        // end.
        if (sp == std::string_view::npos) break;
        v.remove_prefix(sp + 1);
    }
    return out;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

TEST(Mnemonic, EmbeddedListIsTheBip39EnglishList) {
    auto words = bip39_english();
    ASSERT_EQ(words.size(), 2048u);
    std::string file;
    // The digest covers the list as a text file with one word per line, so the last word needs its
    // newline as well.
    for (auto w : words) file.append(w).push_back('\n');
    EXPECT_EQ(testvec::hex(sha256(file).data(), 32),
              "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
}

// Vectors of the BIP-39 reference implementation (256-bit entropy).
TEST(Mnemonic, ReferenceVectors) {
    const struct {
        std::uint8_t fill;
        const char* phrase;
    } cases[] = {
        {0x00, "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
               "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon art"},
        {0x7f, "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful "
               "legal winner thank year wave sausage worth title"},
        {0x80, "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor "
               "acoustic avoid letter advice cage absurd amount doctor acoustic bless"},
        {0xff, "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote"},
    };
    // 32 bytes are 256 bits; 8 checksum bits make 264, which is 24 words of 11 bits. The last word
    // mixes 3 entropy bits with the checksum, which is why it breaks the repeating pattern of the
    // others.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> entropy(32, c.fill);
        auto words = mnemonic_from_entropy(entropy);
        ASSERT_TRUE(words);
        EXPECT_EQ(join(*words), c.phrase);
        const std::string phrase = c.phrase;
        auto parsed = mnemonic_to_entropy(split(phrase));
        EXPECT_EQ(parsed.fault, MnemonicFault::none);
        EXPECT_EQ(std::vector<std::uint8_t>(parsed.entropy.begin(), parsed.entropy.end()), entropy);
    }
    // 128-bit entropy of the same reference list.
    auto twelve = mnemonic_from_entropy(std::vector<std::uint8_t>(16, 0x7f));
    ASSERT_TRUE(twelve);
    EXPECT_EQ(join(*twelve), "legal winner thank year wave sausage worth useful legal winner thank yellow");
}

TEST(Mnemonic, Faults) {
    // 31 bytes are not a whole number of 32-bit groups; 12 bytes are, but fall below the 128-bit
    // minimum.
    EXPECT_FALSE(mnemonic_from_entropy(std::vector<std::uint8_t>(31, 0)));
    EXPECT_FALSE(mnemonic_from_entropy(std::vector<std::uint8_t>(12, 0)));
    const std::string good = "legal winner thank year wave sausage worth useful legal winner thank year wave sausage "
                             "worth useful legal winner thank year wave sausage worth title";
    auto words = split(good);
    // Both words stay in the list and the count stays 24, so only the checksum can show the swap.
    std::swap(words[0], words[1]);
    EXPECT_EQ(mnemonic_to_entropy(words).fault, MnemonicFault::checksum);
    words = split(good);
    words[4] = "wavy";
    auto r = mnemonic_to_entropy(words);
    EXPECT_EQ(r.fault, MnemonicFault::unknown_word);
    EXPECT_EQ(r.word, 4u);
    words[4] = "Wave";
    EXPECT_EQ(mnemonic_to_entropy(words).fault, MnemonicFault::unknown_word);
    // words[4] is still "Wave" here, so this also fixes the order of the checks: the count is
    // judged before the words.
    words.resize(23);
    EXPECT_EQ(mnemonic_to_entropy(words).fault, MnemonicFault::bad_word_count);
    // r is still the result for "wavy": a failed parse hands out no entropy.
    EXPECT_TRUE(r.entropy.empty());
}
