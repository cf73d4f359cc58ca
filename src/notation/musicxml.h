// MusicXML 3.1 partwise export of a project's MIDI notes on a 4/4 grid of
// sixteenth notes, and the compressed ".mxl" container around it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "notation/lyric_mark.h"
#include "notation/sheet_options.h"
#include "daw/project/model.h"

namespace tovu::daw::notation {

struct MusicXmlScore {
    std::string text;  // empty when no part has a note in the range
    std::size_t parts = 0;
};

// Reads the project only; the caller holds the engine lock.
MusicXmlScore write_musicxml(const Project& project, const SheetOptions& options, const LyricProvider& lyrics);

// The ".mxl" bytes: the container manifest and "score.xml", both stored.
std::string write_mxl_container(std::string_view score);

// Bars of the song: the latest clip end over every clip, at least one bar
// of 4/4; 1 without tracks.
std::uint64_t song_bar_count(const Project& project);

}  // namespace tovu::daw::notation
