// Moves along the scale of a key: the key's notes as a list of MIDI keys,
// the scale position of a pitch, a pitch moved by scale steps, and a pitch
// mirrored around an axis in the scale. The song writers and the phrase
// transforms share these.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::seqhelp {

// Every MIDI key 0..127 whose pitch class belongs to the scale (mode 0
// major, 1 natural minor) on `tonic`, ascending; never empty.
std::vector<int> key_scale_notes(std::uint8_t mode, std::uint8_t tonic);
// The index of the highest scale note not above `key`; 0 when `key` lies
// below the lowest one.
int scale_position(const std::vector<int>& scale, int key);
// The scale note `steps` scale steps from the position of `key`, the
// position held to the ends of the list.
int scale_note_near(std::uint8_t mode, std::uint8_t tonic, int key, int steps);
// The decoration pass moves by the same rule.
inline int decorate_scale_note_near(std::uint8_t mode, std::uint8_t tonic, int key, int steps) {
    return scale_note_near(mode, tonic, key, steps);
}
// The scale note at position 2 x position(axis) - position(key), held to the
// ends of the list: a diatonic inversion around the axis.
int scale_mirror_note(std::uint8_t mode, std::uint8_t tonic, int key, int axis);

}  // namespace tovu::seqhelp
