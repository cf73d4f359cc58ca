/*
 * Turns a pronunciation lexicon into a map from lower-case word to phonemes and answers syllable
 * and stress questions from it. A query goes through lookup, which brings the word into the form
 * of the map's keys; the phoneme list it finds then goes to cmu_syllabify or stress_digits. The
 * split into syllables takes its vowels from vowel_positions, shares out the consonants between
 * them with legal_onset, and gets its text from arpabet_to_ipa. The overloads without a lexicon
 * argument share the one held by cmu_dictionary.
 */
#include "lyrics/cmu_dict.h"

#include <algorithm>

#include "lyrics/lyric_chars.h"
#include "platform/environment.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

#include <array>

namespace tovu::lyrics {

namespace {

// The full dictionary is a few megabytes; anything far larger is not one.
constexpr std::size_t kMaxLexiconBytes = std::size_t{64} << 20;

// The empty string is ruled out first, because the loop alone would accept it.
bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) if (c < '0' || c > '9') return false;
    return true;
}

// Vowels are known only by their stress digit, as in AH0 or IY1, so a vowel written without one is
// handled as a consonant.
bool is_vowel_phoneme(const std::string& p) { return !p.empty() && p.back() >= '0' && p.back() <= '9'; }

// Tells whether the phonemes in [from, to) may begin a syllable; four or more never do. The empty
// range has to count as legal, because cmu_syllabify shortens the range until the answer is true
// and would otherwise run past its end.
bool legal_onset(const std::vector<std::string>& ph, std::size_t from, std::size_t to) {
    const std::size_t n = to - from;
    if (n == 0) return true;
    auto in = [](const std::string& s, std::initializer_list<std::string_view> set) {
        for (std::string_view x : set) if (s == x) return true;
        return false;
    };
    const std::string& a = ph[from];
    if (n == 1) return a != "NG";
    const std::string& b = ph[from + 1];
    if (n == 2) {
        return (a == "S" && in(b, {"F", "K", "L", "M", "N", "P", "T", "W"})) ||
               (in(a, {"B", "G", "K", "P", "F"}) && in(b, {"L", "R"})) ||
               (in(a, {"T", "D", "TH", "SH"}) && b == "R") ||
               (in(a, {"T", "D", "G", "K", "S", "TH"}) && b == "W") ||
               (in(a, {"P", "B", "F", "K", "V", "M", "HH"}) && b == "Y");
    }
    if (n == 3) return a == "S" && in(b, {"K", "P", "T"}) && in(ph[from + 2], {"L", "R", "W", "Y"});
    return false;
}

// Punctuation around the word is trimmed, but apostrophes are kept. The pointer returned leads
// into lex, so it is good only while that entry exists.
std::optional<const std::vector<std::string>*> lookup(std::string_view word, const Lexicon& lex) {
    const std::vector<char32_t> cs = collect_chars(word);
    auto keep = [](char32_t c) { return c == '\'' || text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c); };
    std::size_t a = 0, b = cs.size();
    while (a < b && !keep(cs[a])) ++a;
    while (b > a && !keep(cs[b - 1])) --b;
    std::string key = text::utf8_to_lower(chars_to_utf8(cs, a, b));
    std::string fixed;
    // A typographic apostrophe (U+2019, three bytes in UTF-8) becomes the plain one; i += 2 and
    // the loop's own step together pass its three bytes. Near the end of the key, compare sees
    // fewer bytes and simply does not match.
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key.compare(i, 3, "\xE2\x80\x99") == 0) { fixed += '\''; i += 2; }
        else fixed += key[i];
    }
    if (fixed.empty()) return std::nullopt;
    // The exact spelling is tried before trailing apostrophes are dropped, so an entry that itself
    // ends in one is still found, while singin' can fall back to an entry for singin.
    if (auto it = lex.find(fixed); it != lex.end()) return &it->second;
    while (!fixed.empty() && fixed.back() == '\'') fixed.pop_back();
    if (auto it = lex.find(fixed); it != lex.end()) return &it->second;
    return std::nullopt;
}

}  // namespace

Lexicon parse_lexicon(std::string_view text) {
    Lexicon lex;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        start = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string> tok = split_words(line);
        if (tok.size() < 2) continue;
        std::size_t first_phoneme = 1;
        // A number in the second column is the index of the pronunciation: "WORD 1 P1 P2" keeps P1
        // P2, and "WORD 2 ..." is skipped. Without that column, a bracket in the word, as in
        // WORD(2), marks a variant.
        if (all_digits(tok[1])) {
            if (tok[1] != "1") continue;
            first_phoneme = 2;
        } else if (tok[0].find('(') != std::string::npos) {
            continue;
        }
        std::string word = text::utf8_to_lower(tok[0]);
        if (lex.count(word)) continue;
        lex.emplace(std::move(word), std::vector<std::string>(tok.begin() + first_phoneme, tok.end()));
    }
    return lex;
}

Lexicon load_lexicon() {
    std::vector<std::string> candidates;
    if (auto env = platform::process_environment().get("TOVU_CMUDICT"); env && !env->empty() && text::utf8_valid(*env))
        candidates.push_back(*env);
    candidates.push_back("assets/lexicon/cmudict.txt");
    candidates.push_back("../TovuDeskX/assets/lexicon/cmudict.txt");
    // The first file that reads and is valid UTF-8 ends the search, even if no entries come out of
    // it.
    for (const std::string& path : candidates) {
        const platform::FileReadResult r = platform::read_regular_file(path, kMaxLexiconBytes);
        if (!r.ok() || !text::utf8_valid(r.bytes)) continue;
        return parse_lexicon(r.bytes);
    }
    return {};
}

const Lexicon& cmu_dictionary() {
    // A function-local static is initialised once and thread-safely, so later changes to the file
    // or the environment variable have no effect in a running process.
    static const Lexicon lex = load_lexicon();
    return lex;
}

std::string arpabet_to_ipa(std::string_view phoneme) {
    std::string_view p = phoneme;
    char digit = 0;
    if (!p.empty() && p.back() >= '0' && p.back() <= '9') {
        digit = p.back();
        p.remove_suffix(1);
    }
    struct Row { std::string_view arpa, ipa; };
    static constexpr std::array<Row, 39> kRows = {{
        {"AA", "ɑː"}, {"AE", "æ"}, {"AH", "ʌ"}, {"AO", "ɔː"}, {"AW", "aʊ"}, {"AY", "aɪ"}, {"EH", "ɛ"},
        {"ER", "ɜː"}, {"EY", "eɪ"}, {"IH", "ɪ"}, {"IY", "iː"}, {"OW", "oʊ"}, {"OY", "ɔɪ"}, {"UH", "ʊ"},
        {"UW", "uː"}, {"B", "b"}, {"CH", "tʃ"}, {"D", "d"}, {"DH", "ð"}, {"F", "f"}, {"G", "ɡ"},
        {"HH", "h"}, {"JH", "dʒ"}, {"K", "k"}, {"L", "l"}, {"M", "m"}, {"N", "n"}, {"NG", "ŋ"},
        {"P", "p"}, {"R", "ɹ"}, {"S", "s"}, {"SH", "ʃ"}, {"T", "t"}, {"TH", "θ"}, {"V", "v"},
        {"W", "w"}, {"Y", "j"}, {"Z", "z"}, {"ZH", "ʒ"}}};
    // These two must come before the table, which is searched without the stress digit: AH0 gives
    // ə here, while AH1 falls through to ʌ.
    if (digit == '0' && p == "AH") return "ə";
    if (digit == '0' && p == "ER") return "ɚ";
    for (const Row& r : kRows) if (r.arpa == p) return std::string(r.ipa);
    return {};
}

std::vector<std::uint8_t> stress_digits(const std::vector<std::string>& phonemes) {
    std::vector<std::uint8_t> out;
    for (const std::string& p : phonemes)
        if (is_vowel_phoneme(p)) out.push_back(static_cast<std::uint8_t>(p.back() - '0'));
    return out;
}

std::vector<std::size_t> vowel_positions(const std::vector<std::string>& phonemes, std::size_t first, std::size_t end) {
    std::vector<std::size_t> out;
    for (std::size_t i = first; i < end && i < phonemes.size(); ++i)
        if (is_vowel_phoneme(phonemes[i])) out.push_back(i);
    return out;
}

std::vector<std::string> syllable_ipa_texts(const std::vector<std::string>& phonemes,
                                            const std::vector<std::size_t>& boundaries) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        std::string s;
        for (std::size_t k = boundaries[i]; k < boundaries[i + 1] && k < phonemes.size(); ++k)
            s += arpabet_to_ipa(phonemes[k]);
        if (!s.empty()) out.push_back(std::move(s));
    }
    return out;
}

// Each boundary between two vowels is placed so that the later syllable gets the longest legal
// onset. For EH1 K S T R AH0 the vowels are at 0 and 5: K S T R is refused, S T R is accepted with
// k = 1, so the boundary is 2 and the result is ɛk, stɹə. Consonants before the first vowel and
// after the last stay with those vowels.
std::vector<std::string> cmu_syllabify(const std::vector<std::string>& ph) {
    const std::vector<std::size_t> vowels = vowel_positions(ph, 0, ph.size());
    if (vowels.empty()) {
        // A word without a vowel is still one (possibly silent) syllable.
        std::string s;
        for (const std::string& p : ph) s += arpabet_to_ipa(p);
        return {s};
    }
    std::vector<std::size_t> bounds{0};
    for (std::size_t v = 0; v + 1 < vowels.size(); ++v) {
        const std::size_t a = vowels[v], b = vowels[v + 1];
        std::size_t k = 0;
        while (!legal_onset(ph, a + 1 + k, b)) ++k;
        bounds.push_back(a + 1 + k);
    }
    bounds.push_back(ph.size());
    return syllable_ipa_texts(ph, bounds);
}

std::optional<std::vector<std::string>> cmu_syllables(std::string_view word, const Lexicon& lex) {
    const auto found = lookup(word, lex);
    if (!found) return std::nullopt;
    return cmu_syllabify(**found);
}

std::optional<std::vector<std::string>> cmu_syllables_of_pieces(const std::vector<std::string>& pieces,
                                                                const Lexicon& lex) {
    // Past this point wanted has at least one element, which wanted.back() relies on.
    if (pieces.empty()) return std::nullopt;
    std::string word;
    for (const std::string& piece : pieces) word += piece;
    const auto found = lookup(word, lex);
    if (!found) return std::nullopt;
    const std::vector<std::string> syllables = cmu_syllabify(**found);
    const std::size_t m = syllables.size(), n = pieces.size();
    // Each piece must get at least one syllable, and the lowering loop further down can only reach
    // m if m is not below n.
    if (m < n) return std::nullopt;
    // How many syllables each piece asks for: its vowel groups, at least one;
    // the last pieces give up or take the difference.
    std::vector<std::size_t> wanted;
    // Vowel groups are counted on ASCII letters, with y as a vowel; other bytes end a group. "ery"
    // has two groups, and "thm" has none but still asks for one.
    for (const std::string& piece : pieces) {
        std::size_t groups = 0;
        bool in_vowel = false;
        for (char c : piece) {
            const char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            const bool v = l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y';
            if (v && !in_vowel) ++groups;
            in_vowel = v;
        }
        wanted.push_back(std::max<std::size_t>(groups, 1));
    }
    std::size_t total = 0;
    for (std::size_t w : wanted) total += w;
    // Shares are lowered from the last piece backwards, never below one. With "ev" + "ery" and two
    // syllables, the wishes 1 and 2 become 1 and 1. Afterwards total is at most m, so the
    // subtraction that follows cannot wrap, and the shares add up to exactly m, which keeps at++
    // within syllables.
    for (std::size_t k = n; k-- > 0 && total > m;)
        while (wanted[k] > 1 && total > m) --wanted[k], --total;
    wanted.back() += m - total;
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t w : wanted) {
        std::string s;
        for (std::size_t i = 0; i < w; ++i) s += syllables[at++];
        out.push_back(std::move(s));
    }
    return out;
}

// One digit per vowel phoneme. A word without vowels gives an empty list here but one syllable in
// cmu_syllabify, so the two results need not be equally long.
std::optional<std::vector<std::uint8_t>> cmu_stresses(std::string_view word, const Lexicon& lex) {
    const auto found = lookup(word, lex);
    if (!found) return std::nullopt;
    return stress_digits(**found);
}

std::optional<std::vector<std::string>> cmu_syllables(std::string_view word) {
    return cmu_syllables(word, cmu_dictionary());
}
std::optional<std::vector<std::uint8_t>> cmu_stresses(std::string_view word) {
    return cmu_stresses(word, cmu_dictionary());
}

}  // namespace tovu::lyrics
