/*
 * Turns beat windows into automation lanes and effect inserts on a track, and places or clears
 * notes around such windows. Callers may pass windows in any order, since each function either
 * sorts a copy or tests them one by one. The echo path goes from genre to delay length to mix
 * points, then adds the effect together with the lane that drives its mix. The retune helpers pool
 * counts and shifts over several parts, so that one median can be taken from the joined list.
 */
#include "daw/chops/chop_inserts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <string>

#include "daw/inst/instrument.h"
#include "text/text_case.h"

namespace tovu::daw::chops {

namespace {

// Sorts by start alone, so windows sharing a start keep their given order. strong_order also ranks
// NaN, which keeps the comparison valid for the sort.
BeatWindows sorted_windows(BeatWindows w) {
    std::stable_sort(w.begin(), w.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    return w;
}

// Points on the same beat stay in the order they were added, which matters where a lane jumps
// between two values on one beat.
void sort_points(std::vector<AutoPoint>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const AutoPoint& a, const AutoPoint& b) { return std::strong_order(a.beat, b.beat) < 0; });
}

std::optional<std::size_t> param_index(const FxSlot& slot, std::string_view name) {
    for (std::size_t i = 0; i < slot.params.size(); ++i)
        if (slot.params[i].name == name) return i;
    return std::nullopt;
}

}  // namespace

std::uint8_t genre_class(std::string_view genre) {
    const std::string g = text::utf8_to_lower(genre);
    struct Row {
        std::uint8_t cls;
        std::array<std::string_view, 10> words;
    };
    // Rows are tried from the top and the first word found anywhere in the name decides, so their
    // order settles mixed names: "chill trap" gives 4, not 2, and "electro house" gives 1, not 0.
    static const Row kRows[] = {
        {4, {"lofi", "lo-fi", "ambient", "chill", "downtempo"}},
        {5, {"ballad", "folk", "jazz", "rock", "acoustic", "cinematic", "orchestral", "country", "film"}},
        {2, {"trap", "drill", "phonk", "hip hop", "hip-hop", "rap", "r&b", "rnb", "boom bap"}},
        {1, {"dubstep", "riddim", "drum and bass", "dnb", "jungle", "future bass", "hyperpop", "breakbeat", "breakcore",
             "electro"}},
        {0, {"house", "techno", "trance", "garage", "dance", "edm", "big room", "hardstyle"}},
    };
    // Shorter rows leave empty words at the end of the array; find would match those in every
    // name, hence the empty test.
    for (const Row& r : kRows)
        for (std::string_view w : r.words)
            if (!w.empty() && g.find(w) != std::string::npos) return r.cls;
    return 3;
}

bool set_slot_param(FxSlot& slot, std::string_view name, float value) {
    const auto i = param_index(slot, name);
    if (!i) return false;
    fx_slot_set_param(slot, *i, value);
    return true;
}

// A window from 8 to 12 gives 1.0 at 7.99, 0.45 at 8, 0.68 at 10.4 and 1.0 at 11.98. Windows of
// half a beat or less are skipped, and if none is left the track keeps whatever cutoff lane it
// had. Overlapping windows add points out of order, so the list is sorted before use.
bool add_chop_cutoff_lane(Track& track, const BeatWindows& windows) {
    std::vector<AutoPoint> points = {{0.0, 1.0f}};
    for (const auto& [s, e] : sorted_windows(windows)) {
        if (!(e > s + 0.5)) continue;
        points.push_back({s - 0.01, 1.0f});
        points.push_back({s, 0.45f});
        points.push_back({s + 0.6 * (e - s), 0.68f});
        points.push_back({e - 0.02, 1.0f});
    }
    sort_points(points);
    if (points.size() < 2) return false;
    auto_lanes_remove(track.auto_lanes, "cutoff");
    track.auto_lanes.push_back({"cutoff", std::move(points)});
    return true;
}

double echo_delay_beats(std::string_view genre) {
    const std::uint8_t c = genre_class(genre);
    return c == 2 || c == 4 || c == 5 ? 1.0 : 0.75;
}

// Joins overlapping or touching windows, then opens the mix one delay length after each start and
// closes it at the end. With a delay of 0.75 and level 0.4, a window from 4 to 8 gives 0 at 4.74,
// 0.4 at 4.75 and 7.5, and 0 at 8. Without a usable window the result is the single point at beat
// 0, which apply_chop_echo takes as nothing to do.
std::vector<std::pair<double, float>> echo_mix_points(const BeatWindows& windows, double b, float level) {
    BeatWindows merged;
    for (const auto& [s, e] : sorted_windows(windows)) {
        if (!merged.empty() && s <= merged.back().second) {
            // A window lying inside the previous one must not shorten it, so the later end wins.
            if (!std::isnan(e)) merged.back().second = std::max(merged.back().second, e);
            continue;
        }
        merged.emplace_back(s, e);
    }
    std::vector<std::pair<double, float>> points = {{0.0, 0.0f}};
    for (const auto& [s, e] : merged) {
        const double u = s + b;
        if (!(e > u + 0.25)) continue;
        points.emplace_back(u - 0.01, 0.0f);
        points.emplace_back(u, level);
        // When less than about half a beat is left, the hold point would fall before the opening;
        // it is then put 0.01 beat after it.
        points.emplace_back(std::max(e - 0.5, u + 0.01), level);
        points.emplace_back(e, 0.0f);
    }
    return points;
}

// Every check that can fail comes before the first change to the track, so a false result leaves
// it untouched.
bool apply_chop_echo(Track& track, const BeatWindows& windows, double tempo, std::string_view genre,
                     float sample_rate) {
    if (windows.empty() || !(tempo > 0)) return false;
    std::optional<FxSlot> slot = fx_slot_new("Delay", sample_rate);
    if (!slot) return false;
    double b = echo_delay_beats(genre);
    double t = b * 60.0 / tempo;
    // Halving keeps the echo on a beat fraction while bringing it to 1.5 s or less: one beat at
    // tempo 30 lasts 2 s, so half a beat, 1 s, is used.
    while (t > 1.5) {
        b /= 2;
        t = b * 60.0 / tempo;
    }
    const auto points = echo_mix_points(windows, b, 0.4f);
    if (points.size() < 2) return false;
    const auto mix = param_index(*slot, "mix");
    if (!mix) return false;
    const double time = std::clamp((t - 0.02) / 1.5, 0.0, 1.0);
    if (!std::isnan(time)) set_slot_param(*slot, "time", static_cast<float>(time));
    set_slot_param(*slot, "feedback", 0.47f);
    set_slot_param(*slot, "mix", 0.0f);
    // The slot goes in first because the lane names it by its index: for the third effect and
    // parameter 1 the name is "fx2.1".
    track.effects.push_back(std::move(*slot));
    AutoLane lane;
    lane.param = "fx" + std::to_string(track.effects.size() - 1) + "." + std::to_string(*mix);
    for (const auto& [beat, v] : points) lane.points.push_back({beat, v});
    track.auto_lanes.push_back(std::move(lane));
    return true;
}

void add_vox_filter_reverb(Track& track, float sample_rate) {
    if (std::optional<FxSlot> f = fx_slot_new("Vox Filter", sample_rate)) {
        set_slot_param(*f, "hp", 0.8f);
        set_slot_param(*f, "lp", 0.92f);
        set_slot_param(*f, "res", 0.2f);
        set_slot_param(*f, "dyn", 0.0f);
        set_slot_param(*f, "mix", 1.0f);
        track.effects.push_back(std::move(*f));
    }
    if (std::optional<FxSlot> r = fx_slot_new("Vox Reverb", sample_rate)) {
        set_slot_param(*r, "mix", 0.3f);
        track.effects.push_back(std::move(*r));
    }
    if (track.instrument_kind == "slicer" && track.instrument) track.instrument->set_param("attack", 0.17320508f);
}

// Tries the first half-beat position at least a quarter beat after each span, and keeps it if the
// answer ends before the next span and the section end. For spans 0 to 3 and 8 to 12, section
// length 16 and answer length 4, 3.5 fits before 8, but 12.5 would run to 16.5 and is dropped.
std::vector<double> hook_answer_slots(const BeatWindows& spans, double section_length, double answer_length,
                                      std::size_t max_count) {
    const BeatWindows sorted = sorted_windows(spans);
    std::vector<double> out;
    for (std::size_t i = 0; i < sorted.size() && out.size() < max_count; ++i) {
        const double next = i + 1 < sorted.size() ? sorted[i + 1].first : section_length;
        const double c = std::ceil((sorted[i].second + 0.25) * 2) * 0.5;
        if (c + answer_length <= section_length + 1e-6 && c >= 0 && next - c >= answer_length) out.push_back(c);
    }
    return out;
}

// Replays the hook word's chops at `position` with their original spacing. Voiced chops are
// snapped to the scale in force at their new start, unvoiced ones stay on key 60. The result is
// empty without a valid hook word.
std::vector<Note> hook_answer_notes(const ChopSet& set, double position, std::uint8_t tonic, std::uint8_t mode,
                                    const std::vector<Note>& chords, const ChopTuning& tuning, float velocity) {
    std::vector<Note> out;
    if (!set.hook_word || *set.hook_word >= set.words.size()) return out;
    const auto [first, end] = set.words[*set.hook_word];
    for (std::size_t c = first; c < end && c < set.chops.size(); ++c) {
        const Chop& ch = set.chops[c];
        const double offset = ch.start_beat - set.chops[first].start_beat;
        if (offset > 2) break;
        const double start = position + offset;
        // Frames become beats: 22050 frames at 44100 Hz and tempo 120 are 0.5 s, or 1 beat.
        const double len = std::clamp((static_cast<double>(ch.end_frame) - static_cast<double>(ch.start_frame)) /
                                          std::max<double>(set.sample_rate, 1) * set.tempo / 60.0,
                                      0.1, 1.5);
        const std::int32_t key =
            ch.voiced ? snap_pitch_to_scale(tuning, ch.pitch, scale_pitch_classes(tuning, mode, tonic, chords, start))
                      : 60;
        const ChopSlice slice{ch.voiced, ch.pitch, ch.start_frame, ch.end_frame, ch.loudness};
        out.push_back(make_chop_note(slice, start, len, key, velocity, tuning, 0).note);
    }
    return out;
}

// Note starts are relative to `offset`, windows are not. Notes starting inside a window are
// removed, and earlier ones ringing into it are cut at its start: with offset 16, a note at 2 of
// length 4 is cut to 2 by a window from 20 to 22. The count returned covers removed notes only.
std::size_t clear_air_pockets(std::vector<Note>& notes, double offset, const BeatWindows& windows) {
    const std::size_t before = notes.size();
    std::erase_if(notes, [&](const Note& n) {
        const double c = n.start + offset;
        for (const auto& [s, e] : windows)
            if (c >= s - 1e-6 && c < e - 1e-6) return true;
        return false;
    });
    for (Note& n : notes) {
        const double c = n.start + offset;
        for (const auto& [s, e] : windows)
            if (c < s - 1e-6 && s < c + n.len) n.len = std::max(s - c, 0.02);
    }
    return before - notes.size();
}

// Works on its own copy, so the caller's list keeps its order and signs. An even count averages
// the middle pair: -30, 10, 20, 40 gives 25.
float tune_median_value(std::vector<float> values) {
    if (values.empty()) return 0;
    for (float& v : values) v = std::abs(v);
    std::sort(values.begin(), values.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void add_tune_stats(RetuneStats& totals, const ChopArrangement& part) {
    totals.retuned += part.retuned;
    totals.fine += part.in_tune;
    totals.unvoiced += part.unvoiced;
    totals.rekeyed += part.rekeyed;
    totals.shifts.insert(totals.shifts.end(), part.shifts.begin(), part.shifts.end());
}

}  // namespace tovu::daw::chops
