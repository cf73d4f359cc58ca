/*
 * Edits a single effect chain or slot in place. Moving works on positions alone, while reset,
 * preset and randomise set values through the slot's parameter setter. Reset and randomise walk
 * the effect's default table and use the table index as the slot's parameter index, so both must
 * list parameters in the same order.
 */
#include "daw/project/fx_chain_edit.h"

#include <algorithm>
#include <array>
#include <limits>

#include "daw/fx/effect_factory.h"
#include "daw/fx/effect_presets.h"

namespace tovu::daw {

std::optional<std::size_t> fx_chain_move(std::vector<FxSlot>& chain, std::size_t from, std::int64_t offset) {
    if (from >= chain.size()) return std::nullopt;
    const auto last = static_cast<std::int64_t>(chain.size() - 1);
    const auto here = static_cast<std::int64_t>(from);
    std::int64_t target = 0;
    // Compares the offset with the room left before adding, so that even the largest offset cannot
    // overflow. In a chain of 5, slot 3 has room for 1 and lands at 4.
    if (offset > 0) target = offset > last - here ? last : here + offset;
    else target = offset < -here ? 0 : here + offset;
    const auto to = static_cast<std::size_t>(target);
    if (to != from) {
        FxSlot moving = std::move(chain[from]);
        chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(from));
        // After the erase, to is already the final index and needs no adjustment: moving B from 1
        // to 3 in A B C D leaves A C D, then A C D B.
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    }
    return to;
}

void fx_slot_reset(FxSlot& slot) {
    const auto defaults = effect_default_params(slot.name);
    for (std::size_t i = 0; i < defaults.size(); ++i) fx_slot_set_param(slot, i, defaults[i].value);
}

bool fx_slot_apply_preset(FxSlot& slot, std::size_t index) {
    // A copy, because the callback writes to the slot while the call still has the parameter list
    // in hand.
    const OwnedParams names = slot.params;
    return apply_effect_preset(slot.name, index, names,
                               [&](std::size_t i, float v) { fx_slot_set_param(slot, i, v); });
}

bool fx_random_keeps(std::string_view param) {
    static constexpr std::array<std::string_view, 10> kKept = {"mix",   "gain",  "push",   "slot",    "level",
                                                               "width", "input", "output", "ceiling", "trigger"};
    if (std::find(kKept.begin(), kKept.end(), param) != kKept.end()) return true;
    // The leading space limits the match to whole last words: "low gain" is kept, "again" is not.
    return param.size() >= 5 && (param.ends_with(" solo") || param.ends_with(" gain"));
}

void fx_slot_randomize(FxSlot& slot, std::uint32_t seed) {
    // Xorshift never leaves zero, so the low bit is forced on.
    std::uint32_t state = (seed * 0x9E3779B1u + 0x9E3779B9u) | 1u;
    const auto defaults = effect_default_params(slot.name);
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        // The generator advances for kept parameters too, so the draw a parameter gets depends
        // only on the seed and its index, not on which others are kept.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // A kept parameter retains the slot's current value; it is not returned to its default.
        if (fx_random_keeps(defaults[i].name)) continue;
        const float u = static_cast<float>(state & 0xFFFFu) / 65535.0f;
        const float d = defaults[i].value;
        // With default 0.5 a draw of 1 gives 0.925 and a draw of 0 gives 0.075.
        fx_slot_set_param(slot, i, d + 0.85f * (u - d));
    }
}

}  // namespace tovu::daw
