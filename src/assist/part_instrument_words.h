// The instrument word of an imported part: from words in its name, else
// from its register, note lengths and how many notes sound at once.
#pragma once

#include <string>

#include "assist/import_song.h"

namespace tovu::assist {

// "drums" for a part without a program; else the first name word's
// instrument ("wobble bass", "sub bass", "strings", ...), else a guess from
// the notes.
std::string instrument_for_part_words(const ImportPart& part);

}  // namespace tovu::assist
