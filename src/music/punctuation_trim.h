// A prompt word without the commas, full stops and semicolons at its ends,
// as the chord and progression readers take it. The three are ASCII, so
// trimming bytes never splits a UTF-8 character.
#pragma once

#include <string_view>

namespace tovu::music {

std::string_view trim_edge_punctuation(std::string_view word);

}  // namespace tovu::music
