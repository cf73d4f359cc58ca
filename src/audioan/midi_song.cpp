/*
 * Turns the bytes of a MIDI file into notes timed in seconds. The parsed events carry tick deltas:
 * one pass over the tracks gathers the tempo changes into a sorted map, and a second pairs
 * note-ons with note-offs and converts both ticks through that map. The map must be complete
 * before the first note is converted, since a tempo event in one track also times the notes of the
 * others. Loading by path reads the file and hands its bytes to the same parse.
 */
#include "audioan/midi_song.h"

#include <algorithm>
#include <map>
#include <utility>

#include "daw/midi/smf_format.h"
#include "daw/midi/smf_reader.h"
#include "platform/file_read.h"

namespace tovu::audioan {

namespace {

namespace midi = daw::midi;

// Song files are small; the bound keeps a wrong path from being read whole.
constexpr std::size_t kMaxSongFileBytes = std::size_t{1} << 30;

struct TempoEntry {
    std::uint64_t tick = 0;
    std::uint32_t us_per_quarter = 500000;
};

// The events hold offsets into the file rather than data of their own, so bytes must be the same
// buffer that was parsed into file.
std::vector<TempoEntry> tempo_map(const midi::SmfFile& file, std::span<const std::uint8_t> bytes) {
    std::vector<TempoEntry> map;
    for (const auto& track : file.tracks) {
        std::uint64_t tick = 0;
        for (const midi::SmfEvent& ev : track) {
            tick += ev.delta;
            if (ev.kind != midi::SmfEvent::Meta || ev.status != midi::kMetaTempo || ev.data_size < 3) continue;
            const std::uint8_t* d = bytes.data() + ev.data_offset;
            // The tempo is a 24-bit big-endian number: 07 A1 20 gives 500000 us per quarter, 120
            // beats per minute.
            map.push_back({tick, (std::uint32_t{d[0]} << 16) | (std::uint32_t{d[1]} << 8) | d[2]});
        }
    }
    std::stable_sort(map.begin(), map.end(), [](const TempoEntry& a, const TempoEntry& b) { return a.tick < b.tick; });
    // tick_seconds counts from the first entry, so the map has to begin at tick 0; without a tempo
    // there, 120 beats per minute applies up to the first change.
    if (map.empty() || map.front().tick != 0) map.insert(map.begin(), TempoEntry{0, 500000});
    return map;
}

// Sums the time spent under each tempo before t. With 480 ticks per quarter, 500000 us from tick 0
// and 250000 from tick 960, tick 1440 is 1.0 + 0.25 = 1.25 s. Of several entries at one tick, the
// earlier ones span nothing and the last read counts.
double tick_seconds(const midi::SmfTiming& timing, const std::vector<TempoEntry>& map, std::uint64_t t) {
    if (timing.timecode) {
        const double per_second = static_cast<double>(timing.ticks_per_frame) * timing.frames_per_second;
        return per_second > 0.0 ? static_cast<double>(t) / per_second : 0.0;
    }
    const double tpq = std::max<double>(timing.ticks_per_quarter, 1.0);
    double seconds = 0.0;
    for (std::size_t i = 0; i < map.size() && map[i].tick < t; ++i) {
        const std::uint64_t end = i + 1 < map.size() ? std::min(t, map[i + 1].tick) : t;
        seconds += map[i].us_per_quarter / 1e6 * static_cast<double>(end - map[i].tick) / tpq;
    }
    return seconds;
}

struct Open {
    std::uint64_t tick;
    std::uint8_t velocity;
};

}  // namespace

std::variant<MidiSong, std::string> midi_song_parse(std::span<const std::uint8_t> bytes) {
    std::string error;
    std::optional<midi::SmfFile> file = midi::parse_smf(bytes, error);
    if (!file) return "midi parse: " + error;
    const std::vector<TempoEntry> map = tempo_map(*file, bytes);
    MidiSong song;
    for (const auto& track : file->tracks) {
        std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<Open>> open;
        std::uint64_t tick = 0;
        for (const midi::SmfEvent& ev : track) {
            tick += ev.delta;
            if (ev.kind != midi::SmfEvent::Channel) continue;
            const std::uint8_t kind = ev.status & 0xF0;
            const std::uint8_t channel = ev.status & 0x0F;
            const bool on = kind == 0x90 && ev.d2 > 0;
            // By MIDI convention a note-on with velocity 0 ends the note.
            const bool off = kind == 0x80 || (kind == 0x90 && ev.d2 == 0);
            if (!on && !off) continue;
            auto& stack = open[{channel, ev.d1}];
            if (on) {
                stack.push_back({tick, ev.d2});
                continue;
            }
            if (stack.empty()) continue;
            const Open o = stack.back();
            stack.pop_back();
            const float start = static_cast<float>(tick_seconds(file->timing, map, o.tick));
            const float end = static_cast<float>(tick_seconds(file->timing, map, tick));
            song.notes.push_back({start, end > start ? end - start : 0.0f, ev.d1, o.velocity, channel});
            song.duration = std::max(song.duration, end);
        }
    }
    // Notes are appended as they close, track by track, so they are not yet in order of start.
    std::stable_sort(song.notes.begin(), song.notes.end(),
                     [](const MidiNote& a, const MidiNote& b) { return a.start < b.start; });
    return song;
}

std::variant<MidiSong, std::string> midi_song_load(const std::string& path) {
    platform::FileReadResult read = platform::read_regular_file(path, kMaxSongFileBytes);
    if (!read.ok()) return path + ": " + *read.error;
    return midi_song_parse(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()));
}

}  // namespace tovu::audioan
