// The preset catalogue: for factory presets of the synthesizers, a short
// description of the sound and a level correction in dB that evens out
// their loudness. It is a TAB-separated text (kind, preset name,
// description, level), read once per process from the instruments folder
// ("preset_info.tsv"); without that file every lookup finds nothing.
#pragma once

#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "daw/inst/instrument.h"

namespace tovu::daw {

inline constexpr std::string_view kPresetCatalogueFile = "preset_info.tsv";

struct PresetInfo {
    std::string description;
    float level_db = 0.0f;
};

class PresetCatalogue {
public:
    // Lines split at line feeds (a carriage return before one is dropped),
    // fields at TAB; lines with fewer than four fields are skipped; a level
    // that does not read is 0. A repeated preset keeps its first line.
    static PresetCatalogue parse(std::string_view text);

    // The kind is compared as given, the preset name in lower case.
    const PresetInfo* find(std::string_view kind, std::string_view preset) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, PresetInfo> entries_;
};

// The process's catalogue, read on first use.
const PresetCatalogue& preset_catalogue();

// The description, empty when the preset is not catalogued.
std::string preset_info_lookup(const PresetCatalogue& c, std::string_view kind, std::string_view preset);
// The level in dB, 0 when the preset is not catalogued.
float preset_level_lookup(const PresetCatalogue& c, std::string_view kind, std::string_view preset);

// "<name>\t<description>" for each preset name of an instrument kind, in
// order (the description empty when the preset is not catalogued).
std::vector<std::string> preset_description_lines(const PresetCatalogue& c, std::span<const std::string_view> names,
                                                  std::string_view kind);

// The output-level parameter of an instrument kind and its curve exponent.
std::optional<std::pair<std::string_view, float>> level_param_of_kind(std::string_view kind);

// Scales the kind's level parameter by the preset's correction (read as
// the exponent-th root of a gain), kept within 0.02..1. Corrections under
// 0.05 dB, kinds without a level parameter and instruments that do not
// report it change nothing.
void apply_preset_level(const PresetCatalogue& c, Instrument& inst, std::string_view kind,
                        std::string_view preset);

}  // namespace tovu::daw
