/*
 * Flattens the tracks into one list whose entries keep their track and clip indices, so a result
 * can be traced back to its clip.
 */
#include "arrange/clip_spans.h"

#include <algorithm>

namespace tovu::arrange {

std::vector<music::ClipSpan> arrangement_clip_spans(const daw::Project& p) {
    std::vector<music::ClipSpan> out;
    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti)
        for (std::size_t ci = 0; ci < p.tracks[ti].clips.size(); ++ci) {
            const daw::Clip& c = p.tracks[ti].clips[ci];
            // Measured from the clip's start; stays 0 for audio and for clips without notes.
            double last = 0;
            if (!c.is_audio())
                for (const daw::Note& n : c.notes) last = std::max(last, n.start + n.len);
            out.push_back({ti, ci, c.start, c.len, last, c.is_audio() || c.loop_len >= 0.25});
        }
    return out;
}

}  // namespace tovu::arrange
