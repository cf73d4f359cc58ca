/*
 * Moves pitches by turning them into positions in a key's note list, doing the arithmetic there
 * and reading the note back.
 */
#include "seqhelp/scale_notes.h"

#include <algorithm>

namespace tovu::seqhelp {

std::vector<int> key_scale_notes(std::uint8_t mode, std::uint8_t tonic) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    std::vector<int> out;
    for (int k = 0; k <= 127; ++k) {
        // The second modulo is needed because % keeps the sign: key 0 on tonic 9 gives -9, then 3.
        const int d = ((k - tonic) % 12 + 12) % 12;
        for (int s : mode == 1 ? kMinor : kMajor)
            if (d == s) out.push_back(k);
    }
    return out;
}

int scale_position(const std::vector<int>& scale, int key) {
    int idx = 0;
    // The last match wins, which relies on ascending order.
    for (std::size_t i = 0; i < scale.size(); ++i)
        if (scale[i] <= key) idx = static_cast<int>(i);
    return idx;
}

int scale_note_near(std::uint8_t mode, std::uint8_t tonic, int key, int steps) {
    const std::vector<int> scale = key_scale_notes(mode, tonic);
    const int d = scale_position(scale, key);
    // In C major, key 61 takes the position of 60, so two steps up give 64.
    return scale[static_cast<std::size_t>(std::clamp(d + steps, 0, static_cast<int>(scale.size()) - 1))];
}

int scale_mirror_note(std::uint8_t mode, std::uint8_t tonic, int key, int axis) {
    const std::vector<int> scale = key_scale_notes(mode, tonic);
    const int a = scale_position(scale, axis), d = scale_position(scale, key);
    // In C major around 60, key 64 lies two positions above and mirrors to 57.
    return scale[static_cast<std::size_t>(std::clamp(2 * a - d, 0, static_cast<int>(scale.size()) - 1))];
}

}  // namespace tovu::seqhelp
