// The in-memory workstation project: tracks, clips, notes, effect slots,
// automation, routes, tempo map and the clip-launch table, with the
// operations that keep it consistent when tracks or session slots move or
// disappear. The project has no lock of its own: its owner (the engine)
// serialises every access.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/fx/effect.h"
#include "daw/inst/instrument.h"
#include "daw/param.h"
#include "daw/project/audio_source.h"
#include "daw/project/project_caps.h"
#include "music/automation_shape.h"

namespace tovu::daw {

struct TempoPoint {
    double beat = 0.0;
    double bpm = 120.0;
    bool operator==(const TempoPoint&) const = default;
};

// One point of a note's bend, pressure or timbre curve: position in the
// note (0 start .. 1 end) and value.
struct ExprPoint {
    float t = 0.0f;
    float v = 0.0f;
    bool operator==(const ExprPoint&) const = default;
};

struct Note {
    double start = 0.0;
    double len = 1.0;
    std::uint8_t key = 60;
    float vel = 0.8f;
    float pan = 0.0f;
    float cutoff = 0.5f;
    float reso = 0.5f;
    std::string lyric{};
    std::vector<ExprPoint> bend{};
    std::vector<ExprPoint> press{};
    std::vector<ExprPoint> timbre{};
    bool operator==(const Note&) const = default;
};

// Audio content of a clip.
struct AudioClipContent {
    AudioSourcePtr source;
    double offset_s = 0.0;
    float gain = 1.0f;
    float pitch = 0.0f;  // semitones
    float warp = 0.0f;   // recorded tempo; 1.0 or less: not tied to a tempo
};

struct Clip {
    std::string name;
    double start = 0.0;
    double len = 0.0;
    double loop_len = 0.0;
    std::string lyric_text;
    std::string lyric_lang;
    std::string tag;
    // A clip plays either its notes or, when `audio` holds a source, audio.
    std::vector<Note> notes;
    std::optional<AudioClipContent> audio;
    bool is_audio() const { return audio.has_value(); }
};

struct FxSlot {
    std::string name;
    OwnedParams params;
    std::unique_ptr<Effect> effect;
    float wet = 1.0f;
    bool bypass = false;
};

using AutoPoint = music::AutoPoint;

struct AutoLane {
    std::string param;
    std::vector<AutoPoint> points;
    bool operator==(const AutoLane&) const = default;
};

enum class RouteKind : std::uint8_t { Send = 0, Sidechain = 1, Duck = 2, Mod = 3 };
std::string_view route_kind_word(RouteKind k);
// "mod", "duck", "sidechain"; every other word is a send.
RouteKind route_kind_from_word(std::string_view word);

struct Route {
    RouteKind kind = RouteKind::Send;
    std::size_t from = 0;
    std::size_t to = 0;
    float amount = 0.5f;
    std::vector<std::uint8_t> keys;
    bool operator==(const Route&) const = default;
};

// A note sounding with expression curves (runtime only).
struct ExprNote {
    std::vector<ExprPoint> bend, press, timbre;
    double start = 0.0;
    double length = 0.0;
    bool session_time = false;
    std::uint8_t key = 0;
    std::uint64_t due = 0;  // sample clock at which the note ends
};

struct PendingOff {
    std::uint8_t key = 0;
    std::uint64_t due = 0;
};

struct Track {
    std::string name;
    std::string patch;
    std::string instrument_kind;
    std::vector<Clip> clips;
    std::vector<FxSlot> effects;
    std::vector<AutoLane> auto_lanes;
    std::vector<Clip> session;
    std::vector<PendingOff> pending_offs;
    std::vector<ExprNote> expr_notes;
    std::unique_ptr<Instrument> instrument;
    std::array<float, 2> meter{0.0f, 0.0f};
    std::uint32_t color = 0;
    float level = 0.8f;
    float pan = 0.0f;
    bool is_audio = false;
    bool muted = false;
    bool solo = false;
};

struct Project {
    std::string name = "Untitled";
    double tempo_bpm = 120.0;
    std::vector<TempoPoint> tempo_map;
    std::vector<Track> tracks;
    std::vector<FxSlot> master_effects;
    std::vector<AutoLane> master_auto;
    float master_level = 0.9f;
    bool limiter = true;
    bool loop_on = false;
    double loop_start = 0.0;
    double loop_end = 16.0;
    std::vector<std::pair<std::string, std::string>> meta;
    std::vector<Route> routes;
    std::vector<std::string> scenes;
    std::vector<std::vector<std::int32_t>> slots;
    bool session_only = false;
    double performance_launch_quantize_beats = 4.0;
    std::vector<AudioSourcePtr> audio_pool;
    // Peak meters of the master output, left and right; never saved.
    std::array<float, 2> master_meter{0.0f, 0.0f};
    std::uint64_t reserved = 0;
};


// The longest song: 100,000 bars of four beats, far past any real song. A
// song file reaching past it (a few kilobytes of MIDI holding a note for
// millions of bars) is refused with kSongTooLong, and an edit that would
// stretch a song past it is refused too.
inline constexpr double kLongestSongBeats = 400000.0;
inline constexpr std::string_view kSongTooLong = "the song is longer than 100,000 bars, the longest a song may be";

Project project_new();
Track track_new(std::string name, bool is_audio, std::uint32_t color,
                std::unique_ptr<Instrument> instrument);
Clip clip_new(std::string name, double start, double len);
// Nothing when the effect factory knows no effect of that name.
std::optional<FxSlot> fx_slot_new(std::string_view name, float sample_rate);

void project_move_track(Project& p, std::size_t from, std::size_t to);
void project_remove_track(Project& p, std::size_t index);
bool route_would_cycle(const Project& p, std::size_t from, std::size_t to);
void track_remove_session_slot(Project& p, std::size_t track, std::size_t slot);
void project_set_scene_slot(Project& p, std::size_t scene, std::size_t track, std::int32_t slot);
double project_end_beat(const Project& p);
double tempo_map_seconds(const Project& p, double a, double b);
// Requests the variant every audio clip needs; the first failure to start a
// worker is answered (the other clips are still served).
std::optional<std::string> project_retime_audio_clips(Project& p);
// The variant key an audio clip needs at a tempo.
VariantKey audio_clip_variant_key(const AudioClipContent& a, double tempo_bpm);

void note_trim(Note& note, double a, double b);
std::optional<float> auto_lane_value_at(const AutoLane& lane, double beat);
// Removes every lane of exactly that parameter name, keeping the others' order.
void auto_lanes_remove(std::vector<AutoLane>& lanes, std::string_view param);

void fx_slot_set_param(FxSlot& slot, std::size_t index, float value);
void fx_slot_process(FxSlot& slot, std::span<float> block);

}  // namespace tovu::daw
