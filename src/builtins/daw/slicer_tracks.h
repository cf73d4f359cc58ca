// Slicer tracks as the workstation commands use them: text commands sent to
// a track's slicer, a new slicer track for a file, a clip of the slices'
// pattern, the sync that hands a slicer the song's chords, tempo and notes,
// and the track of MC shouts placed before the drops.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/chops/chop_finish.h"
#include "music/theory_types.h"

namespace tovu::runtime {

struct DawState;

// The slicer's reply to a text command on track `track` (a track of kind
// "slicer" with an instrument); an empty list otherwise.
std::vector<double> slicer_command(DawState& st, std::uint64_t track, std::string_view command,
                                   std::span<const double> numbers, std::string_view text);

// A new slicer track named "<name> (slicer)" ("Slicer <n>" without a name)
// that opens `path` when one is given; its index, or nothing. The revision
// is left to the caller.
std::optional<std::uint64_t> add_slicer_track(DawState& st, const std::string& path, const std::string& name);

// The slicer's "roll" pattern at the project tempo as a MIDI clip on track
// `track` starting at `start`, `length` beats long (0: whole bars covering
// the notes, at least one); the clip's index, or nothing.
std::optional<std::uint64_t> roll_slicer_clip(DawState& st, std::uint64_t track, std::uint64_t kind,
                                              std::uint64_t seed, double start, double length,
                                              const std::string& name);

// Hands one slicer track the chord timeline of its reference (or of the
// song's pitched parts), the tempo and its own notes; the replies of
// "timeline" and "sync" in a row, or nothing for a track that is not a
// slicer. Remembers `revision` for the track.
std::optional<std::vector<double>> sync_slicer_track(DawState& st, std::uint64_t revision, std::uint64_t track);
void sync_all_slicers(DawState& st, std::uint64_t revision);
// Whether the track was last synced at `revision`.
bool slicer_synced_at(std::uint64_t track, std::uint64_t revision);

struct McShouts {
    std::string preset;
    std::uint64_t track = 0;
    double phrase_end = 0;  // beats into the phrase where its last shout ends
};

// A new slicer track with a shout kit (by the project tempo; `shouts`
// picks the explicit kit over the clean one) and one clip per target beat,
// at least a beat apart, whose phrase ends on it. Nothing without targets
// or when no track could be added. The revision is left to the caller.
std::optional<McShouts> add_mc_shouts(DawState& st, std::span<const double> targets, bool shouts);

struct ChopKitCounts {
    std::uint64_t slices = 0;  // slots of the kits
    std::uint64_t kept = 0;    // notes kept and re-keyed
    std::uint64_t shared = 0;  // rare variants played by a neighbour's slot
    bool operator==(const ChopKitCounts&) const = default;
};

struct ChopKitTrackOptions {
    daw::chops::ChopSliceMap slice_map;  // where the chops lie in the file
    music::MusicKey key = music::kNoKey;  // the song's key where the harmony names none
};

// Turns each listed track into a chop kit: a slicer playing the chops of
// the audio file at `path` its notes use, one slot per key from C2 up, and
// the notes re-keyed to their slots (notes whose chop is not in the file
// are dropped). `mode` picks the tuning: 0 as sung, 1 to the key, 2 (or
// more) to the chords. Indices that name no track are skipped; an audio file
// that does not decode changes nothing. The counts sum over the tracks.
ChopKitCounts build_chop_kit_track(DawState& st, std::span<const std::uint64_t> tracks, const std::string& path,
                                   const ChopKitTrackOptions& options, std::uint64_t mode);

}  // namespace tovu::runtime
