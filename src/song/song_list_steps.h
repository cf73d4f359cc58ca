// The song commands' list steps: room for the sung part in the other
// parts, the spans a track's notes take, the build-up sections, the ruler
// texts of a song, and the lanes and meta entries cleared before a new
// design or feel is written.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daw/project/model.h"
#include "music/theory_types.h"

namespace tovu::song {

using BeatSpan = std::pair<double, double>;  // start, end

// Thins and softens one clip's notes where the sung spans cover them. The
// room of a note's section (the last section starting by the note; 0.4
// past the known rooms) softens it by 1 - 0.35 * room, never below 0.1; a
// lead note more than half covered where the room is above 0.6 goes. The
// number of notes removed.
std::size_t make_room_for_vocal(std::vector<daw::Note>& notes, double clip_start, std::span<const BeatSpan> sung,
                                std::span<const float> rooms, std::span<const double> section_starts,
                                music::PartRole role);

std::vector<BeatSpan> track_note_spans(std::span<const daw::Clip> clips);
// Sections named exactly "rise", "buildup" or "build".
std::vector<BeatSpan> build_up_spans(std::span<const music::SongSection> sections, std::span<const double> starts);
// "start:end:name" per section, numbers in their shortest form.
std::vector<std::string> ruler_section_texts(std::span<const music::SongSection> sections,
                                             std::span<const double> starts);
void drop_pan_lanes(std::vector<daw::AutoLane>& lanes);
void drop_fx_lanes(std::vector<daw::AutoLane>& lanes);
void drop_feel_arc_meta(std::vector<std::pair<std::string, std::string>>& meta);
std::vector<std::string> clip_names_in_section(std::span<const daw::Clip> clips, BeatSpan section);
// "label 120 bpm" per movement, the tempo rounded half to even.
std::vector<std::string> movement_tempo_texts(std::span<const std::pair<std::string, double>> movements);

}  // namespace tovu::song
