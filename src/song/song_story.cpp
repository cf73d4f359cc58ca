/*
 * Picks a story arc from the words of a text and turns an arc into section energies and chapter
 * titles. The arc travels between the functions as a plain string, so its spelling must agree in
 * all three. "hero" has no branch of its own and takes the final curve and the default titles.
 */
#include "song/song_story.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "assist/word_match.h"

namespace tovu::song {

std::string story_arc_of_text(std::string_view text) {
    const std::string t = assist::lower(text);
    struct Row {
        std::string_view arc;
        std::initializer_list<std::string_view> words;
    };
    // Row order settles a text with several cues: "hope after the storm" is a battle, as that row
    // comes before rise.
    static const Row kRows[] = {
        {"hero", {"hero", "quest", "returns", "comes back", "homecoming", "redemption"}},
        {"fall", {"tragedy", "tragic", "falls", "loses", "loss", "fades", "sunset", "farewell", "goodbye", "decline"}},
        {"battle", {"battle", "war", "storm", "chase", "fight", "escape", "danger"}},
        {"dream", {"dream", "sleep", "lullaby", "float", "calm", "meditat", "drift"}},
        {"journey", {"journey", "travel", "voyage", "road", "adventure", "wander"}},
        {"rise", {"rise", "rising", "triumph", "victory", "climb", "sunrise", "awaken", "hope"}},
    };
    for (const Row& r : kRows)
        if (assist::contains_any(t, r.words)) return std::string(r.arc);
    return "";
}

// Blends 40% of a section's own energy with 60% of the arc's value at the section's middle, so a
// second call shifts the energies again. With "rise" and two 8-bar sections, the second has its
// middle at 0.75 and a target of 0.8125; an energy of 0.5 becomes 0.6875.
void shape_energy_by_arc(std::vector<music::SongSection>& sections, std::string_view arc) {
    double total = 0;
    for (const auto& s : sections) total += s.bars;
    // Avoids a division by zero when no section has bars.
    if (total == 0) total = 1;
    const double pi = std::numbers::pi;
    double before = 0;
    for (auto& s : sections) {
        const double d = (before + s.bars / 2.0) / total;
        before += s.bars;
        // The last three branches climb from 0.35 to 0.6, sink to about 0.28 and then rise to 1 at
        // the end.
        double t;
        if (arc == "rise") t = 0.25 + 0.75 * d;
        else if (arc == "fall") t = 1 - 0.7 * d;
        else if (arc == "dream") t = 0.3 + 0.15 * std::sin(pi * d);
        else if (arc == "battle") t = 0.75 + 0.25 * std::sin(pi * d);
        else if (arc == "journey") t = 0.45 + 0.4 * std::fabs(std::sin(2 * pi * d - 1.2));
        else if (d < 0.25) t = 0.35 + d;
        else if (d < 0.65) t = 0.6 - 0.8 * (d - 0.25);
        else t = 0.3 + 2 * (d - 0.65);
        s.energy = std::clamp(0.4 * s.energy + 0.6 * std::clamp(t, 0.05, 1.0), 0.05, 1.0);
    }
}

std::vector<std::string> chapter_titles_of_arc(std::string_view arc, std::size_t n) {
    using Row = std::array<std::string_view, 5>;
    Row row = {"The Call", "Leaving Home", "Trials", "The Abyss", "Return"};
    if (arc == "rise") row = {"Before Dawn", "First Light", "Climbing", "The Summit", "Daylight"};
    else if (arc == "fall") row = {"Golden Hour", "Cracks", "Letting Go", "Embers", "Silence"};
    else if (arc == "dream") row = {"Drifting Off", "Clouds", "The Deep Dream", "Floating", "Waking"};
    else if (arc == "battle") row = {"The Horizon Darkens", "First Clash", "The Storm", "The Turn", "Aftermath"};
    else if (arc == "journey") row = {"Departure", "Open Road", "Strange Lands", "Crossroads", "Arrival"};
    std::vector<std::string> out;
    // Titles are spread over the chapters: three chapters take rows 0, 1 and 3, and ten use each
    // title twice.
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(row[std::min<std::size_t>(5 * i / n, 4)]);
    return out;
}

}  // namespace tovu::song
