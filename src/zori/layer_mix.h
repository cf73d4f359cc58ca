// Mix rules of the Zori tracks a production run makes: the top layer of a
// bass and its sound changes, how hard each track ducks under the kick and
// where an EQ band cuts its low end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/inst/nova_presets.h"
#include "zori/song_context.h"

namespace tovu::zori {

// Layer kinds: 0 a plain Zori track, 1 the bass (or a switch partner) after
// its layers were built, 2 a sub layer, 3 a top layer, 4 a pluck double.
using Settings = std::vector<std::pair<std::string, float>>;

bool wants_top_layer(const daw::NovaPreset& preset, std::string_view genre);
// `drive` is the top layer's current "dist drive".
Settings top_layer_overrides(float drive, const NovaSongContext& ctx);
// "depth", "attack", "hold", "release", "curve" for the track's Ducker.
std::optional<Settings> nova_duck_settings(std::string_view role, std::uint8_t kind, const NovaSongContext& ctx);
// (band type value, frequency in Hz) for the first band of the track's EQ.
std::optional<std::pair<float, float>> nova_low_cut(const daw::NovaPreset& preset, std::uint8_t kind,
                                                    std::string_view genre);
// clamp(log2(hz / 20) / 10, 0, 1).
float eq_frequency_value(float hz);
// 120 Hz for the three presets whose sub sits highest, else 95.
float layer_cut_hz(std::string_view preset_name);

}  // namespace tovu::zori
