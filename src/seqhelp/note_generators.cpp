#include "seqhelp/note_generators.h"

#include "seqhelp/scale_notes.h"

namespace tovu::seqhelp {

void descending_scale_line(music::MusicKey key, const std::uint8_t& base, std::int32_t first, std::int32_t end,
                           std::vector<music::TheoryNote>& out) {
    for (std::int32_t a = first; a < end; ++a) {
        const int top = static_cast<std::uint8_t>(base + 24);
        const int k = scale_note_near(key.mode, key.tonic, top, -2 * a);
        out.push_back({static_cast<double>(a), 1.0, 0.7 - 0.07 * a, static_cast<std::uint8_t>(k)});
    }
}

}  // namespace tovu::seqhelp
