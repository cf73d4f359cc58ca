/*
 * Holds the scale and temperament tables and turns fractional pitches into whole degrees and
 * frequencies. Scale rows are stored as 12-bit patterns, unpacked into masks and rotated onto a
 * root when asked for. Snapping rounds the pitch, searches the neighbouring semitones through the
 * mask, then lets the previous degree win if it is nearly as close. Nothing here keeps state, so a
 * caller that wants the hold must pass the last degree back in.
 */
#include "daw/vocal/scales.h"

#include "seqhelp/vocal_steps.h"

#include <cmath>
#include <limits>

namespace tovu::daw::vocal {

namespace {

struct ScaleRow {
    std::string_view name;
    std::uint16_t bits;  // bit p: pitch class p above the root
};

// Sets one bit per listed pitch class: {0, 4, 7} gives 1 + 16 + 128 = 0x91.
constexpr std::uint16_t bits_of(std::initializer_list<int> pcs) {
    std::uint16_t b = 0;
    for (int p : pcs) b = static_cast<std::uint16_t>(b | (1u << p));
    return b;
}

// Row order is the public index. Chromatic has to stay last, because the mask lookup uses the last
// row for an index out of range.
constexpr std::array<ScaleRow, kVocalScaleCount> kScalesScales{{
    {"major", bits_of({0, 2, 4, 5, 7, 9, 11})},
    {"minor", bits_of({0, 2, 3, 5, 7, 8, 10})},
    {"harmonic minor", bits_of({0, 2, 3, 5, 7, 8, 11})},
    {"dorian", bits_of({0, 2, 3, 5, 7, 9, 10})},
    {"mixolydian", bits_of({0, 2, 4, 5, 7, 9, 10})},
    {"pentatonic major", bits_of({0, 2, 4, 7, 9})},
    {"pentatonic minor", bits_of({0, 3, 5, 7, 10})},
    {"blues", bits_of({0, 3, 5, 6, 7, 10})},
    {"chromatic", 0x0fff},
}};

constexpr std::array<std::string_view, kTemperamentCount> kTemperamentNames{"Equal", "Just", "Pythagorean",
                                                                            "Meantone", "Werckmeister"};


}  // namespace

std::string_view vocal_scale_name(std::size_t index) { return index < kScalesScales.size() ? kScalesScales[index].name : ""; }

ScaleMask vocal_scale_mask(std::size_t index) {
    const std::uint16_t bits = kScalesScales[index < kScalesScales.size() ? index : kScalesScales.size() - 1].bits;
    ScaleMask m{};
    for (int p = 0; p < 12; ++p) m[static_cast<std::size_t>(p)] = (bits >> p) & 1u;
    return m;
}

ScaleMask vocal_scale_at_root(std::size_t index, int root) {
    const ScaleMask rel = vocal_scale_mask(index);
    ScaleMask m{};
    // The sum may leave 0..11 and is wrapped: degree 4 on root 9 is 13, which lands on class 1.
    for (int p = 0; p < 12; ++p)
        if (rel[static_cast<std::size_t>(p)]) m[static_cast<std::size_t>(pitch_class(static_cast<long long>(p) + root))] = true;
    return m;
}

std::string_view temperament_name(std::size_t index) {
    return index < kTemperamentNames.size() ? kTemperamentNames[index] : "";
}

double temperament_cents(std::size_t row, int degree) {
    return seqhelp::temperament_deviation_cents(row, degree);
}

// The remainder takes the sign of the dividend in C++, so 12 is added before the second one: -1
// gives -1, then 11.
int pitch_class(long long pitch) { return static_cast<int>(((pitch % 12) + 12) % 12); }

int round_pitch(double pitch) {
    if (std::isnan(pitch)) return 0;
    const double r = std::round(pitch);
    // Limits are tested before the cast, since converting an out-of-range double to int is
    // undefined.
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

double tempered_frequency(double pitch, std::size_t temperament, int root) {
    const double cents =
        temperament_cents(temperament, pitch_class(static_cast<long long>(round_pitch(pitch)) - root));
    return 440.0 * std::pow(2.0, (pitch + cents / 100.0 - 69.0) / 12.0);
}

int snap_to_scale_with_hold(double pitch, const ScaleMask& scale, std::optional<int> previous) {
    const int r = round_pitch(pitch);
    if (std::isnan(pitch)) return r;
    bool found = false;
    long long best = r;
    double best_d = std::numeric_limits<double>::infinity();
    // The candidates are long long so that r - 3 and r + 3 cannot overflow when r sits at an int
    // limit.
    for (long long c = static_cast<long long>(r) - 3; c <= static_cast<long long>(r) + 3; ++c) {
        if (!scale[static_cast<std::size_t>(pitch_class(c))]) continue;
        const double d = std::fabs(static_cast<double>(c) - pitch);
        if (!found || d < best_d) best = c, best_d = d, found = true;
    }
    // On a chromatic mask with previous 60, pitch 60.55 keeps 60 (0.55 <= 0.45 + 0.18), while 60.6
    // moves to 61 (0.60 > 0.58). If no candidate was in scale, best_d is still infinite and an
    // in-scale previous is kept at any distance.
    if (previous && scale[static_cast<std::size_t>(pitch_class(*previous))] &&
        std::fabs(static_cast<double>(*previous) - pitch) <= best_d + 0.18)
        return *previous;
    if (!found) return r;
    if (best > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (best < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(best);
}

int snap_pitch_to_mask(double pitch, const ScaleMask& mask, bool hold, int previous) {
    return snap_to_scale_with_hold(pitch, mask, hold ? std::optional<int>(previous) : std::nullopt);
}

}  // namespace tovu::daw::vocal
