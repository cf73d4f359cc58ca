// A track's musical role from the words of its names, or from its notes
// when no word decides.
#pragma once

#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

TrackRole track_role_from_words(std::string_view description, bool drum_kit, double average_key,
                                float chordiness, double average_length);

struct NoteStats {
    std::size_t count = 0;
    double average_key = 0;
    double average_length = 0;
    float chordiness = 0;
};
struct RoleNote {
    double onset = 0;  // clip start + note start
    double length = 0;
    int key = 0;
};
NoteStats note_stats(std::vector<RoleNote> notes);

// The word used for a role in the articulation's song context.
std::string_view role_context_word(TrackRole role);

}  // namespace tovu::assist
