/*
 * Picks bar spans, section kinds, numbers with units and stored ruler tags out of words and text.
 * The word readers compare exactly and expect lowercase input, while ruler labels are lowercased
 * here before the test. Readers that find nothing usable return an empty optional or list, so
 * callers decide on the fallback. Bars are counted from 1 in the words and turned into beats from
 * 0, four to a bar.
 */
#include "songan/request_phrases.h"

#include <algorithm>

#include "daw/project/model.h"
#include "json/number_text.h"
#include "text/text_case.h"
#include "text/ascii_trim.h"

namespace tovu::songan {

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::optional<std::pair<double, double>> parse_bar_span(const std::vector<std::string>& words) {
    std::size_t at = words.size();
    // The first "bar" or "bars" decides; later ones are not tried, even when no number follows the
    // first.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == "bar" || words[i] == "bars") {
            at = i;
            break;
        }
    // Covers both a missing keyword, where the index stays at the list's size, and a keyword that
    // is the last word.
    if (at + 1 >= words.size()) return std::nullopt;
    const std::string& w = words[at + 1];
    // The joined form: "9-16" splits at the first dash into 9 and 16, giving beats (9 - 1) * 4 =
    // 32 to 16 * 4 = 64.
    if (const auto dash = w.find('-'); dash != std::string::npos) {
        const auto n = json::parse_decimal(std::string_view(w).substr(0, dash));
        const auto m = json::parse_decimal(std::string_view(w).substr(dash + 1));
        if (!n || !m) return std::nullopt;
        return std::make_pair(std::max(*n - 1, 0.0) * 4, *m * 4);
    }
    const auto n = json::parse_decimal(w);
    if (!n) return std::nullopt;
    // The end defaults to the start, so an unreadable second word leaves a one-bar span: "bar 5
    // louder" is beats 16 to 20.
    double m = *n;
    const std::size_t rest = words.size() - (at + 2);
    if (rest >= 2 && (words[at + 2] == "through" || words[at + 2] == "until" || words[at + 2] == "to")) {
        m = json::parse_decimal(words[at + 3]).value_or(*n);
    } else if (rest >= 1) {
        m = json::parse_decimal(words[at + 2]).value_or(*n);
    }
    // Bar 0 starts at beat 0 instead of before the song, and an end before the start shrinks to
    // one bar: "bars 9 to 4" is beats 32 to 36.
    return std::make_pair(std::max(*n - 1, 0.0) * 4, std::max(m, *n) * 4);
}

// The returned view points at a string literal, so it outlives the word passed in.
std::optional<std::string_view> section_kind_of_word(std::string_view word) {
    struct Row {
        std::string_view word, kind;
    };
    static constexpr Row kRows[] = {
        {"intro", "intro"},       {"introduction", "intro"}, {"verse", "verse"},   {"verses", "verse"},
        {"chorus", "chorus"},     {"choruses", "chorus"},    {"hook", "chorus"},   {"refrain", "chorus"},
        {"bridge", "bridge"},     {"middle8", "bridge"},     {"drop", "drop"},     {"drops", "drop"},
        {"buildup", "build"},     {"build-up", "build"},     {"break", "breakdown"}, {"breakdown", "breakdown"},
        {"outro", "outro"},       {"ending", "outro"},       {"solo", "solo"},
    };
    for (const auto& row : kRows)
        if (row.word == word) return row.kind;
    return std::nullopt;
}

bool words_contain_any(const std::vector<std::string>& words, const std::vector<std::string_view>& any) {
    for (const auto& w : words)
        for (std::string_view a : any)
            if (w == a) return true;
    return false;
}

// Looks for the kind anywhere in the label, so "Pre-Chorus" also counts as a chorus. The bare word
// "break" must be the whole label to mean a breakdown. An empty kind matches every label.
bool label_matches_kind(std::string_view kind, std::string_view label) {
    const std::string low = text::utf8_to_lower(label);
    const auto has = [&](std::string_view part) { return low.find(part) != std::string::npos; };
    if (kind == "build") return has("build") || has("riser");
    if (kind == "outro") return has("outro") || has("ending");
    if (kind == "breakdown") return has("breakdown") || low == "break";
    if (kind == "chorus") return has("chorus") || has("hook") || has("refrain");
    if (kind == "bridge") return has("bridge") || has("middle");
    return has(kind);
}

// The pointers refer into the list passed in and are valid only while that list lives and is not
// resized.
std::vector<const feel::SectionSpan*> sections_matching_word(const std::vector<feel::SectionSpan>& sections,
                                                             std::string_view word) {
    std::vector<const feel::SectionSpan*> out;
    for (const feel::SectionSpan& s : sections)
        if (section_word_test(s.name, word)) out.push_back(&s);
    return out;
}

std::optional<double> number_with_unit(const std::vector<std::string>& words,
                                       const std::vector<std::string_view>& units) {
    const bool bpm_unit = std::find(units.begin(), units.end(), "bpm") != units.end();
    const bool x_unit = std::find(units.begin(), units.end(), "x") != units.end();
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Glued suffixes are stripped from a view so the digits parse; the checks below look at
        // the untouched word, which still shows its unit. A glued percent sign is removed but does
        // not count as a unit.
        std::string_view w = words[i];
        while (ends_with(w, "bpm")) w.remove_suffix(3);
        while (ends_with(w, "%")) w.remove_suffix(1);
        while (ends_with(w, "x")) w.remove_suffix(1);
        const auto number = json::parse_decimal(w);
        if (!number) continue;
        // A number without a fitting unit does not end the search: in "take 2 at 90 bpm" the 2 is
        // passed over and 90 is returned.
        if (i + 1 < words.size() && std::find(units.begin(), units.end(), words[i + 1]) != units.end()) return number;
        if (bpm_unit && ends_with(words[i], "bpm")) return number;
        if (x_unit && ends_with(words[i], "x")) return number;
    }
    return std::nullopt;
}

std::vector<RulerSection> parse_ruler_sections(std::string_view stored) {
    std::vector<RulerSection> out;
    std::size_t pos = 0;
    // The bound is inclusive so the step past the last piece ends the loop; a trailing ";" only
    // adds an empty piece, which is skipped below.
    while (pos <= stored.size()) {
        std::size_t end = stored.find(';', pos);
        if (end == std::string_view::npos) end = stored.size();
        const std::string_view piece = stored.substr(pos, end - pos);
        pos = end + 1;
        const auto c1 = piece.find(':');
        const auto c2 = c1 == std::string_view::npos ? c1 : piece.find(':', c1 + 1);
        // Exactly two colons are required, so a name containing a colon drops its piece.
        // "0:16:intro" becomes intro from 0 to 16.
        if (c2 == std::string_view::npos || piece.find(':', c2 + 1) != std::string_view::npos) continue;
        const auto start = json::parse_decimal(text::ascii_trim(piece.substr(0, c1)));
        const auto stop = json::parse_decimal(text::ascii_trim(piece.substr(c1 + 1, c2 - c1 - 1)));
        if (!start || !stop) continue;
        out.push_back({std::string(text::ascii_trim(piece.substr(c2 + 1))), *start, *stop});
    }
    return out;
}

std::vector<RulerSection> ruler_sections(const daw::Project& project) {
    // The first "sections" entry wins; a project without one has no tags.
    for (const auto& [key, value] : project.meta)
        if (key == "sections") return parse_ruler_sections(value);
    return {};
}

}  // namespace tovu::songan
