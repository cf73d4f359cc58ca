// How a generated part is mixed: a short effect chain whose levels follow
// the song's sections (quiet in low sections, rising through each build into
// the drop, falling away in the outro), edits that keep the instrument's own
// effects within the genre's space, effects to bypass, and for some heavy
// basses a skin word for the drops. Planning only; the caller applies it.
#pragma once

#include "daw/fxctx/fx_context.h"
#include "daw/project/model.h"
#include "music/theory_types.h"
#include "recipes/recipe_automation.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::recipes {

struct MixLane {
    std::string param;
    std::vector<daw::AutoPoint> points;
};

struct MixStep {
    std::string effect;
    std::vector<std::pair<std::string, float>> params;
    std::vector<MixLane> lanes;
};

struct PartMixPlan {
    std::vector<MixStep> steps;
    std::vector<daw::ParamEdit> instrument_edits;
    std::vector<std::string> bypass;
    std::optional<std::string> skin;  // "neuro", "riddim" or "brostep"
};

PartMixPlan plan_part_mix(std::string_view genre, std::string_view style_text, std::string_view part_name,
                          music::PartRole role, std::string_view instrument_kind, double amount, int key,
                          const std::vector<SectionSpan>& sections, const std::vector<std::string>& existing_effects,
                          double tempo);
// The tempo from the song genre table (120 BPM for a genre not in it).
PartMixPlan plan_part_mix_for_genre(std::string_view genre, std::string_view style_text, std::string_view part_name,
                                    music::PartRole role, std::string_view instrument_kind, double amount, int key,
                                    const std::vector<SectionSpan>& sections,
                                    const std::vector<std::string>& existing_effects);
// The name the song builder plans a track's mix by.
inline PartMixPlan genre_mix_plan(std::string_view genre, std::string_view style_text, std::string_view part_name,
                                  music::PartRole role, std::string_view instrument_kind, double amount, int key,
                                  const std::vector<SectionSpan>& sections,
                                  const std::vector<std::string>& existing_effects) {
    return plan_part_mix_for_genre(genre, style_text, part_name, role, instrument_kind, amount, key, sections,
                                   existing_effects);
}

// "name: Effect, Effect (riddim skin in the drops)".
std::string describe_part_mix_plan(std::string_view name, const PartMixPlan& plan);

}  // namespace tovu::recipes
