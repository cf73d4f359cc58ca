// Pitch placement for recipe parts: a recipe's register, chords voiced
// inside it with voice leading from the chord before, single pitch classes
// placed in it, and the octave fold toward it.
#pragma once

#include "recipes/recipe_types.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::recipes {

// (low, high): the composition's register when it is [low, high], else the
// role's default (bass 28..48, lead 60..84, chord 52..79, pad 48..84,
// arp 60..88, other 48..72).
std::pair<std::uint8_t, std::uint8_t> role_pitch_range(const Recipe& r);

// Moves a key by whole octaves toward low..high; clamped to 0..127.
std::uint8_t fold_into_register(int key, int low, int high);

// Whether the pitch class belongs to the key's scale (mode 0 major, 1 minor).
bool in_key_scale(int pitch_class, int mode, int tonic);

struct ChordTones {
    int third = 4;
    int fifth = 7;
    int seventh = 10;
    int ninth = 14;
};
ChordTones chord_tones(int root, int quality, int mode, int tonic);

// The voicing's keys, distinct and ascending; possibly none.
std::vector<std::uint8_t> voice_chord_in_register(int root, int quality, int mode, int tonic, std::string_view voicing,
                                                  int low, int high, std::span<const std::uint8_t> previous);

std::uint8_t place_pitch_class(int pitch_class, int low, int high, bool lowest);

}  // namespace tovu::recipes
