// Recipe files: the JSON reading, the recipe check and, for every recipe
// kept, the descriptions and one short composed part. A kept recipe always
// has an id, one of the six roles and a known (lower-case) instrument, and
// composing stays bounded whatever its step lengths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "recipes/recipe_composer.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_words.h"

using namespace tovu::recipes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ParsedRecipeFile parsed = parse_recipe_file(text, "f.json");
    for (const std::string& m : parsed.messages) FUZZ_CHECK(m.starts_with("f.json: "));
    for (const Recipe& r : parsed.recipes) {
        FUZZ_CHECK(!r.id.empty());
        FUZZ_CHECK(recipe_role_rank(r.role) < 6);
        FUZZ_CHECK(!r.instrument.empty());
        FUZZ_CHECK(r.file == "f.json");
        FUZZ_CHECK(r.composition.gate >= 0.05f && r.composition.gate <= 1.0f);
        (void)recipe_info_texts(r);
        (void)recipe_summary(r);
        RecipePartInput in;
        in.length = 8;
        in.chords = {{0, 4, 0, 0}, {4, 4, 1, 9}};
        in.source_notes.resize(2);
        in.source_notes[1].start = 1;
        const ComposedPart part = compose_recipe_part(r, in);
        for (const LayerNote& ln : part.notes) {
            FUZZ_CHECK(ln.note.start >= 0.0 && ln.note.start < 8.0);
            FUZZ_CHECK(ln.note.key <= 127);
        }
    }
    return 0;
}
