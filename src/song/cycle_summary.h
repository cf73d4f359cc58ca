// The one-line report of a song cycle and the text of each of its songs,
// with keys written the way musicians write them (Bb major, F# minor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::song {

struct CycleSongText {
    std::string title;
    std::string mood;
    double tempo = 120.0;
    bool minor = false;
    std::uint8_t tonic = 0;  // pitch class
};

// "Bb major", "C# minor".
std::string cycle_key_name(std::uint8_t tonic, bool minor);
// "Title (Eb minor, 92.5 bpm, mood)" per song.
std::vector<std::string> song_cycle_song_lines(const std::vector<CycleSongText>& songs);
// "Name cycle, 3 songs: a -> b -> c (note; note)".
std::string song_cycle_summary(const std::string& name, const std::vector<CycleSongText>& songs,
                               const std::vector<std::string>& notes);

}  // namespace tovu::song
