/*
 * Splits each precomposed Hangul syllable into initial, vowel and final by arithmetic on its code
 * point, then looks the three up in IPA tables. A second pass adjusts each block by its
 * neighbours, which is why all blocks are collected first.
 */
#include "lyrics/hangul_ipa.h"

#include "lyrics/lyric_chars.h"

#include <vector>

namespace tovu::lyrics {

namespace {

constexpr const char* kInitials[19] = {"k", "k͈", "n", "t", "t͈", "ɾ", "m", "p", "p͈", "s",
                                       "s͈", "",  "tɕ", "t͈ɕ", "tɕʰ", "kʰ", "tʰ", "pʰ", "h"};
constexpr const char* kVowels[21] = {"a", "ɛ", "ja", "jɛ", "ʌ", "e", "jʌ", "je", "o", "wa", "wɛ",
                                     "we", "jo", "u", "wʌ", "we", "wi", "ju", "ɯ", "ɰi", "i"};
constexpr const char* kFinals[28] = {"",  "k̚", "k̚", "k̚", "n", "n", "n", "t̚", "l", "k̚", "m", "p̚", "t̚", "t̚",
                                     "p̚", "l", "m", "p̚", "p̚", "t̚", "t̚", "ŋ", "t̚", "t̚", "k̚", "t̚", "p̚", "t̚"};
constexpr int kIeung = 11;

struct Block { int l, v, t; };

std::string carried(const std::string& f) {
    if (f == "l") return "ɾ";
    if (f == "k̚") return "g";
    if (f == "t̚") return "d";
    if (f == "p̚") return "b";
    return f;
}

const char* voiced(int l) {
    switch (l) {
        case 0: return "g";
        case 3: return "d";
        case 7: return "b";
        case 12: return "dʑ";
        default: return nullptr;
    }
}

}  // namespace

std::string hangul_to_ipa(std::string_view text) {
    std::vector<Block> bs;
    for (char32_t c : collect_chars(text)) {
        // Other characters are dropped without a trace, so the blocks on either side of a space
        // count as neighbours.
        if (c < 0xAC00 || c > 0xD7A3) continue;
        const int s = static_cast<int>(c - 0xAC00);
        // There are 588 = 21 * 28 blocks per initial. For U+D55C, s is 10588, giving initial 18,
        // vowel 0 and final 4: "han".
        bs.push_back({s / 588, (s % 588) / 28, s % 28});
    }
    std::string out;
    for (std::size_t k = 0; k < bs.size(); ++k) {
        const Block& b = bs[k];
        std::string initial = kInitials[b.l];
        if (k > 0 && bs[k - 1].t == 0) {
            if (const char* v = voiced(b.l)) initial = v;
        }
        std::string final_sound = kFinals[b.t];
        // The final moves in two halves: this line adds it to the silent initial, and the next one
        // clears it from the block before. Both conditions must stay in step, or the sound is
        // doubled or lost.
        if (k > 0 && b.l == kIeung && bs[k - 1].t != 0) initial = carried(kFinals[bs[k - 1].t]);
        if (b.t != 0 && k + 1 < bs.size() && bs[k + 1].l == kIeung) final_sound.clear();
        if (k) out += '-';
        out += initial + kVowels[b.v] + final_sound;
    }
    return out;
}

}  // namespace tovu::lyrics
