/*
 * Holds the preset names of the "synth" and "pluck" kinds and picks a list by kind. The arrays are
 * constants with static lifetime, so the returned spans never dangle.
 */
#include "daw/inst/preset_names.h"

#include <array>

namespace tovu::daw {
namespace {

// The size must match the list: too many names fail to compile, but too few leave empty names at
// the end.
constexpr std::array<std::string_view, 5> kSynth = {
    "Init Saw", "Sub Bass", "Additive Organ", "FM Bell", "Hybrid Pad",
};

constexpr std::array<std::string_view, 26> kPluck = {
    "Nylon Guitar",   "Steel Guitar",  "12-String",       "Muted Pluck",
    "Harp",           "Concert Harp",  "Lute",            "Oud",
    "Banjo",          "Koto",          "Shamisen",        "Sitar",
    "Tanpura Drone",  "Santoor",       "Kalimba",         "Mandolin",
    "Ukulele",        "Bass Pluck",    "Dulcimer",        "Zither",
    "Guzheng",        "Celtic Harp",   "Pizzicato",       "Slide Guitar",
    "Dreamy Pad Pluck", "Hammered Bell String",
};

}  // namespace

std::span<const std::string_view> synth_preset_names() { return kSynth; }
std::span<const std::string_view> pluck_preset_names() { return kPluck; }

std::span<const std::string_view> builtin_preset_names(std::string_view kind) {
    if (kind == "synth") return synth_preset_names();
    if (kind == "pluck") return pluck_preset_names();
    return {};
}

}  // namespace tovu::daw
