// Writing a part's notes the way a recipe's composition says: held chords,
// one note, the rhythm of the part's own notes re-pitched, or step patterns
// with arpeggios; then sound switching across layers, slides, scoops, dives
// and rises, and a parameter lane that follows the chord quality. Pure and
// seeded.
#pragma once

#include "daw/project/model.h"
#include "recipes/recipe_types.h"
#include "recipes/section_kinds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::recipes {

struct ChordSpan {
    double start = 0.0;  // beats from the part's start
    double length = 0.0;
    std::uint32_t quality = 0;  // chord-quality index 0..13
    std::uint8_t root = 0;      // pitch class
};

struct RecipePartInput {
    std::vector<ChordSpan> chords;
    std::vector<daw::Note> source_notes;
    double length = 16.0;
    double energy = 0.65;
    std::uint64_t seed = 0;
    std::uint64_t start_bar = 0;
    SectionKind section = SectionKind::Mid;
    std::uint8_t key_mode = 1;
    std::uint8_t key_tonic = 9;
};

struct LayerNote {
    std::uint64_t layer = 0;
    daw::Note note;
};

struct ComposedPart {
    std::vector<LayerNote> notes;     // by start, then key
    std::vector<daw::AutoLane> lanes;  // none or one
    std::vector<std::string> messages;
};

// The recipe must have passed the recipe check.
ComposedPart compose_recipe_part(const Recipe& r, const RecipePartInput& in);

}  // namespace tovu::recipes
