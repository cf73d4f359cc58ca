// Scale degrees, chord tones and beat positions turned into notes and pitch
// classes, nearest-pitch searches and random melodic steps. Each step keeps
// the input order and appends one output per input, except the searches and
// the fold, which give one value.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/number_cast.h"

namespace tovu::seqhelp {

struct DegreeEvent {
    double start = 0;
    double length = 0;
    std::int32_t degree = 0;  // may be negative or above 6 to reach other octaves
};

struct GeneratedNote {
    double start = 0;
    double length = 0;
    float velocity = 0;
    std::uint8_t key = 0;
};

using ScaleSteps = std::array<std::int32_t, 7>;

// Keys come out in 36..96; a note on a bar line (start a multiple of 4
// beats) is accented.
void degree_notes_with_downbeat_accent(std::span<const DegreeEvent> events, std::int32_t root,
                                       const ScaleSteps& scale, std::vector<GeneratedNote>& out);

// For each beat, a one-beat note on the key of the last chord note that has
// started by then (0.05 beats early still counts), else of the first note,
// else the default key. `notes` are ordered by start; any record with
// `start` and `key` serves.
template <class Note>
void beat_notes_on_chord_roots(std::span<const double> beats, std::span<const Note> notes,
                               std::uint8_t default_key, std::vector<GeneratedNote>& out) {
    for (const double b : beats) {
        std::uint8_t key = notes.empty() ? default_key : notes.front().key;
        for (const Note& n : notes)
            if (n.start <= b + 0.05) key = n.key;
        out.push_back({b, 1.0, 0.92f, key});
    }
}

// (root + interval) kept in 8 bits, then modulo 12.
void pitch_classes_from_root(std::span<const std::uint8_t> intervals, std::uint8_t root,
                             std::vector<std::uint8_t>& out);

// "C", "C#", ... "B" for (byte modulo 12).
std::string_view pitch_class_name(std::uint8_t pitch_class);
void pitch_class_names(std::span<const std::uint8_t> pitch_classes, std::vector<std::string_view>& out);

// The first element whose key is nearest to the target, with its distance;
// a later element wins only when strictly nearer. Nothing for an empty list.
template <class T, class Key>
std::optional<std::pair<const T*, std::uint64_t>> nearest_by_key(std::span<const T> items, std::int64_t target,
                                                                  Key key) {
    std::optional<std::pair<const T*, std::uint64_t>> best;
    for (const T& item : items) {
        const std::int64_t d = static_cast<std::int64_t>(key(item)) - target;
        const std::uint64_t dist = static_cast<std::uint64_t>(d < 0 ? -d : d);
        if (!best || dist < best->second) best = std::make_pair(&item, dist);
    }
    return best;
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> nearest_key_byte(std::span<const std::uint8_t> keys,
                                                                      std::uint8_t target);

// The least of `start` and every key's distance to the target.
std::uint8_t least_key_distance(std::span<const std::uint8_t> keys, std::uint8_t target, std::uint8_t start);

// Candidate tones and reference notes are records led by a `key` byte.
template <class Tone, class Note>
std::optional<std::pair<const Tone*, std::uint8_t>> nearest_candidate_tone(std::span<const Tone> tones,
                                                                           const Note& reference) {
    const auto best = nearest_by_key(tones, reference.key, [](const Tone& t) { return t.key; });
    if (!best) return std::nullopt;
    return std::make_pair(best->first, static_cast<std::uint8_t>(best->second));
}

// Records holding a signed 32-bit `key`.
template <class Record>
std::optional<std::pair<const Record*, std::uint32_t>> nearest_keyed_record(std::span<const Record> records,
                                                                            std::int32_t target) {
    const auto best = nearest_by_key(records, target, [](const Record& r) { return r.key; });
    if (!best) return std::nullopt;
    return std::make_pair(best->first, static_cast<std::uint32_t>(best->second));
}

// (half-beat step from the origin, key offset from the reference) per note;
// the step rounds halves away from zero and saturates, NaN giving 0.
template <class Note>
void theory_note_steps(std::span<const Note* const> notes, double origin, std::uint8_t reference_key,
                       std::vector<std::pair<std::int64_t, std::int32_t>>& out) {
    for (const Note* n : notes)
        out.emplace_back(platform::round_i64((n->start - origin) * 2.0),
                         static_cast<std::int32_t>(n->key) - static_cast<std::int32_t>(reference_key));
}

// n melodic steps drawn with xorshift64*; `state` is advanced.
void random_contour_steps(std::size_t n, std::uint64_t& state, std::vector<std::int32_t>& out);

// "x" for every non-zero step, "." for every zero step.
void step_pattern_text(std::span<const std::uint8_t> steps, std::string& text);

}  // namespace tovu::seqhelp
