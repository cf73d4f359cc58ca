/*
 * Decides whether a track's bass preset already sounds low and, if its MIDI line is low too, moves
 * that line up twelve keys. No note changes until name, instrument kind and parameters have all
 * passed.
 */
#include "daw/project/low_bass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "text/ascii_case.h"

namespace tovu::daw {
namespace {

// round(v * 4) <= 1, rounding half away from zero; NaN reads as 0.
bool octave_down(float v) {
    // 0.37 gives 1.48, rounds to 1 and counts as down; 0.375 gives 1.5, rounds to 2 and does not.
    const float r = std::round(v * 4.0f);
    return std::isnan(r) || r <= 1.0f;
}

}  // namespace

bool is_low_razuv_bass(const Track& track, std::string_view preset_name) {
    const std::string stem = text::ascii_lower(std::filesystem::path(track.patch).stem().string());
    if (stem.find("bass") == std::string::npos && text::ascii_lower(preset_name).find("bass") == std::string::npos)
        return false;
    if (!track.instrument || track.instrument_kind != "razuv") return false;
    const Instrument& inst = *track.instrument;
    if (const std::optional<float> sub = inst.get_param("sub"); sub && *sub >= 0.3f) return true;
    if (const std::optional<float> a = inst.get_param("a oct"); a && octave_down(*a)) {
        // A missing level counts as loud here, but the second oscillator below needs one present.
        const std::optional<float> lvl = inst.get_param("a lvl");
        if (!lvl || *lvl >= 0.3f) return true;
    }
    const std::optional<float> b = inst.get_param("b oct");
    const std::optional<float> lvl = inst.get_param("b lvl");
    return b && octave_down(*b) && lvl && *lvl >= 0.3f;
}

bool track_raise_low_part(Track& track, std::string_view preset_name) {
    if (!is_low_razuv_bass(track, preset_name)) return false;
    std::vector<std::uint8_t> keys;
    for (const Clip& c : track.clips)
        if (!c.is_audio())
            for (const Note& n : c.notes) keys.push_back(n.key);
    if (keys.empty()) return false;
    std::sort(keys.begin(), keys.end());
    // With an even count this is the upper middle: 36, 40, 50, 52 gives 50, so nothing moves.
    if (keys[keys.size() / 2] >= 48) return false;
    // Keys from 115 up end at 127, so 120 loses its distance to lower notes. Session clips stay
    // unchanged.
    for (Clip& c : track.clips)
        if (!c.is_audio())
            for (Note& n : c.notes) n.key = n.key >= 115 ? 127 : static_cast<std::uint8_t>(n.key + 12);
    return true;
}

std::string raised_bass_status(std::string_view preset_name) {
    const std::string_view name = preset_name.empty() ? std::string_view("Bass preset") : preset_name;
    return std::string(name) + ": the bassline moved up an octave (this bass preset already sounds an octave down)";
}

}  // namespace tovu::daw
