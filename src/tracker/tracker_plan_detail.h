// The planner's working records, shared by its stages (collecting tracks,
// sample plans, rendering, instruments, rows). Not for use outside them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tracker/tracker_plan.h"

namespace tovu::daw {
struct Project;
class Instrument;
}

namespace tovu::daw::tracker::detail {

struct NoteEvent {
    double start = 0.0, end = 0.0;
    float velocity = 0.0f;
    std::uint8_t key = 0;
};

enum class ExportKind : std::uint8_t { Pitched = 0, Drums = 1, Audio = 2, Slicer = 3 };

struct SliceRef {
    std::uint64_t slice = 0;
    std::int32_t cents = 0;
};

struct SlicerNotes {
    std::map<std::uint8_t, SliceRef> key_map;
    std::vector<std::uint8_t> gates;   // per event
    std::vector<std::uint8_t> chokes;  // per event
};

struct Route {
    std::uint16_t instrument = 0;
    std::uint8_t key = 0;
};

struct Trigger {
    double start = 0.0, end = 0.0;
    std::uint16_t instrument = 0;
    std::uint8_t key = 0;
};

struct SegmentUse {
    double start = 0.0, end = 0.0;
    std::size_t sample = 0;
};

struct ExportTrack {
    std::string name;
    ExportKind kind = ExportKind::Pitched;
    std::size_t track_index = 0;
    float pan = 0.0f, level = 1.0f;
    std::vector<NoteEvent> events;
    std::vector<std::pair<double, double>> audio_regions;
    SlicerNotes slicer;
    // What the track's sound is made of (instrument, its settings, effects,
    // level and pan): two tracks with the same text render the same samples.
    std::string sound;
    // Filled while samples are made and routed.
    std::vector<std::pair<std::size_t, std::uint8_t>> samples;  // (sample index, key)
    bool looped = false;
    double release_tail = 0.0;
    std::vector<SegmentUse> uses;
    std::map<std::uint8_t, Route> routes;
    std::vector<Trigger> triggers;
};

struct SampleSource {
    bool segment = false;
    std::uint8_t key = 0;
    double start = 0.0, end = 0.0;
    std::size_t track = 0;
};

struct Budget {
    std::uint8_t step = 6;
    double segment = 4.0;
    std::optional<std::uint32_t> kit_limit;
    std::set<std::size_t> left_out;
};

struct FormatLimits {
    std::size_t max_samples, max_instruments, per_instrument, max_channels;
    std::uint16_t note_off;
    bool instruments;  // XM, IT, MPTM
};
FormatLimits format_limits(TrackerFormat f);
std::string format_caps(TrackerFormat f);

// Stages, in the order the planner runs them.
std::vector<ExportTrack> collect_export_tracks(Project& p);
void rekey_slicer_track(ExportTrack& t, Instrument& inst);
// Folds every pitched or drum track into the first earlier one of the same
// kind and sound; answers whether any was folded.
bool merge_same_sounds(std::vector<ExportTrack>& tracks);
std::vector<SampleSource> plan_track_samples(const ExportTrack& t, std::size_t index, const Budget& b);
std::vector<std::uint8_t> kept_kit_keys(const ExportTrack& t, std::optional<std::uint32_t> limit);
void lost_slices_report(const std::vector<ExportTrack>& tracks, const Budget& b, std::vector<std::string>& report);
// Appends samples (float data kept in `data`, one entry per sample) and
// fills each track's sample list, loop flag, release tail and segment uses.
void render_samples(TrackerExportEngine& ex, std::vector<ExportTrack>& tracks,
                    const std::vector<std::vector<SampleSource>>& plans, TrackerFormat f,
                    std::vector<TrackerSample>& samples, std::vector<std::vector<float>>& data);
void normalise_samples(std::vector<TrackerSample>& samples, const std::vector<std::vector<float>>& data);
void build_instruments(ExportTrack& t, TrackerFormat f, std::vector<TrackerSample>& samples,
                       std::vector<TrackerInstrument>& instruments);
void place_and_write(std::vector<ExportTrack>& tracks, TrackerFormat f, const Project& p, TrackerExport& e);

// A beat as a row: half away from zero, negatives row 0, saturating.
std::uint64_t beat_row(double beat, std::uint32_t rows_per_beat);

}  // namespace tovu::daw::tracker::detail
