// The project document: the saved form of a project as plain records, and
// its JSON text in the pretty (files) or compact (snapshots) layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/writer.h"

namespace tovu::json {
class Reader;
class Writer;
}  // namespace tovu::json

namespace tovu::daw {

using NamedValue = std::pair<std::string, float>;
using PointPair = std::array<float, 2>;

// start and len are doubles while the expression values are floats. The three curve lists may be
// empty, which is how a note without curves is stored.
struct NoteDoc {
    double start = 0.0;
    double len = 0.0;
    std::uint8_t key = 0;
    float vel = 0.0f;
    float pan = 0.0f;
    float cutoff = 0.5f;
    float reso = 0.5f;
    std::string lyric;
    std::vector<PointPair> bend;
    std::vector<PointPair> press;
    std::vector<PointPair> timbre;
    // Compares every field exactly, lists element by element, with no tolerance. A NaN in a field
    // makes the record unequal even to a copy of itself. The other records here compare the same
    // way.
    bool operator==(const NoteDoc&) const = default;
};

struct FxDoc {
    std::string name;
    // A list rather than a map, so order is part of equality: the same values in another order
    // count as a change.
    std::vector<NamedValue> params;
    bool bypass = false;
    std::string source{};
    std::string config{};
    float wet = 1.0f;
    bool operator==(const FxDoc&) const = default;
};

// One record serves MIDI and audio clips alike; project_file_refs skips an empty audio_path.
struct ClipDoc {
    std::string name;
    double start = 0.0;
    double len = 0.0;
    std::vector<NoteDoc> midi_notes;
    std::string audio_path;
    double offset_s = 0.0;
    float gain = 1.0f;
    float pitch = 0.0f;
    float warp = 0.0f;
    double loop_len = 0.0;
    std::string lyric_text;
    std::string lyric_lang;
    std::string tag;
    bool operator==(const ClipDoc&) const = default;
};

struct AutoDoc {
    std::string param;
    std::vector<std::pair<double, float>> points;
    bool operator==(const AutoDoc&) const = default;
};

struct RouteDoc {
    std::string kind;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    float amount = 0.0f;
    std::vector<std::uint8_t> keys;
    bool operator==(const RouteDoc&) const = default;
};

// Each field here has its own phrase in change_in_track. A field added without one would make two
// tracks differ while no phrase says how.
struct TrackDoc {
    std::string name;
    std::uint32_t color = 0;
    std::string kind;
    std::string instrument;
    // project_file_refs lists this for "sf2" in every case, and for other instruments only while
    // state is empty.
    std::string patch;
    std::vector<NamedValue> state;
    float level = 0.0f;
    float pan = 0.0f;
    bool muted = false;
    bool solo = false;
    std::vector<FxDoc> effects;
    std::vector<ClipDoc> clips;
    std::vector<ClipDoc> session;
    std::vector<AutoDoc> auto_lanes;  // key "auto"
    // Its meaning follows instrument: project_file_refs takes it as one file path for the kinds
    // kind_loads_file accepts, parses it as a sampler configuration for "sampler", and ignores it
    // otherwise.
    std::string config;
    bool operator==(const TrackDoc&) const = default;
};

// meta, session_only and performance_launch_quantize_beats have no phrase in describe_doc_change,
// so a change in those alone reads "project settings".
struct ProjectDoc {
    std::string name;
    double tempo_bpm = 0.0;
    std::vector<std::array<double, 2>> tempo_map;
    float master_level = 0.0f;
    bool limiter = true;
    std::vector<FxDoc> master_effects;
    std::vector<AutoDoc> master_auto;
    bool loop_on = false;
    double loop_start = 0.0;
    double loop_end = 0.0;
    std::vector<std::pair<std::string, std::string>> meta;
    std::vector<RouteDoc> routes;
    std::vector<std::string> scenes;
    std::vector<std::vector<std::int32_t>> slots;
    bool session_only = false;
    double performance_launch_quantize_beats = 4.0;
    std::vector<TrackDoc> tracks;
    bool operator==(const ProjectDoc&) const = default;
};

// The document of a new, empty project with that name and tempo.
ProjectDoc project_named(std::string name, double tempo_bpm);

std::string serialize_project_doc(const ProjectDoc& doc, json::Layout layout);

// The document, or the reader's message with its place.
struct ParseResult {
    // Starts false, so a result nobody filled in reads as a failure. Test it before using doc,
    // which holds only default values until something is stored there.
    bool ok = false;
    ProjectDoc doc;
    std::string error;
};
ParseResult parse_project_doc(std::string_view text);

// Record writers and readers, for documents that embed these records.
void write_fx_doc(json::Writer& w, const FxDoc& d);
void write_clip_doc(json::Writer& w, const ClipDoc& d);
void write_note_doc(json::Writer& w, const NoteDoc& d);
void write_track_doc(json::Writer& w, const TrackDoc& d);
FxDoc read_fx_doc(json::Reader& r);
ClipDoc read_clip_doc(json::Reader& r);
NoteDoc read_note_doc(json::Reader& r);
TrackDoc read_track_doc(json::Reader& r);

}  // namespace tovu::daw
