// The assistant's word-rule road: a request typed in plain English turned
// into an ordered list of tool calls, with no language model.
#pragma once

#include <string_view>
#include <vector>

#include "assist/tool_calls.h"

namespace tovu::assist {

// `track_selected`: a restyle request naming "this", "track" or "patch"
// becomes a redesign of the selected track.
std::vector<ToolCall> parse_edit_command(std::string_view text, bool first_flag, bool track_selected);

// The word test of the parser: a word without a space must stand between
// spaces in the prepared text; a phrase with a space may occur anywhere.
bool has_word(std::string_view prepared, std::string_view word);

}  // namespace tovu::assist
