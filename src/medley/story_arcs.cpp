/*
 * Turns an arc name into an energy and valence pair per section. resolve_story_arc settles on a
 * name, then arc_section_moods spreads the sections evenly over 0..1, samples story_arc_curve at
 * each position and clamps the result. The curve matches names exactly, so a typed word should
 * pass through resolve_story_arc first, which trims and lowercases it.
 */
#include "medley/story_arcs.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "assist/emotion_words.h"
#include "song/song_story.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::medley {

namespace {

constexpr double kPi = 3.141592653589793;

// Each word here has a branch in story_arc_curve; one added without a branch would silently take
// the fallback shape at its end.
constexpr std::string_view kArcWords[] = {"rise",    "fall",    "hero",    "storm",     "dream",
                                          "battle",  "release", "triumph", "lullaby",   "journey",
                                          "slow burn", "melancholy", "bittersweet"};

}  // namespace

std::pair<double, double> story_arc_curve(std::string_view w, double x) {
    using std::sin;
    if (w == "rise" || w == "slow burn") return {0.8 * std::pow(x, 1.3) + 0.2, 0.3 * x};
    if (w == "fall") return {0.9 - 0.7 * x, 0.4 - x};
    // Energy dips from 0.5 to 0.3 at x = 0.4, then climbs to 1.0; valence holds at -0.4 until 0.45
    // and rises to 0.8.
    if (w == "hero")
        return {x < 0.4 ? 0.5 - 0.5 * x : (x - 0.4) / 0.6 * 0.7 + 0.3,
                x < 0.45 ? -0.4 : (x - 0.45) * 1.2 / 0.55 - 0.4};
    if (w == "storm" || w == "battle") return {0.65 + 0.35 * std::fabs(sin(3 * kPi * x)), 0.2 * sin(2 * kPi * x) - 0.5};
    if (w == "dream" || w == "lullaby") return {0.4 - 0.2 * x + 0.1 * sin(2 * kPi * x), 0.3};
    if (w == "release") return {0.3 + 0.7 * std::max(0.0, sin(kPi * std::pow(x, 1.4))), 0.8 * x - 0.2};
    if (w == "triumph") return {0.7 * std::pow(x, 0.8) + 0.3, x - 0.2};
    if (w == "journey") return {0.2 * x + 0.4 + 0.3 * std::fabs(sin(2 * kPi * x)), 0.45 * sin(2 * kPi * x)};
    if (w == "melancholy") return {0.5 - 0.25 * x + 0.15 * sin(kPi * x), -0.6 - 0.2 * sin(kPi * x)};
    if (w == "bittersweet") {
        // A factor just under 4 cuts 0..1 into four steps of alternating sign: x = 0.5 gives
        // 1.995, step 1, valence -0.35, and x = 1 still lands in step 3. NaN keeps step 0, since
        // casting it to an integer is undefined.
        double y = 3.99 * x;
        long long t = 0;
        if (!std::isnan(y)) t = static_cast<long long>(std::trunc(std::clamp(y, double(INT_MIN), double(INT_MAX))));
        return {0.45 + 0.3 * sin(kPi * x), t % 2 == 0 ? 0.35 : -0.35};
    }
    // Fallback for any other word: one swell peaking near x = 0.69, with neutral valence.
    return {0.3 + 0.7 * sin(kPi * std::pow(x, 1.9)), 0.0};
}

std::vector<std::pair<double, double>> arc_section_moods(std::string_view word, std::size_t n, double bias) {
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < n; ++i) {
        // Five sections sit at 0, 0.25, 0.5, 0.75 and 1; a single one takes the midpoint, which
        // avoids dividing by zero.
        const double x = n < 2 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1);
        const auto [e, v] = story_arc_curve(word, x);
        // The bias moves valence only and is added before the clamp: 0.8 + 0.5 ends at 1.0.
        out.emplace_back(std::min(std::max(e, 0.05), 1.0), std::min(std::max(v + bias, -1.0), 1.0));
    }
    return out;
}

std::string resolve_story_arc(std::string_view arc_word, std::string_view story, std::uint64_t seed) {
    const std::string w = text::ascii_lower(text::utf8_trim(arc_word));
    for (std::string_view a : kArcWords)
        if (w == a) return w;
    if (std::string from_story = song::story_arc_of_text(story); !from_story.empty()) return from_story;
    if (!text::utf8_trim(story).empty()) {
        const assist::Mood m = assist::mood_of_text(story);
        // Valence picks the side and energy the stronger or calmer arc; valence within -0.15..0.15
        // falls through to bittersweet.
        if (m.valence < -0.15f) return m.energy > 0.15f ? "storm" : "melancholy";
        if (m.valence > 0.15f) return m.energy > 0.15f ? "triumph" : "release";
        return "bittersweet";
    }
    constexpr std::string_view kBySeed[] = {"release", "slow burn", "bittersweet", "triumph",
                                            "melancholy", "storm",   "lullaby"};
    // The modulus has to match the number of entries above; seed 9 picks index 2, bittersweet.
    return std::string(kBySeed[seed % 7]);
}

}  // namespace tovu::medley
