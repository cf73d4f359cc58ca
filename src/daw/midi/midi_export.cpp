/*
 * Flattens a project's notes into tick-stamped events, sorts them by tick and then by a rank, and
 * encodes the sorted list as track bytes, where absolute ticks become deltas. The rank settles
 * what comes first at a shared tick: 0 for note-offs and the bend-range setup, 1 for resets to
 * centre, 2 for opening bend and timbre, 3 for note-ons, 4 for pressure and later curve samples.
 * Bytes are built fully in memory, so an encoding error is returned before any file is written.
 */
#include "daw/midi/midi_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "daw/midi/smf_writer.h"
#include "daw/project/expr_points.h"
#include "platform/atomic_file.h"

namespace tovu::daw::midi {

namespace {

// NaN, zero and negative beats give tick 0, and values past 32 bits stop at the largest tick, so
// the cast stays in range. 1.5 beats give 720.
std::uint32_t midi_export_tick_of(double beats) {
    double t = std::round(beats * 480.0);
    if (!(t > 0)) return 0;
    if (t >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(t);
}

// Clamping before scaling keeps the cast to int in range. NaN would pass through the clamp, so it
// is answered with 0 first.
int round_clamped(float v, float lo, float hi, float scale) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::round(std::clamp(v, lo, hi) * scale));
}

void add_note(std::vector<ExportEvent>& ev, const Clip& clip, const Note& n, bool& any_bend) {
    double s = n.start + clip.start;
    double L = clip.len - n.start;
    // The clip's end cuts the note short. The floor of 0.03 beats, about 14 ticks, also catches a
    // NaN length and a note that starts past the clip's end.
    L = std::isnan(L) ? n.len : std::min(n.len, L);
    if (!(L >= 0.03)) L = 0.03;
    std::uint32_t st = midi_export_tick_of(s);
    std::uint32_t et = midi_export_tick_of(s + L);
    // 1ull makes the comparison 64-bit, so a start at the last tick does not wrap to 0. Any other
    // note ends at least one tick after it starts.
    if (et < st + 1ull) et = st == 4294967295u ? st : st + 1;
    std::uint8_t key = n.key & 0x7F;
    float velf = n.vel * 127.0f;
    // Velocity stays at 1 or more because a note-on of velocity 0 means note-off. 0.5 scales to
    // 63.5 and is sent as 63.
    int vel = std::isnan(velf) ? 1 : static_cast<int>(std::trunc(std::clamp(velf, 1.0f, 127.0f)));
    ev.push_back({st, 3, ExportEvent::NoteOn, key, static_cast<std::uint16_t>(vel)});
    ev.push_back({et, 0, ExportEvent::NoteOff, key, 0});
    const bool has_b = !n.bend.empty(), has_p = !n.press.empty(), has_t = !n.timbre.empty();
    if (!has_b && !has_p && !has_t) return;
    // These lie outside the range of real values, so the first sample is sent whatever it is.
    int last_b = -100000, last_p = -1, last_t = -1;
    auto sample = [&](double pos, std::uint32_t tick, bool at_start) {
        std::uint8_t ord = at_start ? 2 : 4;
        float p = static_cast<float>(pos);
        if (has_b) {
            // Bend curves are in semitones: 12 becomes 0.5, then 4096 after rounding, and 12288
            // once the centre of 8192 is added.
            int b = round_clamped(expr_value_at(n.bend, p) / 24.0f, -1.0f, 1.0f, 8191.0f);
            if (b != last_b) {
                ev.push_back({tick, ord, ExportEvent::PitchBend, 0, static_cast<std::uint16_t>(b + 8192)});
                last_b = b;
                any_bend = true;
            }
        }
        if (has_p) {
            int v = round_clamped(expr_value_at(n.press, p), 0.0f, 1.0f, 127.0f);
            if (v != last_p) {
                // Rank 4 even at the start, so the key is already on when its pressure arrives.
                ev.push_back({tick, 4, ExportEvent::PolyPressure, key, static_cast<std::uint16_t>(v)});
                last_p = v;
            }
        }
        if (has_t) {
            int v = round_clamped(expr_value_at(n.timbre, p), 0.0f, 1.0f, 127.0f);
            if (v != last_t) {
                ev.push_back({tick, ord, ExportEvent::Controller, 74, static_cast<std::uint16_t>(v)});
                last_t = v;
            }
        }
    };
    // Positions in the loop are fractions of the note's own length, not the cut one, so cutting a
    // note does not squeeze its curve. The floor avoids a division by zero.
    const double own_len = std::max(n.len, 0.000001);
    // The counter is 64-bit so that adding 60 near the last tick cannot wrap and loop forever.
    for (std::uint64_t tick = st; tick < et; tick += 60) {
        double pos = static_cast<double>(tick - st) / 480.0 / own_len;
        sample(pos, static_cast<std::uint32_t>(tick), tick == st);
    }
    if (static_cast<std::uint64_t>(st) + 1 < et) sample(1.0, et - 1, false);
    // Rank 1 puts the return to centre after the note-off but before the opening values of a note
    // starting at the same tick.
    if (has_b) ev.push_back({et, 1, ExportEvent::PitchBend, 0, 8192});
    if (has_t) ev.push_back({et, 1, ExportEvent::Controller, 74, 64});
}

std::string file_error(const std::string& path, int err) {
    return path + ": " + std::generic_category().message(err);
}

std::optional<std::string> write_file(const std::string& path, const std::string& bytes) {
    int err = platform::write_file_atomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (err) return file_error(path, err);
    return std::nullopt;
}

}  // namespace

std::vector<ExportEvent> build_track_events(std::span<const Clip> clips, bool drop_late) {
    std::vector<ExportEvent> ev;
    bool any_bend = false;
    for (const Clip& c : clips) {
        if (c.is_audio()) continue;
        for (const Note& n : c.notes) {
            if (drop_late && n.start >= c.len) continue;
            add_note(ev, c, n, any_bend);
        }
    }
    if (any_bend) {
        // Controllers 101 and 100 select the bend range, 6 and 38 set it to 24 semitones and 0
        // cents, and the two 127s deselect it again. The 24 must match the divisor in add_note.
        const std::uint8_t rpn[6][2] = {{101, 0}, {100, 0}, {6, 24}, {38, 0}, {101, 127}, {100, 127}};
        std::vector<ExportEvent> front;
        for (const auto& r : rpn) front.push_back({0, 0, ExportEvent::Controller, r[0], r[1]});
        ev.insert(ev.begin(), front.begin(), front.end());
    }
    // The sort has to be stable: the setup controllers share tick 0 and rank 0 and work only in
    // sequence.
    std::stable_sort(ev.begin(), ev.end(), [](const ExportEvent& a, const ExportEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    return ev;
}

// 120 BPM gives 500000. Zero BPM divides to infinity and gives 0xFFFFFF; NaN and negative tempos
// give 0.
std::uint32_t tempo_microseconds(double bpm) {
    double us = std::trunc(60000000.0 / bpm);
    if (!(us >= 0)) return 0;
    if (us >= 18446744073709551615.0) return 0xFFFFFF;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(us) & 0xFFFFFF);
}

std::optional<std::string> events_to_track(std::span<const ExportEvent> events, std::uint8_t ch,
                                           std::span<const TempoEvent> tempi, const std::string& name,
                                           std::string* error) {
    TrackEncoder enc;
    if (!tempi.empty()) enc.tempo(0, tempi.front().us_per_quarter);
    if (!enc.track_name(0, name)) {
        if (error) *error = enc.error();
        return std::nullopt;
    }
    // Tick of the last event written, note or tempo, since both share one chain of deltas. Events
    // must arrive sorted or the unsigned subtraction wraps. A tempo at 480 between events at 0 and
    // 720 yields deltas 480 and 240.
    std::uint32_t prev = 0;
    std::size_t next_tempo = 1;
    const auto tempo_until = [&](std::uint32_t tick, bool inclusive) {
        for (; next_tempo < tempi.size() && (tempi[next_tempo].tick < tick || (inclusive && tempi[next_tempo].tick == tick));
             ++next_tempo) {
            enc.tempo(tempi[next_tempo].tick - prev, tempi[next_tempo].us_per_quarter);
            prev = tempi[next_tempo].tick;
        }
    };
    ch &= 0x0F;
    for (const ExportEvent& e : events) {
        tempo_until(e.tick, true);
        std::uint32_t delta = e.tick - prev;
        prev = e.tick;
        switch (e.kind) {
            case ExportEvent::NoteOff: enc.channel(delta, 0x80 | ch, e.a, 0); break;
            case ExportEvent::NoteOn: enc.channel(delta, 0x90 | ch, e.a, static_cast<std::uint8_t>(e.b)); break;
            case ExportEvent::PolyPressure: enc.channel(delta, 0xA0 | ch, e.a, static_cast<std::uint8_t>(e.b)); break;
            case ExportEvent::Controller: enc.channel(delta, 0xB0 | ch, e.a, static_cast<std::uint8_t>(e.b)); break;
            case ExportEvent::PitchBend:
                // The low seven bits go first: 8192 is sent as 0, 64.
                enc.channel(delta, 0xE0 | ch, static_cast<std::uint8_t>(e.b & 0x7F),
                            static_cast<std::uint8_t>((e.b >> 7) & 0x7F));
                break;
        }
    }
    // Writes the tempo changes after the last event; with no events at all, that is the whole map
    // after its first entry.
    tempo_until(UINT32_MAX, true);
    enc.end_of_track();
    return enc.bytes();
}

std::uint8_t melodic_channel(std::uint8_t counter) {
    // Index 9 gives channel 10, and a counter of 15 starts again at 0.
    static const std::uint8_t kChannels[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    return kChannels[counter % 15];
}

MidiFile track_midi_bytes(const Project& p, std::size_t index) {
    MidiFile f;
    if (index >= p.tracks.size()) {
        f.error = "no such track";
        return f;
    }
    const Track& t = p.tracks[index];
    std::vector<ExportEvent> ev = build_track_events(t.clips, false);
    std::uint8_t ch = t.instrument_kind == "drums" ? 9 : 0;
    std::string err;
    const std::vector<TempoEvent> tempi = tempo_events(p, 0.0);
    auto track = events_to_track(ev, ch, tempi, t.name, &err);
    if (!track) {
        f.error = err;
        return f;
    }
    SmfBytes smf = encode_smf(0, kDivision, {std::move(*track)});
    f.bytes = std::move(smf.bytes);
    f.error = std::move(smf.error);
    return f;
}

MidiFile project_midi_bytes(const Project& p) {
    MidiFile f;
    std::vector<std::string> tracks;
    std::string err;
    // The first track carries the whole tempo map: the notes of a song
    // whose tempo changes keep their times in any reader.
    const std::vector<TempoEvent> tempi = tempo_events(p, 0.0);
    auto first = events_to_track({}, 0, tempi, p.name, &err);
    if (!first) {
        f.error = err;
        return f;
    }
    tracks.push_back(std::move(*first));
    std::uint8_t counter = 0;
    for (const Track& t : p.tracks) {
        if (t.is_audio) continue;
        std::vector<ExportEvent> ev = build_track_events(t.clips, true);
        if (ev.empty()) continue;
        std::uint8_t ch;
        if (t.instrument_kind == "drums") {
            ch = 9;
        } else {
            ch = melodic_channel(counter);
            // Drum, audio and empty tracks do not use up a melodic channel.
            ++counter;
        }
        auto track = events_to_track(ev, ch, {}, t.name, &err);
        if (!track) {
            f.error = err;
            return f;
        }
        tracks.push_back(std::move(*track));
    }
    SmfBytes smf = encode_smf(1, kDivision, tracks);
    f.bytes = std::move(smf.bytes);
    f.error = std::move(smf.error);
    return f;
}

std::optional<std::string> export_track_midi(const Project& p, std::size_t track, const std::string& path) {
    MidiFile f = track_midi_bytes(p, track);
    if (!f.ok()) return f.error;
    return write_file(path, f.bytes);
}

std::optional<std::string> export_project_midi(const Project& p, const std::string& path) {
    MidiFile f = project_midi_bytes(p);
    if (!f.ok()) return f.error;
    return write_file(path, f.bytes);
}

}  // namespace tovu::daw::midi
