// Slicing long MIDI clips that repeat a few bars into looping pattern clips
// named Pattern A, Pattern B, ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assist/part_structure.h"
#include "daw/project/model.h"

namespace tovu::arrange {

struct SliceCandidate {
    std::uint64_t track = 0;
    std::uint64_t clip = 0;
    std::vector<assist::LoopSpan> patterns;
};

// Shortest is in bars; below 2 counts as 2.
std::vector<SliceCandidate> find_slice_candidates(const daw::Project& p, std::uint64_t shortest);
// "{} bars become {} clip(s) of {} pattern(s){}".
std::string slice_message(const daw::Clip& clip, const SliceCandidate& c);
// "A".."Z", "AA", "AB", ...
std::string pattern_letters(std::uint64_t id);
// Replaces each candidate clip by its pattern clips; answers how many clips
// were created.
std::uint64_t slice_clips_into_patterns(daw::Project& p, std::vector<SliceCandidate> candidates);

}  // namespace tovu::arrange
