/*
 * Turns a MIDI file's notes, timed in seconds, into a clip timed in beats. clip_from_midi_file
 * reads the file, hands the notes to clip_from_timed_notes and then checks where the clip ends,
 * with failures passed back as text.
 */
#include "daw/import/midi_clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "text/utf8.h"

namespace tovu::daw {

namespace {
constexpr double kShortestNote = 0.05;
}

Clip clip_from_timed_notes(std::span<const midi::TimedNote> notes, double bpm, double start, std::string name) {
    const double f = bpm / 60.0;
    std::vector<Note> converted;
    converted.reserve(notes.size());
    double end = 0.0;
    for (const midi::TimedNote& t : notes) {
        Note n;
        // Beats count from the clip's own start, so `start` isn't added here. At 120 bpm f is 2,
        // and a note at 1.5 s lands on beat 3.
        n.start = static_cast<double>(t.start_s) * f;
        n.len = static_cast<double>(t.len_s) * f;
        // The negated test also replaces a NaN length.
        if (!(n.len > kShortestNote)) n.len = kShortestNote;
        n.key = t.key;
        n.vel = static_cast<float>(t.vel / 127.0);
        n.pan = 0.0f;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        end = std::max(end, n.start + n.len);
        converted.push_back(std::move(n));
    }
    Clip c = clip_new(std::move(name), start, std::max(1.0, std::ceil(end)));
    c.notes = std::move(converted);
    return c;
}

std::variant<Clip, std::string> clip_from_midi_file(const std::string& path, double bpm, double start) {
    midi::TimedNotesOutcome read = midi::midi_file_notes(path);
    if (auto* err = std::get_if<std::string>(&read)) return std::move(*err);
    std::string name = text::utf8_lossy(std::filesystem::path(path).stem().string());
    Clip c = clip_from_timed_notes(std::get<std::vector<midi::TimedNote>>(read), bpm, start, std::move(name));
    // A few bytes of MIDI can hold a note for millions of bars.
    if (!(c.start + c.len <= kLongestSongBeats)) return std::string(kSongTooLong);
    return c;
}

}  // namespace tovu::daw
