/*
 * Turns a path into decoded audio or an imported song with its samples decoded, reporting progress
 * on the way. The extension alone decides between the two: a plain audio file goes straight to the
 * decoder, and anything else is read whole and given to import_file. Samples are decoded last,
 * because their paths are known only from the imported tracks.
 */
#include "songfile/import_job.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "songfile/import_file.h"
#include "daw/project/audio_load.h"
#include "platform/file_read.h"

namespace tovu::daw {

namespace {

constexpr std::string_view kAudioExtensions[] = {"wv", "wav", "mp3", "ogg", "aif", "m4a", "flac", "aiff"};

}  // namespace

bool is_audio_file_path(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of a non-ASCII name can be. "Take.WAV" ends up as "wav".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), ext) != std::end(kAudioExtensions);
}

PreparedSongOutcome prepare_import(const std::string& path, const ImportProgress& progress) {
    PreparedSong prepared;
    if (is_audio_file_path(path)) {
        progress(10, "decoding the audio");
        auto loaded = load_audio_source(path);
        if (auto* err = std::get_if<std::string>(&loaded)) return std::move(*err);
        prepared.audio.emplace(path, std::get<AudioSourcePtr>(loaded));
        progress(1000, "ready");
        return prepared;
    }
    progress(20, "reading the file");
    platform::FileReadResult read = platform::read_regular_file(path, kMaxSongFileBytes);
    if (!read.ok()) return path + ": " + *read.error;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size());
    // The kind found here only picks the stage text; import_file detects it again for itself.
    progress(80, detect_import_kind(bytes) == ImportKind::Tracker ? "unpacking the module samples" : "reading the parts");
    ImportOutcome imported = import_file(path, bytes);
    if (auto* err = std::get_if<std::string>(&imported)) return std::move(*err);
    prepared.song = std::move(std::get<ImportResult>(imported));

    // The set decodes a file shared by several clips once, and gives the total for the progress
    // text.
    std::set<std::string> samples;
    for (const ImportedTrack& t : prepared.song->tracks)
        for (const auto& [beat, file] : t.audio_clips) samples.insert(file);
    const std::size_t n = samples.size();
    std::size_t i = 0;
    for (const std::string& file : samples) {
        // Samples share the range from 300 up to 950: three of them report 300, 516 and 733. With
        // no samples the loop does not run, so n is never 0 in the division.
        progress(static_cast<unsigned>(300 + i * 650 / n),
                 "decoding sample " + std::to_string(i + 1) + " of " + std::to_string(n));
        auto loaded = load_audio_source(file);
        if (auto* src = std::get_if<AudioSourcePtr>(&loaded)) prepared.audio.emplace(file, *src);
        ++i;
    }
    progress(1000, "ready");
    return prepared;
}

}  // namespace tovu::daw
