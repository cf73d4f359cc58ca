/*
 * Reduces an imported song to its note parts and tempo. load_file_parts reads and imports the
 * file, then hands the result to song_parts_of_import, which also works alone on a song already
 * imported.
 */
#include "songfile/song_file_parts.h"

#include <span>
#include <variant>

#include "songfile/import_file.h"
#include "platform/file_read.h"

namespace tovu::daw {

SongFileParts song_parts_of_import(const ImportResult& song) {
    SongFileParts out;
    if (song.tempo_bpm) out.bpm = *song.tempo_bpm;
    for (const ImportedTrack& t : song.tracks) {
        // A track with even one audio clip is dropped along with its notes. If no track qualifies,
        // the result has empty parts but is still a result.
        if (t.notes.empty() || !t.audio_clips.empty()) continue;
        music::PartNotes p;
        p.name = t.name;
        p.drum = t.melodic ? 0 : 1;
        p.notes.reserve(t.notes.size());
        for (const Note& n : t.notes) p.notes.push_back({n.start, n.len, n.vel, n.key});
        out.parts.push_back(std::move(p));
    }
    return out;
}

std::optional<SongFileParts> load_file_parts(const std::string& path) {
    const platform::FileReadResult read = platform::read_file(path, kMaxSongFileBytes);
    if (!read.ok()) return std::nullopt;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read.bytes.data()),
                                              read.bytes.size());
    const ImportOutcome outcome = import_file(path, bytes);
    const auto* song = std::get_if<ImportResult>(&outcome);
    // The importer's error text is dropped here; callers learn only that there are no parts.
    if (song == nullptr) return std::nullopt;
    return song_parts_of_import(*song);
}

}  // namespace tovu::daw
