// Steps over keys and pitch classes: triads of scale degrees, signed offset
// labels, transposition, pitch-class tests, nearest-key searches when notes
// are fitted into a register or a scale, and the first chord token of a
// progression text. Keys are MIDI key numbers; a pitch class is always the
// non-negative remainder (key -1 has pitch class 11). All pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/theory_types.h"

namespace tovu::seqhelp {

// The triad (root, third, fifth) of each scale degree 0..7 in the key; 7 is
// the major triad on the fifth.
std::vector<std::array<std::uint8_t, 3>> degree_triads(std::span<const std::uint8_t> degrees, music::MusicKey key);

// "+3", "-2", "+0": the sign is always written.
std::vector<std::string> signed_offset_texts(std::span<const std::int32_t> offsets);

// key + to_root - from_root, key - amount, key + amount: wrapping 32-bit
// arithmetic, never clamped.
std::vector<std::int32_t> moved_keys(std::span<const std::int32_t> keys, std::uint8_t from_root, std::int32_t to_root);
std::vector<std::int32_t> keys_minus(std::span<const std::int32_t> keys, std::int32_t amount);
std::vector<std::int32_t> keys_plus(std::span<const std::int32_t> keys, std::int32_t amount);

std::uint8_t pitch_class_of(std::int32_t key);
bool any_off_pitch_class(std::span<const std::int32_t> keys, std::int32_t root);
// Some key + shift <= 127; the sum is taken wide, so it cannot wrap.
bool any_fits_below_128(std::span<const std::uint32_t> keys, std::uint32_t shift);
bool pitch_class_in_set(std::int32_t key, std::span<const std::uint8_t> pitch_classes);
std::optional<std::int32_t> first_key_with_pitch_class_in(std::span<const std::int32_t> keys,
                                                          std::span<const std::uint8_t> pitch_classes);

// A running (distance, key) that the caller seeds. A candidate replaces it
// only when strictly nearer, so the seed wins ties and then the earliest
// candidate does.
struct KeyDistance {
    std::uint8_t distance = 0;
    std::uint8_t key = 0;
    bool operator==(const KeyDistance&) const = default;
};
KeyDistance nearest_key_fold(std::span<const std::uint8_t> candidates, std::uint8_t target, KeyDistance initial);
// Target (lowest + highest) / 2 in integers.
KeyDistance nearest_key_to_register_centre(std::span<const std::uint8_t> candidates, std::uint8_t lowest,
                                           std::uint8_t highest, KeyDistance initial);
// A candidate's distance is its least distance to any key of the set (99
// with an empty set).
KeyDistance key_nearest_to_set(std::span<const std::uint8_t> candidates, std::span<const std::uint8_t> set,
                               KeyDistance initial);

struct IndexDistance {
    std::uint64_t distance = 0;
    std::int64_t index = 0;
    bool operator==(const IndexDistance&) const = default;
};
// Only indices with lowest <= i < length take part.
IndexDistance nearest_index_in_range(std::span<const std::int64_t> indices, std::int64_t lowest, std::size_t length,
                                     std::int64_t target, IndexDistance initial);

// A bar marker ("m" digit space, four bytes or more) or a repeat marker ("x"
// space) of a progression or parameter list.
bool is_progression_marker(std::string_view item);
// False for the words that set the tempo, level, pan, root, scale and the
// like, and for "t" followed only by digits; true for any other token.
bool is_not_setting_word(std::string_view token);
// The first item that is neither a marker nor a setting word.
std::optional<std::string> first_chord_token(std::span<const std::string> items);

}  // namespace tovu::seqhelp
