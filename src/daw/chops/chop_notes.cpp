/*
 * Collects the notes of a project's drum or tonal tracks in song beats, with looping clips written
 * out pass by pass. Both public functions share one collector and differ only in the tracks it
 * accepts. Notes come out track by track and clip by clip, not sorted by time.
 */
#include "daw/chops/chop_notes.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw::chops {

namespace {

// A looping clip repeats at most this often.
constexpr double kMaxLoopPasses = 512;

// A clip of length 8 with loop 3 gets three passes at 0, 3 and 6, and notes starting at or past 8
// are dropped. Loops under 0.25 beat play once.
void clip_notes_into(const Clip& c, std::vector<Note>& out) {
    const double loop = c.loop_len;
    const bool loops = loop >= 0.25 && loop < c.len;
    const double passes = loops ? std::min(kMaxLoopPasses, std::ceil(c.len / loop)) : 1;
    const double end = c.start + c.len - 1e-9;
    for (double j = 0; j < passes; ++j) {
        for (const Note& n : c.notes) {
            if (loops && !(n.start < loop)) continue;
            Note moved = n;
            moved.start = j * (loops ? loop : 0.0) + c.start + n.start;
            if (moved.start < end) out.push_back(std::move(moved));
        }
    }
}

std::vector<Note> collect(const Project& p, const std::vector<bool>& mask, bool drums) {
    std::vector<Note> out;
    for (std::size_t t = 0; t < p.tracks.size(); ++t) {
        const Track& tr = p.tracks[t];
        // A true entry skips the track; tracks beyond the mask's end are included.
        if (t < mask.size() && mask[t]) continue;
        const bool is_drums = tr.instrument_kind == "drums";
        if (drums ? !is_drums : (is_drums || tr.is_audio)) continue;
        for (const Clip& c : tr.clips)
            if (!c.is_audio()) clip_notes_into(c, out);
    }
    return out;
}

}  // namespace

std::vector<Note> drum_notes_of_project(const Project& p, const std::vector<bool>& mask) {
    return collect(p, mask, true);
}

std::vector<Note> tonal_notes_of_project(const Project& p, const std::vector<bool>& mask) {
    return collect(p, mask, false);
}

}  // namespace tovu::daw::chops
