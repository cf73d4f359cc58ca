// Vocal takes: a MIDI clip tagged "vox:" + id whose settings (recording,
// offset, seconds per beat, tuning choices) live in one project metadata
// entry "vox." + id, so they are saved with the project.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "daw/vocal/tune_types.h"
#include "daw/vocal/vocal_notes.h"

namespace tovu::daw::vocal {

// The text after "vox:", or nothing when the tag does not begin with it.
std::optional<std::string> vox_tag_id(std::string_view tag);
// The id only when it is all digits (the form new ids take); anything else
// is no take, so project data never ends up in a file name.
std::optional<std::string> safe_take_id(std::string_view tag, std::string_view prefix);
// Milliseconds since 1970 as decimal text ("0" before that).
std::string new_take_id();

std::optional<std::string> vox_record_load(const Project& p, std::string_view id);
void vox_record_store(Project& p, std::string_view id, std::string value);

// Metadata in general: first entry of that key.
std::optional<std::string> meta_get(const Project& p, std::string_view key);
void meta_set(Project& p, std::string_view key, std::string value);
void meta_remove(Project& p, std::string_view key);

std::optional<std::string> vox_setting_text(std::string_view settings, std::string_view name);
double vox_setting_number(std::string_view settings, std::string_view name, double fallback);
std::string vox_settings_with(std::string_view settings, std::string_view name, std::string_view value);

// Shortest plain decimal text that reads back to the same value ("1", "0.5").
std::string number_text(double v);
// A decimal floating-point number filling the whole text (surrounding blanks allowed).
std::optional<double> parse_number(std::string_view text);

TuneParams vox_tuning_params(std::string_view settings);
std::vector<TuneTarget> vox_note_targets(std::span<const Note> notes, double off, double spb, std::size_t temperament,
                                         int root);

// RMS of the mono samples under each note.
std::vector<double> vocal_note_rms(std::span<const VocalNote> notes, double rate, std::span<const float> mono);
// The notes inside a window of the recording as clip notes in beats.
std::vector<Note> vocal_notes_to_clip_notes(std::span<const VocalNote> notes, double off, double window_s,
                                            double spb);

}  // namespace tovu::daw::vocal
