// The longest stretch of sound an offline render makes, in seconds (four
// hours): a render reaching past it is refused, and what plans a song (the
// song planner, the song builder) holds its songs to it.
#pragma once

namespace tovu::daw {

inline constexpr double kMaxOfflineSeconds = 14400.0;

}  // namespace tovu::daw
