/*
 * Chooses target keys for pitches given as fractional key numbers, and works out the cents needed
 * to reach them. Words are parsed into a tuning whose mode is 0 for off, 1 for scale and 2 for
 * chord. The pitch classes, from the chord at a beat or from the scale, feed the snapping
 * functions, and the chosen key goes into the cents calculation. Distances are measured in
 * semitones against the tuning's max_shift.
 */
#include "daw/analysis/chop_tuning.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "daw/analysis/sounding_harmony.h"
#include "platform/number_cast.h"

namespace tovu::daw {

namespace {

std::int32_t round_key(double x) { return platform::saturate_i32(std::round(x)); }

bool has_class(std::span<const std::uint8_t> classes, std::int64_t key) {
    // The second modulo step handles negative keys: -1 becomes 11.
    const auto pc = static_cast<std::uint8_t>(((key % 12) + 12) % 12);
    return std::find(classes.begin(), classes.end(), pc) != classes.end();
}

}  // namespace

// Unrecognised or empty words select chord mode with full fine correction unless a value is given,
// while a recognised chord word without one gets 0.
ChopTuning chop_tuning_from_words(std::string_view word, std::optional<double> fine, std::optional<double> max) {
    std::string w(word);
    while (!w.empty() && std::isspace(static_cast<unsigned char>(w.back()))) w.pop_back();
    std::size_t lead = 0;
    while (lead < w.size() && std::isspace(static_cast<unsigned char>(w[lead]))) ++lead;
    w.erase(0, lead);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ChopTuning t;
    const auto given_fine = [&] { return fine ? static_cast<float>(std::min(std::max(*fine, 0.0), 1.0)) : 0.0f; };
    if (w == "0" || w == "no" || w == "off" || w == "none" || w == "false") {
        t.mode = 0;
        t.fine = 0;
    } else if (w == "key" || w == "scale" || w == "key only") {
        t.mode = 1;
        t.fine = given_fine();
    } else if (w == "chord" || w == "chords") {
        t.mode = 2;
        t.fine = given_fine();
    } else {
        t.mode = 2;
        t.fine = fine ? given_fine() : 1.0f;
    }
    t.max_shift = max ? static_cast<float>(std::min(std::max(*max, 1.0), 24.0)) : 5.0f;
    return t;
}

std::int32_t snap_pitch_to_scale(const ChopTuning& tuning, float x, std::span<const std::uint8_t> classes) {
    const std::int32_t k0 = round_key(x);
    // No key is nearer to a pitch that is not a number than another.
    if (classes.empty() || tuning.mode == 0 || std::isnan(x)) return k0;
    std::optional<std::int64_t> best;
    double best_distance = 0;
    // Fifteen successive keys cover all twelve classes. The 64-bit counter keeps a saturated k0
    // from overflowing.
    for (std::int64_t k = static_cast<std::int64_t>(k0) - 7; k <= static_cast<std::int64_t>(k0) + 7; ++k) {
        if (!has_class(classes, k)) continue;
        const double d = std::abs(static_cast<double>(k) - x);
        // The strict comparison keeps the lower key on a tie: 61 between 60 and 62 goes to 60.
        if (!best || d < best_distance) best = k, best_distance = d;
    }
    return best ? static_cast<std::int32_t>(std::clamp<std::int64_t>(*best, INT32_MIN, INT32_MAX)) : k0;
}

// Prefers b, then takes the lowest fitting key 3 to 9 above a, not the nearest. With a = 60, b =
// 72, x = 65, a max_shift of 5 and classes 0, 4, 7, b is 7 away and 64 is returned.
std::optional<std::int32_t> snap_pitch_to_chord(const ChopTuning& tuning, float x, std::int32_t a, std::int32_t b,
                                                std::span<const std::uint8_t> classes) {
    const double tol = tuning.max_shift + 0.001;
    if (std::abs(b - static_cast<double>(x)) <= tol) return b;
    for (std::int64_t k = static_cast<std::int64_t>(a) + 3; k <= static_cast<std::int64_t>(a) + 9; ++k)
        if (has_class(classes, k) && std::abs(static_cast<double>(k) - x) <= tol) return static_cast<std::int32_t>(k);
    return std::nullopt;
}

std::pair<std::int32_t, bool> snap_pitch_near_target(const ChopTuning& tuning, float x, std::int32_t a,
                                                     std::span<const std::uint8_t> classes) {
    const double tol = tuning.max_shift + 0.001;
    const bool moved = std::abs(a - static_cast<double>(x)) > tol;
    if (!moved) return {a, moved};
    // Tries the target in the octave nearest to the pitch: for a = 72 and x = 50, 22 / 12 rounds
    // to 2 octaves, giving 48.
    const float octaves = std::round((static_cast<float>(a) - x) / 12.0f);
    const std::int64_t shifted = static_cast<std::int64_t>(a) - 12 * static_cast<std::int64_t>(platform::saturate_i32(octaves));
    if (std::abs(static_cast<double>(shifted) - x) <= tol) return {static_cast<std::int32_t>(shifted), moved};
    // Mode 0 would make the scale snap merely round, so another tuning stands in.
    const ChopTuning use = tuning.mode != 0 ? tuning : ChopTuning{1.0f, 5.0f, 2};
    return {snap_pitch_to_scale(use, x, classes), moved};
}

float chop_tune_cents(const ChopTuning& tuning, float x, std::int32_t target) {
    const double c = std::round(static_cast<double>(x));
    const double d = tuning.mode != 0 ? 1.0 - tuning.fine : 1.0;
    const double clamped = std::min(std::max(target, 0), 127);
    return static_cast<float>(((x - c) * d + target - x - (clamped - 60)) * 100.0);
}

std::vector<std::uint8_t> scale_pitch_classes(const ChopTuning& tuning, std::uint8_t minor, std::uint8_t tonic,
                                              const std::vector<Note>& notes, double beat) {
    if (tuning.mode == 2) {
        // Without a chord at this beat, chord mode falls through to the scale.
        if (auto chord = harmony_pitch_classes_at(minor ? 1 : 0, tonic % 12, notes, beat)) return *chord;
    }
    const int m = minor ? 1 : 0;
    std::vector<std::uint8_t> out;
    // Minor lowers the third, sixth and seventh by one: tonic 9 gives 9, 11, 0, 2, 4, 5, 7.
    for (int step : {0, 2, 4 - m, 5, 7, 9 - m, 11 - m}) out.push_back(static_cast<std::uint8_t>((tonic + step) % 12));
    return out;
}

}  // namespace tovu::daw
