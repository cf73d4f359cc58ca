/*
 * Builds the list of playable sounds and keeps the last result in one slot shared by the whole
 * process. A text signature made from the working directory, sample folders, recipe count and
 * folder times decides whether that result can be reused.
 */
#include "recipes/preset_listing.h"

#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/file_ops.h"
#include "recipes/recipe_library.h"

namespace tovu::recipes {
namespace {

namespace lfs = std::filesystem;

constexpr std::string_view kListedFolders[] = {
    "instruments",       "instruments/Zori",  "instruments/Chip",  "instruments/Cinema",
    "instruments/Razuv", "instruments/Zarad", "instruments/Voice", "instruments/User",
    "instruments/GM",    "instruments/Electronic GM", "samples/FX", "assets/soundfonts"};

// The lock guards both other members, which must change together so that the signature always
// describes the stored catalogue.
struct ListingSlot {
    std::mutex lock;
    std::string signature;
    SoundCatalogue catalogue;
};

ListingSlot& listing_slot() {
    static ListingSlot slot;
    return slot;
}

}  // namespace

// Gives an empty list when the recipe library is not available.
std::vector<daw::CatalogueRecipe> catalogue_recipes() {
    std::vector<daw::CatalogueRecipe> out;
    const RecipeLibrary lib = cached_recipes();
    if (!lib) return out;
    for (const Recipe& r : lib->recipes) out.push_back({r.id, r.name, r.role, r.instrument, r.genres});
    return out;
}

std::string preset_listing_signature(std::string_view sample_folders, std::size_t recipe_count) {
    std::error_code ec;
    // The listed folders are relative paths, so the same names mean other folders after a change
    // of directory.
    const lfs::path cwd = lfs::current_path(ec);
    std::string sig = ec ? std::string() : cwd.string();
    sig += '|';
    sig += sample_folders;
    sig += '|';
    sig += std::to_string(recipe_count);
    for (std::string_view folder : kListedFolders) {
        // The separator is added even without a time, so each folder keeps its own position in the
        // signature.
        sig += '|';
        // Milliseconds since 1970; nothing for a folder without a readable time.
        if (const std::optional<double> t = platform::modified_time(std::string(folder)))
            sig += std::to_string(static_cast<std::uint64_t>(std::floor(*t * 1000.0)));
    }
    return sig;
}

SoundCatalogue list_instrument_presets(std::string_view sample_folders) {
    const RecipeLibrary lib = cached_recipes();
    const std::string sig = preset_listing_signature(sample_folders, lib ? lib->recipes.size() : 0);
    ListingSlot& slot = listing_slot();
    {
        std::lock_guard guard(slot.lock);
        if (slot.catalogue && slot.signature == sig) return slot.catalogue;
    }
    const std::vector<daw::CatalogueRecipe> recipes = catalogue_recipes();
    // Built without holding the lock, so other callers are not blocked meanwhile. Two callers may
    // both build, and the one that finishes last fills the slot.
    auto built = std::make_shared<const std::vector<daw::SoundCatEntry>>(daw::build_soundcat(sample_folders, recipes));
    std::lock_guard guard(slot.lock);
    slot.signature = sig;
    slot.catalogue = built;
    return built;
}

}  // namespace tovu::recipes
