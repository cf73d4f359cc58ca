/*
 * Writes a song cycle as one line: each song becomes a short text with its key and tempo, and
 * these are joined with arrows, followed by the notes in brackets if there are any.
 */
#include "song/cycle_summary.h"

#include <charconv>
#include <cmath>

namespace tovu::song {

namespace {

std::string cycle_tempo_text(double v) {
    // Non-finite values get fixed words, so the digits below are only written for real numbers.
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "inf" : "-inf");
    // The longest shortest-form fixed text of a double stays under 330 characters, so the
    // conversion cannot run out of room.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string cycle_key_name(std::uint8_t tonic, bool minor) {
    static constexpr const char* kFlats[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    static constexpr const char* kSharps[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // One flag per tonic picks the spelling, and it differs by mode: tonic 1 is "Db major" but "C#
    // minor". For the natural notes both tables agree, so their flag changes nothing.
    static constexpr bool kMajorFlats[12] = {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0};
    static constexpr bool kMinorFlats[12] = {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0};
    const int t = tonic % 12;
    const bool flats = minor ? kMinorFlats[t] : kMajorFlats[t];
    return std::string(flats ? kFlats[t] : kSharps[t]) + (minor ? " minor" : " major");
}

std::vector<std::string> song_cycle_song_lines(const std::vector<CycleSongText>& songs) {
    std::vector<std::string> out;
    for (const CycleSongText& s : songs)
        out.push_back(s.title + " (" + cycle_key_name(s.tonic, s.minor) + ", " + cycle_tempo_text(s.tempo) + " bpm, " + s.mood +
                      ")");
    return out;
}

std::string song_cycle_summary(const std::string& name, const std::vector<CycleSongText>& songs,
                               const std::vector<std::string>& notes) {
    std::string out = name + " cycle, " + std::to_string(songs.size()) + " songs: ";
    const std::vector<std::string> lines = song_cycle_song_lines(songs);
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? " -> " : "") + lines[i];
    if (!notes.empty()) {
        out += " (";
        for (std::size_t i = 0; i < notes.size(); ++i) out += (i ? "; " : "") + notes[i];
        out += ")";
    }
    return out;
}

}  // namespace tovu::song
