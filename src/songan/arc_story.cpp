/*
 * Describes a song by trying every candidate arc and every candidate story and keeping the one
 * with the smallest squared error, weighted by each section's share of the bars. The arc is chosen
 * first, by comparing the planner's feel with the measured one. The story is then fitted to
 * arousal alone, with small bonuses, one of which depends on the arc just chosen, so the two loops
 * can't change places.
 */
#include "songan/arc_story.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "assist/emotion_arc.h"
#include "feel/arc_words.h"

namespace tovu::songan {

namespace {

// Target arousal at position x, where 0 is the start of the song and 1 its end. Any name without
// its own line gets the hero curve: up from 0.35 to 0.6, down to about 0.28, then up from 0.3 to
// 1.
double story_target(std::string_view story, double x) {
    constexpr double pi = std::numbers::pi;
    if (story == "rise") return 0.25 + 0.75 * x;
    if (story == "fall") return 1.0 - 0.7 * x;
    if (story == "dream") return 0.3 + 0.15 * std::sin(pi * x);
    if (story == "battle") return 0.75 + 0.25 * std::sin(pi * x);
    if (story == "journey") return 0.45 + 0.4 * std::fabs(std::sin(2 * pi * x - 1.2));
    // hero
    if (x < 0.25) return x + 0.35;
    if (x < 0.65) return 0.6 - 0.8 * (x - 0.25);
    return 0.3 + 2 * (x - 0.65);
}

}  // namespace

ArcAndStory guess_arc_and_story(const std::vector<music::SongSection>& sections,
                                const std::vector<std::pair<float, float>>& feel) {
    ArcAndStory out{"release", "rise"};
    if (sections.empty()) return out;
    double total = 0;
    for (const auto& s : sections) total += s.bars;
    // At least 1, so sections that all have zero bars don't divide by zero.
    const double W = std::max(1.0, total);
    auto valence = [&](std::size_t k) { return k < feel.size() ? static_cast<double>(feel[k].first) : 0.0; };
    auto arousal = [&](std::size_t k) { return k < feel.size() ? static_cast<double>(feel[k].second) : 0.5; };

    std::vector<assist::ArcSection> plan_in;
    plan_in.reserve(sections.size());
    for (const auto& s : sections) plan_in.push_back({s.name, s.energy, s.bars});
    double best = 0;
    bool have = false;
    for (std::string_view arc : assist::kArcShapes) {
        const auto plan = assist::plan_emotion_arc(plan_in, arc, "pop", {}, 0.5, 7);
        double score = 0;
        for (std::size_t k = 0; k < sections.size(); ++k) {
            const double w = sections[k].bars / W;
            const double pv = k < plan.feels.size() ? plan.feels[k].valence : 0.0;
            const double pe = k < plan.feels.size() ? plan.feels[k].arousal : 0.0;
            score += w * ((pe - arousal(k)) * (pe - arousal(k)) + 0.7 * (pv - valence(k)) * (pv - valence(k)));
        }
        // A NaN score would stick as the best, since no later comparison with it is true.
        if (std::isnan(score)) continue;
        if (!have || score < best) {
            best = score;
            out.arc = std::string(arc);
            have = true;
        }
    }

    const std::size_t N = feel.size();
    // The first and last third of the entries, at least one each: 10 entries compare the first 3
    // with the last 3.
    const std::size_t n = std::min(N, std::max<std::size_t>(1, N / 3));
    double first = 0, last = 0;
    if (N > 0) {
        for (std::size_t k = 0; k < n; ++k) first += feel[k].first;
        for (std::size_t k = N - n; k < N; ++k) last += feel[k].first;
        first /= static_cast<double>(n);
        last /= static_cast<double>(n);
    }
    const bool climbs = first + 0.25 < last;
    const bool sinks = last < first - 0.25;
    const std::string_view preferred = feel::story_word_of_arc(out.arc);

    static constexpr std::string_view kStories[] = {"rise", "fall", "journey", "dream", "battle", "hero"};
    have = false;
    for (std::string_view story : kStories) {
        double score = 0;
        double before = 0;
        for (std::size_t k = 0; k < sections.size(); ++k) {
            // The middle of the section on the song's 0..1 axis: two sections of 8 bars sit at
            // 0.25 and 0.75.
            const double x = (before + sections[k].bars / 2.0) / W;
            const double w = sections[k].bars / W;
            const double d = arousal(k) - story_target(story, x);
            score += w * d * d;
            before += sections[k].bars;
        }
        // The bonuses are tiny next to a clear misfit, so they only settle near ties. A rise that
        // is both preferred and climbing gains 0.018.
        if (story == preferred) score -= 0.008;
        if (story == "rise" && climbs) score -= 0.01;
        if (story == "fall" && sinks) score -= 0.01;
        if (std::isnan(score)) continue;
        if (!have || score < best) {
            best = score;
            out.story = std::string(story);
            have = true;
        }
    }
    return out;
}

}  // namespace tovu::songan
