/*
 * Turns tab-separated text into a hash map keyed by instrument kind and lower-cased preset name,
 * and serves descriptions and level corrections from it. The lookups take the catalogue as an
 * argument, so they work on the shared one as well as on any parsed text. A correction goes from
 * the map through the kind's parameter name and exponent to a new value set on the instrument. It
 * scales the value found there, so it belongs once after each preset load; a second call would add
 * the correction again.
 */
#include "daw/inst/preset_catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "daw/patch/gm_bank.h"
#include "daw/patch/patch_text.h"
#include "text/split.h"

namespace tovu::daw {
namespace {

std::string preset_catalogue_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Fields are split at TAB and so cannot contain one, which keeps two different pairs from the file
// from sharing a key.
std::string key_of(std::string_view kind, std::string_view preset) {
    std::string key(kind);
    key += '\t';
    key += preset_catalogue_lower(preset);
    return key;
}

}  // namespace

PresetCatalogue PresetCatalogue::parse(std::string_view text) {
    PresetCatalogue c;
    for (std::string_view line : text::split(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::vector<std::string_view> f = text::split(line, '\t');
        if (f.size() < 4) continue;
        float level = 0.0f;
        // Infinity and NaN are also replaced by 0, so they never reach the gain calculation.
        if (!parse_patch_number(f[3], level) || !std::isfinite(level)) level = 0.0f;
        c.entries_.try_emplace(key_of(f[0], f[1]), PresetInfo{std::string(f[2]), level});
    }
    return c;
}

const PresetInfo* PresetCatalogue::find(std::string_view kind, std::string_view preset) const {
    const auto it = entries_.find(key_of(kind, preset));
    return it == entries_.end() ? nullptr : &it->second;
}

const PresetCatalogue& preset_catalogue() {
    // Initialised once, even with several threads asking. A failed read leaves an empty catalogue
    // for the rest of the process; it is not tried again.
    static const PresetCatalogue catalogue = [] {
        const std::optional<std::string> text = read_instruments_file(kPresetCatalogueFile, 16u << 20);
        return text ? PresetCatalogue::parse(*text) : PresetCatalogue{};
    }();
    return catalogue;
}

std::string preset_info_lookup(const PresetCatalogue& c, std::string_view kind, std::string_view preset) {
    const PresetInfo* info = c.find(kind, preset);
    return info ? info->description : std::string();
}

float preset_level_lookup(const PresetCatalogue& c, std::string_view kind, std::string_view preset) {
    const PresetInfo* info = c.find(kind, preset);
    return info ? info->level_db : 0.0f;
}

std::vector<std::string> preset_description_lines(const PresetCatalogue& c, std::span<const std::string_view> names,
                                                  std::string_view kind) {
    std::vector<std::string> out;
    for (std::string_view name : names) out.push_back(std::string(name) + "\t" + preset_info_lookup(c, kind, name));
    return out;
}

// The exponent must match the instrument's own curve: the pluck output multiplies by its level
// directly, hence 1, while 2 stands for a gain that follows the square of the parameter.
std::optional<std::pair<std::string_view, float>> level_param_of_kind(std::string_view kind) {
    if (kind == "chip" || kind == "nova" || kind == "cinema" || kind == "slicer")
        return std::pair<std::string_view, float>{"level", 2.0f};
    if (kind == "growl" || kind == "razuv") return std::pair<std::string_view, float>{"out", 2.0f};
    if (kind == "pluck") return std::pair<std::string_view, float>{"level", 1.0f};
    return std::nullopt;
}

void apply_preset_level(const PresetCatalogue& c, Instrument& inst, std::string_view kind,
                        std::string_view preset) {
    const float db = preset_level_lookup(c, kind, preset);
    // Written as a negation so that NaN also returns here.
    if (!(std::fabs(db) >= 0.05f)) return;
    const auto param = level_param_of_kind(kind);
    if (!param) return;
    const std::optional<float> current = inst.get_param(param->first);
    if (!current) return;
    const float gain = std::pow(10.0f, db / 20.0f);
    // For +6 dB the gain is 1.995: a level of 0.4 becomes 0.798 with exponent 1 and 0.565 with
    // exponent 2. At 0.7 and exponent 1 the result, 1.397, is cut to 1, so part of the boost is
    // lost.
    const float v = std::min(1.0f, std::max(0.02f, *current * std::pow(gain, 1.0f / param->second)));
    inst.set_param(param->first, v);
}

}  // namespace tovu::daw
