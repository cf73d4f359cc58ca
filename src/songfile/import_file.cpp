/*
 * Recognises a song by its bytes, runs the matching reader and refuses a result that reaches past
 * the song limit. import_file calls read_by_kind, which chooses the reader through
 * detect_import_kind, and then puts a successful result through reaches_past_song.
 */
#include "songfile/import_file.h"

#include "daw/import/flp_import.h"
#include "tracker/tracker_import.h"
#include "daw/midi/midi_import.h"

namespace tovu::daw {

std::pair<bool, std::uint8_t> detect_mod_channels(std::span<const std::uint8_t> b) {
    auto n = tracker::detect_mod_channels(b);
    return {n.has_value(), static_cast<std::uint8_t>(n.value_or(0))};
}

// MIDI is the fallback and is not tested for, so bytes of an unknown kind go to the MIDI reader
// and its outcome becomes the answer.
ImportKind detect_import_kind(std::span<const std::uint8_t> b) {
    if (tracker::is_tracker_module(b)) return ImportKind::Tracker;
    if (flp::is_flp_file(b)) return ImportKind::FlStudio;
    return ImportKind::Midi;
}

namespace {

ImportOutcome read_by_kind(const std::string& path, std::span<const std::uint8_t> bytes) {
    switch (detect_import_kind(bytes)) {
        case ImportKind::Tracker: return tracker::read_tracker_module(bytes, path, tracker::default_module_cache_folder());
        case ImportKind::FlStudio: return flp::read_flp(bytes, path.empty() ? std::nullopt : std::optional(path));
        case ImportKind::Midi: break;
    }
    return midi::read_midi_file(bytes);
}

// Past the longest song (NaN counts as past): the song's length, a note's
// end or an audio clip's start.
bool reaches_past_song(const ImportResult& r) {
    // The comparison is negated for the sake of NaN: beat > kLongestSongBeats would be false for
    // it and let it through.
    const auto past = [](double beat) { return !(beat <= kLongestSongBeats); };
    if (past(r.length_beats)) return true;
    for (const ImportedTrack& t : r.tracks) {
        for (const Note& n : t.notes)
            if (past(n.start) || past(n.start + n.len)) return true;
        for (const auto& clip : t.audio_clips)
            if (past(clip.first)) return true;
    }
    return false;
}

}  // namespace

ImportOutcome import_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    ImportOutcome got = read_by_kind(path, bytes);
    // An error text from the reader holds no ImportResult, so it skips the check and is returned
    // as it is.
    if (const auto* r = std::get_if<ImportResult>(&got); r && reaches_past_song(*r)) return std::string(kSongTooLong);
    return got;
}

}  // namespace tovu::daw
