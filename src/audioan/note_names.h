// Notes as numbers (MIDI numbering, C4 = 60, A4 = 69 = 440 Hz), names such
// as "C#4" and "Bb3", and frequencies, in single precision.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::audioan {

// A note name to its number: letter A-G in either case, then any run of
// '#' or 's' (one semitone up each), then any run of 'b' (down), then a
// signed decimal octave; white space around the whole and before the
// octave is allowed. Arithmetic wraps in 32 bits.
std::optional<std::int32_t> music_note_parse(std::string_view text);

// A note name, else the trimmed text as a decimal number rounded half away
// from zero and saturated (NaN gives 0); none when it is neither.
std::optional<std::int32_t> note_arg_parse(std::string_view text);

// 440 x 2^((n - 69) / 12) in f32.
float note_hz(std::int32_t note);

// "C".."B" with sharps, then the octave n div 12 - 1 (floor division).
std::string note_name_from_number(std::int32_t note);

// The name of the nearest note; "" for hz <= 0.
std::string music_note_name(float hz);

std::optional<float> note_hz_from_name(std::string_view text);

// Semitones above the tonic of a scale named in any ASCII letter case;
// unknown names give the major scale.
std::vector<int> scale_intervals(std::string_view name);

// The twelve pitch-class names with sharps, C at 0.
std::string_view pitch_class_name(int pc);

}  // namespace tovu::audioan
