/*
 * Moves the transport, records live notes into clips and keeps per-track runtime state in step
 * with the project's track list. A live note sounds first; if its track is armed and the song
 * plays, its press is held and its release writes it into the take's clip. Pausing ends the take
 * at the current position, and stopping pauses before it rewinds. Moving or removing a track
 * shifts the entries and indices that refer to it.
 */
#include "daw/engine/engine.h"

#include <algorithm>
#include <cmath>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/launch.h"
#include "seqhelp/event_measures.h"

namespace tovu::daw {

DawEngine engine_new(float sample_rate) {
    DawEngine e;
    e.sample_rate = sample_rate;
    e.pool = dsp_pool();
    return e;
}

// Relies on a map sorted by beat, since the scan ends at the first later point. With points at 0
// and 8, beat 8 already takes the second one's tempo.
double tempo_at(const Project& p, double beat) {
    double bpm = p.tempo_bpm;
    for (const TempoPoint& tp : p.tempo_map) {
        if (tp.beat > beat) break;
        bpm = tp.bpm;
    }
    return bpm;
}

double tempo_at(const Project& p, double beat, TempoCursor& c) {
    const std::vector<TempoPoint>& map = p.tempo_map;
    std::size_t j = c.known && beat >= c.beat ? c.next : 0;
    while (j < map.size() && !(map[j].beat > beat)) ++j;
    c = {j, beat, true};
    return j == 0 ? p.tempo_bpm : map[j - 1].bpm;
}

void engine_all_notes_off(std::vector<Track>& tracks) {
    for (Track& t : tracks) {
        if (t.instrument) t.instrument->all_notes_off();
        t.pending_offs.clear();
        t.expr_notes.clear();
    }
}

namespace {

void commit_all_takes(DawEngine& e) {
    for (std::size_t i = 0; i < e.perf_takes.size(); ++i) engine_commit_perf_take(e, i);
}

}  // namespace

void rest_meters(Project& p) {
    p.master_meter = {0.0f, 0.0f};
    for (Track& t : p.tracks) t.meter = {0.0f, 0.0f};
}

void engine_pause(DawEngine& e) {
    commit_all_takes(e);
    engine_end_take(e);
    e.playing = false;
    engine_all_notes_off(e.project.tracks);
    // The song is silent now; without an output device no block would run
    // to let the meters fall, and a lit meter would claim sound that is gone.
    rest_meters(e.project);
}

void engine_stop(DawEngine& e) {
    // Must come before the rewind: ending the take closes held notes at the current position.
    engine_pause(e);
    e.position = 0.0;
    e.launch_clock = 0.0;
    for (auto& s : e.playing_slots) s.reset();
    for (auto& l : e.pending_launches) l.action = LaunchAction::None;
}

void engine_seek(DawEngine& e, double beat) {
    engine_all_notes_off(e.project.tracks);
    // NaN needs its own test because NaN < 0.0 is false.
    e.position = (std::isnan(beat) || beat < 0.0) ? 0.0 : beat;
}

namespace {

// Leaves the entry at index `to` of the final list: a b c d moved from 0 to 2 becomes b c a d. An
// index past the end changes nothing, so a list shorter than the track list is left as it is.
template <class T>
void move_entry(std::vector<T>& v, std::size_t from, std::size_t to) {
    if (from == to || from >= v.size() || to >= v.size()) return;
    T x = std::move(v[from]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(to), std::move(x));
}

template <class T>
void erase_entry(std::vector<T>& v, std::size_t i) {
    if (i < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
}

// Where index r ends up after move_entry(f, t). For a move from 0 to 2, 0 becomes 2, 1 becomes 0,
// 2 becomes 1 and 3 stays.
std::size_t follow_move(std::size_t r, std::size_t f, std::size_t t) {
    if (r == f) return t;
    if (f < r && r <= t) return r - 1;
    if (t <= r && r < f) return r + 1;
    return r;
}

}  // namespace

void engine_move_track(DawEngine& e, std::size_t from, std::size_t to) {
    move_entry(e.playing_slots, from, to);
    move_entry(e.pending_launches, from, to);
    move_entry(e.perf_takes, from, to);
    // These caches are emptied rather than reordered, and the route hash below is reset, so
    // nothing measured in the old track order is read under a new index.
    e.track_buffers.clear();
    e.track_peaks.clear();
    e.track_quiet_frames.clear();
    if (e.record_arm) e.record_arm = follow_move(*e.record_arm, from, to);
    if (e.recording) e.recording->first = follow_move(e.recording->first, from, to);
    e.route_hash = kNoRouteHash;
}

void engine_remove_track(DawEngine& e, std::size_t index) {
    if (e.recording && e.recording->first == index) engine_end_take(e);
    erase_entry(e.playing_slots, index);
    erase_entry(e.pending_launches, index);
    erase_entry(e.perf_takes, index);
    erase_entry(e.track_buffers, index);
    erase_entry(e.track_peaks, index);
    erase_entry(e.track_quiet_frames, index);
    if (e.record_arm) {
        if (*e.record_arm == index) e.record_arm.reset();
        else if (*e.record_arm > index) --*e.record_arm;
    }
    // Only a greater index shifts down, so the decrement cannot pass below zero.
    if (e.recording && e.recording->first > index) --e.recording->first;
    e.route_hash = kNoRouteHash;
}

// Latency is in seconds, so it is turned into beats at the current tempo: at position 8, 120 bpm
// and 0.25 s, the result is 7.5.
double beats_before(const DawEngine& e) {
    double g = e.position - e.record_latency * tempo_at(e.project, e.position) / 60.0;
    return g > 0.0 ? g : 0.0;
}

void engine_record_note(DawEngine& e, std::size_t track, std::size_t clip, std::uint8_t key,
                        double start, double end, float velocity) {
    ++e.revision;
    if (track >= e.project.tracks.size()) return;
    Track& t = e.project.tracks[track];
    if (clip >= t.clips.size()) return;
    Clip& c = t.clips[clip];
    // A very short or reversed span still gets a length of 0.06 beats.
    const double len = std::max(end - start, 0.06);
    const double at = std::max(start - c.start, 0.0);
    if (!c.is_audio()) {
        c.notes.push_back(seqhelp::plain_note<Note>(at, len, velocity, key));
    }
    // The clip grows in steps of 4 beats and never shrinks: a note at 3.5 lasting 1 ends at 4.5,
    // so the length becomes at least 8.
    c.len = std::max(c.len, std::ceil((len + at) / 4.0) * 4.0);
}

void engine_end_take(DawEngine& e) {
    auto take = e.recording;
    e.recording.reset();
    if (take) {
        // Keys still down have no release yet, so they all end at the same latency-corrected beat.
        std::vector<HeldNote> held = std::move(e.held_notes);
        const double g = beats_before(e);
        for (const HeldNote& h : held)
            engine_record_note(e, take->first, take->second, h.key, h.beat, g, h.velocity);
    }
    e.held_notes.clear();
}

void engine_end_take_on_track(DawEngine& e, std::size_t track) {
    if (e.recording && e.recording->first == track) engine_end_take(e);
}

void engine_live_note(DawEngine& e, std::size_t track, std::uint8_t key, float velocity, bool on) {
    if (track < e.track_quiet_frames.size()) e.track_quiet_frames[track] = 0;
    auto& tracks = e.project.tracks;
    if (track < tracks.size() && tracks[track].instrument) {
        if (on) tracks[track].instrument->note_on(key, velocity);
        else tracks[track].instrument->note_off(key);
    }
    // An empty record_arm compares unequal to every track, so this also returns when nothing is
    // armed.
    if (!e.playing || e.record_arm != track) return;
    const double g = beats_before(e);
    if (e.recording) {
        if (e.recording->first != track) return;
        if (on) {
            // Nothing is written on the press; the note's length is known only at its release.
            e.held_notes.push_back({g, key, velocity});
            return;
        }
        auto it = std::find_if(e.held_notes.begin(), e.held_notes.end(),
                               [&](const HeldNote& h) { return h.key == key; });
        // A key pressed before the take began has no held entry, so its release records nothing.
        if (it == e.held_notes.end()) return;
        HeldNote h = *it;
        e.held_notes.erase(it);
        engine_record_note(e, track, e.recording->second, key, h.beat, g, h.velocity);
        return;
    }
    if (!on || track >= tracks.size()) return;
    // The first press opens the take in a clip starting on a multiple of 4 beats: a press at 6.5
    // gives a clip from 4 to 8.
    Clip c = clip_new("Recording", std::floor(g / 4.0) * 4.0, 4.0);
    tracks[track].clips.push_back(std::move(c));
    ++e.revision;
    // Kept as indices, which stay valid when the clip vector reallocates.
    e.recording = std::make_pair(track, tracks[track].clips.size() - 1);
    e.held_notes.push_back({g, key, velocity});
}

void engine_start_test_tone(DawEngine& e) {
    const double twice = 2.0 * static_cast<double>(e.sample_rate);
    // Two seconds of frames, 96000 at 48 kHz. A zero, negative or NaN rate gives 0, and the cap
    // keeps the conversion to 32 bits in range.
    e.test_tone_left = twice > 0.0 ? static_cast<std::uint32_t>(std::min(twice, 4294967295.0)) : 0u;
    e.test_tone_phase = 0.0f;
}

}  // namespace tovu::daw
