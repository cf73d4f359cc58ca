// The files a project document refers to, as stored: relative to the
// project folder or absolute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daw/project/doc.h"

namespace tovu::daw {

// Whether an instrument of this kind keeps in its configuration text the
// path of a file it loads (slices, wavetables, chip samples).
bool kind_loads_file(std::string_view kind);

// Audio clips (arrangement and session), SoundFonts and patch files, the
// files instruments load and the samples of sampler zones; each path text
// once, in document order.
std::vector<std::string> project_file_refs(const ProjectDoc& doc);

}  // namespace tovu::daw
