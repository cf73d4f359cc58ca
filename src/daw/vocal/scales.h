// The snap scales and temperaments of the vocal tools, and the degree choice
// with a little hysteresis so a wavering note does not flip between degrees.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovu::daw::vocal {

using ScaleMask = std::array<bool, 12>;  // indexed by pitch class (above a root for the table rows)

inline constexpr std::size_t kVocalScaleCount = 9;
inline constexpr std::size_t kTemperamentCount = 5;

std::string_view vocal_scale_name(std::size_t index);
// The row's pitch classes above its root; index beyond the table: chromatic.
ScaleMask vocal_scale_mask(std::size_t index);
// The row moved onto a root (pitch classes 0 = C .. 11 = B).
ScaleMask vocal_scale_at_root(std::size_t index, int root);

std::string_view temperament_name(std::size_t index);
// Offset in cents from equal temperament of a degree (0..11) above the root;
// rows beyond the table read as the last one.
double temperament_cents(std::size_t row, int degree);
// 440 * 2^((pitch + cents/100 - 69)/12), the degree being round(pitch) - root mod 12.
double tempered_frequency(double pitch, std::size_t temperament, int root);

// Nearest in-scale whole pitch among round(pitch) +- 3, the lower on ties
// (round(pitch) when none is in scale); with `previous` given, that is kept
// while it is in scale and within 0.18 semitone of the nearest distance.
int snap_to_scale_with_hold(double pitch, const ScaleMask& scale, std::optional<int> previous);
// The same rule with the hold as a switch.
int snap_pitch_to_mask(double pitch, const ScaleMask& mask, bool hold, int previous);

// Half away from zero, NaN 0, limited to the 32-bit range.
int round_pitch(double pitch);
int pitch_class(long long pitch);

}  // namespace tovu::daw::vocal
