// Small rules the chop and medley tools share with other parts of the
// workstation: the order of a-cappella line candidates and of voice-model
// files, the word that switches medley chops on, scale degrees as notes,
// step changes on a parameter lane, and a few readers over chop sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/chops/chop_set.h"
#include "daw/project/model.h"

namespace tovu::daw::chops {

// The fields of an a-cappella line candidate that decide its rank.
struct AcapellaCandidate {
    float intensity = 0;
    float story_push = 0;
    std::uint64_t repeats = 0;
    std::uint8_t section_kind = 1;  // 2 marks a drop
    std::uint8_t is_hook = 0;
    std::uint8_t in_last_section = 0;  // only its lowest bit counts
};
double acapella_candidate_score(const AcapellaCandidate& c);
// Higher score first; sort indices stably with it.
bool acapella_candidate_before(const AcapellaCandidate& a, const AcapellaCandidate& b);

// Files whose name holds "added" (the index files) come first.
bool voice_file_before(const std::filesystem::path& a, const std::filesystem::path& b);

// 0 off, 1 vocal chops, 2 chopped breaks.
enum class MedleyChopMode : std::uint8_t { Off = 0, Chops = 1, Breaks = 2 };
MedleyChopMode medley_chop_mode(std::string_view text);

struct DegreeNote {
    double start = 0, len = 0;
    std::int32_t degree = 0;  // 0 the tonic, 7 an octave up, negative below
};
// Keys of the major or natural minor scale on the tonic near middle C,
// limited to 36..96; notes on a bar line a little louder.
std::vector<Note> degrees_to_scale_notes(std::span<const DegreeNote> notes, std::uint8_t tonic, bool minor);

// Appends a step change to a lane: the old value held until just before
// `beat`, points at least 0.004 beats apart; values limited to 0..1.
void push_step_point(std::vector<std::pair<double, float>>& lane, double beat, float value);

// Readers over chops.
bool voiced_chop_in(const Chop& chop, double lo, double hi);
std::vector<std::size_t> voiced_slices(std::span<const ChopSlice> slices);
std::vector<std::size_t> unvoiced_slices(std::span<const ChopSlice> slices);
std::vector<std::uint32_t> chop_start_frames(const ChopSet& set);
std::vector<std::string_view> phrase_word_texts(const ChopSet& set, std::size_t first, std::size_t last);
std::vector<float> chunk_means(std::span<const float> samples, std::size_t chunk);
std::vector<float> chunk_pair_means(std::span<const float> samples, std::size_t chunk);
std::vector<double> acapella_rises(std::span<const float> levels);

}  // namespace tovu::daw::chops
