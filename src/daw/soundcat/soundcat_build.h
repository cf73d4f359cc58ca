// The sound catalogue: every sound the workstation can offer for a part,
// built from the folders under the working folder (the instrument
// families' patch files, the two General MIDI sets, the user's patches),
// the recipe library, drum kits in the user's sample folders, FX one-shots
// and SoundFont banks, then sorted by kind, user patches first, and role.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct SoundCatEntry {
    std::string label;  // the line shown to the user
    std::string name;
    std::string alias;  // a second name it answers to, or empty
    std::string path;   // patch path, or "recipe:", "smpkit:", "smpfile:", "sf2:" reference
    std::vector<std::string> genres;
    std::string_view kind;
    std::string_view role;
    std::string_view group;
    bool operator==(const SoundCatEntry&) const = default;
};

// What the catalogue reads of a recipe of the recipe library.
struct CatalogueRecipe {
    std::string id, name, role, instrument;
    std::vector<std::string> genres;
};

struct PresetFile {
    std::string stem;  // '_' as ' '
    std::string path;  // '/' separators
    std::string text;  // empty when unreadable or not UTF-8
};

// The ".tovu" files (any case) directly in the folder, in path order.
std::vector<PresetFile> list_preset_files(const std::string& folder);
// The quoted value of the first "name" line holding two double quotes.
std::optional<std::string> patch_text_name(std::string_view text);
// The first word after the first "type" line's '=' and blanks; empty without one.
std::string patch_text_type(std::string_view text);
// The '|'-separated, trimmed pieces that name existing folders.
std::vector<std::string> split_sample_folders(std::string_view text);

std::vector<SoundCatEntry> build_soundcat(std::string_view sample_folders,
                                          std::span<const CatalogueRecipe> recipes);

// The distinct groups with their entry counts, in order of first appearance.
std::vector<std::pair<std::string, std::size_t>> count_catalogue_groups(std::span<const SoundCatEntry> entries);
// The sounds a list of one kind word offers ("synth", "nova", "GM", ...:
// the word the import assistant asks a sound list by), in catalogue order:
// name, load reference, label and group of each, flattened.
std::vector<std::string> catalogue_sounds_of_role(std::span<const SoundCatEntry> entries, std::string_view role);

}  // namespace tovu::daw
