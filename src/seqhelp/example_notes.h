// The counting rules of the parts of the import prompt's two example songs,
// as note lists over a range of indices (one note per index, in order; an
// empty or reversed range gives none). They are the fixed note patterns.
#pragma once

#include <cstdint>
#include <vector>

#include "seqhelp/note_patterns.h"

namespace tovu::seqhelp {

// The dubstep example's "Lead" (every 2 beats, keys 74..78) and "Seq" (every
// half beat, 64 67 70 73); the house example's "Bass" (every half beat, 36
// 38 40 42), "Melody" (every beat, 72..76) and arpeggio (every quarter beat,
// 60 64 68 72).
template <class Note>
std::vector<Note> example_lead_notes(std::int32_t first, std::int32_t end) {
    return pattern_notes<Note>(NotePattern::HighChromatic, first, end);
}
template <class Note>
std::vector<Note> example_seq_notes(std::int32_t first, std::int32_t end) {
    return pattern_notes<Note>(NotePattern::DiminishedArp, first, end);
}
template <class Note>
std::vector<Note> example_bass_notes(std::int32_t first, std::int32_t end) {
    return pattern_notes<Note>(NotePattern::LowWholeTone, first, end);
}
template <class Note>
std::vector<Note> example_melody_notes(std::int32_t first, std::int32_t end) {
    return pattern_notes<Note>(NotePattern::MidChromatic, first, end);
}
template <class Note>
std::vector<Note> example_arp_notes(std::int32_t first, std::int32_t end) {
    return pattern_notes<Note>(NotePattern::AugmentedArp, first, end);
}

}  // namespace tovu::seqhelp
