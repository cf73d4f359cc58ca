// A factory preset bent toward one song: oscillators nudged so that no two
// songs sound alike, unison and filters by genre, envelopes and LFOs on the
// tempo, drive by the genre's pump, and for pads, leads, chords and plucks a
// tempo-synced "drop movement" on a free macro that the section automation
// opens in the drops. The same preset, context and seed give the same
// variant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/inst/nova_presets.h"
#include "zori/song_context.h"

namespace tovu::zori {

struct NovaVariant {
    bool has_drop_movement = false;
    std::uint64_t drop_macro = 0;  // 0 is m1
    std::string title;
    std::vector<std::pair<std::string, float>> overrides;  // in the order of their last change
    std::vector<std::string> notes;
    std::vector<float> drop_divisions;
    std::uint64_t drop_lfo = 0;  // 0 is l1
};

NovaVariant make_nova_variant(const daw::NovaPreset& preset, const NovaSongContext& ctx);
// Stores a value (held to 0..1) that differs by more than 0.0001 and moves
// its override to the end; false when the change is too small.
bool set_variant_param(std::size_t index, float value, std::vector<float>& values,
                       std::vector<std::pair<std::string, float>>& overrides);
std::size_t nova_param_index(std::string_view name);
std::vector<float> nova_variant_values(const NovaVariant& variant, const daw::NovaPreset& preset);
// clamp(ln(max(t, 0.0006) / 0.0005) / ln(30000), 0, 1): Zori envelope
// times run from 0.5 ms to 15 s on a logarithmic scale.
float envelope_value(float seconds);

}  // namespace tovu::zori
