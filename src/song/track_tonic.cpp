/*
 * Adds up note lengths by pitch class, from one track first and from more of the project if that
 * is too little, and has the key detector name the tonic.
 */
#include "song/track_tonic.h"

#include <algorithm>

#include "music/key_detect.h"

namespace tovu::song {

namespace {

void add_track_notes(music::PitchProfile& profile, const daw::Track& t) {
    for (const daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) profile[n.key % 12] += n.len > 0.1 ? n.len : 0.1;
    }
}

}  // namespace

std::uint8_t track_tonic_estimate(const daw::Project& project, std::size_t track) {
    music::PitchProfile profile{};
    if (track < project.tracks.size()) add_track_notes(profile, project.tracks[track]);
    double total = 0;
    for (double v : profile) total += v;
    // The profile is extended, not reset, so the track's few notes still count.
    if (total < 1.0)
        for (const daw::Track& t : project.tracks)
            if (t.instrument_kind != "drums") add_track_notes(profile, t);
    return music::detect_key_from_profile(profile).key.tonic;
}

}  // namespace tovu::song
