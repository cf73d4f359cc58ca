// Recordings and MIDI files as generated modules: a recording's rate,
// length and mono samples; a song's length and its notes as a flat list of
// five numbers per note (start, length, key, velocity, channel).
#pragma once

#include <string>

#include "convert/generated_source.h"

namespace tovu::convert {

Converted convert_audio(const std::string& path, const std::string& ident, bool compress);
Converted convert_midi(const std::string& path, const std::string& ident, bool compress);

}  // namespace tovu::convert
