/*
 * Turns scale degrees into playable keys, reduces and names pitch classes, measures key distances
 * and draws random melodic steps. The list and text builders append without clearing what the
 * caller passed in. Only the random steps carry state from one call to the next, so the order of
 * those calls decides the melody.
 */
#include "seqhelp/pitch_steps.h"

namespace tovu::seqhelp {

void degree_notes_with_downbeat_accent(std::span<const DegreeEvent> events, std::int32_t root,
                                       const ScaleSteps& scale, std::vector<GeneratedNote>& out) {
    for (const DegreeEvent& e : events) {
        // Widened first, so that negating the lowest 32-bit degree below cannot overflow.
        const std::int64_t d = e.degree;
        // Rounds down for negative degrees, where plain division would round towards zero. Degree
        // -1 gives octave -1 and index 6, and -7 gives octave -1 and index 0, so the index stays
        // in 0..6.
        const std::int64_t octave = d >= 0 ? d / 7 : -((-d + 6) / 7);
        const std::int64_t index = d - 7 * octave;
        std::int64_t key = scale[static_cast<std::size_t>(index)] + static_cast<std::int64_t>(root) + 12 * octave;
        if (key < 37) key = 36;
        if (key > 96) key = 96;
        const float velocity = std::fabs(std::fmod(e.start, 4.0)) < 0.000001 ? 0.82f : 0.72f;
        out.push_back({e.start, e.length, velocity, static_cast<std::uint8_t>(key)});
    }
}

void pitch_classes_from_root(std::span<const std::uint8_t> intervals, std::uint8_t root,
                             std::vector<std::uint8_t>& out) {
    for (const std::uint8_t iv : intervals) out.push_back(static_cast<std::uint8_t>(root + iv) % 12);
}

std::string_view pitch_class_name(std::uint8_t pitch_class) {
    static constexpr std::string_view kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return kNames[pitch_class % 12];
}

void pitch_class_names(std::span<const std::uint8_t> pitch_classes, std::vector<std::string_view>& out) {
    for (const std::uint8_t pc : pitch_classes) out.push_back(pitch_class_name(pc));
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> nearest_key_byte(std::span<const std::uint8_t> keys,
                                                                      std::uint8_t target) {
    const auto best = nearest_by_key(keys, target, [](std::uint8_t k) { return k; });
    if (!best) return std::nullopt;
    // Two bytes differ by at most 255, so narrowing the distance loses nothing.
    return std::make_pair(*best->first, static_cast<std::uint8_t>(best->second));
}

// `start` is a ceiling and the answer for an empty list. Passing in an earlier result carries the
// minimum on over several lists.
std::uint8_t least_key_distance(std::span<const std::uint8_t> keys, std::uint8_t target, std::uint8_t start) {
    std::uint8_t least = start;
    for (const std::uint8_t k : keys) {
        const std::uint8_t d = k > target ? k - target : target - k;
        if (d < least) least = d;
    }
    return least;
}

// `state` must not be zero: the shifts would leave it at zero and every step would be 0. In the
// table 0, 1 and -1 stand twice and 2 once, so the line drifts upwards. The multiplication shapes
// only the drawn number and is not stored back.
void random_contour_steps(std::size_t n, std::uint64_t& state, std::vector<std::int32_t>& out) {
    static constexpr std::int32_t kSteps[7] = {0, 1, 1, -1, 2, 0, -1};
    for (std::size_t i = 0; i < n; ++i) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        out.push_back(kSteps[(state * 0x2545F4914F6CDD1DULL) % 7]);
    }
}

void step_pattern_text(std::span<const std::uint8_t> steps, std::string& text) {
    for (const std::uint8_t s : steps) text += s != 0 ? 'x' : '.';
}

}  // namespace tovu::seqhelp
