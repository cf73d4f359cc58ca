/*
 * Parses a named bank into a map from section name to effect chain; lookups hand out copies, so
 * callers may change what they get.
 */
#include "daw/patch/preset_fx_table.h"

#include "daw/patch/bank_texts.h"

namespace tovu::daw {

PresetFxTable preset_fx_table_from_bank(std::string_view bank_text) {
    PresetFxTable table;
    // try_emplace moves the chain only when the name is new.
    for (auto& [name, patch] : split_named_patch_bank(bank_text))
        if (!patch.fx.empty()) table.try_emplace(name, std::move(patch.fx));
    return table;
}

const PresetFxTable& preset_fx_table() {
    static const PresetFxTable table = preset_fx_table_from_bank(zarad_bank_text());
    return table;
}

std::vector<PatchFx> preset_fx_for(const PresetFxTable& table, std::string_view name) {
    const auto it = table.find(name);
    return it == table.end() ? std::vector<PatchFx>{} : it->second;
}

}  // namespace tovu::daw
