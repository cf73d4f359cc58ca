// Duck routes (routes of kind Duck) as the user writes and reads them: the
// trigger key text, the key presets offered for a source track, how many of
// a track's notes a key text lets through, and the track's Ducker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// Tokens split at spaces, commas and semicolons; a token is one key or an
// inclusive range "a-b" (either order). Unreadable tokens, tokens of more
// than two numbers and keys above 127 (a range reaching above 127 whole) are
// dropped. Sorted, without duplicates; empty means every note.
std::vector<std::uint8_t> parse_trigger_keys(std::string_view text);
// The keys joined by ","; empty for an empty list.
std::string trigger_keys_text(const std::vector<std::uint8_t>& keys);

struct TriggerPreset {
    std::string_view label;
    std::string_view keys;
};
// The presets for a source track: drum pieces for a "drums" track, note
// ranges for any other.
std::vector<TriggerPreset> trigger_presets(const Track& source);

// Notes of the track's MIDI clips whose key is in `keys` (all when empty),
// a looping clip counted once per pass (at most 512 passes).
std::uint64_t count_trigger_notes(const Track& track, const std::vector<std::uint8_t>& keys);

// Position of the first effect named exactly "Ducker" in the track's chain.
std::optional<std::size_t> find_ducker_index(const Track& track);

}  // namespace tovu::daw
