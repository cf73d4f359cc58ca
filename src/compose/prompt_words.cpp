/*
 * Turns free text into key/value pairs by running a fixed series of passes over the same request,
 * each appending to one shared list. No pass removes or replaces earlier pairs, so a key can occur
 * more than once, and the pairs follow pass order rather than the order of the request. The word
 * passes compare with lower-case literals and so need lowered input, while the chord pass reads
 * the original spelling. A second reader scans a JSON-like reply without building a tree, and a
 * small helper words the pitch range of a note list.
 */
#include "compose/prompt_words.h"

#include <algorithm>
#include <charconv>

#include "json/lenient_string.h"
#include "music/compose_steps.h"
#include "music/genre_tables.h"
#include "music/punctuation_trim.h"
#include "music/roman.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::compose {

namespace {

// Succeeds only when the whole word is a number: "8" and "+8" pass, while "", "8x", "-8" and a
// value beyond 64 bits fail. The plus is stripped by hand because from_chars does not accept one.
bool read_unsigned_word(std::string_view w, std::uint64_t& out) {
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

bool word_in(std::string_view w, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), w) != set.end();
}

// Matches inside longer words too, so "bright" is found in "brighter"; word_in compares whole
// words instead.
bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void bars_pass(const std::vector<std::string_view>& words, SpecPairs& out) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        std::uint64_t n = 0;
        if (word_in(w, {"bar", "bars", "measures"})) {
            // The count is the word before the unit, as in "8 bars"; the i > 0 test keeps the
            // look-back in range when the unit opens the request.
            if (i > 0 && read_unsigned_word(words[i - 1], n)) out.emplace_back("bars", std::to_string(n));
            continue;
        }
        // Handles number and unit in one word: "16-bar" loses "bar", then the dash, and leaves
        // "16". A word such as "crowbar" adds nothing because "crow" does not read as a number.
        if (w.size() > 3 && w.ends_with("bar")) {
            std::string_view head = w.substr(0, w.size() - 3);
            while (!head.empty() && head.back() == '-') head.remove_suffix(1);
            if (read_unsigned_word(head, n)) out.emplace_back("bars", std::to_string(n));
        }
    }
}

// Expects lower case. A letter from a to g passes alone or with one accidental, so "f#" and "bb"
// (b flat) are keys but "h" is not.
bool key_letter_word(std::string_view w) {
    if (w.empty() || w.size() > 2 || w[0] < 'a' || w[0] > 'g') return false;
    return w.size() == 1 || w[1] == '#' || w[1] == 'b';
}

// Returns whether it appended a key, which decides in read_prompt_words if a bare "minor" or
// "major" still counts as a mode. Modal names are reduced to the two scales: "d dorian" becomes "d
// minor" and "g mixolydian" becomes "g major".
bool key_pass(const std::vector<std::string_view>& words, SpecPairs& out) {
    bool found = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string_view w = words[i], next = words[i + 1];
        if (key_letter_word(w)) {
            if (word_in(next, {"min", "minor", "dorian", "aeolian", "phrygian"})) {
                out.emplace_back("key", std::string(w) + " minor");
                found = true;
            } else if (word_in(next, {"maj", "major", "ionian", "lydian", "mixolydian"})) {
                out.emplace_back("key", std::string(w) + " major");
                found = true;
            }
        }
        // Without "minor" right after the note the key becomes major, so "key of c" gives "c
        // major". For "key of a minor" this appends "a minor", and the letter test above appends
        // it again when the loop reaches "a".
        if (w == "key" && next == "of" && i + 2 < words.size() && !words[i + 2].empty() && words[i + 2].size() <= 2) {
            const bool minor = i + 3 < words.size() && words[i + 3] == "minor";
            out.emplace_back("key", std::string(words[i + 2]) + (minor ? " minor" : " major"));
            found = true;
        }
    }
    return found;
}

// Takes the longest unbroken run of roman chord symbols. It needs the request before lower-casing,
// since case carries meaning in roman numerals (V against v).
void progression_pass(std::string_view original, SpecPairs& out) {
    std::vector<std::string_view> run, best;
    auto close_run = [&] {
        // The strict comparison keeps the earlier of two equally long runs.
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    for (std::string_view piece : music::split_chord_tokens(original)) {
        piece = music::trim_edge_punctuation(piece);
        // A piece with neither a letter nor a degree sign, such as a plain "4", ends the run
        // without reaching the roman parser, so counts in the request are not taken for chords.
        const bool lettered = std::any_of(piece.begin(), piece.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }) || has(piece, "\u00b0");
        if (!piece.empty() && lettered && music::parse_roman_symbol(piece, 0, 0)) {
            run.push_back(piece);
        } else {
            close_run();
        }
    }
    // A run that reaches the end of the text has no failing piece after it, so it must be closed
    // here to be considered.
    close_run();
    // One or two symbols are too easily ordinary words, such as "I", so a progression needs at
    // least three.
    if (best.size() < 3) return;
    std::string joined;
    for (std::string_view p : best) {
        if (!joined.empty()) joined += ' ';
        joined += p;
    }
    out.emplace_back("prog", joined);
}

// Each word adds at most one pair, but different words add their own: "bass and drums" gives
// kind=bass, then kind=drums. Drum pattern names go under "pattern" and do not add a kind by
// themselves.
void kind_pass(const std::vector<std::string_view>& words, SpecPairs& out) {
    for (std::string_view w : words) {
        if (word_in(w, {"lead", "tune", "hook", "melody", "topline"})) out.emplace_back("kind", "melody");
        else if (word_in(w, {"chord", "stabs", "chords", "comping"})) out.emplace_back("kind", "chords");
        else if (word_in(w, {"bass", "bassline"})) out.emplace_back("kind", "bass");
        else if (word_in(w, {"arp", "arpeggio", "arpeggios"})) out.emplace_back("kind", "arp");
        else if (word_in(w, {"pad", "pads"})) out.emplace_back("kind", "pad");
        else if (word_in(w, {"drum", "drums", "groove", "drumbeat", "percussion"})) out.emplace_back("kind", "drums");
        else if (word_in(w, {"trap", "euclid", "boombap", "onedrop", "halftime", "breakbeat", "fourfloor"}))
            out.emplace_back("pattern", std::string(w));
        else if (w == "euclidean") out.emplace_back("pattern", "euclid");
    }
}

// Every matching word adds its own density, so "calm but busy" yields 0.2 and then 0.8.
void density_pass(const std::vector<std::string_view>& words, SpecPairs& out) {
    for (std::string_view w : words) {
        if (word_in(w, {"slow", "calm", "sparse", "simple", "minimal", "spacious"})) out.emplace_back("density", "0.2");
        else if (word_in(w, {"medium", "moderate"})) out.emplace_back("density", "0.5");
        else if (word_in(w, {"busy", "dense", "active", "driving", "energetic"})) out.emplace_back("density", "0.8");
        else if (word_in(w, {"frantic", "intense", "relentless"})) out.emplace_back("density", "0.95");
    }
}

// Contour and feel share one chain, so a word gives one or the other. Some words also count in
// other passes: "driving" sets feel here and density 0.8 in density_pass, and "swing" sets feel
// here and an amount in per_word_pass.
void contour_feel_pass(const std::vector<std::string_view>& words, SpecPairs& out) {
    for (std::string_view w : words) {
        if (word_in(w, {"rise", "rises", "rising", "climb", "climbs", "climbing", "build", "ascends", "ascending",
                        "uplifting"}))
            out.emplace_back("contour", "rise");
        else if (word_in(w, {"dark", "falls", "drops", "falling", "sinking", "descends", "descending"}))
            out.emplace_back("contour", "fall");
        else if (word_in(w, {"arch", "arching"})) out.emplace_back("contour", "arch");
        else if (word_in(w, {"wave", "wavy", "undulating"})) out.emplace_back("contour", "wave");
        else if (word_in(w, {"flat", "static", "hypnotic", "repetitive"})) out.emplace_back("contour", "flat");
        else if (word_in(w, {"swing", "swung", "gated", "legato", "offbeat", "driving", "staccato", "straight",
                             "sustained", "syncopated"}))
            out.emplace_back("feel", std::string(w));
        else if (w == "off-beat") out.emplace_back("feel", "offbeat");
    }
}

void style_pass(std::string_view lowered, SpecPairs& out) {
    std::vector<std::string_view> names = music::genre_style_names();
    // Longer names are tried first, so a style whose name contains another style's name wins over
    // the shorter one. The stable sort leaves names of equal length in table order, and the first
    // hit ends the search.
    std::stable_sort(names.begin(), names.end(), [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    for (std::string_view name : names)
        if (has(lowered, name)) {
            out.emplace_back("style", std::string(name));
            return;
        }
}

// The tests are independent ifs that look at neighbouring words: "2 octaves" reads backwards for
// the count, "arp up" reads forwards for the order. The index checks guard the first and last
// word.
void per_word_pass(const std::vector<std::string_view>& words, SpecPairs& out) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        std::uint64_t n = 0;
        if (word_in(w, {"swing", "swung", "shuffle"})) out.emplace_back("swing", "0.5");
        if (word_in(w, {"octave", "octaves"}) && i > 0 && read_unsigned_word(words[i - 1], n))
            out.emplace_back("octaves", std::to_string(n));
        if (word_in(w, {"arp", "arpeggio"}) && i + 1 < words.size() &&
            word_in(words[i + 1], {"up", "down", "updown", "random", "pingpong"}))
            out.emplace_back("order", std::string(words[i + 1]));
        if (word_in(w, {"1/4", "1/8", "1/16", "1/32"})) out.emplace_back("rate", std::string(w));
    }
}

}  // namespace

SpecPairs read_prompt_words(std::string_view text) {
    // The word list holds string views, so the lowered text is kept in a named local that outlives
    // every pass using them.
    const std::string lowered = text::utf8_to_lower(text);
    const std::vector<std::string_view> words = music::split_request_words(lowered);
    SpecPairs out;
    bars_pass(words, out);
    // A mode is added only when no full key was found. If both words occur, "minor" wins whatever
    // their order.
    if (!key_pass(words, out)) {
        if (std::find(words.begin(), words.end(), "minor") != words.end())
            out.emplace_back("mode", "minor");
        else if (std::find(words.begin(), words.end(), "major") != words.end())
            out.emplace_back("mode", "major");
    }
    progression_pass(text, out);
    kind_pass(words, out);
    density_pass(words, out);
    contour_feel_pass(words, out);
    style_pass(lowered, out);
    // High is tested before low, so a request with both gets "high". For the low case "deep" and
    // "register" may stand apart, as in "deep, warm register".
    if (has(lowered, "high register") || has(lowered, "high octave") || has(lowered, "bright"))
        out.emplace_back("range", "high");
    else if (has(lowered, "low register") || (has(lowered, "deep") && has(lowered, "register")))
        out.emplace_back("range", "low");
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        std::uint64_t n = 0;
        if (words[i] == "seed" && read_unsigned_word(words[i + 1], n)) out.emplace_back("seed", std::to_string(n));
    }
    // These spellings are phrases, so they are searched in the whole text; kind_pass only
    // recognises the single word "fourfloor".
    if (has(lowered, "four on the floor") || has(lowered, "four-on-the-floor")) out.emplace_back("pattern", "fourfloor");
    per_word_pass(words, out);
    // Chords per bar, first match wins: 0.5 means one chord lasting two bars. "slow chord" also
    // matches "slow chords".
    if (has(lowered, "one chord per bar") || has(lowered, "a chord every bar"))
        out.emplace_back("cpb", "1");
    else if (has(lowered, "two chords per bar") || has(lowered, "fast chords"))
        out.emplace_back("cpb", "2");
    else if (has(lowered, "slow chord") || has(lowered, "chord every two bars"))
        out.emplace_back("cpb", "0.5");
    return out;
}

namespace {

// A model writes "vii\u00b0" as often as "vii°", so escapes are decoded.
std::string reply_string(std::string_view s, std::size_t& i, bool& closed) {
    return json::read_lenient_string(s, i, &closed);
}

bool reply_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Expects a lower-case key and returns unknown names unchanged. As a reply key "chords" means the
// progression, whereas kind_pass reads the same word in a request as a kind of part.
std::string mapped_reply_key(std::string key) {
    if (word_in(key, {"type", "part", "role", "instrument"})) return "kind";
    if (word_in(key, {"scale", "tonality"})) return "key";
    if (word_in(key, {"chords", "progression", "chord_progression"})) return "prog";
    if (word_in(key, {"length", "num_bars", "measures"})) return "bars";
    if (key == "rhythm") return "feel";
    return key;
}

}  // namespace

// Scans for quoted strings followed by a colon and ignores braces, so prose around the JSON and
// any nesting do no harm. An object value yields no pair itself; for {"part":{"type":"bass"}} the
// scan goes on inside it and finds kind=bass.
SpecPairs parse_part_spec_text(std::string_view s) {
    SpecPairs out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            ++i;
            continue;
        }
        bool closed = false;
        std::string key = reply_string(s, i, closed);
        // An unclosed key means the reply was cut off, so the pairs gathered so far are returned.
        if (!closed) break;
        while (i < s.size() && reply_space(s[i])) ++i;
        // A string without a colon is not a key; scanning resumes right after it.
        if (i >= s.size() || s[i] != ':') continue;
        ++i;
        while (i < s.size() && reply_space(s[i])) ++i;
        if (i >= s.size()) break;
        // Stays unset for objects, true, false and null, which add no pair, while an empty string
        // or list still adds one with empty text.
        std::optional<std::string> value;
        const char c = s[i];
        if (c == '"') {
            bool value_closed = false;
            value = reply_string(s, i, value_closed);
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            // Collects characters without checking the number, so "-0.5" is kept as written and
            // 1e3 gives "1".
            const std::size_t from = i;
            while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '-' || s[i] == '.')) ++i;
            value = std::string(s.substr(from, i - from));
        } else if (c == '[') {
            ++i;
            std::string joined;
            bool first = true;
            // Joins the quoted items with spaces, so ["I","V","vi"] becomes "I V vi". Unquoted
            // items are skipped.
            while (i < s.size() && s[i] != ']') {
                if (s[i] != '"') {
                    ++i;
                    continue;
                }
                bool item_closed = false;
                std::string item = reply_string(s, i, item_closed);
                if (!item_closed) item.clear();
                if (!first) joined += ' ';
                joined += item;
                first = false;
            }
            if (i < s.size()) ++i;
            value = joined;
        }
        // The key is lower-cased but the value keeps its case, which a roman numeral progression
        // needs.
        if (value) out.emplace_back(mapped_reply_key(text::utf8_to_lower(key)), std::move(*value));
    }
    return out;
}

std::string register_phrase(const std::vector<music::TheoryNote>& notes) {
    if (notes.empty()) return "middle register";
    std::vector<std::uint8_t> keys;
    for (const auto& n : notes) keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    // Uses the median, the upper one for an even count, so a stray very high or low note hardly
    // matters. Keys 60, 64, 72, 76 pick 72, the middle register; each limit belongs to the higher
    // band.
    const int k = keys[keys.size() / 2];
    return k >= 76 ? "high register" : k >= 62 ? "middle register" : k >= 48 ? "low-middle register" : "low register";
}

}  // namespace tovu::compose
