// Fixed note patterns that repeat every few notes, and grids of equal steps.
// A pattern's step a gives one note: its start, length, velocity and key
// follow from a alone (a mod m keeps the sign of a, so steps are meant to be
// non-negative). The workstation's note records take the steps through
// `pattern_notes`, which writes a complete note (pan 0, cutoff and resonance
// 0.5); the assistant's example songs take the bare steps.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "seqhelp/event_measures.h"

namespace tovu::seqhelp {

enum class NotePattern : std::uint8_t {
    LowChromatic,     // every 2 beats, 40 41 42
    BassMinorThird,   // every 4 beats, 28 31
    HighChromatic,    // every 2 beats, 74 .. 78
    DiminishedArp,    // every half beat, 64 67 70 73
    LowWholeTone,     // every half beat, 36 38 40 42
    MidChromatic,     // every beat, 72 .. 76
    AugmentedArp,     // every quarter beat, 60 64 68 72
};

struct PatternStep {
    double start = 0;
    double length = 0;
    float velocity = 0;
    std::uint8_t key = 0;
};

PatternStep pattern_step(NotePattern pattern, std::int64_t a);

// Steps first .. end - 1 as notes of any record with start, len, vel, pan,
// cutoff, reso and key members.
template <class Note>
std::vector<Note> pattern_notes(NotePattern pattern, std::int64_t first, std::int64_t end) {
    std::vector<Note> out;
    if (end > first) out.reserve(static_cast<std::size_t>(end - first));
    for (std::int64_t a = first; a < end; ++a) {
        const PatternStep s = pattern_step(pattern, a);
        out.push_back(plain_note<Note>(s.start, s.length, s.velocity, s.key));
    }
    return out;
}

template <class Note>
std::vector<Note> pattern_notes_low_chromatic(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::LowChromatic, first, end);
}
template <class Note>
std::vector<Note> pattern_notes_bass_minor_third(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::BassMinorThird, first, end);
}
template <class Note>
std::vector<Note> pattern_notes_high_chromatic(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::HighChromatic, first, end);
}
template <class Note>
std::vector<Note> pattern_notes_diminished_arp(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::DiminishedArp, first, end);
}
template <class Note>
std::vector<Note> pattern_notes_low_whole_tone(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::LowWholeTone, first, end);
}
template <class Note>
std::vector<Note> pattern_notes_mid_chromatic(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::MidChromatic, first, end);
}
template <class Note>
std::vector<Note> pattern_notes_augmented_arp(std::int64_t first, std::int64_t end) {
    return pattern_notes<Note>(NotePattern::AugmentedArp, first, end);
}

// (start, length) in beats per step: (0.5 a, 0.5) and (0.25 a, 0.25).
std::vector<std::pair<double, double>> eighth_grid(std::int32_t first, std::int32_t end);
std::vector<std::pair<double, double>> sixteenth_grid(std::int32_t first, std::int32_t end);

}  // namespace tovu::seqhelp
