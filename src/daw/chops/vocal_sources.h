// Which tracks of a project carry a vocal the chop tools can cut: the lyrics
// test, the mask of vocal tracks kept out of the accompaniment, the timed
// lyric syllables of a track, the lyric track that sings along with a
// recorded vocal, and the mute/solo snapshot around a solo render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::chops {

struct LyricEvent {
    double start = 0;  // beats from the song start
    double len = 0;
    std::uint8_t key = 60;
    std::string text;
};

struct TrackLyrics {
    std::vector<LyricEvent> events;  // by start
    bool fitted = false;             // some clip supplied its own lyric text
};

struct TimedLyricEvent {
    std::string text;
    double start = 0, len = 0;  // beats
    double start_s = 0, end_s = 0;
    std::uint8_t key = 60;
};

// A note lyric counts when it is not blank and does not start with "@" (the
// sample-reference lyric of chop notes).
bool is_sung_lyric(std::string_view lyric);

// A non-audio track with a clip lyric text or a sung note lyric.
bool track_has_lyrics(const Project& p, std::size_t track);

// Per track: the chosen track, tracks with lyrics, and tracks named "Vocal Chops...".
std::vector<bool> vocal_track_mask(const Project& p, std::size_t chosen);

// The sung syllables of a track's MIDI clips in song beats: a clip's lyric
// text fitted to its notes, else its notes' own lyrics; none past a clip's end.
TrackLyrics track_lyric_events(const Project& p, std::size_t track);

// The lyric track whose first syllable starts with the vocal's first audio
// clip (or 0.2 s after it) within 0.75 beat, a name that begins the vocal's
// name counting one beat nearer.
std::optional<std::size_t> find_lyric_track_for_vocal(const Project& p, std::size_t vocal);

// Clock times of the events measured from `reference_beat`, plus `offset_s`.
std::vector<TimedLyricEvent> lyric_event_times(const Project& p, const std::vector<LyricEvent>& events,
                                               double reference_beat, double offset_s = 0);

// (muted, solo) per track.
std::vector<std::pair<bool, bool>> mute_solo_snapshot(const Project& p);
void restore_mute_solo(Project& p, const std::vector<std::pair<bool, bool>>& snapshot);

}  // namespace tovu::daw::chops
