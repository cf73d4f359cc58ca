/*
 * Rounds note starts to eighths of a beat to count separate onsets, which tells stacked chords
 * from single lines. Density, mean length and median key then pass through ordered tests, and the
 * first match names the role. The weight reuses that guess with drums off and scales it by the
 * mean note weight.
 */
#include "music/part_role.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovu::music {

namespace {

std::int64_t eighth_of(double start) {
    const double v = std::round(start * 8.0);
    if (std::isnan(v)) return 0;
    // Casting a double outside the int64 range is undefined, so huge starts saturate.
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::size_t distinct_onsets(const std::vector<TheoryNote>& notes) {
    std::vector<std::int64_t> on;
    on.reserve(notes.size());
    for (const TheoryNote& n : notes) on.push_back(eighth_of(n.start));
    // unique drops only adjacent repeats, hence the sort.
    std::sort(on.begin(), on.end());
    return static_cast<std::size_t>(std::unique(on.begin(), on.end()) - on.begin());
}

}  // namespace

double notes_per_onset(const std::vector<TheoryNote>& notes) {
    if (notes.empty()) return 1.0;
    return static_cast<double>(notes.size()) / static_cast<double>(std::max<std::size_t>(distinct_onsets(notes), 1));
}

std::string_view guess_part_role(const std::vector<TheoryNote>& notes, bool drums) {
    if (drums) return "drums";
    if (notes.empty()) return "empty";
    const std::size_t n = notes.size();
    std::vector<std::uint8_t> keys;
    double len = 0;
    for (const TheoryNote& t : notes) {
        keys.push_back(t.key);
        len += t.length;
    }
    std::sort(keys.begin(), keys.end());
    const int median = keys[n / 2];
    const double mean_len = len / static_cast<double>(n);
    const double per_onset = notes_per_onset(notes);
    // Tested before pitch, so a low part with two or more notes per onset becomes pad or chords,
    // not bass.
    if (per_onset >= 2.0) return mean_len >= 1.5 ? "pad" : "chords";
    if (median < 50) return "bass";
    if (mean_len < 0.4 && median >= 52) return "arp";
    return "lead";
}

std::pair<std::string_view, double> part_role_weight(const std::vector<TheoryNote>& notes) {
    if (notes.empty()) return {"empty", 0.0};
    const std::string_view role = guess_part_role(notes, false);
    double sum = 0;
    for (const TheoryNote& n : notes) sum += n.weight;
    double m = sum / static_cast<double>(notes.size());
    // NaN would pass straight through clamp.
    m = std::isnan(m) ? 0.0 : std::clamp(m, 0.0, 1.0);
    // The level spans 0.7 to 1.3: a mean of 0.5 gives 1.0, so a bass weighs 1.1.
    const double level = m * 0.6 + 0.7;
    const double factor = role == "lead" ? 1.7 : role == "bass" ? 1.1 : role == "arp" ? 0.8 : 1.0;
    return {role, level * factor};
}

}  // namespace tovu::music
