// The door for outside song files: recognises tracker modules, FL Studio
// projects and standard MIDI files by their bytes and hands them to their
// reader. Tracker modules leave their samples as WAV files in a cache
// folder under the system's temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "daw/import/import_result.h"

namespace tovu::daw {

// A ProTracker-style module's channel count from the tag at byte 1080:
// (accepted, channels).
std::pair<bool, std::uint8_t> detect_mod_channels(std::span<const std::uint8_t> bytes);

enum class ImportKind { Tracker, FlStudio, Midi };
ImportKind detect_import_kind(std::span<const std::uint8_t> bytes);

// The largest song file read: songs are far smaller; the bound keeps a
// wrong choice of file from being read whole.
inline constexpr std::size_t kMaxSongFileBytes = std::size_t{1} << 31;

// The readers' result or error text, passed on unchanged; a song whose
// length, notes or clips reach past kLongestSongBeats is refused with
// kSongTooLong. `path` only serves the FL Studio reader, which looks for
// samples beside it.
ImportOutcome import_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tovu::daw
