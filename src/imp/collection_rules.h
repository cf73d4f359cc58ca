// Small selection and collection rules the workstation tools share, so
// that every tool filters the same way: effect slots a re-applied ducking
// removes, metadata an import resets, names joined with a bar, the notes a
// tool reads. Each keeps the order of what it keeps and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "daw/project/model.h"
#include "music/theory_types.h"

namespace tovu::imp {

// Drops every slot named exactly "Ducker".
void remove_ducker_slots(std::vector<daw::FxSlot>& chain);
// Drop every metadata entry under the exact key.
void meta_remove_ai_genre(std::vector<std::pair<std::string, std::string>>& meta);
void meta_remove_sections(std::vector<std::pair<std::string, std::string>>& meta);

// The names whose melody score is at least 0.35, over the shorter list.
std::vector<std::string> melody_part_names(const std::vector<std::string>& names, const std::vector<double>& scores);

// Split at every separator, trim each piece, drop the empty ones.
std::vector<std::string> split_trimmed(std::string_view text, char separator);

// Note records of note summaries: velocity from the weight, neutral pan,
// cutoff and resonance, no lyric and no curves.
std::vector<daw::Note> notes_of_theory_notes(const std::vector<music::TheoryNote>& notes);

// A track carries lyrics when a clip has a lyric text (trimmed, not empty)
// or a MIDI note has a trimmed lyric that is not empty and does not start
// with '@' (an at sign marks a syllable instruction, not a sung word).
bool track_carries_lyrics(const daw::Track& track);
// The notes of every other track that carries no lyrics, on the song's
// time line.
std::vector<daw::Note> accompaniment_notes(const std::vector<daw::Track>& tracks, std::size_t except);
// Every MIDI note of the track at clip start + note start; audio clips and
// note curves left out.
std::vector<daw::Note> notes_of_track_absolute(const daw::Track& track);

// The 400 ms block powers above the absolute loudness gate (-70 LUFS).
std::vector<float> absolute_gate_keep(const std::vector<float>& powers);

// "0-47" gives 0 and 47: whole numbers 0..255 split at '-', up to the
// first piece that is empty or not such a number.
std::vector<std::uint8_t> dash_numbers(std::string_view text);

std::vector<std::size_t> valid_track_indices(const std::vector<std::size_t>& indices, std::size_t track_count);

void drop_empty_texts(std::vector<std::string>& texts);
using NamedSpan = std::tuple<std::string, double, double>;
void keep_forward_spans(std::vector<NamedSpan>& spans);
// Drops the clips starting in [a, b), both bounds moved 1e-6 earlier.
void remove_clips_in_range(std::vector<daw::Clip>& clips, double a, double b);
void dedup_adjacent_texts(std::vector<std::string>& texts);
// Keeps the entries younger than the limit (a stamp ahead of now has age 0).
template <class T>
void drop_stale_entries(std::vector<std::pair<std::uint64_t, T>>& stamped, std::uint64_t now, std::uint64_t limit) {
    std::erase_if(stamped, [&](const auto& e) { return !((e.first > now ? 0 : now - e.first) < limit); });
}

}  // namespace tovu::imp
