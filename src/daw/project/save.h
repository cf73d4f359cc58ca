// Saving a live project: the document written through a temporary file
// (flushed, then renamed over the target), media gathered into folders
// beside it so the project can move with its folder, and per-track MIDI
// and patch files refreshed. The live project is never changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daw/project/doc.h"
#include "daw/project/model.h"

namespace tovu::daw {

// Nothing on success, else the error text. With gather false only the
// document is written.
std::optional<std::string> save_project(const Project& p, const std::string& path, bool gather);

// Rewrites the document's media paths: files inside the project folder
// become relative to it, others are copied into "audio", "soundfonts" or
// "samples" ("{stem}_{n}.{ext}" when a different file holds the name).
// Only an audio copy failure is an error: "copy {source}: {error}".
std::optional<std::string> gather_media(ProjectDoc& doc, const std::string& folder);

// The per-track file base name: characters that file systems refuse
// become "_", white space and dots are trimmed, "track" when nothing remains.
std::string track_file_base(std::string_view name);
// What a full save's side files in "midi" and "patches" are named after:
// the document's name without its extension, made safe as a file name.
std::string project_side_file_base(const std::string& document_path);

// The patch text saved for a track.
std::string track_patch_text(const Track& t);

// Whether `file` lies inside `folder`, compared component by component
// after both are made canonical.
bool path_inside(const std::string& file, const std::string& folder);

// The name of the list of per-track files a save wrote, beside the document.
std::string written_files_manifest(const std::string& document_path);

}  // namespace tovu::daw
