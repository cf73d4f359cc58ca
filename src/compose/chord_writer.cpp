/*
 * Writes block chords in a rhythmic pattern. Each slot is voiced close to the previous slot's
 * voicing, the pattern yields hits timed from the slot's start, and every hit then sounds all keys
 * of the voicing. The pattern is chosen once for the whole part.
 */
#include <algorithm>
#include <cmath>

#include "compose/part_writers.h"
#include "music/voicing.h"
#include "seqhelp/timing_steps.h"

namespace tovu::compose {

namespace {

// Counts whole steps, giving 0 for zero, negative or non-finite lengths, and caps the result so
// the cast and the loops stay bounded.
std::int64_t chord_trunc(double v) { return v > 0 && std::isfinite(v) ? static_cast<std::int64_t>(std::min(v, 1e6)) : 0; }

std::string_view chord_pattern_of(const ComposeSpec& spec) {
    static constexpr std::string_view kPatterns[] = {"sustain", "pump", "stabs", "synco", "gate"};
    // A pad ignores both pattern and feel. For other kinds, feel matters only when no pattern is
    // named, and an unknown pattern becomes "sustain".
    if (spec.kind == music::kRolePad) return "sustain";
    std::string_view p = spec.pattern;
    if (p.empty()) {
        const std::string_view f = spec.feel;
        p = f == "swing" || f == "syncopated" ? "synco"
            : f == "gated" || f == "staccato" ? "gate"
            : f == "offbeat"                  ? "stabs"
            : f == "driving"                  ? "pump"
                                              : "sustain";
    }
    return std::find(std::begin(kPatterns), std::end(kPatterns), p) == std::end(kPatterns) ? "sustain" : p;
}

// Times are in beats relative to the slot; the slot's own start is added when notes are written.
struct ChordHit {
    double start;
    double length;
    double velocity;
};

}  // namespace

std::vector<TheoryNote> write_chord_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots,
                                         ComposeRng& rng) {
    const std::string_view pattern = chord_pattern_of(spec);
    std::vector<TheoryNote> out;
    // Empty for the first slot, so that chord is voiced with no predecessor.
    std::vector<std::uint8_t> previous;
    for (const ChordSlot& slot : slots) {
        const double d = slot.length;
        std::vector<std::uint8_t> voicing =
            music::voice_chord_near_previous(slot.root, slot.quality, previous, spec.range_low, spec.range_high);
        std::vector<ChordHit> hits;
        if (pattern == "sustain") {
            hits.push_back({0, 0.97 * d, 0.8});
        } else if (pattern == "pump" || pattern == "stabs") {
            const auto beats = static_cast<std::uint64_t>(chord_trunc(d));
            for (const seqhelp::RhythmHit& h :
                 pattern == "pump" ? seqhelp::pump_rhythm_hits(0, beats) : seqhelp::stab_rhythm_hits(0, beats))
                hits.push_back({h.start, h.length, static_cast<double>(h.level)});
        } else if (pattern == "synco") {
            // A new four-beat group begins only if about one beat is left: a slot of 4.5 beats
            // gets one group, one of 5 gets two. The 1e6 limit ends the loop for an endless slot.
            for (double g = 0; d + 0.01 > g + 1 && g < 1e6; g += 4) {
                hits.push_back({g, 1.25, 0.8});
                hits.push_back({g + 1.5, 1.25, 0.7});
                hits.push_back({g + 3, 0.9, 0.75});
            }
            // In a two-beat slot the hit at 3 is removed here, and the one at 1.5 is later
            // shortened from 1.25 to 0.5.
            std::erase_if(hits, [&](const ChordHit& h) { return h.start >= d; });
        } else {
            // The slot is counted in quarter-beat steps, rounded down.
            for (const music::GateHit& h : music::gate_hits(0, chord_trunc(4 * d), spec.density, rng))
                hits.push_back({h.start, h.length, static_cast<double>(h.velocity)});
        }
        for (const ChordHit& h : hits)
            for (std::uint8_t key : voicing)
                out.push_back(TheoryNote{slot.start + h.start, std::max(std::min(h.length, d - h.start), 0.1), h.velocity, key});
        // Moved only after the notes are written, because the move gives up the voicing's
        // contents.
        previous = std::move(voicing);
    }
    return out;
}

}  // namespace tovu::compose
