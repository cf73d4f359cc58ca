// Arc and mood words: story words to arc names and back, mood words to arc
// names, and section words to the eight section kinds of the feel tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::feel {

// Trimmed and lower-cased; a story word ("hero") gives its arc
// ("triumph"), any other text is answered as it stands after that.
std::string arc_of_story_word(std::string_view text);

// One of the seven arc names from the mood words of a text, or nothing.
std::optional<std::string_view> arc_of_text(std::string_view text);

// The story word of an arc name (exact), or the empty text.
std::string_view story_word_of_arc(std::string_view arc);

// "verse", "build", "drop", "intro", "break", "outro", "chorus" or "bridge"
// (exact comparison; "pre" is a build, anything unknown a verse).
std::string_view section_kind_of_word(std::string_view word);

}  // namespace tovu::feel
