// Whole-song render of the live engine and its plain 16-bit WAV export.
#pragma once

#include <optional>
#include <string>

#include "daw/engine/engine.h"

namespace tovu::daw {

// The song from beat 0 to the end of its last arrangement clip, plus the
// tail, as a 16-bit stereo WAV at the engine's rate (values cut toward
// zero from clamp(s x 32767, -32768, 32767)). Nothing, or the error text.
std::optional<std::string> render_song_to_wav(DawEngine& e, const std::string& path, double tail_s);

}  // namespace tovu::daw
