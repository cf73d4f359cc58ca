/*
 * Turns a song's notes and sections into an emotion plan. Note velocities are gathered into one
 * energy per section; those energies choose the arc when the requested word does not lead to a
 * known one, and they also go to the arc planner together with section names and bar counts. Arc
 * choice and planner therefore work from the same measurement. The tracks are only read.
 */
#include "feel/feel_plan.h"

#include <algorithm>
#include <cmath>

#include "feel/arc_words.h"
#include "feel/feel_render.h"
#include "platform/number_cast.h"

namespace tovu::feel {

std::vector<double> section_energies(const std::vector<daw::Track>& tracks, const std::vector<SectionSpan>& sections) {
    if (sections.empty()) return {};
    std::vector<double> sum(sections.size(), 0.0);
    for (const daw::Track& t : tracks)
        for (const NoteEvent& e : track_note_events(t))
            for (std::size_t i = 0; i < sections.size(); ++i)
                if (sections[i].start - 1e-6 <= e.start && e.start < sections[i].end - 1e-6) {
                    // Leaving the loop here gives a note to the first section that holds it, so
                    // overlapping sections do not count it twice. With the 1e-6 shift, a note at
                    // 15.9999995 belongs to the section starting at 16.
                    sum[i] += e.velocity;
                    break;
                }
    // The tiny start value keeps the division below defined for a song without notes; its sections
    // all end at 0.05.
    double top = 1e-9;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        sum[i] /= std::max(sections[i].end - sections[i].start, 1.0);
        // A section that came out as NaN must not become the scale for the others.
        if (!std::isnan(sum[i])) top = std::max(top, sum[i]);
    }
    for (double& v : sum) v = std::clamp(v / top, 0.05, 1.0);
    return sum;
}

std::string arc_of_energy_curve(const std::vector<double>& v, bool minor) {
    const std::size_t n = v.size();
    if (n <= 1) return minor ? "melancholy" : "release";
    double step = 0, mean = 0;
    for (std::size_t i = 1; i < n; ++i) step += std::fabs(v[i] - v[i - 1]);
    for (double x : v) mean += x;
    // Energies 0.2, 1, 0.2, 1 change by 0.8 per step on average, so they end here before mean or
    // direction is looked at.
    if (step / static_cast<double>(n - 1) > 0.35) return minor ? "storm" : "release";
    if (mean / static_cast<double>(n) < 0.35) return minor ? "melancholy" : "lullaby";
    const std::size_t half = n / 2;
    double a = 0, b = 0;
    for (std::size_t i = 0; i < half; ++i) a += v[i];
    for (std::size_t i = half; i < n; ++i) b += v[i];
    a /= static_cast<double>(std::max<std::size_t>(half, 1));
    // With an odd count the middle section falls in the second half: 0.4, 0.5, 0.9 compares 0.4
    // with 0.7 and counts as rising.
    b /= static_cast<double>(n - half);
    if (a + 0.12 < b) return minor ? "slow burn" : "triumph";
    if (b + 0.12 < a) return minor ? "melancholy" : "bittersweet";
    std::size_t top = 0;
    // Of equal peaks the later one wins, which moves p towards 1.
    for (std::size_t i = 1; i < n; ++i)
        if (v[i] >= v[top]) top = i;
    const double p = static_cast<double>(top) / static_cast<double>(n - 1);
    if (minor) return p > 0.6 ? "bittersweet" : "storm";
    return p > 0.55 ? "release" : "slow burn";
}

assist::EmotionArc plan_song_feel(const std::vector<daw::Track>& tracks, const std::vector<SectionSpan>& sections,
                                  std::string_view requested_arc, std::string_view genre,
                                  const std::vector<std::string>& section_texts, bool minor, std::uint64_t seed) {
    const std::vector<double> energies = section_energies(tracks, sections);
    const std::string word = arc_of_story_word(requested_arc);
    const bool named = std::find(std::begin(assist::kArcShapes), std::end(assist::kArcShapes), word) !=
                       std::end(assist::kArcShapes);
    const std::string arc = named ? word : arc_of_energy_curve(energies, minor);
    std::vector<assist::ArcSection> planned;
    for (std::size_t i = 0; i < sections.size() && i < energies.size(); ++i) {
        const double bars = std::round((sections[i].end - sections[i].start) / 4.0);
        // At four beats to a bar, 18 beats give 4.5 and round to 5 bars; a span under 2 beats
        // would round to 0 and is raised to 1.
        planned.push_back({sections[i].name, energies[i], std::max<std::uint32_t>(platform::saturate_u32(bars), 1)});
    }
    return assist::plan_emotion_arc(planned, arc, genre, section_texts, 0.5, seed);
}

}  // namespace tovu::feel
