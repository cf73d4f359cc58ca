// Small steps the workstation commands share: note filters and orders,
// point-list steps, value-list conversions, option texts and script words,
// file and folder helpers, track and recording operations, and the naming
// and selection rules of the command families. None locks anything: the
// calling command holds the engine lock where the step reads the project.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/part_structure.h"
#include "builtins/daw/daw_value.h"
#include "daw/engine/engine.h"
#include "daw/project/doc.h"
#include "daw/project/model.h"

namespace tovu::runtime {

// ---- notes ----

// Indices reordered by note start, ascending, stable (NaN counts as equal).
std::vector<std::size_t> notes_in_start_order(std::vector<std::size_t> indices, const std::vector<daw::Note>& notes);
void keep_notes_starting_before(std::vector<daw::Note>& notes, double cut);
void keep_notes_ending_after(std::vector<daw::Note>& notes, double cut);
void drop_notes_ending_by_zero(std::vector<daw::Note>& notes);
std::vector<daw::Note> notes_in_window(const std::vector<daw::Note>& notes, double from, double to,
                                       const std::function<bool(const daw::Note&)>& accept, double offset);
struct ArrangeClip {
    std::string name;
    std::vector<daw::Note> notes;
    double start = 0;
    double len = 0;
};
// selector < 0: every clip; else the clip at that index (truncated).
std::vector<ArrangeClip> midi_clips_for_arrange(const std::vector<daw::Clip>& clips, double selector);
std::vector<std::uint8_t> distinct_note_keys(const std::vector<daw::Note>& notes);
// 1 bend + 2 pressure + 4 timbre, per note.
std::vector<double> note_expression_flags(const std::vector<daw::Note>& notes);
std::vector<float> blend_velocity_line(const std::vector<float>& current, const std::vector<float>& line, bool follow,
                                       float amount);
std::vector<daw::Note> pattern_notes_two_beat(std::int64_t a, std::int64_t b);
std::vector<daw::Note> pattern_notes_four_beat(std::int64_t a, std::int64_t b);
std::vector<assist::TheoryNote> track_theory_notes(const daw::Track& t);
// Notes starting strictly before the clip's length.
std::vector<const daw::Note*> notes_inside_clip(const daw::Clip& c);

// ---- points ----

void clear_points_in_span(std::vector<daw::AutoPoint>& points, double from, double to);
void keep_points_in_span(std::vector<daw::AutoPoint>& points, double from, double to);
void clear_points_near_and_between(std::vector<daw::AutoPoint>& points, double b, double c);
std::vector<daw::AutoPoint> point_pairs_from_values(const std::vector<DawValue>& values, std::size_t width);
void keep_finite_points(std::vector<daw::AutoPoint>& points);
std::vector<daw::AutoPoint> points_shifted(const std::vector<daw::AutoPoint>& points, double offset);
struct BeatRange {
    double start = 0, end = 0;
    bool operator==(const BeatRange&) const = default;
};
std::vector<BeatRange> ranges_shifted(const std::vector<BeatRange>& ranges, double offset);
std::vector<daw::AutoLane> bend_lanes(const std::vector<daw::AutoLane>& lanes);
// Drops each record within 0.001 beat of the last kept one.
template <class T, class BeatOf>
void dedup_close_beats(std::vector<T>& records, BeatOf beat_of) {
    std::vector<T> kept;
    for (T& r : records) {
        if (!kept.empty() && std::abs(beat_of(r) - beat_of(kept.back())) < 0.001) continue;
        kept.push_back(std::move(r));
    }
    records = std::move(kept);
}

// ---- value lists ----

DawValue value_list_from_f32s(const std::vector<float>& values);
DawValue value_list_from_u32s(const std::vector<std::uint32_t>& values);
DawValue value_list_rounded_milli(const std::vector<double>& values);
DawValue lyric_values_of_notes(const std::vector<daw::Note>& notes);
DawValue lane_names_to_values(const std::vector<daw::AutoLane>& lanes);
DawValue values_from_tempo_points(const std::vector<daw::TempoPoint>& points);
DawValue values_from_text_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);
// -1 for every name without an instrument or unknown to it.
DawValue param_values_by_name(const std::vector<std::string>& names, const daw::Instrument* inst);
std::vector<std::string> texts_of_values(const std::vector<DawValue>& values);
std::vector<double> numbers_of_values(const std::vector<DawValue>& values);
std::vector<std::pair<double, std::string>> number_text_pairs(const std::vector<DawValue>& values, std::size_t width);

// ---- option texts and words ----

using OptionList = std::vector<std::pair<std::string, std::string>>;
OptionList parse_option_text(std::string_view text);
bool option_flag(const OptionList& options, std::string_view key, bool fallback);
double option_number(const OptionList& options, std::string_view key, double fallback);
std::optional<std::string> option_text(const OptionList& options, std::string_view key);
// 1 ipa, 2 latin, 3 chinese, 4 korean, 5 japanese, 6 thai, 0 unknown.
unsigned lyric_script_of_word(std::string_view word);
std::vector<std::string> split_trimmed_nonempty(std::string_view text, char sep);
// "1" from 4 beats up, else "1/" and round(4 / length).
std::string note_length_label(double beats);
// Lower-cased, cut at every character that is no letter or digit.
std::vector<std::string> word_tokens(std::string_view text);
// Trimmed of Unicode white space at both ends.
std::string trim_unicode(std::string_view text);

// ---- files and folders ----

// Home: USERPROFILE, else HOME, else "".
std::string home_folder();
// The first existing directory of: requested, remembered, home/Documents, home.
std::optional<std::string> dialog_start_folder(const std::string& requested, const std::string& remembered);
// Absolute against the working folder without touching the file system.
std::string absolute_path_text(const std::string& path);
struct FolderEntry {
    std::string name;
    bool is_dir = false;
    std::uint64_t size = 0;
};
// The folder's entries in listing order: unreadable and hidden (".") ones
// left out; a link is not a folder.
std::vector<FolderEntry> list_folder_entries(const std::string& folder);
// Folders first, then by lower-cased name, byte by byte.
bool folder_entry_order(const FolderEntry& a, const FolderEntry& b);
// Song files (.mid, .midi, .flp) up to four folder levels down, hidden folders skipped.
void scan_song_files(const std::string& folder, std::vector<std::string>& out, unsigned depth = 0);

// ---- tracks, mix and recording ----

struct PerfSlotState {
    std::int32_t playing = -1;
    std::int32_t queued = -1;
    double progress = 0;
};
PerfSlotState perf_slot_state(const daw::DawEngine& e, std::size_t track);
// Makes a nearly one-sided recording two-sided and lifts a quiet one.
void tidy_recording(std::vector<float>& stereo, bool normalise);
std::optional<std::size_t> find_track_doc(const std::vector<daw::TrackDoc>& tracks, std::string_view target);

// ---- keys, voices and names ----

struct TonicMode {
    std::uint8_t tonic = 0;
    std::uint8_t mode = 0;
    bool operator==(const TonicMode&) const = default;
};
TonicMode most_common_key(const std::vector<TonicMode>& keys);
std::pair<std::uint8_t, std::uint8_t> singer_key_range(std::string_view voice);
// 1 pressure ("at", "press", "pressure", "aftertouch"), 2 timbre ("y",
// "slide", "timbre"), else 0 bend.
unsigned expression_target_code(std::string_view name);
struct LabelledSpan {
    std::string label;
    double start = 0, end = 0;
};
std::vector<LabelledSpan> spans_with_length(const std::vector<LabelledSpan>& spans);
// "C4" for 60, "C-1" for 0.
std::string note_name(std::uint8_t key);
// The candidate whose ratio to the target is nearest 1; the earlier on a tie.
std::optional<double> nearest_tempo(const std::vector<double>& candidates, double target);
// "{}: {}".
std::string message_with_error(std::string_view message, std::string_view error);
// The first slot with exactly that display name.
std::optional<std::size_t> effect_slot_named(const std::vector<daw::FxSlot>& chain, std::string_view name);
// A "PROGRESS <text>" output line's text.
std::optional<std::string> progress_line_text(std::string_view line);
// The value of the first key=value piece (split at ';') whose trimmed key matches.
std::optional<std::string> settings_value(std::string_view settings, std::string_view key);

}  // namespace tovu::runtime
