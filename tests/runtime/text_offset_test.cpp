#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/utf8.h"
#include "runtime/text_util.h"

namespace {

// The byte offset of character `pos`, stepping one sequence at a time.
std::size_t offset_by_step(const std::string& s, std::size_t pos) {
    std::size_t i = 0;
    while (pos > 0 && i < s.size()) {
        i += tovu::lang::utf8_seq_len(static_cast<unsigned char>(s[i]));
        --pos;
    }
    return i < s.size() ? i : s.size();
}

}  // namespace

// Every position of texts that mix runs of ASCII of every length with
// characters of two to four bytes and bytes that make none, past the end
// too, lands where stepping one sequence at a time lands.
TEST(TextOffset, EveryPositionLandsWhereSteppingLands) {
    const std::vector<std::string> pieces = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "\x80", "\xC3", "\xFF"};
    for (std::size_t run = 0; run < 20; ++run)
        for (const std::string& p : pieces) {
            const std::string s = std::string(run, 'a') + p + std::string(run / 2 + 9, 'b') + p + std::string(run, 'c');
            for (std::size_t pos = 0; pos < s.size() + 3; ++pos)
                EXPECT_EQ(tovu::runtime::utf8_offset(s, pos), offset_by_step(s, pos)) << run << " " << pos;
        }
}
