/*
 * Two recipe library plans are turned into the song writer's own settings, with a missing arpeggio
 * plan passed on as no value.
 */
#include "song/part_recipes.h"

#include <algorithm>

#include "recipes/performance_plan.h"
#include "recipes/section_kinds.h"

namespace tovu::song {

std::optional<ArpSteps> recipe_arp_steps(std::string_view genre, double amount) {
    const auto style = recipes::recipe_pattern_steps(genre, amount);
    if (!style) return std::nullopt;
    // The octaves are capped at 8 while still unsigned, so the signed cast cannot overflow.
    return ArpSteps{style->shape, style->step_beats, static_cast<std::int32_t>(std::min<std::uint32_t>(style->octaves, 8))};
}

PerformanceSettings part_performance(std::string_view genre, std::string_view part, music::PartRole role,
                                     double tempo) {
    const recipes::PartPerformance plan = recipes::apply_performance_glide(genre, part, role, tempo);
    PerformanceSettings out;
    out.techniques = plan.notes;
    // A part that slides glides between its held notes; drawn slides bend
    // the pitch instead of overlapping the notes.
    out.glide = plan.slides > 0;
    out.bend_slides = plan.slide_gestures;
    // Above zero, the plan's slides value switches on both glide and a single approach note, and
    // it also serves as the approach probability.
    out.approach.count = plan.slides > 0 ? 1 : 0;
    out.approach.min_length = plan.min_held_beats;
    out.approach.max_leap = plan.slide_max;
    out.approach.probability = plan.slides;
    return out;
}

}  // namespace tovu::song
