// Short texts and reply values made from analysed songs: the form and the
// groove of a report, the hook notes, the a-cappella summary lines, and the
// curves reduced for the user interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/song_records.h"

namespace tovu::songan {

// "verse 8, chorus 8": names with bar counts, up to the shorter list.
std::string song_form_text(const music::SongReport& report);

// Up to three lines joined by "; ": the hook (when heard twice or more),
// the groove, and the parts.
std::string groove_summary_text(const music::SongReport& report);

// "notes:" and "start,length,key,velocity" entries joined by ";"; empty
// when gate is below 2 or there are no notes.
std::string format_note_list(const std::vector<music::TheoryNote>& notes, std::uint64_t gate);
std::string hook_notes_text(const music::SongReport& report);

// At most 64 values rounded to thousandths; longer curves are averaged in
// 64 buckets.
std::vector<double> rounded_value_list(const std::vector<double>& values);

// "intro 4, verse 16, outro 4" from a transcription's labels and sections.
std::string vocal_form_text(const music::AudioTranscription& grid);
// "120 bpm (heard), C major (80% sure), 12 notes, chords I V vi IV; intro 4, ..."
std::string vocal_summary_text(const music::AudioTranscription& grid);

}  // namespace tovu::songan
