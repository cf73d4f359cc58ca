// The effect chains that go with presets of the Zarad preset bank: for each
// bank section with "fx" lines, its effects in order with their parameter
// values. The bank is built into the program (from the source tree's
// "zarad_presets.tovu") and is read once per process.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "daw/patch/patch_text.h"

namespace tovu::daw {

inline constexpr std::string_view kZaradBankFile = "zarad_presets.tovu";

using PresetFxTable = std::map<std::string, std::vector<PatchFx>, std::less<>>;

// One entry per named section that has effect lines; the first section of
// a name wins.
PresetFxTable preset_fx_table_from_bank(std::string_view bank_text);

// The process's table, built on first use.
const PresetFxTable& preset_fx_table();

// The effects of the preset named exactly `name`; empty when it has none.
std::vector<PatchFx> preset_fx_for(const PresetFxTable& table, std::string_view name);

}  // namespace tovu::daw
