// Whether a Zori preset, patch file or sound recipe plays one note at a
// time, answered without looking at any notes (the assistant and the part
// choosers ask before writing a part).
#pragma once

#include <string_view>

#include "daw/project/polyphony.h"
#include "recipes/recipe_types.h"

namespace tovu::zori {

using daw::VoiceAnswer;

// kind "nova", "recipe" or any other; the name a preset name, a
// "recipe:" reference or a patch-file path.
VoiceAnswer preset_is_mono(std::string_view kind, std::string_view name);
VoiceAnswer recipe_is_mono(const recipes::Recipe& recipe);

}  // namespace tovu::zori
