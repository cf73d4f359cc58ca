// The song's harmony as the slicer reads it: spans of beats, each with a key
// and the pitch classes of its chord, and the correction that moves a pitched
// slice onto the key or the chord sounding at a beat.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "music/theory_types.h"

namespace tovu::daw {

inline constexpr std::size_t kMaxChordSpans = 4096;

struct SlicerChordSpan {
    std::vector<std::uint8_t> classes;  // ascending, 0 = C
    double start = 0;
    double end = std::numeric_limits<double>::max();  // the largest finite value: unbounded
    std::uint8_t quality = 2;  // 0 major, 1 minor, 2 no key
    std::uint8_t root = 0;
    bool operator==(const SlicerChordSpan&) const = default;
};

// The span with start - 1e-9 <= beat < end; the later one where two meet.
const SlicerChordSpan* find_chord_span(std::span<const SlicerChordSpan> timeline, double beat);

// Semitones that move a slice sounding at `pitch` onto the scale (mode 1) or
// the chord (mode 2) at `beat`, scaled by min(amount, 1).
float chord_tune_offset(std::span<const SlicerChordSpan> timeline, int mode, float amount, float pitch, double beat);

// "Eb major", "C# minor"; empty without a key.
std::string chord_span_key_name(const SlicerChordSpan& span);

// Spans from groups of four numbers (start, end, key code, class mask) after
// the first number; a negative end is unbounded, a negative key code no key,
// codes 12 and up minor. At most `count` spans (and at most kMaxChordSpans),
// past the list reading zeros.
std::vector<SlicerChordSpan> chord_spans_from_numbers(std::span<const double> numbers, std::size_t count);

// One line per span: the start with two decimals, a tab, the key name, a tab,
// the classes spelled with sharps and joined by spaces.
std::vector<std::string> chord_span_lines(std::span<const SlicerChordSpan> timeline);

// The song's harmony as spans for the slicer: the notes read in spans of
// `span_beats` for their keys (short key regions merged up to twice that),
// then cut at every note start and end and every key change, each piece
// with its key and the classes sounding in it; neighbours that agree merge,
// and the last span is unbounded.
std::vector<SlicerChordSpan> build_chord_timeline(const std::vector<music::TheoryNote>& notes, double span_beats);

}  // namespace tovu::daw
