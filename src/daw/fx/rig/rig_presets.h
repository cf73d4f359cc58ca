// The guitar rig's twenty built-in graphs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::daw::rig {

// The kind and parameter names are views that own no characters, so the text behind them must
// outlive the node holding them.
struct RigPresetNode {
    std::string_view kind;
    std::vector<std::pair<std::string_view, float>> params;
    std::int32_t input = -1;
    bool out = false;
    float level = 1.0f;
};

struct RigPreset {
    std::string_view name;
    std::vector<RigPresetNode> nodes;
};

std::span<const RigPreset> rig_presets();

}  // namespace tovu::daw::rig
