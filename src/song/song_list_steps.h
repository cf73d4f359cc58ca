// The song commands' list steps: room for the sung part in the other
// parts, the spans a track's notes take, the build-up sections, the ruler
// texts of a song, and the lanes and meta entries cleared before a new
// design or feel is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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
// The rows whose name (read by `name_of`) equals `name` exactly, by
// reference, in table order.
template <class Row, class NameOf>
std::vector<const Row*> table_rows_named(std::span<const Row> rows, std::string_view name, NameOf name_of) {
    std::vector<const Row*> out;
    for (const Row& r : rows)
        if (std::string_view(name_of(r)) == name) out.push_back(&r);
    return out;
}

// The colour's low 24 bits as six lowercase hexadecimal digits ("0a0b0c").
std::string colour_hex(std::uint32_t colour);
// For each text, the index of the first entry whose colour (read by
// `colour_of`) is written as that text; texts naming no entry give nothing.
template <class Entry, class ColourOf>
std::vector<std::size_t> entries_by_colour(std::span<const std::string> texts, std::span<const Entry> entries,
                                           ColourOf colour_of) {
    std::vector<std::string> written;
    written.reserve(entries.size());
    for (const Entry& e : entries) written.push_back(colour_hex(static_cast<std::uint32_t>(colour_of(e))));
    std::vector<std::size_t> out;
    for (const std::string& t : texts)
        for (std::size_t i = 0; i < written.size(); ++i)
            if (written[i] == t) {
                out.push_back(i);
                break;
            }
    return out;
}

// "label 120 bpm" per movement, the tempo rounded half to even.
std::vector<std::string> movement_tempo_texts(std::span<const std::pair<std::string, double>> movements);

}  // namespace tovu::song
