/*
 * Small stateless helpers that turn lists of notes, times, words or indices into other lists.
 * Those with an `out` parameter append to it and keep what it already holds. Template coverage is
 * layered: a span's name maps to a section kind, then kind and name are matched against the
 * template's words, and the span's length is checked as well.
 */
#include "music/step_copies.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tovu::music {

void cycle_order_over_slots(const std::vector<std::uint64_t>& order, std::uint64_t n, std::uint64_t a, std::uint64_t b,
                            std::vector<std::uint64_t>& out) {
    if (b <= a || n == 0) return;
    // Slots a to b - 1: order {5, 7} with n = 3 over slots 0 to 6 appends 5, 7, 5, 7.
    for (std::uint64_t i = a; i < b; ++i) {
        const std::uint64_t at = i % n;
        // An order shorter than n has no entry there; the slot is skipped.
        if (at < order.size()) out.push_back(order[at]);
    }
}

void note_grid_positions(const std::vector<TheoryNote>& notes, std::vector<std::int64_t>& out) {
    for (const TheoryNote& n : notes) {
        const double v = std::round(n.start * 8.0);
        // Converting NaN or an out-of-range double to an integer is undefined, so these cases are
        // settled before the cast.
        if (std::isnan(v)) out.push_back(0);
        else if (v >= 9223372036854775807.0) out.push_back(std::numeric_limits<std::int64_t>::max());
        else if (v <= -9223372036854775808.0) out.push_back(std::numeric_limits<std::int64_t>::min());
        else out.push_back(static_cast<std::int64_t>(v));
    }
}

void note_text_lines(const std::vector<TheoryNote>& notes, std::vector<std::string>& out) {
    char buf[128];
    for (const TheoryNote& n : notes) {
        std::snprintf(buf, sizeof buf, "%.3f,%.3f,%u,%.2f", n.start, n.length, static_cast<unsigned>(n.key), n.weight);
        out.emplace_back(buf);
    }
}

bool next_interior_time(const std::vector<double>& times, std::size_t& pos, double limit) {
    while (pos < times.size()) {
        // pos also moves past rejected times; on true the accepted one is times[pos - 1].
        const double t = times[pos++];
        if (0.01 < t && t < limit - 0.01) return true;
    }
    return false;
}

std::string_view recipe_section_of_word(std::string_view w) {
    if (w == "intro" || w == "break" || w == "bridge" || w == "breakdown" || w == "interlude") return "low";
    if (w == "pre" || w == "rise" || w == "build" || w == "buildup" || w == "prechorus" || w == "pre-chorus")
        return "build";
    if (w == "drop" || w == "hook" || w == "drop2" || w == "final" || w == "chorus") return "drop";
    if (w == "end" || w == "outro") return "out";
    // Matching is exact and case-sensitive, so "Intro" also lands here.
    return "mid";
}

bool template_covers_section(const std::vector<std::string>& words, const TimedSpan& span) {
    const std::string_view kind = recipe_section_of_word(span.name);
    for (const std::string& w : words)
        if (w == "any" || w == kind || w == span.name) return true;
    return false;
}

std::vector<bool> spans_covered_by_template(const std::vector<std::string>& words, const std::vector<TimedSpan>& spans) {
    std::vector<bool> out;
    for (const TimedSpan& s : spans) out.push_back(template_covers_section(words, s) && s.end - s.start >= 0.05);
    return out;
}

std::vector<char32_t> section_letters(const std::vector<std::uint64_t>& groups) {
    std::vector<char32_t> out;
    // Groups 0 to 24 give A to Y; all higher ones share Z.
    for (std::uint64_t k : groups) out.push_back(k < 25 ? static_cast<char32_t>(U'A' + k) : U'Z');
    return out;
}

}  // namespace tovu::music
