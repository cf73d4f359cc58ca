/*
 * Connects the audio decoder, the sketch, the full analysis and the guide builders with the stores
 * that keep their results. Recordings go through decoding, sketching and analysis, and the
 * analysis is stored under the path. Guide requests split by name into a-cappella recordings and
 * song files, each with its own cache. The two tables kept here are process-wide, and each is
 * reached only under its own lock.
 */
#include "songan/reference_reading.h"

#include <map>
#include <mutex>

#include "daw/audio_io/audio_decoder.h"
#include "songan/analysis_caches.h"
#include "songan/beat_grid.h"
#include "songan/guides.h"
#include "songan/reference_sketch.h"
#include "songan/song_analysis.h"

namespace tovu::songan {

namespace {

struct ReadingTable {
    std::mutex lock;
    std::map<std::string, music::ReferenceAnalysis> map;
};

// The static local is built on the first call, and C++ makes that initialisation safe when several
// threads arrive at once.
ReadingTable& reading_table() {
    static ReadingTable t;
    return t;
}

// Guides are held as shared pointers to const, so one already handed out stays valid when its
// entry is replaced.
struct GuideTable {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const music::GuideSong>> map;
};

GuideTable& song_reference_table() {
    static GuideTable t;
    return t;
}

bool blank(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

std::shared_ptr<const music::GuideSong> acapella_reference(const std::string& path) {
    // An entry that has no guide yet counts as a miss: the recording is read again and the entry
    // is stored with both transcription and guide.
    if (auto hit = acapella_cache_get(path); hit && hit->guide) return hit->guide;
    auto head = daw::decode_audio_head(path, kAcapellaSeconds);
    auto* audio = std::get_if<daw::AudioHead>(&head);
    if (!audio || audio->seconds > kAcapellaSeconds) return nullptr;
    auto grid = estimate_beat_grid(audio->audio.stereo, audio->audio.rate, 0);
    if (!grid) return nullptr;
    auto shared = std::make_shared<const music::AudioTranscription>(std::move(*grid));
    auto guide = std::make_shared<const music::GuideSong>(build_guide(*shared));
    acapella_cache_put(path, {shared, guide});
    return guide;
}

}  // namespace

music::ReferenceAnalysis audio_analysis_cache_get(const std::string& key, std::span<const float> stereo,
                                                  std::uint32_t sample_rate) {
    music::ReferenceAnalysis reading = sketch_song_from_audio(stereo, sample_rate);
    auto analysis =
        std::make_shared<const music::SongAnalysis>(analyse_reference_song(reading, stereo, sample_rate));
    reference_analysis_put(key, std::move(analysis));
    // Returned only after the analysis has run, since that step may replace the sections of
    // `reading`.
    return reading;
}

std::variant<music::ReferenceAnalysis, std::string> read_reference_audio(const std::string& path) {
    auto decoded = daw::decode_audio_prefix(path, kReferenceSeconds);
    // A decoding error leaves here before anything is stored under the path.
    if (auto* err = std::get_if<std::string>(&decoded)) return *err;
    const daw::DecodedAudio& audio = std::get<daw::DecodedAudio>(decoded);
    return audio_analysis_cache_get(path, audio.stereo, audio.rate);
}

std::optional<music::ReferenceAnalysis> reference_table_get(const std::string& path) {
    ReadingTable& t = reading_table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.map.find(path);
    if (it == t.map.end()) return std::nullopt;
    // The reading is copied out while the lock is held, so a later put cannot change what the
    // caller got.
    return it->second;
}

void reference_table_put(const std::string& path, music::ReferenceAnalysis reading) {
    ReadingTable& t = reading_table();
    std::lock_guard<std::mutex> g(t.lock);
    t.map[path] = std::move(reading);
}

std::shared_ptr<const music::GuideSong> reference_cache_get(const std::string& name) {
    if (blank(name)) return nullptr;
    constexpr std::string_view kAcapella = "acapella:";
    // The rest of the name after the prefix is the path as it stands: "acapella:take.wav" reads
    // "take.wav".
    if (name.starts_with(kAcapella)) return acapella_reference(name.substr(kAcapella.size()));
    GuideTable& t = song_reference_table();
    {
        // The lock covers only the lookup, so reading a slow file does not hold up other names.
        // Two threads may therefore plan the same song at once; the later one replaces the entry,
        // and both results remain usable.
        std::lock_guard<std::mutex> g(t.lock);
        if (auto it = t.map.find(name); it != t.map.end()) return it->second;
    }
    auto guide = guide_of_song_file(name);
    // Since a failure is not stored, the next request for the name tries the file again.
    if (!guide) return nullptr;
    std::lock_guard<std::mutex> g(t.lock);
    t.map[name] = guide;
    return guide;
}

song::SongSource song_source_of_reference(const music::ReferenceAnalysis& reading) {
    song::SongSource out;
    out.genre = reading.genre;
    out.tempo = reading.tempo;
    out.key = reading.mode < 2 ? music::MusicKey{reading.mode, reading.tonic} : music::kNoKey;
    out.progression = reading.chords;
    out.sections = reading.sections;
    return out;
}

}  // namespace tovu::songan
