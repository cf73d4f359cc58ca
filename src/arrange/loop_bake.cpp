/*
 * Writes the passes of a clip's loop into a new note list, swaps it in and clears the loop length,
 * so a second call on the same clip does nothing.
 */
#include "arrange/loop_bake.h"

#include <vector>

namespace tovu::arrange {

void bake_clip_loop(daw::Clip& clip) {
    if (clip.is_audio() || !(clip.loop_len >= 0.25)) return;
    const double loop = clip.loop_len;
    std::vector<daw::Note> source;
    for (const daw::Note& n : clip.notes)
        if (n.start < loop) source.push_back(n);
    std::vector<daw::Note> out;
    // The small margin keeps rounding from starting a pass right at the clip end. With a length of
    // 8 and a loop of 4, passes start at 0 and 4, and 8 is refused.
    const double end = clip.len - 1e-6;
    if (!source.empty())
        for (std::uint64_t k = 0; k < kMaxBakePasses && static_cast<double>(k) * loop < end &&
                                  out.size() < kMaxBakedNotes;
             ++k) {
            // Multiplying instead of adding up keeps rounding errors from growing with the passes.
            const double offset = static_cast<double>(k) * loop;
            for (const daw::Note& n : source) {
                const double at = offset + n.start;
                if (!(at < end)) continue;
                daw::Note copy = n;
                copy.start = at;
                if (at + copy.len > clip.len) {
                    daw::note_trim(copy, 0.0, clip.len - at);
                    copy.start = at;
                }
                out.push_back(std::move(copy));
            }
        }
    clip.notes = std::move(out);
    clip.loop_len = 0;
}

}  // namespace tovu::arrange
