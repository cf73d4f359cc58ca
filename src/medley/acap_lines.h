// Which sung lines of a medley get a vocal treatment (harmonies, a vocoder,
// a double, an octave layer, a telephone voice or a stutter lead-in), how
// many the "stress" amount asks for, and the words that say why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "medley/acap_sections.h"

namespace tovu::medley {

enum class VocalTreatment : std::uint8_t { Harmonies = 0, Vocoder = 1, Double = 2, OctaveLayer = 3, Telephone = 4, Stutter = 5 };

// "harmonies", "vocoder", "double", "octave layer", "telephone", "stutter".
const char* vocal_treatment_word(VocalTreatment t);

// The treatment asked for: 0 automatic, 1 harmonies, 2 vocoder, 3 doubles.
enum class LineRequest : std::uint8_t { Automatic = 0, Harmonies = 1, Vocoder = 2, Doubles = 3 };

struct VocalLineSlot {
    std::size_t placement = 0;  // which placement the line belongs to
    std::size_t phrase = 0;
    double start = 0;  // medley beats
    double end = 0;
    std::size_t repeats = 0;
    SectionEmotion emotion = kDefaultSectionEmotion;
    std::uint8_t mode = 1;  // the section's vocal mode
    bool hook = false;
    bool finale = false;  // in the last section that carries the vocal
};

struct VocalLineChoice {
    std::size_t slot = 0;
    VocalTreatment treatment = VocalTreatment::Double;
    std::string reason;
    bool operator==(const VocalLineChoice&) const = default;
};

double vocal_line_score(const VocalLineSlot& slot);

// Up to round(n x min(stress, 1) x 0.6) lines (at least one; none for a
// stress of 0 or less), at most two per placement, in time order.
std::vector<VocalLineChoice> choose_vocal_lines(const std::vector<VocalLineSlot>& slots, double stress,
                                                LineRequest request);

}  // namespace tovu::medley
