// Gestures given to the notes of a part: one note at a time, or every note
// of a stretch that suits the gesture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "compose/gestures.h"

namespace tovu::compose {

// What choosing and drawing a gesture reads of a note, and the bend it writes.
struct GestureNote {
    double start = 0;
    double length = 0;
    std::uint8_t key = 0;
    Curve bend;
};

// The key distance to the note this one slides into: the earliest later
// note starting within a beat after its end, the nearest key among equal
// starts. None without one or when it has the same key.
std::optional<int> slide_interval(const std::vector<GestureNote>& notes, std::size_t index);
// "" / "none" / "clear" empty the bend; a gesture word draws its curve.
// False for an index out of range or an unknown word (nothing changes).
bool set_note_gesture(std::vector<GestureNote>& notes, std::size_t index, std::string_view word, float depth);
// The notes starting in [from, to) that suit the word, each given the
// gesture unless it already bends. The count of notes changed.
std::size_t apply_gestures(std::vector<GestureNote>& notes, std::string_view word, double from, double to,
                           float depth);

}  // namespace tovu::compose
