/*
 * Hands a generated song's sections to the arc planner and returns only the planned feels; a song
 * without sections gives an empty list before planning.
 */
#include "assist/song_feel.h"

namespace tovu::assist {

std::vector<SectionFeel> emotion_arc_of_song(const music::GeneratedSong& song) {
    if (song.sections.empty()) return {};
    std::vector<ArcSection> sections;
    sections.reserve(song.sections.size());
    for (const music::SongSection& s : song.sections) sections.push_back(ArcSection{s.name, s.energy, s.bars});
    return plan_emotion_arc(sections, song.arc, song.genre, {}, song.harmony.contrast, song.seed).feels;
}

}  // namespace tovu::assist
