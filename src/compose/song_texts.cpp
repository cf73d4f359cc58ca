/*
 * Two independent, stateless readers: one filters a section list down to its build-up spans, the
 * other prepares note lyrics so that they can be joined directly.
 */
#include "compose/song_texts.h"

#include <algorithm>

#include "json/number_text.h"
#include "text/text_case.h"
#include "text/split.h"

namespace tovu::compose {

std::vector<std::pair<double, double>> build_spans_of_sections(std::string_view sections) {
    std::vector<std::pair<double, double>> out;
    for (std::string_view item : text::split(sections, ';')) {
        const std::vector<std::string_view> parts = text::split(item, ':');
        if (parts.size() < 3) continue;
        // Both times must parse; a failed one drops this item and leaves the others unaffected.
        const std::optional<double> a = json::parse_decimal(text::utf8_trim(parts[0]));
        const std::optional<double> b = json::parse_decimal(text::utf8_trim(parts[1]));
        if (!a || !b) continue;
        std::string_view name = text::utf8_trim(parts[2]);
        while (!name.empty() && (name.back() == ' ' || (name.back() >= '0' && name.back() <= '9'))) name.remove_suffix(1);
        const std::string word = text::utf8_to_lower(name);
        // Empty or reversed spans are dropped as well. "16:32:Build 2" is cut to "Build", lowered
        // and kept as (16, 32).
        if (*a < *b && (word == "rise" || word == "buildup" || word == "build")) out.emplace_back(*a, *b);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
}

// The result has one entry per input lyric, in the same order, so indexes still match the notes.
std::vector<std::string> clip_lyric_texts(const std::vector<std::string>& lyrics) {
    std::vector<std::string> out;
    out.reserve(lyrics.size());
    for (const std::string& l : lyrics) {
        if (l.empty() || l == "~") {
            out.push_back(l);
            continue;
        }
        const std::size_t first = l.find_first_not_of('~');
        // "~~la" becomes " la". A lyric of several tildes and nothing else becomes a single space;
        // the npos check is needed because substr would throw there.
        out.push_back(" " + (first == std::string::npos ? std::string() : l.substr(first)));
    }
    return out;
}

}  // namespace tovu::compose
