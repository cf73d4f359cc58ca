/*
 * Builds a genre's generation settings, replacing unusable input with values in range.
 */
#include "aitools/genre_context.h"

#include <algorithm>
#include <cmath>

#include "recipes/section_kinds.h"
#include "zori/patch_choice.h"

namespace tovu::aitools {

GenreContext genre_context(std::string_view genre, double tempo, int key, std::uint64_t seed) {
    GenreContext c;
    c.genre = std::string(genre);
    c.tempo = std::isfinite(tempo) && tempo > 30 ? tempo : 120;
    // The remainder of a negative key is negative, so 12 is added: -1 becomes 11.
    c.key = ((key % 12) + 12) % 12;
    double amount = recipes::genre_sidechain_amount(genre);
    // Genres the patch generator knows pump even without a table entry.
    if (!(amount > 0) && zori::is_nova_genre(genre)) amount = 0.6;
    // An amount of 0.85 or more gives full pump; 0.6 gives about 0.71.
    c.pump = static_cast<float>(std::clamp(amount / 0.85, 0.0, 1.0));
    c.seed = seed;
    return c;
}

}  // namespace tovu::aitools
