// How many notes of a part sound together: the measurement behind the voice
// mode words shown to users and models ("poly", "mono ...").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovu::assist {

struct PolyphonyStats {
    std::uint64_t notes = 0;
    std::uint64_t max_voices = 0;
    float overlap_share = 0;        // of the sounding time, two or more notes
    float overlap_start_share = 0;  // of the notes, those starting into two or more
};

// Spans are (start, length) in beats; spans with a non-finite start or a
// length that is not finite and positive are left out. Overlaps of a note
// into the next one of at most min(length / 2, 0.25) beats count as legato
// and are cut; starts within 0.02 beats count as one moment.
PolyphonyStats analyse_polyphony(std::vector<std::pair<double, double>> spans);

// Chords: at least two voices and 10% of the time or 8% of the starts overlap.
bool plays_chords(const PolyphonyStats& s);

// "no notes", "poly (up to 3 notes at once, 42% of the time)",
// "mono (one note at a time)" or "mono (one note at a time, a rare overlap)".
std::string voice_mode_description(const PolyphonyStats& s);

struct NoteOverlap {
    std::uint32_t largest = 0;  // most notes sounding together
    float mean_at_start = 0;    // mean count sounding just after each note start
};
// Plain overlap counts without legato trimming; a note starting where another
// ends does not overlap it.
NoteOverlap note_overlap_stats(const std::vector<std::pair<double, double>>& spans);

}  // namespace tovu::assist
