/*
 * Turns typed lyrics into sung lines and splits their words into hyphenated syllables.
 * lyric_text_lines does the cleaning that every route shares. On the model route,
 * syllabify_user_prompt builds the request and accept_syllabified_reply cleans the reply like the
 * typed text, taking a model word only where its letters agree with the typed one. The remaining
 * words go through hyphenate_lyric_word, which is also what prepare_lyric_text relies on. Nothing
 * is remembered between calls, so the prompt and the reply check must be given the same text.
 */
#include "lyrics/lyric_text.h"

#include "lyrics/lyric_chars.h"
#include "text/text_case.h"

#include <array>

namespace tovu::lyrics {

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
}

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t nl = s.find('\n', start);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

bool aside_is_dropped(const std::string& aside) {
    std::string t(text::utf8_trim(aside));
    t = text::utf8_to_lower(t);
    // Strips x from both ends, so "x2", "2x" and "2" all reduce to digits and count as repeat
    // marks. "xx" leaves nothing and does not pass as a number.
    std::size_t a = 0, b = t.size();
    while (a < b && t[a] == 'x') ++a;
    while (b > a && t[b - 1] == 'x') --b;
    if (b > a) {
        bool digits = true;
        for (std::size_t i = a; i < b; ++i) digits = digits && t[i] >= '0' && t[i] <= '9';
        if (digits) return true;
    }
    static constexpr std::array<std::string_view, 15> kWords = {
        "chorus", "verse", "intro", "outro", "bridge", "repeat", "refrain", "hook",
        "solo", "instrumental", "interlude", "pre-chorus", "x2", "x3", "x4"};
    for (std::string_view w : kWords) {
        if (t.find(w) != std::string::npos) return true;
    }
    return false;
}

// Handles brackets and asides first, then the chord test, then the character filter. The chord
// test has to come before the filter, which would turn the "#" and "/" of "F#m G/B" into spaces.
std::string clean_line(const std::string& line) {
    std::string out;
    std::string aside;
    bool aside_open = false;
    int depth = 0;
    for (char32_t c : collect_chars(line)) {
        // Depth lets brackets nest. A "]" without a partner is swallowed, and a "[" that is never
        // closed hides the rest of its own line but not the next, because each line is cleaned
        // separately.
        if (c == '[') { ++depth; continue; }
        if (c == ']') { if (depth > 0) --depth; continue; }
        if (depth > 0) continue;
        if (c == '(') { aside_open = true; aside.clear(); continue; }
        if (c == ')' && aside_open) {
            aside_open = false;
            if (!aside_is_dropped(aside)) out += " " + aside + " ";
            continue;
        }
        if (aside_open) aside += char_to_utf8(c);
        else out += char_to_utf8(c);
    }
    if (aside_open) out += aside;
    const std::vector<std::string> words = split_words(out);
    // One chord-like word is not enough, because "A" is also an English word; "Am F" is dropped as
    // a chord line.
    if (words.size() >= 2) {
        bool all = true;
        for (const std::string& w : words) all = all && is_chord_symbol(w);
        if (all) return {};
    }
    std::string joined;
    for (const std::string& w : split_words(lyric_char_filter(out))) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    return joined;
}

// The ASCII check guards the cast: U+0161 cut down to a char would be 0x61 and pass for "a".
bool in_list(char32_t c, std::string_view list) {
    return c < 0x80 && list.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string strip_fences(std::string s) {
    const std::string fence = "```";
    for (;;) {
        std::string t(text::utf8_trim(s));
        if (t.rfind(fence, 0) == 0) { s = t.substr(3); continue; }
        if (t.size() >= 3 && t.compare(t.size() - 3, 3, fence) == 0) { s = t.substr(0, t.size() - 3); continue; }
        return t;
    }
}

std::size_t hyphen_syllables(const std::string& w) {
    std::size_t n = 0, len = 0;
    for (char c : w) {
        if (c == '-') { n += len > 0; len = 0; } else ++len;
    }
    return n + (len > 0);
}

}  // namespace

std::vector<std::string> lyric_text_lines(std::string_view text) {
    std::string s;
    // Carriage returns go first so that CRLF text leaves no stray character on a line. The
    // separators below need a space on both sides, which keeps a slash chord such as "G/B" whole.
    for (char c : text) if (c != '\r') s += c;
    replace_all(s, " / ", "\n");
    replace_all(s, " | ", "\n");
    replace_all(s, "\xE2\x80\xA8", "\n");
    std::vector<std::string> out;
    for (const std::string& line : split_lines(s)) {
        std::string sung = clean_line(line);
        if (!sung.empty()) out.push_back(std::move(sung));
    }
    return out;
}

bool is_chord_symbol(std::string_view word) {
    std::size_t a = 0, b = word.size();
    while (a < b && (word[a] == '(' || word[a] == ')')) ++a;
    while (b > a && (word[b - 1] == '(' || word[b - 1] == ')')) --b;
    std::string_view w = word.substr(a, b - a);
    if (const std::size_t slash = w.find('/'); slash != std::string_view::npos) w = w.substr(0, slash);
    if (w.empty() || w[0] < 'A' || w[0] > 'G') return false;
    std::size_t i = 1;
    if (i < w.size() && (w[i] == '#' || w[i] == 'b')) ++i;
    while (i < w.size()) {
        bool skipped = false;
        // The three-letter names are tried before single characters, since taking only the "m" of
        // "maj" would leave "aj" and fail. "Bbmaj7/D" is cut to "Bbmaj7", read as B, b, maj, 7 and
        // accepted; "Face" fails at its "a".
        for (std::string_view q : {"maj", "min", "dim", "aug", "sus", "add"}) {
            if (w.substr(i, 3) == q) { i += 3; skipped = true; break; }
        }
        if (skipped) continue;
        const char c = w[i];
        if (c == 'm' || c == 'M' || (c >= '0' && c <= '9') || c == '#' || c == '+' || c == '-') { ++i; continue; }
        return false;
    }
    return true;
}

const std::string& syllabify_prompt() {
    static const std::string kPrompt =
        "You prepare song lyrics for a singing synthesizer. Remove section labels like [Verse] and "
        "[Chorus], chord symbols and anything that is not sung. Keep one line of lyrics per line. Split "
        "every word into the syllables it is sung with, joined by hyphens, as in won-der-ful, ba-by, "
        "hel-lo, fire, love, to-geth-er. One-syllable words stay as they are. Do not change, add or drop "
        "any word. Answer with the lyrics only.";
    return kPrompt;
}

std::string syllabify_user_prompt(std::string_view text) {
    std::string s;
    for (char c : text) if (c != '\r') s += c;
    replace_all(s, " / ", "\n");
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = s.find('\n', start);
        pieces.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        // At most 80 pieces are sent, blank and label lines included. A faithful reply holds no
        // words for the rest, so accept_syllabified_reply splits those by rule.
        if (nl == std::string::npos || pieces.size() == 80) break;
        start = nl + 1;
    }
    std::string out =
        "<|user|>\n[Verse 1]\nAm       F\nWonderful tonight, my baby\n"
        "I'll hold you in the morning light (x2)\n<|assistant|>\n"
        "Won-der-ful to-night my ba-by\nI'll hold you in the morn-ing light\n<|user|>\n";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += '\n';
        out += pieces[i];
    }
    out += '\n';
    return out;
}

// The typed text alone sets the number and order of words. An extra, missing or altered word in
// the reply never removes a typed one, because each word without an acceptable candidate falls
// back to the built-in splitter.
std::string accept_syllabified_reply(std::string_view text, std::string_view reply) {
    const std::vector<std::string> lines = lyric_text_lines(text);
    const std::vector<std::string> reply_lines = lyric_text_lines(strip_fences(std::string(reply)));
    std::vector<std::string> reply_words;
    std::vector<std::vector<std::string>> reply_line_words;
    for (const std::string& l : reply_lines) {
        reply_line_words.push_back(split_words(l));
        for (const std::string& w : reply_line_words.back()) reply_words.push_back(w);
    }
    const bool same_lines = reply_lines.size() == lines.size();
    std::string out;
    std::size_t k = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += " / ";
        const std::vector<std::string> words = split_words(lines[i]);
        for (std::size_t j = 0; j < words.size(); ++j, ++k) {
            if (j) out += ' ';
            const std::string* cand = nullptr;
            // With equal line counts, words are paired within their line, so a slip in one line
            // does not shift the others. Otherwise the running index k pairs them across the whole
            // text, and an added reply word shifts all later pairs.
            if (same_lines) {
                if (j < reply_line_words[i].size()) cand = &reply_line_words[i][j];
            } else if (k < reply_words.size()) {
                cand = &reply_words[k];
            }
            // "Won-der-ful" and "wonderful" have the same key, so hyphens and capitals do not
            // count against the reply. The null test must stay first because the later ones
            // dereference cand. A split with an outer hyphen, such as "ba-by-", is turned down.
            const bool ok = cand && lyric_letters_key(*cand) == lyric_letters_key(words[j]) &&
                            hyphen_syllables(*cand) <= 8 && cand->front() != '-' && cand->back() != '-' &&
                            is_latin_word(words[j]);
            out += ok ? *cand : hyphenate_lyric_word(words[j]);
        }
    }
    return out;
}

std::string prepare_lyric_text(std::string_view text) {
    std::string out;
    for (const std::string& line : line_syllables_spaced(lyric_text_lines(text))) {
        if (!out.empty()) out += " / ";
        out += line;
    }
    return out;
}

std::vector<std::string> lyric_line_pieces(std::string_view line) {
    std::vector<std::string> out;
    for (const std::string& w : split_words(line)) out.push_back(hyphenate_lyric_word(w));
    return out;
}

std::vector<std::string> line_syllables_spaced(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string spaced;
        for (const std::string& piece : lyric_line_pieces(line)) {
            if (!spaced.empty()) spaced += ' ';
            spaced += piece;
        }
        out.push_back(std::move(spaced));
    }
    return out;
}

// Neighbours are read from the whole word, even outside [from, to), so a partial range gets the
// same flags as the full word. Anything outside a to y, including "z" and accented letters, counts
// as a consonant.
std::vector<bool> english_vowel_flags(const std::vector<char32_t>& word, std::size_t from, std::size_t to) {
    const auto vowel_or_y = [](char32_t c) { return in_list(c, "aeiouy"); };
    std::vector<bool> out;
    const std::size_t n = word.size();
    for (std::size_t j = from; j < to && j < n; ++j) {
        const char32_t ch = word[j];
        const char32_t prev = j > 0 ? word[j - 1] : 0;
        const bool last = j + 1 == n;
        const char32_t next = last ? 0 : word[j + 1];
        bool v = false;
        if (ch < 'a' || ch > 'y') v = false;
        else if (in_list(ch, "aeiou")) v = true;
        else if (ch == 'w') v = j > 0 && in_list(prev, "aeo") && (last || !vowel_or_y(next));
        else if (ch == 'y') {
            // The y is a consonant at the start of "yes", a vowel after the consonant in "my", and
            // part of the vowel pair in "day"; in "mayor" the o after it makes it a consonant
            // again.
            if (j == 0) v = false;
            else if (!(prev >= 'a' && prev <= 'u')) v = true;
            else if (in_list(prev, "aeou")) v = last || !vowel_or_y(next);
            else v = prev != 'i';
        }
        out.push_back(v);
    }
    return out;
}

std::string lyric_char_filter(std::string_view text) {
    std::string out;
    for (char32_t c : collect_chars(text)) {
        const bool keep = is_lyric_letter(c) || c == 0x2019 || is_space(c) || (c >= 9 && c <= 13) || c == ' ' ||
                          c == '\'' || c == '-' || c == '_' || c == '~';
        out += keep ? char_to_utf8(c) : std::string(" ");
    }
    return out;
}

std::vector<std::string> nonblank_trimmed_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text::utf8_trim(text.substr(start, nl - start));
        if (!line.empty()) out.emplace_back(line);
        start = nl + 1;
    }
    return out;
}

std::string hyphenate_lyric_word(std::string_view word) {
    bool any_letter = false;
    for (char32_t c : collect_chars(word)) any_letter = any_letter || is_lyric_letter(c);
    // A hyphen already in the word is taken as the wanted split, so running this over its own
    // output changes nothing.
    if (!any_letter || word.find('-') != std::string_view::npos || !is_latin_word(word)) return std::string(word);
    std::string out;
    for (const std::string& s : syllabify_english_word(word)) {
        if (!out.empty()) out += '-';
        out += s;
    }
    return out;
}

// Finds the vowel runs in the lower-case letters L, silences certain e's near the end, and cuts
// once between neighbouring runs. "wonderful" has runs at 1, 4 and 7 and cuts at 3 and 6, giving
// won, der, ful.
std::vector<std::string> syllabify_english_word(std::string_view word) {
    std::vector<char32_t> L, O;
    for (char32_t c : collect_chars(word)) if (is_lyric_letter(c)) O.push_back(c);
    for (char32_t c : collect_chars(text::utf8_to_lower(word))) if (is_lyric_letter(c)) L.push_back(c);
    // Cuts are found in L but applied to O, so the two must match in length. Where lower-casing
    // changes the number of letters, the output uses L and loses its capitals.
    if (O.size() != L.size()) O = L;
    const std::size_t n = L.size();
    if (n == 0) return {};
    if (n <= 2) return {chars_to_utf8(O)};
    std::vector<bool> v = english_vowel_flags(L, 0, n);
    auto groups = [&] {
        std::vector<std::pair<std::size_t, std::size_t>> g;  // [start, end)
        for (std::size_t i = 0; i < n;) {
            if (!v[i]) { ++i; continue; }
            std::size_t j = i;
            while (j < n && v[j]) ++j;
            g.push_back({i, j});
            i = j;
        }
        return g;
    };
    // An e may fall silent only if another vowel run is left to carry the word; this keeps the e
    // of "the".
    if (groups().size() > 1) {
        const auto aeiouy = [](char32_t c) { return in_list(c, "aeiouy"); };
        if (L[n - 1] == 'e') {
            const char32_t p = L[n - 2];
            // "love" loses its final e and stays one syllable, as does "smile", where a vowel
            // precedes the l. In "table" a consonant precedes it, so the e counts and the result
            // is ta-ble.
            const bool silent = !(p >= 'a' && p <= 'y') || (!aeiouy(p) && (p != 'l' || aeiouy(L[n - 3])));
            if (silent) v[n - 1] = false;
        } else if (L[n - 2] == 'e' && L[n - 1] == 's') {
            if (!in_list(L[n - 3], "acehijosuxyz")) v[n - 2] = false;
        } else if (L[n - 2] == 'e' && L[n - 1] == 'd') {
            // Keeps the e of "hundred", where the r follows a consonant; "cared" has a vowel
            // before the r and stays whole.
            const bool hundred = L[n - 3] == 'r' && n > 3 && !aeiouy(L[n - 4]);
            if (!in_list(L[n - 3], "adeiotuy") && !hundred) v[n - 2] = false;
        }
    }
    const auto g = groups();
    if (g.size() < 2) return {chars_to_utf8(O)};
    std::vector<std::size_t> cuts;
    for (std::size_t k = 0; k + 1 < g.size(); ++k) {
        // At least one consonant lies between two runs, so d is never 0. By default only the last
        // consonant moves to the next syllable: "baby" is cut at 2.
        const std::size_t e = g[k].second, s = g[k + 1].first, d = s - e;
        std::size_t cut = s - 1;
        if (d >= 2) {
            const std::string tail3 = d >= 3 ? chars_to_utf8(L, s - 3, s) : std::string();
            const std::string tail2 = chars_to_utf8(L, s - 2, s);
            static constexpr std::array<std::string_view, 20> kPairs = {
                "bl", "br", "cl", "cr", "dr", "fl", "fr", "gl", "gr", "pl",
                "pr", "tr", "tw", "th", "sh", "ch", "ph", "wh", "kn", "wr"};
            bool pair = false;
            for (std::string_view p : kPairs) pair = pair || tail2 == p;
            // Listed clusters move as a whole: the gap in "hundred" ends in "dr", giving hun-dred.
            // The checks on d keep a cut from reaching back into the earlier vowel run.
            if (tail3 == "thr" || tail3 == "str") cut = s - 3;
            else if (pair) cut = s - 2;
        }
        cuts.push_back(cut);
    }
    std::vector<std::string> out;
    std::size_t from = 0;
    cuts.push_back(n);
    for (std::size_t c : cuts) {
        if (c > from) out.push_back(chars_to_utf8(O, from, c));
        from = c > from ? c : from;
    }
    return out;
}

std::string lyric_letters_key(std::string_view word) {
    std::string letters;
    for (char32_t c : collect_chars(word)) if (is_lyric_letter(c)) letters += char_to_utf8(c);
    return text::utf8_to_lower(letters);
}

}  // namespace tovu::lyrics
