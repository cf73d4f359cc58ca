/*
 * Copies the model into plain document values from the top down: the project conversion calls the
 * route and track conversions, and the notes of a clip without audio go through the note
 * conversion. Each function builds a fresh record from a const reference. Live instruments and
 * effects are asked for their text or parameters at the moment of conversion.
 */
#include "daw/project/convert.h"

#include "daw/project/doc_lists.h"

namespace tovu::daw {

namespace {

std::vector<PointPair> points_to_doc(const std::vector<ExprPoint>& pts) {
    std::vector<PointPair> out;
    out.reserve(pts.size());
    for (const ExprPoint& p : pts) out.push_back({p.t, p.v});
    return out;
}

std::vector<NamedValue> params_to_doc(const OwnedParams& params) { return string_list_to_values(params); }

}  // namespace

// The match is exact and case-sensitive; a kind outside this list is saved without its config
// text. track_to_doc decides by the track's kind name, not by asking the instrument.
bool kind_keeps_config(std::string_view k) {
    return k == "chip" || k == "nova" || k == "growl" || k == "razuv" || k == "script" || k == "slicer" ||
           k == "sampler";
}

NoteDoc note_to_doc(const Note& n) {
    NoteDoc d;
    d.start = n.start;
    d.len = n.len;
    d.key = n.key;
    d.vel = n.vel;
    d.pan = n.pan;
    d.cutoff = n.cutoff;
    d.reso = n.reso;
    d.lyric = n.lyric;
    d.bend = points_to_doc(n.bend);
    d.press = points_to_doc(n.press);
    d.timbre = points_to_doc(n.timbre);
    return d;
}

ClipDoc clip_to_doc(const Clip& c) {
    ClipDoc d;
    d.name = c.name;
    d.start = c.start;
    d.len = c.len;
    d.loop_len = c.loop_len;
    // A clip is saved either as audio or as notes. With audio set, the note, lyric and tag fields
    // keep ClipDoc's initial values.
    if (c.audio) {
        // An audio clip may have no source; it then gets an empty path instead of a call through a
        // null pointer.
        d.audio_path = c.audio->source ? c.audio->source->path() : std::string();
        d.offset_s = c.audio->offset_s;
        d.gain = c.audio->gain;
        d.pitch = c.audio->pitch;
        d.warp = c.audio->warp;
    } else {
        d.midi_notes.reserve(c.notes.size());
        for (const Note& n : c.notes) d.midi_notes.push_back(note_to_doc(n));
        d.lyric_text = c.lyric_text;
        d.lyric_lang = c.lyric_lang;
        d.tag = c.tag;
    }
    return d;
}

FxDoc fx_slot_to_doc(const FxSlot& s) {
    FxDoc d;
    d.name = s.name;
    d.params = params_to_doc(s.params);
    d.bypass = s.bypass;
    d.wet = s.wet;
    // Without a live effect, source and config keep FxDoc's initial values, while the fields above
    // still come from the slot.
    if (s.effect) {
        d.source = s.effect->state_text();
        d.config = s.effect->query("config");
    }
    return d;
}

AutoDoc auto_lane_to_doc(const AutoLane& l) {
    AutoDoc d;
    d.param = l.param;
    d.points.reserve(l.points.size());
    for (const AutoPoint& p : l.points) d.points.emplace_back(p.beat, p.value);
    return d;
}

RouteDoc route_to_doc(const Route& r) {
    RouteDoc d;
    d.kind = std::string(route_kind_word(r.kind));
    d.from = r.from;
    d.to = r.to;
    d.amount = r.amount;
    d.keys = r.keys;
    return d;
}

TrackDoc track_to_doc(const Track& t) {
    TrackDoc d;
    d.name = t.name;
    d.color = t.color;
    d.kind = t.is_audio ? "audio" : "instrument";
    d.instrument = t.instrument_kind;
    d.patch = t.patch;
    // Without an instrument object the kind and patch are still recorded; state and config alone
    // keep their initial values.
    if (t.instrument) {
        d.state = params_to_doc(t.instrument->params_owned());
        if (kind_keeps_config(t.instrument_kind)) d.config = t.instrument->query("config");
    }
    d.level = t.level;
    d.pan = t.pan;
    d.muted = t.muted;
    d.solo = t.solo;
    fx_slots_to_docs(t.effects, d.effects);
    clips_to_docs(t.clips, d.clips);
    clips_to_docs(t.session, d.session);
    auto_lanes_to_docs(t.auto_lanes, d.auto_lanes);
    return d;
}

ProjectDoc project_to_doc(const Project& p) {
    ProjectDoc d;
    d.name = p.name;
    d.tempo_bpm = p.tempo_bpm;
    for (const TempoPoint& tp : p.tempo_map) d.tempo_map.push_back({tp.beat, tp.bpm});
    d.master_level = p.master_level;
    d.limiter = p.limiter;
    fx_slots_to_docs(p.master_effects, d.master_effects);
    auto_lanes_to_docs(p.master_auto, d.master_auto);
    d.loop_on = p.loop_on;
    d.loop_start = p.loop_start;
    d.loop_end = p.loop_end;
    d.meta = p.meta;
    for (const Route& r : p.routes) d.routes.push_back(route_to_doc(r));
    d.scenes = p.scenes;
    d.slots = p.slots;
    d.session_only = p.session_only;
    d.performance_launch_quantize_beats = p.performance_launch_quantize_beats;
    d.tracks.reserve(p.tracks.size());
    for (const Track& t : p.tracks) d.tracks.push_back(track_to_doc(t));
    return d;
}

}  // namespace tovu::daw
