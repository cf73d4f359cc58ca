// What each song role will sound like in a genre: the text a language model
// reads before it gives the parts of a song their roles.
#pragma once

#include <string>
#include <string_view>

#include "aitools/import_catalogue.h"

namespace tovu::aitools {

// The instrument guide, the role glossary and one line per role with the
// sound the import would choose for it, its sound words and its voices.
std::string describe_song_roles(std::string_view genre, const ImportCatalogue& catalogue);

}  // namespace tovu::aitools
