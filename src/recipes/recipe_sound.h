// Giving a track a recipe's sound: its instrument (from a base patch when
// one matches, else from the kind), its effect chain with the space effects
// the mix asks for within the genre's space, its level and pan, limits on
// the instrument's own effects, and its automation over the song.
#pragma once

#include "daw/inst/instrument.h"
#include "daw/project/model.h"
#include "music/theory_types.h"
#include "recipes/recipe_automation.h"
#include "recipes/recipe_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::recipes {

struct RecipeContext {
    std::string genre;
    std::vector<SectionSpan> sections;
    std::string role;
    double tempo = 120.0;
    float sample_rate = 44100.0f;
};

// "warm pad", "arp", "stab chord", "sub bass", "reese bass", "wobble bass",
// "growl bass", "supersaw lead", "synth lead", "riser" or "fx".
std::string recipe_sound_word(const Recipe& r);

// The mix role of a part name: 0 drums, 1 bass, 2 pad, 3 lead, 4 chords,
// 5 vocal, 6 effects.
std::uint8_t mix_role_of_name(std::string_view name, music::PartRole role);

std::unique_ptr<daw::Instrument> recipe_instrument(const Recipe& r, float sample_rate, double tempo);

// Description lines; empty when the instrument could not be made (the track
// is then left as it was).
std::vector<std::string> apply_recipe_sound(daw::Track& track, const Recipe& r, const RecipeContext& ctx);

}  // namespace tovu::recipes
