/*
 * Turns the notes of chosen tracks into a standard MIDI file, in memory or on disk. note_events()
 * flattens a track's clips into sorted on and off events at absolute ticks, bundle_midi_bytes()
 * adds names, tempos and channels, and encode() turns each list into a chunk of delta-timed
 * events. Failures come back as text; empty bytes without an error mean there were no notes.
 */
#include "daw/bundle/bundle_midi.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "daw/midi/smf_format.h"
#include "daw/midi/smf_writer.h"
#include "daw/midi/tempo_events.h"
#include "platform/atomic_file.h"
#include "platform/number_cast.h"

namespace tovu::daw {

namespace {

// Ticks per beat, also written to the file header as its time division, so both uses must stay the
// same number: 1.5 beats are 720 ticks.
constexpr double kTicks = 480.0;

std::uint32_t tick_of(double beats) {
    return platform::saturate_u32(std::round(beats * kTicks));
}

struct NoteEvent {
    std::uint32_t tick;
    bool on;
    std::uint8_t key;
    std::uint8_t vel;
};

std::vector<NoteEvent> note_events(const Track& t, double start_beat) {
    std::vector<NoteEvent> ev;
    for (const Clip& c : t.clips) {
        if (c.is_audio()) continue;
        std::vector<std::pair<double, double>> windows;  // (offset, length)
        // A loop shorter than a quarter beat is ignored, which also keeps the step below from
        // being zero. A loop of 4 in a clip of 10 gives (0,4), (4,4) and (8,2); the 1e-9 keeps a
        // rounding remainder from adding an empty pass.
        if (c.loop_len >= 0.25 && c.len > c.loop_len) {
            for (double off = 0.0; off < c.len - 1e-9; off += c.loop_len)
                windows.emplace_back(off, std::min(c.loop_len, c.len - off));
        } else {
            windows.emplace_back(0.0, c.len);
        }
        for (auto [off, wlen] : windows) {
            for (const Note& n : c.notes) {
                // In the last window above, 2 beats long, a note at beat 3 of the loop is left
                // out.
                if (!(n.start < wlen)) continue;
                // Cut at the window's end, but never below 0.03 beats, about 14 ticks.
                double dur = std::max(std::min(n.len, wlen - n.start), 0.03);
                double begin = c.start + off + n.start - start_beat;
                double end = begin + dur;
                // A note that ended by the start beat is gone; one sounding across it starts at
                // tick 0, so -0.5 to 0.5 becomes ticks 0 to 240.
                if (end <= 0.0) continue;
                std::uint32_t on = tick_of(std::max(begin, 0.0));
                // At least one tick long, except at the top of the range, where on + 1 would wrap
                // to 0.
                std::uint32_t off_tick = std::max(tick_of(end), on == UINT32_MAX ? on : on + 1);
                // Never 0, because a note-on with velocity 0 means note-off in MIDI; 0.5 gives 63.
                auto vel = static_cast<std::uint8_t>(std::clamp(static_cast<double>(n.vel) * 127.0, 1.0, 127.0));
                ev.push_back({on, true, n.key, vel});
                ev.push_back({off_tick, false, n.key, 0});
            }
        }
    }
    // At equal ticks releases go before strikes, so a repeated key isn't cut off by the end of its
    // previous note.
    std::stable_sort(ev.begin(), ev.end(), [](const NoteEvent& a, const NoteEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return !a.on && b.on;
    });
    return ev;
}

// An event at an absolute tick, ready for the track encoder.
struct Timed {
    std::uint32_t tick;
    enum Kind { Name, Tempo, On, Off } kind;
    std::string text;
    std::uint32_t value = 0;  // tempo
    std::uint8_t channel = 0, key = 0, vel = 0;
};

// The events must be in tick order, as each delta is taken from the event before. error is only
// set on failure, never cleared, so one string can serve several chunks.
std::string encode(const std::vector<Timed>& events, std::string& error) {
    midi::TrackEncoder e;
    std::uint32_t last = 0;
    for (const Timed& t : events) {
        std::uint32_t delta = (t.tick - last) & midi::kVarlenMax;
        last = t.tick;
        switch (t.kind) {
            case Timed::Name:
                if (!e.track_name(delta, t.text)) error = e.error();
                break;
            case Timed::Tempo: e.tempo(delta, t.value); break;
            case Timed::On: e.channel(delta, 0x90 | t.channel, t.key & 0x7F, t.vel & 0x7F); break;
            case Timed::Off: e.channel(delta, 0x80 | t.channel, t.key & 0x7F, 0); break;
        }
    }
    e.end_of_track();
    return e.bytes();
}

}  // namespace

BundleMidi bundle_midi_bytes(const Project& p, double start_beat, std::span<const std::size_t> tracks,
                             bool single_track) {
    BundleMidi out;
    std::vector<Timed> tempo_track;
    tempo_track.push_back({0, Timed::Name, p.name});
    for (const midi::TempoEvent& t : midi::tempo_events(p, start_beat))
        tempo_track.push_back({t.tick, Timed::Tempo, {}, t.us_per_quarter});

    std::vector<std::vector<Timed>> inst_tracks;
    unsigned melodic = 0;
    for (std::size_t index : tracks) {
        if (index >= p.tracks.size()) continue;
        const Track& t = p.tracks[index];
        std::vector<NoteEvent> ev = note_events(t, start_beat);
        if (ev.empty()) continue;
        std::uint8_t ch;
        if (t.instrument_kind == "drums") {
            ch = 9;
        } else {
            // Counted only for melodic tracks that have notes; the 17th is back on channel 0, and
            // 9 is never given out here.
            ch = static_cast<std::uint8_t>(melodic++ % 16);
            if (ch == 9) ch = 10;
        }
        std::vector<Timed> track;
        track.push_back({0, Timed::Name, t.name});
        for (const NoteEvent& n : ev) track.push_back({n.tick, n.on ? Timed::On : Timed::Off, {}, 0, ch, n.key, n.vel});
        inst_tracks.push_back(std::move(track));
    }
    if (inst_tracks.empty()) return out;

    std::vector<std::string> chunks;
    if (single_track) {
        // Tempo events first at equal ticks, then the track's own order.
        std::vector<Timed> merged;
        std::size_t a = 0, b = 0;
        const std::vector<Timed>& inst = inst_tracks.front();
        while (a < tempo_track.size() || b < inst.size()) {
            // Both lists are already sorted, so one pass merges them. The test of b comes first to
            // keep inst[b] from being read past its end.
            if (b == inst.size() || (a < tempo_track.size() && tempo_track[a].tick <= inst[b].tick))
                merged.push_back(tempo_track[a++]);
            else
                merged.push_back(inst[b++]);
        }
        chunks.push_back(encode(merged, out.error));
    } else {
        chunks.push_back(encode(tempo_track, out.error));
        for (const auto& t : inst_tracks) chunks.push_back(encode(t, out.error));
    }
    if (!out.error.empty()) return out;
    midi::SmfBytes smf = midi::encode_smf(single_track ? 0 : 1, static_cast<std::uint16_t>(kTicks), chunks);
    if (!smf.error.empty()) {
        out.error = smf.error;
        return out;
    }
    out.bytes = std::move(smf.bytes);
    return out;
}

std::variant<bool, std::string> write_bundle_midi(const std::string& path, const Project& p, double start_beat,
                                                  std::span<const std::size_t> tracks, bool single_track) {
    BundleMidi m = bundle_midi_bytes(p, start_beat, tracks, single_track);
    // The error is checked before the bytes, which are empty after a failure too; the other order
    // would report it as nothing to write.
    if (!m.error.empty()) return m.error;
    if (m.bytes.empty()) return false;
    int err = platform::write_file_atomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size()));
    if (err != 0) return path + ": " + std::strerror(err);
    return true;
}

}  // namespace tovu::daw
