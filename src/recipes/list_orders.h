// Two sort orders for lists other parts of the workstation show: the sound
// catalogue's preset entries and the dispatcher's named entries.
#pragma once

#include <string_view>

namespace tovu::recipes {

struct PresetEntryKey {
    std::string_view kind;  // instrument kind ("nova", "growl", ...)
    std::string_view role;
    std::string_view tag;   // "User" for the user's own presets
};
// By kind (bytes), then "User" entries first, then the catalogue category
// of a factory synth entry's role (other entries rank 0).
bool preset_entry_order(const PresetEntryKey& a, const PresetEntryKey& b);

struct NamedEntryKey {
    std::string_view name;
    bool flag = false;
};
// Flagged entries first, then names compared after full lower-casing.
bool named_entry_order(const NamedEntryKey& a, const NamedEntryKey& b);

}  // namespace tovu::recipes
