// The sound catalogue as the song, import and language-model commands read
// it: one shared, read-only list kept per process and built again only when
// the working folder, the sample-folders text, the recipe count or the
// modification time of one of the catalogue's folders changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "daw/soundcat/soundcat_build.h"

namespace tovu::recipes {

using SoundCatalogue = std::shared_ptr<const std::vector<daw::SoundCatEntry>>;

// working folder | sample folders | recipe count, then "|" and each of the
// twelve catalogue folders' modification time in milliseconds (nothing
// when it cannot be read).
std::string preset_listing_signature(std::string_view sample_folders, std::size_t recipe_count);

// The current catalogue for the '|'-joined sample folders. Never fails.
SoundCatalogue list_instrument_presets(std::string_view sample_folders);

// The recipe library in the catalogue's terms.
std::vector<daw::CatalogueRecipe> catalogue_recipes();

}  // namespace tovu::recipes
