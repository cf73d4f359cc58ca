/*
 * Folds the genre word, then searches one of two fixed tables from the top; the first row holding
 * the word wins, and a default answers for the rest. The tables are independent: "garage" has a
 * preset row but takes the default style, "rock" the reverse.
 */
#include "mix/genre_mastering.h"

#include <algorithm>
#include <array>
#include <string>

#include "mix/word_fold.h"

namespace tovu::mix {
namespace {

// Shorter rows leave empty views at the end. The first row fills all nine places, so a tenth word
// needs a larger array.
struct PresetRow {
    std::string_view preset;
    std::array<std::string_view, 9> words;
};

// Words are compared whole, so "dnb", "pop" and "hip-hop" fall through to
// the default.
constexpr PresetRow kPresetRows[] = {
    {"Bass Music Slam",
     {"trap", "riddim", "dubstep", "neurofunk", "hardstyle", "breakbeat", "bass house", "colour bass",
      "drum and bass"}},
    {"Club Loud", {"edm", "disco", "trance", "hyperpop", "big room", "future bass"}},
    {"Mono-Safe Club", {"house", "techno", "garage", "deep house", "acid techno"}},
    {"Lo-Fi Warmth", {"lofi", "lo-fi", "hip hop", "witch house"}},
    {"Gentle Glue", {"jazz", "folk", "ballad", "ambient", "cinematic", "orchestral"}},
};

struct StyleRow {
    GenreMixStyle style;
    std::array<std::string_view, 6> words;
};

// Numbers are brightness, punch, width.
constexpr StyleRow kStyleRows[] = {
    {{0.15, 0.8, 0.55}, {"trap", "riddim", "dubstep", "hardstyle", "drum and bass"}},
    {{0.1, 0.7, 0.6}, {"house", "disco", "techno", "trance", "hyperpop", "deep house"}},
    {{-0.1, 0.25, 0.75}, {"ambient", "cinematic", "orchestral"}},
    {{-0.3, 0.35, 0.45}, {"lofi", "jazz", "folk"}},
    {{0.0, 0.65, 0.5}, {"rock"}},
};

// Without the empty check, an empty word would match the unused places of "Club Loud".
template <std::size_t N>
bool holds_word(const std::array<std::string_view, N>& words, std::string_view w) {
    return !w.empty() && std::find(words.begin(), words.end(), w) != words.end();
}

}  // namespace

// The view returned refers to a literal, not to the folded local.
std::string_view master_preset_for_genre(std::string_view genre) {
    const std::string w = fold_word(genre);
    for (const PresetRow& r : kPresetRows)
        if (holds_word(r.words, w)) return r.preset;
    return "Streaming Polish (-14 LUFS)";
}

GenreMixStyle mix_style_for_genre(std::string_view genre) {
    const std::string w = fold_word(genre);
    for (const StyleRow& r : kStyleRows)
        if (holds_word(r.words, w)) return r.style;
    return {};
}

}  // namespace tovu::mix
