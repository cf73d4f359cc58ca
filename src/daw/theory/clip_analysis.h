// The harmonic analysis of one MIDI clip against everything the other
// pitched tracks play while it sounds, and the project's parts as flat note
// lists. Readers only: the caller holds the engine lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "daw/project/model.h"
#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::daw {

// A clip's notes on the song's time line, loops unrolled (audio: none).
std::vector<music::TheoryNote> clip_theory_notes(const Clip& clip);

struct ClipAnalysis {
    std::vector<music::TheoryNote> notes;  // relative to the clip, clip order
    std::vector<music::KeyRegion> regions;
    std::vector<music::ChordSpan> chords;
    std::vector<music::NoteClass> classes;
    std::vector<music::MusicalDevice> devices;
    std::vector<std::uint8_t> doubled;
    std::vector<std::uint8_t> repeated;
    std::vector<std::uint8_t> clashing;
    std::vector<music::TheoryNote> context;  // sorted by start
    double key_score = 0;
    double clip_start = 0;
    double clip_length = 0;
    music::MusicKey key{};
    std::uint8_t single_line = 0;
    std::uint8_t chords_from_context = 0;
};

bool is_drum_track(const Track& t);

// Null for a missing track or clip, a drum track or an audio clip.
std::shared_ptr<const ClipAnalysis> project_chord_analysis(const Project& p, std::uint64_t track, std::uint64_t clip);

std::vector<music::PartNotes> project_part_notes(const Project& p);

}  // namespace tovu::daw
