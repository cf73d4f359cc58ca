/*
 * Creates and edits the live project and keeps its index links true. Routes and scene rows refer
 * to tracks and session clips by position, so moving or removing one rewrites those numbers in the
 * same call. The remaining functions work on single pieces: tempo to seconds, audio variants, note
 * trimming, automation lookup and effect slots.
 */
#include "daw/project/model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "daw/fx/effect_factory.h"
#include "daw/project/expr_points.h"
#include "platform/number_cast.h"
#include "seqhelp/project_steps.h"
#include "seqhelp/clip_measures.h"

namespace tovu::daw {

std::string_view route_kind_word(RouteKind k) {
    switch (k) {
        case RouteKind::Send: return "send";
        case RouteKind::Sidechain: return "sidechain";
        case RouteKind::Duck: return "duck";
        case RouteKind::Mod: return "mod";
    }
    return "send";
}

// Reverses route_kind_word; an unknown or empty word reads as a send.
RouteKind route_kind_from_word(std::string_view word) {
    if (word == "mod") return RouteKind::Mod;
    if (word == "duck") return RouteKind::Duck;
    if (word == "sidechain") return RouteKind::Sidechain;
    return RouteKind::Send;
}

Project project_new() { return Project{}; }

Track track_new(std::string name, bool is_audio, std::uint32_t color,
                std::unique_ptr<Instrument> instrument) {
    Track t;
    t.name = std::move(name);
    t.is_audio = is_audio;
    t.color = color;
    t.instrument = std::move(instrument);
    // Room for 64 entries up front, so adding up to that many allocates nothing.
    t.pending_offs.reserve(64);
    return t;
}

Clip clip_new(std::string name, double start, double len) {
    Clip c;
    c.name = std::move(name);
    c.start = start;
    c.len = len;
    return c;
}

// Nothing comes back for a name the factory does not know. The order of the default parameters
// fixes the indices that fx_slot_set_param takes.
std::optional<FxSlot> fx_slot_new(std::string_view name, float sample_rate) {
    std::unique_ptr<Effect> fx = make_effect(name, sample_rate);
    if (!fx) return std::nullopt;
    FxSlot slot;
    slot.name = std::string(name);
    for (const ParamDefault& d : effect_default_params(name)) slot.params.push_back({std::string(d.name), d.value});
    slot.effect = std::move(fx);
    return slot;
}

// `to` is the track's position after the move. Out-of-range positions change nothing.
void project_move_track(Project& p, std::size_t from, std::size_t to) {
    const std::size_t n = p.tracks.size();
    if (from == to || from >= n || to >= n) return;
    Track moving = std::move(p.tracks[from]);
    p.tracks.erase(p.tracks.begin() + static_cast<std::ptrdiff_t>(from));
    p.tracks.insert(p.tracks.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    // Moving 1 to 3 maps 1 to 3, 2 to 1 and 3 to 2; moving 3 to 1 maps 3 to 1, 1 to 2 and 2 to 3.
    // Other positions stay.
    auto renumber = [&](std::size_t v) {
        if (v == from) return to;
        if (from < to) return (v > from && v <= to) ? v - 1 : v;
        return (v >= to && v < from) ? v + 1 : v;
    };
    for (Route& r : p.routes) {
        r.from = renumber(r.from);
        r.to = renumber(r.to);
    }
    for (auto& row : p.slots) {
        // Short rows are padded with -1 first, so that both positions exist in the row.
        if (row.size() < n) row.resize(n, -1);
        std::int32_t e = row[from];
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(from));
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(to), e);
    }
}

void project_remove_track(Project& p, std::size_t index) {
    if (index >= p.tracks.size()) return;
    p.tracks.erase(p.tracks.begin() + static_cast<std::ptrdiff_t>(index));
    // Runs before the renumbering, while route numbers still mean the old order. Afterwards
    // indices above the removed one drop by one: with 2 removed, 4 becomes 3.
    seqhelp::routes_off_track(p.routes, index);
    for (Route& r : p.routes) {
        if (r.from > index) --r.from;
        if (r.to > index) --r.to;
    }
    for (auto& row : p.slots)
        if (index < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(index));
}

// Follows routes of every kind onward from `to`; reaching `from` means the new route would close a
// loop. With 1 to 2 and 2 to 0 present, adding 0 to 1 is a cycle.
bool route_would_cycle(const Project& p, std::size_t from, std::size_t to) {
    if (from == to) return true;
    std::size_t marks = std::max(p.tracks.size(), std::max(from, to) + 1);
    std::vector<bool> seen(marks, false);
    std::vector<std::size_t> stack{to};
    while (!stack.empty()) {
        std::size_t v = stack.back();
        stack.pop_back();
        if (v == from) return true;
        // The range test comes first, since a route may name a track beyond the marks. Skipping
        // visited tracks ends the walk even if the routes already loop.
        if (v >= marks || seen[v]) continue;
        seen[v] = true;
        for (const Route& r : p.routes)
            if (r.from == v) stack.push_back(r.to);
    }
    return false;
}

void track_remove_session_slot(Project& p, std::size_t track, std::size_t slot) {
    if (track < p.tracks.size() && slot < p.tracks[track].session.size())
        p.tracks[track].session.erase(p.tracks[track].session.begin() + static_cast<std::ptrdiff_t>(slot));
    // Compared as 32-bit values, like the entries themselves.
    const auto s32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
    // Removing slot 1 turns entry 1 into -1 and 2 into 1, while 0 and -1 stay.
    for (auto& row : p.slots) {
        if (track >= row.size()) continue;
        std::int32_t& e = row[track];
        if (e == s32) e = -1;
        else if (e > s32) --e;
    }
}

// Grows the table only as far as needed, filling new entries with -1. `slot` is stored unchecked.
void project_set_scene_slot(Project& p, std::size_t scene, std::size_t track, std::int32_t slot) {
    if (scene >= kMaxSceneRows || track >= kMaxSceneEntries) return;
    if (p.slots.size() <= scene) p.slots.resize(scene + 1);
    auto& row = p.slots[scene];
    if (row.size() <= track) row.resize(track + 1, -1);
    row[track] = slot;
}

double project_end_beat(const Project& p) {
    return seqhelp::tracks_latest_clip_end(p.tracks, 0.0);
}

// Adds up stretches of constant tempo and needs the map in beat order. At 120 with a change to 60
// at beat 4, beats 2 to 6 take 1 + 2 = 3 seconds. An empty, reversed or NaN range gives 0.
double tempo_map_seconds(const Project& p, double a, double b) {
    if (!(a < b)) return 0.0;
    if (p.tempo_map.empty()) return (b - a) * 60.0 / p.tempo_bpm;
    double bpm = p.tempo_bpm;
    for (const TempoPoint& tp : p.tempo_map)
        if (tp.beat <= a) bpm = tp.bpm;
    double cur = a, secs = 0.0;
    for (const TempoPoint& tp : p.tempo_map) {
        if (tp.beat > cur && tp.beat < b) {
            secs += (tp.beat - cur) * 60.0 / bpm;
            bpm = tp.bpm;
            cur = tp.beat;
        }
    }
    return secs + (b - cur) * 60.0 / bpm;
}

namespace {

// Rounds half away from zero and saturates to the 32-bit unsigned range; NaN gives 0.
std::uint32_t round_sat_u32(double v) { return platform::saturate_u32(std::round(v)); }

std::int32_t round_sat_i32(float v) { return platform::saturate_i32(std::round(static_cast<double>(v))); }

}  // namespace

// The ratio is the clip's warp over the project tempo in thousandths, 1000 meaning unchanged: warp
// 120 at tempo 100 gives 1200. A warp or tempo of 1 or less keeps 1000. Pitch goes in hundredths,
// so -0.5 gives -50.
VariantKey audio_clip_variant_key(const AudioClipContent& a, double tempo_bpm) {
    std::uint32_t ratio = 1000;
    if (tempo_bpm > 1.0 && a.warp > 1.0f) {
        ratio = round_sat_u32(static_cast<double>(a.warp) * 1000.0 / tempo_bpm);
        ratio = std::clamp<std::uint32_t>(ratio, 200, 4000);
    }
    return VariantKey{round_sat_i32(a.pitch * 100.0f), ratio};
}

// One failed request does not stop the others; the first error is returned.
std::optional<std::string> project_retime_audio_clips(Project& p) {
    std::optional<std::string> first_error;
    auto serve = [&](const Clip& c) {
        if (!c.audio || !c.audio->source) return;
        VariantKey k = audio_clip_variant_key(*c.audio, p.tempo_bpm);
        auto err = audio_source_request_variant(c.audio->source, k.cents, k.ratio);
        if (err && !first_error) first_error = std::move(err);
    };
    for (const Track& t : p.tracks) {
        for (const Clip& c : t.clips) serve(c);
        for (const Clip& c : t.session) serve(c);
    }
    return first_error;
}

// `a` and `b` count from the note's start. A note at 8 of length 4 trimmed to 1..3 starts at 9
// with length 2, and its curves are cut to 0.25..0.75.
void note_trim(Note& note, double a, double b) {
    a = std::isnan(a) ? 0.0 : std::max(a, 0.0);
    if (!std::isnan(note.len)) b = std::min(b, note.len);
    b = std::max(b, a);
    bool has_expr = !note.bend.empty() || !note.press.empty() || !note.timbre.empty();
    // Curves are cut before the length changes, because the fractions refer to the old length. An
    // untrimmed note keeps its points.
    if (has_expr && note.len > 0 && (a > 1e-9 || b < note.len - 1e-9)) {
        float x = static_cast<float>(a / note.len);
        float d = static_cast<float>(b / note.len);
        note.bend = expr_points_cut(note.bend, x, d);
        note.press = expr_points_cut(note.press, x, d);
        note.timbre = expr_points_cut(note.timbre, x, d);
    }
    note.start += a;
    note.len = b - a;
}

// Needs points in beat order. Holds the end values outside them and interpolates between: from 0
// at beat 0 to 1 at beat 4, beat 1 gives 0.25.
std::optional<float> auto_lane_value_at(const AutoLane& lane, double x) {
    const auto& pts = lane.points;
    if (pts.empty()) return std::nullopt;
    if (x <= pts.front().beat) return pts.front().value;
    if (x >= pts.back().beat) return pts.back().value;
    // Last point at or before x.
    auto it = std::upper_bound(pts.begin(), pts.end(), x,
                               [](double v, const AutoPoint& p) { return v < p.beat; });
    const AutoPoint& hi = *it;
    const AutoPoint& lo = *(it - 1);
    float f = static_cast<float>((x - lo.beat) / std::max(hi.beat - lo.beat, 1e-9));
    return lo.value + (hi.value - lo.value) * f;
}

void auto_lanes_remove(std::vector<AutoLane>& lanes, std::string_view param) {
    lanes.erase(std::remove_if(lanes.begin(), lanes.end(), [&](const AutoLane& l) { return l.param == param; }),
                lanes.end());
}

// Writes the slot's copy and the effect together so that they agree; a value that is not finite
// changes neither.
void fx_slot_set_param(FxSlot& slot, std::size_t index, float value) {
    if (!std::isfinite(value) || index >= slot.params.size()) return;
    float v = clamp01(value);
    slot.params[index].value = v;
    if (slot.effect) slot.effect->set_param(slot.params[index].name, v);
}

void fx_slot_process(FxSlot& slot, std::span<float> block) {
    if (!slot.effect) return;
    float w = std::isnan(slot.wet) ? 0.0f : std::clamp(slot.wet, 0.0f, 1.0f);
    if (w >= 0.999f) {
        slot.effect->process(block);
        return;
    }
    // The effect works in place, so the dry signal has to be copied first. It runs even at wet 0,
    // which keeps its internal state moving.
    std::vector<float> dry(block.begin(), block.end());
    slot.effect->process(block);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = block[i] * w + dry[i] * (1.0f - w);
}

}  // namespace tovu::daw
