/*
 * Scores lyrics against a small word list and derives playing values from the resulting Mood.
 * mood_of_text splits a text into runs of letters and sums the hits, while emotion_word_index
 * trims and scores a single word; both lowercase their input and share lookup. The section-name
 * mapping gives the arc planner its six canonical names, and the last two functions turn a Mood
 * into a note count and three levels.
 */
#include "assist/emotion_words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "assist/word_match.h"
#include "text/text_case.h"
#include "text/utf8.h"
#include "platform/number_cast.h"

namespace tovu::assist {

namespace {

struct Entry {
    std::string_view word;
    float valence, energy;
};

// No entry is a prefix of another, so the order doesn't matter now. A new "lovely" placed after
// "love" would never be reached. The array size must match the list too: a spare entry has an
// empty word, which is a prefix of every long word.
constexpr std::array<Entry, 40> kLexicon{{
    {"love", 0.6f, 0.1f},    {"light", 0.4f, 0.0f},   {"alive", 0.6f, 0.4f},  {"tonight", 0.2f, 0.3f},
    {"dance", 0.5f, 0.5f},   {"fly", 0.4f, 0.3f},     {"free", 0.6f, 0.3f},   {"shine", 0.5f, 0.2f},
    {"smile", 0.6f, 0.1f},   {"home", 0.3f, -0.1f},   {"sun", 0.4f, 0.1f},    {"dream", 0.2f, -0.1f},
    {"hope", 0.5f, 0.1f},    {"forever", 0.3f, 0.1f}, {"fire", 0.1f, 0.6f},   {"run", 0.0f, 0.5f},
    {"fight", -0.2f, 0.7f},  {"rise", 0.3f, 0.5f},    {"burn", -0.1f, 0.6f},  {"scream", -0.3f, 0.8f},
    {"alone", -0.6f, -0.2f}, {"cry", -0.6f, 0.1f},    {"tears", -0.6f, 0.0f}, {"dark", -0.5f, 0.0f},
    {"cold", -0.4f, -0.1f},  {"lost", -0.5f, 0.0f},   {"goodbye", -0.5f, -0.1f}, {"broken", -0.6f, 0.1f},
    {"pain", -0.6f, 0.3f},   {"rain", -0.3f, -0.1f},  {"night", -0.1f, 0.0f}, {"fall", -0.3f, 0.1f},
    {"gone", -0.5f, -0.2f},  {"miss", -0.5f, -0.1f},  {"hurt", -0.6f, 0.2f},  {"die", -0.7f, 0.2f},
    {"empty", -0.6f, -0.3f}, {"sorry", -0.4f, -0.2f}, {"quiet", -0.1f, -0.4f}, {"sleep", 0.0f, -0.5f},
}};

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c >= 0xAA && text::is_unicode_alphabetic(c);
}

std::optional<Mood> lookup(std::string_view w) {
    if (w.empty()) return std::nullopt;
    for (const auto& e : kLexicon) {
        // Five bytes or more match by prefix, so "dreaming" scores as "dream"; shorter words must
        // be equal, so "runs" doesn't score as "run".
        const bool hit = w.size() >= 5 ? w.starts_with(e.word) : w == e.word;
        if (hit) return Mood{e.valence, e.energy};
    }
    return std::nullopt;
}

}  // namespace

Mood mood_of_text(std::string_view text) {
    const std::string low = lower(text);
    float sv = 0, se = 0;
    std::size_t n = 0;
    std::size_t i = 0, word_from = 0;
    bool in_word = false;
    auto close = [&](std::size_t end) {
        if (auto m = lookup(std::string_view(low).substr(word_from, end - word_from))) {
            sv += m->valence;
            se += m->energy;
            ++n;
        }
    };
    while (i < low.size()) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(low, i);
        if (is_letter(c)) {
            if (!in_word) word_from = at;
            in_word = true;
        } else if (in_word) {
            close(at);
            in_word = false;
        }
    }
    if (in_word) close(low.size());
    if (n == 0) return {};
    // Dividing by the root of the hit count lets repeated words add up, but ever more slowly: one
    // "love" gives 0.6 * 0.5 = 0.3, and two give 1.2 * 0.354 = 0.42, clamped to 0.4.
    const float k = 0.5f / std::sqrt(static_cast<float>(n));
    return Mood{std::clamp(sv * k, -0.4f, 0.4f), std::clamp(se * k, -0.4f, 0.4f)};
}

std::optional<Mood> emotion_word_index(std::string_view word) {
    const std::string low = lower(word);
    const std::string_view w = low;
    std::size_t first = w.size(), last = 0;
    std::size_t i = 0;
    while (i < w.size()) {
        const std::size_t at = i;
        if (is_letter(text::utf8_decode(w, i))) {
            first = std::min(first, at);
            last = i;
        }
    }
    // True when no letter was found. Otherwise only the outer non-letters are cut: "(Fire!)"
    // becomes "fire", while "don't" keeps its apostrophe.
    if (first >= last) return std::nullopt;
    return lookup(w.substr(first, last - first));
}

// Matching is exact, so callers pass a lowercase single name; whatever isn't listed, "chorus 2"
// included, becomes a verse.
std::string_view canonical_section_name(std::string_view w) {
    if (w == "intro") return "intro";
    if (is_one_of(w, {"pre", "rise", "build", "buildup", "prechorus", "pre-chorus"})) return "pre";
    if (is_one_of(w, {"chorus", "drop", "hook", "final", "drop2", "climax"})) return "chorus";
    if (is_one_of(w, {"bridge", "break", "breakdown", "interlude"})) return "bridge";
    if (w == "outro" || w == "end") return "outro";
    return "verse";
}

bool is_bridge_section(std::string_view word) { return canonical_section_name(word) == "bridge"; }

std::uint32_t mood_note_count(Mood m, std::uint32_t n) {
    // Bright, excited moods thin the notes, down to 40 percent: valence and energy of 0.4 give f =
    // 0.68, so 8 notes become 5. With this argument order a NaN mood yields 0.4.
    const double f = std::min(1.0, std::max(0.4, 1.0 - 0.3 * m.valence - 0.5 * m.energy));
    std::int64_t c = platform::round_i64(n * f);
    // Keeps the bounds valid for n = 0, where the result is 1.
    const std::int64_t top = std::max<std::int64_t>(n, 1);
    c = std::clamp<std::int64_t>(c, 1, top);
    return static_cast<std::uint32_t>(c);
}

MoodLevels mood_levels(Mood m) {
    const double e = std::isnan(m.energy) ? 0.0 : std::clamp(static_cast<double>(m.energy), 0.0, 1.0);
    return {0.38 + 0.12 * e, 0.66 + 0.1 * e, 0.86 + 0.06 * e};
}

}  // namespace tovu::assist
