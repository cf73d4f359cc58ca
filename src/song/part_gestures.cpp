/*
 * Bends are chosen in two passes over one section of a part. Slides between neighbouring notes
 * come first, straight into the result; then at most one genre or riser gesture is written onto
 * working copies of the notes and gathered at the end. Both passes run on a sorted view, and order
 * leads from a sorted slot back to the caller's note index.
 */
#include "song/part_gestures.h"

#include <algorithm>
#include <numeric>

#include "compose/note_gestures.h"
#include "music/genre_tables.h"
#include "song/part_recipes.h"
#include "song/song_form.h"
#include "song/song_grid.h"
#include "song/song_layers.h"

namespace tovu::song {

std::vector<std::pair<std::size_t, compose::Curve>> assign_part_gestures(const music::GeneratedSong& song,
                                                                          std::size_t part, std::size_t index,
                                                                          const std::vector<music::TheoryNote>& notes) {
    std::vector<std::pair<std::size_t, compose::Curve>> out;
    if (index >= song.sections.size() || part >= song.instruments.size()) return out;
    const music::SongSection& sec = song.sections[index];
    const double L = sec.bars * 4.0;
    const std::string& name = song.instruments[part];
    const music::PartRole role = music::role_of_instrument_name(name);
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    // The indices are sorted instead of the notes, because the result must name positions in the
    // caller's list. Notes starting together go from low to high key.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].start != notes[b].start) return notes[a].start < notes[b].start;
        return notes[a].key < notes[b].key;
    });
    std::vector<compose::GestureNote> work;
    std::vector<music::TheoryNote> ordered;
    // Slot k of work, ordered and order refers to the same note from here on.
    for (std::size_t i : order) {
        work.push_back(compose::GestureNote{notes[i].start, notes[i].length, notes[i].key, {}});
        ordered.push_back(notes[i]);
    }
    const PerformanceSettings perf = part_performance(song.genre, name, role, song.tempo);
    // A slide needs a following note, so the last one never gets any. The interval is the key
    // difference, so 40 followed by 47 asks for a curve of +7 over the length of the first note.
    if (perf.glide && perf.bend_slides && work.size() >= 2)
        for (std::size_t k = 0; k + 1 < work.size(); ++k)
            if (bass_approach(song, part, index, perf.approach, ordered, k).approach)
                if (auto curve = compose::gesture_pitch_curve(
                        "slide", static_cast<float>(work[k + 1].key) - static_cast<float>(work[k].key), work[k].length))
                    out.emplace_back(order[k], *curve);
    const bool builds = section_builds_to_chorus(song, index);
    const double gap = gap_before_next_section(song, index);
    if ((role == music::kRoleChords || role == music::kRolePad) && song.genre == "future bass" &&
        (sec.name == "drop" || music::is_chorus_name(sec.name)) && name != "riser") {
        compose::apply_gestures(work, "scoop", 0, L, 3.0f);
    } else if (name == "riser" && (sec.name == "rise" || sec.name == "build" || sec.name == "buildup" || builds)) {
        // The climb fills the last four beats before the gap: with L = 16 and a gap of 1 it runs
        // from 11 to 15. A section too short for that starts it at 0.
        compose::apply_gestures(work, "riser", std::max(L - gap - 4, 0.0), L - gap, 12.0f);
    } else if (role == music::kRoleLead && song.genre == "dubstep" &&
               (name.find("laser") != std::string::npos || name.find("screech") != std::string::npos) &&
               index + 1 < song.sections.size() && !builds) {
        const double from = std::max(L - 4, 0.0);
        std::optional<std::size_t> last;
        // Because equal starts also replace the choice, the highest key wins when several notes
        // begin together at the end.
        for (std::size_t k = 0; k < work.size(); ++k)
            if (work[k].start >= from && (!last || work[k].start >= work[*last].start)) last = k;
        if (last) compose::set_note_gesture(work, *last, "dive", 12.0f);
    }
    for (std::size_t k = 0; k < work.size(); ++k) {
        if (work[k].bend.empty()) continue;
        // A note that already has a slide keeps it, so no note index appears twice in the result.
        const bool taken = std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == order[k]; });
        if (!taken) out.emplace_back(order[k], work[k].bend);
    }
    return out;
}

}  // namespace tovu::song
