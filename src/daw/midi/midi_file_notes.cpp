/*
 * Decodes MIDI bytes, merges the events of all tracks into one tick-ordered list and walks it
 * once. The walk feeds tempo changes to a clock and pairs note-offs with the notes still sounding,
 * so each time is worked out under the tempo in force at that tick. Notes are added when they
 * start and get their lengths later. The walk has to go forward, because the clock remembers only
 * its latest tempo change.
 */
#include "daw/midi/midi_file_notes.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "daw/midi/smf_format.h"
#include "daw/midi/smf_reader.h"
#include "platform/file_read.h"

namespace tovu::daw::midi {

namespace {

// Song files are small; this only keeps a wrong path (a disk image, say)
// from being read whole.
constexpr std::size_t kMaxMidiFileBytes = std::size_t{1} << 30;

constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;

struct Placed {
    std::uint64_t tick = 0;
    std::size_t track = 0;
    std::size_t index = 0;
};

// Seconds at a tick, walked forward through the tempo changes met so far.
class Clock {
public:
    explicit Clock(const SmfTiming& t) : timing_(t) {}

    // Time up to this tick must be worked out under the old tempo before the new one is stored. At
    // 480 ticks per quarter, a change to 250000 at tick 960 anchors 1.0 s, and tick 1440 then
    // gives 1.25 s.
    void tempo(std::uint64_t tick, std::uint32_t us_per_quarter) {
        if (timing_.timecode || us_per_quarter == 0) return;
        anchor_s_ = seconds(tick);
        anchor_tick_ = tick;
        us_per_quarter_ = us_per_quarter;
    }

    double seconds(std::uint64_t tick) const {
        if (timing_.timecode) {
            // Timecode ticks have a fixed length, so tempo plays no part: 25 frames of 40 ticks
            // make 1000 ticks a second.
            const double per_second = timing_.frames_per_second * std::max<int>(timing_.ticks_per_frame, 1);
            return static_cast<double>(tick) / std::max(per_second, 1.0);
        }
        const double tpq = std::max<int>(timing_.ticks_per_quarter, 1);
        // The tick must not lie before the anchor, or the unsigned difference wraps.
        return anchor_s_ + static_cast<double>(tick - anchor_tick_) * us_per_quarter_ / 1e6 / tpq;
    }

private:
    SmfTiming timing_;
    double anchor_s_ = 0.0;
    std::uint64_t anchor_tick_ = 0;
    double us_per_quarter_ = kDefaultMicrosPerQuarter;
};

// Holds an index, not a pointer, because the result vector moves its elements as it grows. The
// start is kept as a double so the length is not taken from the rounded float.
struct Sounding {
    std::size_t note = 0;  // index into the result
    double start_s = 0.0;
};

}  // namespace

TimedNotesOutcome midi_bytes_notes(std::span<const std::uint8_t> bytes) {
    std::string error;
    std::optional<SmfFile> file = parse_smf(bytes, error);
    if (!file) return "midi parse: " + error;

    // All tracks on one time line: a tempo change in one track (the first,
    // in a format 1 file) times the notes of every track.
    std::vector<Placed> order;
    std::size_t total = 0;
    for (const auto& t : file->tracks) total += t.size();
    order.reserve(total);
    for (std::size_t ti = 0; ti < file->tracks.size(); ++ti) {
        std::uint64_t tick = 0;
        for (std::size_t ei = 0; ei < file->tracks[ti].size(); ++ei) {
            tick += file->tracks[ti][ei].delta;
            order.push_back({tick, ti, ei});
        }
    }
    // Stability keeps each track's own order at a shared tick, so a note-off written before a
    // note-on of the same key ends the old note, not the new one.
    std::stable_sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) { return a.tick < b.tick; });

    Clock clock(file->timing);
    std::vector<TimedNote> notes;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::deque<Sounding>> held;
    auto finish = [&](const Sounding& s, double end_s) {
        notes[s.note].len_s = static_cast<float>(std::max(end_s - s.start_s, 0.0));
    };
    for (const Placed& p : order) {
        const SmfEvent& ev = file->tracks[p.track][p.index];
        if (ev.kind == SmfEvent::Meta) {
            if (ev.status == kMetaTempo && ev.data_size >= 3) {
                const std::uint8_t* d = bytes.data() + ev.data_offset;
                clock.tempo(p.tick, (std::uint32_t{d[0]} << 16) | (std::uint32_t{d[1]} << 8) | d[2]);
            }
            continue;
        }
        if (ev.kind != SmfEvent::Channel) continue;
        const std::uint8_t kind = ev.status & 0xF0;
        const bool on = kind == 0x90 && ev.d2 > 0;
        const bool off = kind == 0x80 || (kind == 0x90 && ev.d2 == 0);
        if (!on && !off) continue;
        const double now = clock.seconds(p.tick);
        auto& queue = held[{static_cast<std::uint8_t>(ev.status & 0x0F), ev.d1}];
        if (on) {
            notes.push_back({static_cast<float>(now), 0.0f, ev.d1, ev.d2});
            queue.push_back({notes.size() - 1, now});
        } else if (!queue.empty()) {
            finish(queue.front(), now);
            queue.pop_front();
        }
    }
    // The list is sorted, so its last entry is the latest event of any track, and that need not be
    // a note.
    const double last_s = order.empty() ? 0.0 : clock.seconds(order.back().tick);
    for (auto& [key, queue] : held)
        for (const Sounding& s : queue) finish(s, last_s);
    return notes;
}

TimedNotesOutcome midi_file_notes(const std::string& path) {
    platform::FileReadResult read = platform::read_regular_file(path, kMaxMidiFileBytes);
    if (!read.ok()) return path + ": " + *read.error;
    return midi_bytes_notes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()));
}

}  // namespace tovu::daw::midi
