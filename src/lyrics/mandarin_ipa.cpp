/*
 * Converts Mandarin syllables to IPA through lookup tables. mandarin_to_ipa walks the text and
 * sends ideograph readings and typed pinyin alike through pinyin_to_ipa, which normalises the
 * spelling, divides it into initial and final and joins their readings. Typed text gathers in a
 * pending string that flush_pinyin_text has to empty before an ideograph is added, or the
 * syllables would come out of order. A final that the tables do not hold is read by latin_to_ipa.
 */
#include "lyrics/mandarin_ipa.h"

#include "lyrics/lyric_chars.h"
#include "lyrics/lyric_script.h"

#include <string_view>

namespace tovu::lyrics {

namespace {

struct Row { std::string_view from, to; };

constexpr Row kMandarinIpaInitials[] = {{"zh", "ʈʂ"}, {"ch", "ʈʂʰ"}, {"sh", "ʂ"}, {"b", "p"}, {"p", "pʰ"}, {"m", "m"},
                             {"f", "f"},   {"d", "t"},    {"t", "tʰ"}, {"n", "n"}, {"l", "l"},  {"g", "k"},
                             {"k", "kʰ"},  {"h", "x"},    {"j", "tɕ"}, {"q", "tɕʰ"}, {"x", "ɕ"}, {"r", "ɻ"},
                             {"z", "ts"},  {"c", "tsʰ"},  {"s", "s"}};

// Syllables without an initial consonant, respelled as finals. They are matched before the general
// w and y rules, which would turn "yu" into "iu" and read it as "jou" instead of "y".
constexpr Row kWhole[] = {{"yu", "v"},   {"yi", "i"},    {"wu", "u"},     {"yan", "ian"},
                          {"yue", "ve"}, {"yun", "vn"},  {"wen", "un"},   {"wei", "ui"},
                          {"you", "iu"}, {"yuan", "van"}, {"weng", "ueng"}, {"yong", "iong"}};

// "i" and "o" are absent because their reading depends on the initial; final_ipa settles them
// before it looks here.
constexpr Row kMandarinIpaFinals[] = {
    {"a", "a"},     {"e", "ɤ"},     {"u", "u"},     {"v", "y"},     {"ai", "ai"},   {"ei", "ei"},
    {"ao", "au"},   {"ou", "ou"},   {"an", "an"},   {"er", "əɻ"},   {"ia", "ja"},   {"ie", "je"},
    {"iu", "jou"},  {"in", "in"},   {"ua", "wa"},   {"uo", "wo"},   {"ui", "wei"},  {"un", "wən"},
    {"ve", "ɥe"},   {"vn", "yn"},   {"en", "ən"},   {"ang", "aŋ"},  {"eng", "əŋ"},  {"ong", "ʊŋ"},
    {"iao", "jau"}, {"ian", "jɛn"}, {"ing", "iŋ"},  {"uai", "wai"}, {"uan", "wan"}, {"van", "ɥɛn"},
    {"iang", "jaŋ"}, {"iong", "jʊŋ"}, {"uang", "waŋ"}, {"ueng", "wəŋ"}};

// ü in any tone becomes "v", the spelling the final table uses, so "lǜ4" turns into "lv" and stays
// distinct from "lu".
std::string normalise(std::string_view syllable) {
    std::string out;
    for (char32_t c : collect_chars(syllable)) {
        switch (c) {
            case U'à': case U'á': case U'ā': case U'ǎ': out += 'a'; break;
            case U'è': case U'é': case U'ē': case U'ě': out += 'e'; break;
            case U'ì': case U'í': case U'ī': case U'ǐ': out += 'i'; break;
            case U'ò': case U'ó': case U'ō': case U'ǒ': out += 'o'; break;
            case U'ù': case U'ú': case U'ū': case U'ǔ': out += 'u'; break;
            case U'ü': case U'ǖ': case U'ǘ': case U'ǚ': case U'ǜ': out += 'v'; break;
            case '\'': case '1': case '2': case '3': case '4': case '5': break;
            default:
                if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
                else out += char_to_utf8(c);
        }
    }
    return out;
}

std::string final_ipa(std::string_view initial, std::string_view fin) {
    if (fin.empty()) return {};
    if (fin == "i") {
        for (std::string_view z : {"z", "c", "s", "r", "zh", "ch", "sh"}) if (initial == z) return "ɨ";
        return "i";
    }
    if (fin == "o") {
        for (std::string_view b : {"b", "p", "m", "f"}) if (initial == b) return "wo";
        return "o";
    }
    for (const Row& r : kMandarinIpaFinals) if (r.from == fin) return std::string(r.to);
    return latin_to_ipa(fin);
}

}  // namespace

std::string pinyin_to_ipa(std::string_view syllable) {
    const std::string s = normalise(syllable);
    if (s.empty()) return {};
    std::string initial, fin;
    bool whole = false;
    for (const Row& r : kWhole) {
        if (r.from == s) { fin = r.to; whole = true; break; }
    }
    if (!whole) {
        if (s[0] == 'w') fin = "u" + s.substr(1);
        else if (s[0] == 'y') fin = "i" + s.substr(1);
        else {
            // Two-letter initials are tried first, or "zhong" would be cut into "z" and "hong".
            // "zhong1" gives "zh" and "ong", hence "ʈʂʊŋ".
            if (s.size() > 1 && (s.rfind("zh", 0) == 0 || s.rfind("ch", 0) == 0 || s.rfind("sh", 0) == 0))
                initial = s.substr(0, 2);
            else if (std::string_view("bcdfghjklmnpqrstxz").find(s[0]) != std::string_view::npos)
                initial = s.substr(0, 1);
            fin = s.substr(initial.size());
            // After j, q and x, pinyin writes ü as u: "xue" becomes x plus "ve" and reads "ɕɥe".
            // The "iu" of "jiu" begins with i and is untouched.
            if ((initial == "j" || initial == "q" || initial == "x") && !fin.empty() && fin[0] == 'u') fin[0] = 'v';
        }
    }
    std::string out;
    for (const Row& r : kMandarinIpaInitials) if (r.from == initial) { out = r.to; break; }
    return out + final_ipa(initial, fin);
}

void flush_pinyin_text(std::string& pending, std::vector<std::string>& out) {
    std::string piece;
    for (char32_t c : collect_chars(pending)) {
        // An apostrophe parts syllables, as in "xi'an". Syllables typed without a separator are
        // not parted and reach pinyin_to_ipa as one piece.
        if (is_space(c) || c == '\'') {
            if (!piece.empty()) out.push_back(pinyin_to_ipa(piece));
            piece.clear();
        } else {
            piece += char_to_utf8(c);
        }
    }
    if (!piece.empty()) out.push_back(pinyin_to_ipa(piece));
    pending.clear();
}

std::string mandarin_to_ipa(std::string_view text) {
    std::vector<std::string> list;
    std::string pending;
    for (char32_t c : collect_chars(text)) {
        if (is_cjk(c)) {
            flush_pinyin_text(pending, list);
            if (const auto py = hanzi_pinyin(c)) list.push_back(pinyin_to_ipa(*py));
        } else {
            pending += char_to_utf8(c);
        }
    }
    flush_pinyin_text(pending, list);
    std::string out;
    for (const std::string& s : list) {
        // A piece such as "3" normalises to nothing; skipping it avoids a doubled hyphen.
        if (s.empty()) continue;
        if (!out.empty()) out += '-';
        out += s;
    }
    return out;
}

}  // namespace tovu::lyrics
