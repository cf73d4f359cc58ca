// The Voice bank: the singer's eleven presets, carried inside the program as
// a patch text and read once, on first use; afterwards every caller shares
// the same read-only list.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::daw {

// One named bank section: its settings in the order written.
struct BankPreset {
    std::string name;
    std::vector<std::pair<std::string, float>> params;
};

// The 11 presets, "aria" first.
std::span<const BankPreset> voice_bank();
// The bank text as built in.
std::string_view voice_bank_text();

// The preset named exactly `name` (case matters), or null.
const BankPreset* find_bank_preset(std::span<const BankPreset> bank, std::string_view name);

}  // namespace tovu::daw
