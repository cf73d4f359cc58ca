// Small rules the Zori, its preset tools and the song tools share: words
// and numbers of texts, macro labels, matrix routes in use, automation lanes
// worth keeping, preset lists by name, family, genre and switch word,
// chords as intervals, spectral frame blends, the chop-edit and tempo-sync
// vocabularies, and the vocal edit selection words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/inst/nova_presets.h"
#include "daw/project/model.h"
#include "music/theory_types.h"
#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

// Maximal runs of Unicode letters and digits.
std::vector<std::string> split_words(std::string_view text);
// The white-space separated words that read as decimal numbers.
std::vector<double> parse_numbers(std::string_view text);
// "M<k+1> <name>" for each set, non-empty name of slots 0..7.
std::vector<std::string> nova_macro_labels(std::span<const std::string> names);
// For i in [first, last): the name when set and not empty, else "macro i+1".
std::vector<std::string> macro_labels(std::span<const std::string> names, std::size_t first, std::size_t last);
// "<label> <build>/<drop>/<breakdown>" per rule.
std::vector<std::string> macro_lines(std::span<const std::string> names, std::span<const NovaAutoRule> rules);

struct ModRoute {
    std::uint32_t source = 0, destination = 0, aux = 0;
    bool operator==(const ModRoute&) const = default;
};
// The matrix slots in use (a source and an amount off the middle by more
// than 0.002), in slot order; `dests` is the number of destinations.
// A matrix slot is in use when its source (values[a] x 24, rounded, halves
// away from zero) is set and its amount (values[b]) is off the middle by
// more than 0.002; positions outside the list are not in use.
bool nova_param_pair_active(std::span<const float> values, std::size_t a, std::size_t b);
std::vector<ModRoute> active_mod_routes(std::span<const float> values, std::size_t dests);
std::vector<ModRoute> routes_using_source(std::span<const ModRoute> routes, std::uint32_t source);

// Keeps the lanes with a point and a spread of more than 0.01.
void drop_flat_lanes(std::vector<AutoLane>& lanes);
// Zori parameters first, the rest second; each keeps its order.
std::pair<std::vector<AutoLane>, std::vector<AutoLane>> partition_nova_lanes(std::vector<AutoLane> lanes);
// Drops the lanes of the named parameters and of the three filter cutoffs.
void drop_lanes_for_params(std::vector<AutoLane>& lanes, std::span<const std::string> names);
// Drops "vol" lanes of more than 16 points.
void drop_dense_volume_lanes(std::vector<AutoLane>& lanes);
// Copies of the "vol" lanes and of those whose name starts "fx".
std::vector<AutoLane> copy_mix_lanes(std::span<const AutoLane> lanes);

struct SectionSpan {
    std::string name;
    double start = 0.0, end = 0.0;
};
// True for the section words of the drop kind.
bool is_drop_section(std::string_view name);
struct ClipDropNotes {
    double start = 0.0, len = 0.0;
    std::vector<Note> notes;
};
// Per MIDI clip with notes inside a drop section: its span and those notes.
std::vector<ClipDropNotes> drop_notes_by_clip(std::span<const Clip> clips, std::span<const SectionSpan> sections);

// Clip notes of the theory notes that start in the window [start - 1e-6,
// start + length): moved back by `origin` and ending by origin + limit.
std::vector<Note> notes_in_window(std::span<const music::TheoryNote> notes, double start, double length,
                                  double origin, double limit);
// Clip notes of the theory notes in the window whose start lies in a drop
// section, moved back by `origin`, their lengths unchanged.
std::vector<Note> drop_notes_in_window(std::span<const music::TheoryNote> notes, double start, double length,
                                       std::span<const SectionSpan> sections, double origin);

// The preset tests the lists below apply: a family never offers "Siren
// Screech" (exact name only); a genre suits when one of the preset's genres
// contains it or lies inside it (lower-cased); a switch partner is another
// bass of the same switch group.
bool nova_preset_in_family(std::string_view family, const NovaPreset& p);
bool nova_preset_in_family_for_genre(std::string_view family, std::string_view genre, const NovaPreset& p);
bool nova_bass_switch_partner(std::string_view switch_word, std::string_view name, const NovaPreset& q);

std::vector<const NovaPreset*> presets_by_names(std::span<const std::string> names);
std::vector<const NovaPreset*> presets_of_family(std::string_view family);
std::vector<const NovaPreset*> presets_of_family_for_genre(std::string_view family, std::string_view genre);
std::vector<const NovaPreset*> bass_presets_with_switch(std::string_view word, const NovaPreset& current);

// (key - root) mod 12 of each key, zeros dropped.
std::vector<std::int32_t> intervals_above_root(std::span<const std::int32_t> keys, std::int32_t root);
std::vector<std::uint8_t> keys_to_midi_bytes(std::vector<std::int32_t> keys);
// N points of one cycle read with the knee warp.
std::vector<float> plot_wavetable_cycle(const Wavetable& table, float position, float shape, std::size_t n);
// x * amps[k + shift] + (1 - x) * amps[k] for k in [first, last); a range
// reading past the list is cut where it ends.
std::vector<float> blend_spectrum_frame(std::span<const double> amps, float x, std::size_t shift, std::size_t first,
                                        std::size_t last);

// Chop-edit kinds 0..18 by word (trimmed, lower-cased); 255 for none.
std::uint8_t chop_edit_code(std::string_view word);
// The tempo-sync rate value (index / 17) of names[(i + offset) % n] for i
// in [first, last); unknown names count as "1/8".
std::vector<float> rate_name_values(std::span<const std::string> names, std::size_t offset, std::size_t first,
                                    std::size_t last);

struct EditSelection {
    std::vector<std::uint8_t> items;  // sorted, no duplicates; empty: all
    double amount = 1.0;
    bool enabled = true;
};
// The known edit codes of a list split at ',', '+', '/' and '|', in text order.
std::vector<std::uint8_t> parse_edit_list(std::string_view text);
EditSelection parse_selection_text(std::string_view text);
bool selection_contains(const EditSelection& s, std::uint8_t index);
// 0 none, 1 harmony, 2 vocoder, 3 doubles.
std::uint8_t parse_vocal_layer_mode(std::string_view text);

// One effect of a chain as a copy to a new track takes it.
struct FxSnapshotEntry {
    std::string name;
    std::vector<float> values;  // the slot's parameter values in list order
    bool bypass = false;
    float wet = 1.0f;
    bool operator==(const FxSnapshotEntry&) const = default;
};
std::vector<FxSnapshotEntry> fx_chain_snapshot(std::span<const FxSlot> slots);

// A moving automation lane's shape: the period snapped to the nearest of
// 1/4 .. 32 beats by ratio (1 when not finite), the bounds ordered, held to
// 0..1 and at least 0.04 apart.
struct AutomationShapeRecord {
    std::string shape;
    double period = 1.0;
    float lo = 0.0f, hi = 1.0f;
    float phase = 0.0f, level = 1.0f;  // start as 0 and as the high bound
};
AutomationShapeRecord automation_shape_record(std::string_view shape, double period, float a, float b);

// Where the vocal tools read a requested span: direct spans before the
// boundary, mapped spans (read backwards from their source end) after it.
struct SegmentMap {
    std::vector<std::array<std::uint32_t, 2>> direct;
    std::vector<std::array<std::uint32_t, 4>> mapped;  // output start, output end, source start, source end
    std::uint32_t boundary = 0;
};
struct SegmentSpan {
    std::uint32_t start = 0, end = 0;
    bool mapped = false;
    bool operator==(const SegmentSpan&) const = default;
};
std::optional<SegmentSpan> segment_map_query(const SegmentMap& map, std::uint32_t a, std::uint32_t b);

// A clip's segment analysis as the vocal tools keep it: the clip's sample
// count, its segments (source spans), where segments were placed (segment
// index and output span), and the map built from them.
struct ClipSegmentPlacement {
    std::size_t segment = 0;
    std::array<std::uint32_t, 2> span{};
};
struct ClipSegments {
    std::uint32_t samples = 0;
    std::vector<std::array<std::uint32_t, 2>> segments;
    std::vector<ClipSegmentPlacement> placements;
    SegmentMap map;
};
// Builds the clip's map in place: every segment's source span is a direct
// span, every placement of an existing segment a mapped span (its output
// span over that segment's source span), the boundary half the sample count.
void clip_segment_map(ClipSegments& clip);
// A map of plain spans: all direct, none mapped.
SegmentMap segment_map_of_spans(std::span<const std::array<std::uint32_t, 2>> spans, std::uint32_t boundary);

}  // namespace tovu::daw
