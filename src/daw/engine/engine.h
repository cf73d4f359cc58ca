// The playback and render state of one project: the project itself, the
// transport (playing flag, arrangement position, launch clock, sample
// clock), the per-track lists the renderer keeps between blocks, the clip
// launch queues, the MIDI recording take and the master stage.
//
// One lock guards a whole engine; every operation declared here assumes its
// caller holds it and takes no lock itself. Offline renders of jobs work on
// engines of their own (build_offline_engine) so the live one is never held
// for long.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daw/fx/limiter.h"
#include "daw/project/model.h"

namespace tovu::daw {

class DspPool;
class SplitBuffers;

struct HeldNote {
    double beat = 0.0;
    std::uint8_t key = 0;
    float velocity = 0.0f;
};

struct PlayingSlot {
    std::size_t slot = 0;
    double launch_beat = 0.0;
    std::uint32_t scene = 0;
};

enum class LaunchAction : std::uint8_t { None, Launch, Stop };

struct PendingLaunch {
    LaunchAction action = LaunchAction::None;
    std::uint32_t scene = 0;
    std::int64_t slot = 0;
    double beat = 0.0;
};

struct PerfTake {
    std::size_t slot = 0;
    double start = 0.0;  // arrangement beat at which the slot started
};

enum class TouchTarget : std::uint8_t { Master = 0, Track = 1 };

// A parameter the user moved while automation writing was armed; its lane
// stops driving it until the hand has rested for 0.4 seconds.
struct TouchedParam {
    TouchTarget target = TouchTarget::Track;
    std::size_t track = 0;
    std::string param;
    double last_beat = 0.0;
    std::uint64_t last_clock = 0;
};

// What the renderer keeps to schedule its work: measured times that decide
// whether work is worth handing to the pool, spans of pieces rendered per
// track, and the notes of each clip by start while an offline render runs.
// None of it changes what is rendered.
struct RenderSchedule {
    std::vector<std::uint64_t> track_ns;           // latest span render time of each track
    std::uint64_t span_ns = 0;                     // latest span render time of all tracks
    // Latest times of the parts of a chunk's batch, from which the batch's
    // worker count is chosen (dsp_pool_workers_for): per track, its effects
    // run a span behind (run_split_effects); per split track and group, the
    // group's voices; and the calling thread's work alongside the batch.
    std::vector<std::uint64_t> fx_ns;
    std::vector<std::uint64_t> group_ns;
    std::uint64_t alongside_ns = 0;
    // Per track, whether its latest split run on the pool rendered its
    // voices in wide groups (VoiceSplit::split_wide), which it asks for
    // where the wide groups' lines by the latest times are no longer than
    // the batch's longest other line; off, never. The sound is the same
    // either way.
    std::vector<std::uint8_t> split_wide;
    bool wide_splits = true;
    // Per track of an instrument that splits only as the dearest line
    // (VoiceSplit::split_only_dearest): its latest time rendered whole, the
    // notes of its latest split, and whether the latest chunk split it. On
    // the pool it splits only where the wall that saves outweighs the CPU
    // it adds (split_pays); off, wherever it may. The sound is the same
    // either way.
    std::vector<std::uint64_t> whole_ns;
    std::vector<std::uint64_t> notes_ns;
    std::vector<std::uint8_t> split_last;
    bool weigh_splits = true;
    std::vector<std::vector<float>> span_out;      // per track: its output over the chunk being taken
    std::vector<std::vector<std::vector<std::uint32_t>>> note_order;  // per track, per clip
    std::vector<std::vector<std::uint8_t>> lanes_ordered;              // per track, per lane: lane_ordered of it
    // Live blocks: per track and clip, the note starts `note_order` was
    // made from (live_note_orders), and whether the pieces being rendered
    // read the orders.
    std::vector<std::vector<std::vector<double>>> order_starts;
    std::vector<std::vector<const Note*>> order_notes;  // where the clip's notes were
    bool live_orders = false;
    // Live pieces: the tracks' work per piece, smoothed, and whether the
    // pieces go to the pool (live_pieces_on_pool). The first ones do, so a
    // heavy song is never late from its start.
    std::uint64_t piece_ns = 0;
    bool live_pool = true;
    // Offline spans pass a quiet track's runs of quiet pieces over at once
    // (pass_quiet_pieces) instead of one piece at a time; the sound, meters
    // and state are the same either way.
    bool quiet_runs = true;
    // Offline spans of whole tracks render each group of tracks
    // (mix_group_of) in one task that adds the pieces into the group's sum
    // as they are made; off, each track is a task and the master stage sums
    // the groups from the tracks' outputs. On the pool a group is one task
    // while its latest time is at most `group_task_ns` (or a third of the
    // chunk's, or the caller's work alongside). The sound is the same
    // either way.
    bool group_sums = true;
    std::uint64_t group_task_ns = 3000000;
    // Whether render_span_to keeps each track's output over the chunk it
    // hands on in `span_out`; a render whose taker reads only the mix (a
    // file's bounce) leaves them out and holds no memory per track.
    bool keep_track_outputs = true;
    // The group buffers the split tracks of the offline render under way
    // borrow, made at its start; its buffers are freed at its end.
    std::shared_ptr<SplitBuffers> group_buffers;
};

inline constexpr std::uint64_t kNoRouteHash = std::numeric_limits<std::uint64_t>::max();

struct DawEngine {
    // recording
    std::optional<std::size_t> record_arm;
    std::optional<std::pair<std::size_t, std::size_t>> recording;  // (track, clip)
    std::vector<HeldNote> held_notes;
    double record_latency = 0.0;  // seconds

    // project and transport
    Project project = project_new();
    bool playing = false;
    double position = 0.0;
    double launch_clock = 0.0;
    std::uint64_t sample_clock = 0;
    bool offline = false;
    float sample_rate = 48000.0f;
    std::uint64_t revision = 0;

    bool auto_write = false;
    bool perf_record = false;

    // clip launching, one entry per track. From here on the render caches
    // start a cache line of their own: the tracks' tasks read these lists
    // every piece, while the master stage on the calling thread writes the
    // transport above (and the project's master meter before it) every
    // piece beside them; sharing a line, each such read waited for the line
    // to come back from the master stage's core.
    alignas(64) std::vector<std::optional<PlayingSlot>> playing_slots;
    std::vector<PendingLaunch> pending_launches;
    std::vector<std::optional<PerfTake>> perf_takes;

    std::vector<TouchedParam> touched;

    // render caches
    std::vector<float> mix_buffer;
    std::vector<std::vector<float>> track_buffers;
    // Spent buffers whose allocations the next block's track renders reuse.
    std::vector<std::vector<float>> track_spares;
    std::vector<float> track_peaks;
    std::vector<std::uint32_t> track_quiet_frames;
    std::vector<std::size_t> track_order;
    std::vector<std::vector<std::size_t>> track_levels;
    std::vector<std::uint8_t> audible;
    std::uint64_t route_hash = kNoRouteHash;

    // master stage, written every piece by the thread that runs it: on a
    // line of its own, away from the lists above and the pool and schedule
    // below, which the tracks' tasks read meanwhile.
    alignas(64) float limiter_gain = 1.0f;
    float limiter_min_gain = 1.0f;
    // The limit stage of offline renders: a true-peak look-ahead limiter,
    // made fresh for each render while the limiter is on. A file keeps the
    // peaks between its samples as well as the samples, and the frame-peak
    // stage of live playback lets those through.
    std::unique_ptr<Limiter> offline_limiter;
    std::uint32_t test_tone_left = 0;
    float test_tone_phase = 0.0f;

    // Where the tracks of one route level render in parallel; none renders
    // them one after the other. The result is the same either way.
    alignas(64) DspPool* pool = nullptr;
    RenderSchedule schedule;
};

// An engine behind its one lock, as the render thread and the command side
// share it.
struct SharedEngine {
    std::mutex lock;
    DawEngine engine;
    // Moved on by every edit of the project (no lock needed); the render
    // thread then checks the note orders of every clip against its notes.
    std::atomic<std::uint64_t> edits{0};
    std::uint64_t edits_seen = 0;  // under the lock
};

// A new engine at the rate, with a new project, rendering on the process's
// DSP pool when the machine has one.
DawEngine engine_new(float sample_rate);

// The tempo in force at a beat: the last tempo point at or before it, the
// project tempo before the first point or without a map.
double tempo_at(const Project& p, double beat);
// The same for beats asked one after another, as a chunk's pieces ask
// them: the scan stops at the first point past the beat, which for a later
// beat lies no earlier (every point before it is at or before the earlier
// beat), so it goes on from there; an earlier beat, or one that is not a
// number, scans again from the first point. A cursor serves one map that
// does not change while it is in use.
struct TempoCursor {
    std::size_t next = 0;  // the first point past `beat`
    double beat = 0.0;
    bool known = false;
};
double tempo_at(const Project& p, double beat, TempoCursor& cursor);

void engine_all_notes_off(std::vector<Track>& tracks);
// Every peak meter of the project back to silence.
void rest_meters(Project& p);
void engine_stop(DawEngine& e);
void engine_pause(DawEngine& e);
// Notes off and a new position (0 for a negative beat or NaN).
void engine_seek(DawEngine& e, double beat);
// Moves the per-track runtime entries with a track the project moved.
void engine_move_track(DawEngine& e, std::size_t from, std::size_t to);
// Drops the runtime entries of a track the project removed.
void engine_remove_track(DawEngine& e, std::size_t index);

void engine_live_note(DawEngine& e, std::size_t track, std::uint8_t key, float velocity, bool on);
void engine_record_note(DawEngine& e, std::size_t track, std::size_t clip, std::uint8_t key,
                        double start, double end, float velocity);
void engine_end_take(DawEngine& e);
// Ends the take only when it records into that track.
void engine_end_take_on_track(DawEngine& e, std::size_t track);
// The recording beat: the position moved back by the latency, not below 0.
double beats_before(const DawEngine& e);

// Speaker test: one second of 440 Hz on the left, then one on the right.
void engine_start_test_tone(DawEngine& e);

}  // namespace tovu::daw
