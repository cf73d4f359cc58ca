/*
 * Counts lyric notes per track in one pass over the clips, passing over audio clips, and keeps
 * nothing between calls.
 */
#include "notation/lyric_tracks.h"

namespace tovu::daw::notation {

std::vector<std::pair<std::size_t, std::size_t>> tracks_with_lyrics(const Project& project) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
        std::size_t count = 0;
        for (const Clip& c : project.tracks[i].clips) {
            if (c.is_audio()) continue;
            // Clip text takes precedence: a clip of 8 notes adds 8 here and its notes' own lyrics
            // are not looked at.
            if (!c.lyric_text.empty()) {
                count += c.notes.size();
                continue;
            }
            for (const Note& n : c.notes)
                count += (!n.lyric.empty() && n.lyric != "~" && !sample_reference_lyric(n.lyric)) ? 1 : 0;
        }
        if (count > 0) out.emplace_back(i, count);
    }
    return out;
}

}  // namespace tovu::daw::notation
