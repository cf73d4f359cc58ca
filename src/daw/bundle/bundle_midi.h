// The standard MIDI files of a stems bundle: time zero at the bundle's start
// beat, looped clips written out, the drum track on channel 10.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "daw/project/model.h"

namespace tovu::daw {

struct BundleMidi {
    std::string bytes;  // empty when no chosen track has a note
    std::string error;
};

// The file's bytes: format 1 (a tempo track, then one track per chosen
// track with notes) or, with `single_track`, format 0 with everything
// merged into one track.
BundleMidi bundle_midi_bytes(const Project& project, double start_beat, std::span<const std::size_t> tracks,
                             bool single_track);

// Writes the file (replacing it) when some chosen track has notes: true
// when written, false when there was nothing to write, or an error text.
std::variant<bool, std::string> write_bundle_midi(const std::string& path, const Project& project, double start_beat,
                                                  std::span<const std::size_t> tracks, bool single_track);

}  // namespace tovu::daw
