// Edits of one effect chain or slot that the effect commands make: moving a
// slot, returning it to its defaults, a factory preset, and a seeded random
// setting drawn toward the defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// Moves slot `from` by `offset` places, clamped to the chain's ends; the
// other slots keep their order. The new position, or nothing when there is
// no such slot.
std::optional<std::size_t> fx_chain_move(std::vector<FxSlot>& chain, std::size_t from, std::int64_t offset);

// Every parameter of the effect's default table back to its default.
void fx_slot_reset(FxSlot& slot);

// Resets the slot, then sets the preset's values; false (and nothing
// changed) when the effect has no preset at that index.
bool fx_slot_apply_preset(FxSlot& slot, std::size_t index);

// Parameters a random setting never touches: levels, mixes and gains that
// would make the result jump in loudness.
bool fx_random_keeps(std::string_view param);

// A seeded random setting: each parameter not kept moves 85% of the way
// from its default to a value drawn from the seed, so one seed always gives
// the same setting whatever the slot held before.
void fx_slot_randomize(FxSlot& slot, std::uint32_t seed);

}  // namespace tovu::daw
