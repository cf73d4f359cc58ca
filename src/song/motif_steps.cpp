#include "song/motif_steps.h"

#include <algorithm>

#include "song/song_grid.h"

namespace tovu::song {

namespace {

template <class Fn>
Motif each_motif_note(const Motif& notes, Fn fn) {
    Motif out = notes;
    for (music::TheoryNote& n : out) fn(n);
    return out;
}

std::uint8_t motif_stepped(music::MusicKey key, std::uint8_t k, int steps) {
    return static_cast<std::uint8_t>(std::clamp(scale_note_near(key.mode, key.tonic, k, steps), 0, 127));
}

}  // namespace

Motif shift_notes_two_bars(const Motif& notes) {
    return each_motif_note(notes, [](music::TheoryNote& n) { n.start += 8.0; });
}

Motif shift_notes_by_bars(const Motif& notes, std::uint32_t bars, music::MusicKey key) {
    return each_motif_note(notes, [&](music::TheoryNote& n) {
        n.start += 4.0 * bars;
        n.key = motif_stepped(key, n.key, 1);
    });
}

Motif shift_notes_two_bars_stepped(const Motif& notes, music::MusicKey key, std::int32_t steps) {
    return each_motif_note(notes, [&](music::TheoryNote& n) {
        n.start += 8.0;
        n.key = motif_stepped(key, n.key, steps);
    });
}

Motif notes_up_a_third(const Motif& notes, music::MusicKey key) {
    return each_motif_note(notes, [&](music::TheoryNote& n) { n.key = motif_stepped(key, n.key, 2); });
}

Motif notes_up_one_step(const Motif& notes, music::MusicKey key) {
    return each_motif_note(notes, [&](music::TheoryNote& n) { n.key = motif_stepped(key, n.key, 1); });
}

Motif notes_step_second_half(const Motif& notes, music::MusicKey key, double span) {
    return each_motif_note(notes, [&](music::TheoryNote& n) { n.key = motif_stepped(key, n.key, n.start >= span * 0.5 ? 1 : 0); });
}

Motif notes_mirrored(const Motif& notes, music::MusicKey key, std::uint8_t axis) {
    return each_motif_note(notes, [&](music::TheoryNote& n) {
        n.key = static_cast<std::uint8_t>(std::clamp(mirror_scale_note(key.mode, key.tonic, n.key, axis), 0, 127));
    });
}

Motif notes_transposed_clamped(const Motif& notes, std::int32_t semitones) {
    return each_motif_note(notes, [&](music::TheoryNote& n) {
        n.key = static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t{n.key} + semitones, 0, 127));
    });
}

Motif notes_lift_low_octave(const Motif& notes, std::uint8_t limit) {
    return each_motif_note(notes, [&](music::TheoryNote& n) {
        if (n.key + 12 < 109 && n.key < limit + 5) n.key = static_cast<std::uint8_t>(n.key + 12);
    });
}

Motif notes_augmented(const Motif& notes, double span) {
    Motif out;
    for (music::TheoryNote n : notes) {
        if (!(n.start < span * 0.5)) continue;
        n.start *= 2.0;
        n.length *= 2.0;
        out.push_back(n);
    }
    return out;
}

Motif notes_halved(const Motif& notes) {
    return each_motif_note(notes, [](music::TheoryNote& n) {
        n.start *= 0.5;
        n.length *= 0.5;
    });
}

Motif notes_played_twice(const Motif& notes, double span) {
    Motif out = notes;
    for (music::TheoryNote n : notes) {
        n.start += span * 0.5;
        out.push_back(n);
    }
    return out;
}

Motif descending_run(music::MusicKey key, std::uint8_t reference, std::int32_t first, std::int32_t end) {
    Motif out;
    const int top = reference + 24;
    for (std::int32_t d = first; d < end; ++d) {
        const float weight = 0.7f - 0.07f * static_cast<float>(d);
        const int k = std::clamp(scale_note_near(key.mode, key.tonic, top, -2 * d), 0, 127);
        out.push_back({static_cast<double>(d), 1.0, static_cast<double>(weight), static_cast<std::uint8_t>(k)});
    }
    return out;
}

std::vector<std::int32_t> note_keys(const Motif& notes) {
    std::vector<std::int32_t> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) out.push_back(n.key);
    return out;
}

}  // namespace tovu::song
