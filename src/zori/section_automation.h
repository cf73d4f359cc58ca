// A Zori track's automation over a song's sections: the preset's macro
// moves per section kind, the song variant's filter, position, width,
// reverb and drop-movement lanes, then a per-section budget of moving
// lanes so that only a few things move at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "daw/inst/nova_presets.h"
#include "daw/inst/nova_steps.h"
#include "daw/project/model.h"
#include "zori/song_context.h"
#include "zori/song_variant.h"

namespace tovu::zori {

using daw::AutoLane;
using daw::SectionSpan;

// 0 quiet, 1 verse, 2 build, 3 drop, 4 ending.
int section_kind_number(std::string_view name);
float macro_word_level(std::string_view word, float current);
std::vector<AutoLane> nova_macro_lanes(const daw::NovaPreset& preset, std::span<const SectionSpan> sections,
                                       std::uint64_t seed);
using SectionShapeFn = std::function<std::vector<std::pair<double, float>>(int kind, unsigned occurrence)>;
std::vector<daw::AutoPoint> section_shape_lane(std::span<const SectionSpan> sections, const SectionShapeFn& shape);
std::vector<AutoLane> nova_variant_lanes(const daw::NovaPreset& preset, const NovaVariant& variant,
                                         std::span<const SectionSpan> sections, const NovaSongContext& ctx);
// The lane's spread between from + 0.02 and to - 0.02; nothing when empty.
std::optional<float> lane_range_in_window(const AutoLane& lane, double from, double to);
std::size_t fit_lanes_to_sections(std::vector<AutoLane>& lanes, std::span<const SectionSpan> sections);

}  // namespace tovu::zori
