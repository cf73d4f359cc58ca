#include "seqhelp/note_generators.h"

#include "seqhelp/scale_notes.h"

namespace tovu::seqhelp {

void descending_scale_line(music::MusicKey key, const std::uint8_t& base, std::int32_t first, std::int32_t end,
                           std::vector<music::TheoryNote>& out) {
    for (std::int32_t a = first; a < end; ++a) {
        const int top = static_cast<std::uint8_t>(base + 24);
        const int k = scale_note_near(key.mode, key.tonic, top, -2 * a);
        // The falling weights are single-precision values, as every velocity
        // of a generated line is.
        const float weight = 0.7f - 0.07f * static_cast<float>(a);
        out.push_back({static_cast<double>(a), 1.0, static_cast<double>(weight), static_cast<std::uint8_t>(k)});
    }
}

}  // namespace tovu::seqhelp
