// The accompaniment a chop arrangement plays against: the notes of the drum
// tracks and of the other instrument tracks in song beats, loops unrolled,
// with the vocal tracks of a mask left out.
#pragma once

#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::chops {

// Tracks of kind "drums" not masked out.
std::vector<Note> drum_notes_of_project(const Project& p, const std::vector<bool>& mask);
// Other non-audio tracks not masked out.
std::vector<Note> tonal_notes_of_project(const Project& p, const std::vector<bool>& mask);

}  // namespace tovu::daw::chops
