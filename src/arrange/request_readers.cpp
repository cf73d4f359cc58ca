/*
 * Reads bar spans, section kinds and numbers with units out of a request already split into words.
 * Bars are counted from 1 in the request and come out as a start and end in beats, four to the
 * bar, the end being where the last bar stops. Section words are reduced to one kind, and
 * label_matches_kind then looks for that kind's spellings in a label, so a kind with several
 * spellings needs them in both places.
 */
#include "arrange/request_readers.h"

#include <algorithm>

#include "assist/word_match.h"

namespace tovu::arrange {

namespace {

std::optional<double> number_of(std::string_view s) {
    double v = 0;
    if (!assist::read_decimal(s, v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::pair<double, double>> parse_bar_span(const Words& w) {
    std::size_t i = 0;
    while (i < w.size() && w[i] != "bar" && w[i] != "bars") ++i;
    if (i + 1 >= w.size()) return std::nullopt;
    const std::string& x = w[i + 1];
    // "5-8" gives beats 16 to 32. A dash with an unreadable number on either side fails the whole
    // span.
    if (const auto dash = x.find('-'); dash != std::string::npos) {
        const auto n = number_of(std::string_view(x).substr(0, dash));
        const auto m = number_of(std::string_view(x).substr(dash + 1));
        if (!n || !m) return std::nullopt;
        return std::make_pair(std::max(*n - 1, 0.0) * 4, *m * 4);
    }
    const auto n = number_of(x);
    if (!n) return std::nullopt;
    // A single bar is the fallback: "bar 5" gives 16 to 20, and so does an unreadable second
    // number. "bars 5 to 8" gives 16 to 32.
    double m = *n;
    if (i + 3 < w.size() && assist::is_one_of(w[i + 2], {"through", "until", "to"}))
        m = number_of(w[i + 3]).value_or(*n);
    else if (i + 2 < w.size())
        m = number_of(w[i + 2]).value_or(*n);
    // The larger number sets the end, so "bars 8 to 5" yields bar 8 alone, 28 to 32, and not a
    // backward span.
    return std::make_pair(std::max(*n - 1, 0.0) * 4, std::max(m, *n) * 4);
}

std::optional<std::string_view> request_section_kind(std::string_view w) {
    struct Row {
        std::string_view word, kind;
    };
    static constexpr Row kRows[] = {
        {"intro", "intro"},     {"introduction", "intro"}, {"verse", "verse"},     {"verses", "verse"},
        {"chorus", "chorus"},   {"choruses", "chorus"},    {"hook", "chorus"},     {"refrain", "chorus"},
        {"bridge", "bridge"},   {"middle8", "bridge"},     {"drop", "drop"},       {"drops", "drop"},
        {"buildup", "build"},   {"build-up", "build"},     {"break", "breakdown"}, {"breakdown", "breakdown"},
        {"outro", "outro"},     {"ending", "outro"},       {"solo", "solo"},
    };
    // The comparison is exact, so words must arrive in lower case. The returned view points at a
    // literal and stays valid after the request is gone.
    for (const Row& r : kRows)
        if (w == r.word) return r.kind;
    return std::nullopt;
}

bool words_contain_any(const Words& w, std::initializer_list<std::string_view> list) {
    return std::any_of(w.begin(), w.end(), [&](const std::string& x) { return assist::is_one_of(x, list); });
}

bool label_matches_kind(std::string_view kind, std::string_view label) {
    const std::string l = assist::lower(label);
    const auto has = [&](std::string_view part) { return l.find(part) != std::string::npos; };
    if (kind == "build") return has("build") || has("riser");
    if (kind == "outro") return has("outro") || has("ending");
    // "break" must be the whole label, otherwise one like "breakbeat" would pass for a breakdown.
    if (kind == "breakdown") return has("breakdown") || l == "break";
    if (kind == "chorus") return has("chorus") || has("hook") || has("refrain");
    if (kind == "bridge") return has("bridge") || has("middle");
    return has(kind);
}

std::optional<double> number_with_unit(const Words& w, std::initializer_list<std::string_view> units) {
    const bool bpm = std::find(units.begin(), units.end(), "bpm") != units.end();
    const bool x_unit = std::find(units.begin(), units.end(), "x") != units.end();
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Only the view is shortened; w[i] keeps its ending, which the tests below need to see
        // which unit was attached.
        std::string_view s = w[i];
        while (s.ends_with("bpm")) s.remove_suffix(3);
        while (s.ends_with("%")) s.remove_suffix(1);
        while (s.ends_with("x")) s.remove_suffix(1);
        const auto n = number_of(s);
        // A number counts only with its unit. When "bpm" is asked for, "take 2 at 120 bpm" passes
        // over the 2, because "at" follows it, and returns 120; "120bpm" works as well.
        if (!n) continue;
        if (i + 1 < w.size() && std::find(units.begin(), units.end(), w[i + 1]) != units.end()) return n;
        if (bpm && w[i].ends_with("bpm")) return n;
        if (x_unit && w[i].ends_with("x")) return n;
    }
    return std::nullopt;
}

}  // namespace tovu::arrange
