/*
 * Turns project documents into JSON text and back. On the way out, serialize_project_doc sizes a
 * buffer and drives one Writer through nested write functions; on the way in, parse_project_doc
 * hands a Reader to matching read functions. The two halves are tied together by the field names:
 * each table of names fixes the index that a reader's switch acts on. Numbers that are not finite
 * are repaired or left out while writing, because the reading side takes numbers only.
 */
#include "daw/project/doc.h"

#include <cmath>
#include <limits>

#include "daw/project/project_caps.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace tovu::daw {

using json::FieldSpec;
using json::NumType;
using json::Reader;
using json::Writer;

namespace {

// Passed as the repaired value for list entries that have no sensible replacement. The writers
// drop a whole tempo or automation pair when either half is not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value that is not finite is written as the value a load would put in
// its place, so that every written document opens again; where a load
// drops such an entry, the writer leaves it out.
void f64_or(Writer& w, double v, double repaired) { w.f64(std::isfinite(v) ? v : repaired); }
void f32_or(Writer& w, float v, float repaired) { w.f32(std::isfinite(v) ? v : repaired); }

void write_named_values(Writer& w, const std::vector<NamedValue>& list) {
    w.begin_array();
    for (const auto& [name, value] : list) {
        // The test has to come before element(), which opens a place in the array; skipping
        // afterwards would leave that place without a value.
        if (!std::isfinite(value)) continue;
        w.element();
        w.begin_array();
        w.element();
        w.string(name);
        w.element();
        w.f32(value);
        w.end_array();
    }
    w.end_array();
}

void write_points(Writer& w, const std::vector<PointPair>& pts) {
    w.begin_array();
    for (const PointPair& p : pts) {
        // Both halves must be finite, since a point with only one usable number cannot be kept.
        // has_finite_point repeats this test, so the two must change together.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
        w.element();
        w.begin_array();
        w.element();
        w.f32(p[0]);
        w.element();
        w.f32(p[1]);
        w.end_array();
    }
    w.end_array();
}

// Tells the note writer whether write_points would emit at least one pair. An empty list and a
// list such as {0.5, NaN} both answer false, so neither produces a key with an empty array.
bool has_finite_point(const std::vector<PointPair>& pts) {
    for (const PointPair& p : pts)
        if (std::isfinite(p[0]) && std::isfinite(p[1])) return true;
    return false;
}

void write_auto_doc(Writer& w, const AutoDoc& d) {
    w.begin_object();
    w.key("param");
    w.string(d.param);
    w.key("points");
    w.begin_array();
    // The beat is written as a double and the value as a float, matching the types that
    // read_auto_doc reads back. Points keep their list order; nothing is sorted here.
    for (const auto& [beat, value] : d.points) {
        if (!std::isfinite(beat) || !std::isfinite(value)) continue;
        w.element();
        w.begin_array();
        w.element();
        w.f64(beat);
        w.element();
        w.f32(value);
        w.end_array();
    }
    w.end_array();
    w.end_object();
}

void write_route_doc(Writer& w, const RouteDoc& d) {
    w.begin_object();
    w.key("kind");
    w.string(d.kind);
    w.key("from");
    w.u64(d.from);
    w.key("to");
    w.u64(d.to);
    w.key("amount");
    f32_or(w, d.amount, 0.5f);
    w.key("keys");
    w.begin_array();
    // Each byte goes out as a number in an array, not as a character of a string, and is read back
    // with the U8 limit.
    for (std::uint8_t k : d.keys) {
        w.element();
        w.u64(k);
    }
    w.end_array();
    w.end_object();
}

template <class T, class F>
void write_list(Writer& w, const std::vector<T>& list, F&& write_one) {
    // An empty list still gives an empty array. The element() call is made here, so write_one must
    // write exactly one value and must not call element() itself.
    w.begin_array();
    for (const T& x : list) {
        w.element();
        write_one(w, x);
    }
    w.end_array();
}

// ---- reading ----

// Number fields take numbers only: null is refused like any other wrong
// type (the writer never writes it, see f64_or). The value a load would
// put in place of a bad number is kept beside each call for the reader.
double f64_field(Reader& r, double /*repaired*/) { return r.read_f64(); }
// The unnamed second argument has no effect on the result. It mirrors the value given to f32_or
// for the same field, so a changed default should be changed on both sides.
float f32_field(Reader& r, float /*repaired*/) { return r.read_f32(); }

using json::read_list;

// A list whose length the commands cap: a file holding more than the
// workstation holds is refused at the first element past the cap, before
// the rest is read or anything is built for it.
template <class T, class ReadOne>
std::vector<T> read_capped_list(Reader& r, std::size_t most, std::string_view what, ReadOne&& read_one) {
    std::vector<T> out;
    r.begin_array();
    while (r.next_element()) {
        // The size is tested only after another element was found, so a list of exactly `most`
        // elements is accepted. With a cap of 3, the third is stored and the fourth is refused
        // before read_one runs on it.
        if (out.size() == most)
            r.fail_at_last("more than " + std::to_string(most) + " " + std::string(what) +
                           ", the most a project holds");
        out.push_back(read_one(r));
    }
    return out;
}

// Reads the array of two-element arrays that write_named_values produces: position 0 is the name
// and position 1 the value. Order and repeated names are kept, because the result is a plain list.
std::vector<NamedValue> read_named_values(Reader& r) {
    return read_list<NamedValue>(r, [](Reader& rr) {
        NamedValue nv;
        json::read_pair(rr, [&](int k) {
            if (k == 0) rr.read_string_into(nv.first);
            else nv.second = f32_field(rr, std::numeric_limits<float>::quiet_NaN());
        });
        return nv;
    });
}

std::vector<PointPair> doc_read_points(Reader& r) {
    return read_list<PointPair>(r, [](Reader& rr) {
        PointPair p{};
        // The callback's position selects the half of the point, so 0 fills the first number and 1
        // the second.
        json::read_pair(rr, [&](int k) { p[k] = rr.read_f32(); });
        return p;
    });
}

// The position in this table is the index handed to the callback in read_auto_doc: 0 is param and
// 1 is points. Reordering the entries without changing the callback would read values into the
// wrong fields.
constexpr FieldSpec kAutoFields[] = {{"param", true}, {"points", true}};

AutoDoc read_auto_doc(Reader& r) {
    AutoDoc d;
    // With just two fields, an early return for index 0 takes the place of a switch; whatever
    // remains is the points list.
    json::read_record(r, "AutoDoc", kAutoFields, [&](std::size_t i) {
        if (i == 0) {
            r.read_string_into(d.param);
            return;
        }
        d.points = read_list<std::pair<double, float>>(r, [](Reader& rr) {
            std::pair<double, float> p{};
            json::read_pair(rr, [&](int k) {
                if (k == 0) p.first = f64_field(rr, kNaN);
                else p.second = f32_field(rr, std::numeric_limits<float>::quiet_NaN());
            });
            return p;
        });
    });
    return d;
}

constexpr FieldSpec kRouteFields[] = {
    {"kind", true}, {"from", true}, {"to", true}, {"amount", true}, {"keys", false}};

RouteDoc read_route_doc(Reader& r) {
    RouteDoc d;
    json::read_record(r, "RouteDoc", kRouteFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(d.kind); break;
            // The full 64-bit unsigned range is read here, as the writer emits both ends with u64.
            case 1: d.from = r.read_unsigned(NumType::U64); break;
            case 2: d.to = r.read_unsigned(NumType::U64); break;
            case 3: d.amount = f32_field(r, 0.5f); break;
            case 4:
                d.keys = read_list<std::uint8_t>(
                    r, [](Reader& rr) { return static_cast<std::uint8_t>(rr.read_unsigned(NumType::U8)); });
                break;
        }
    });
    return d;
}

// "wet" stands last, at index 5, and the switch in read_fx_doc follows that order. A new field is
// best added at the end, so that the existing case numbers stay valid.
constexpr FieldSpec kFxFields[] = {{"name", true},    {"params", true},  {"bypass", true},
                                   {"source", false}, {"config", false}, {"wet", false}};

// The three curve fields at indices 8 to 10 carry false, which fits write_note_doc: it leaves out
// a curve without any finite point.
constexpr FieldSpec kNoteFields[] = {{"start", true},   {"len", true},     {"key", true},
                                     {"vel", true},     {"pan", false},    {"cutoff", false},
                                     {"reso", false},   {"lyric", false},  {"bend", false},
                                     {"press", false},  {"timbre", false}};

constexpr FieldSpec kClipFields[] = {
    {"name", true},        {"start", true},      {"len", true},       {"midi_notes", false},
    {"audio_path", false}, {"offset_s", false},  {"gain", false},     {"pitch", false},
    {"warp", false},       {"loop_len", false},  {"lyric_text", false}, {"lyric_lang", false},
    {"tag", false}};

// The key "auto" at index 13 fills the member auto_lanes; the JSON name and the C++ name differ,
// so renaming the member must not change the text here.
constexpr FieldSpec kTrackFields[] = {
    {"name", true},    {"color", true},    {"kind", true},     {"instrument", false}, {"patch", false},
    {"state", false},  {"level", true},    {"pan", true},      {"muted", true},       {"solo", true},
    {"effects", false}, {"clips", false},  {"session", false}, {"auto", false},       {"config", false}};

constexpr FieldSpec kProjectFields[] = {
    {"name", true},
    {"tempo_bpm", true},
    {"tempo_map", false},
    {"master_level", true},
    {"limiter", false},
    {"master_effects", false},
    {"master_auto", false},
    {"loop_on", false},
    {"loop_start", false},
    {"loop_end", false},
    {"meta", false},
    {"routes", false},
    {"scenes", false},
    {"slots", false},
    {"session_only", false},
    {"performance_launch_quantize_beats", false},
    {"tracks", true},
};

}  // namespace

void write_fx_doc(Writer& w, const FxDoc& d) {
    w.begin_object();
    w.key("name");
    w.string(d.name);
    w.key("params");
    write_named_values(w, d.params);
    w.key("bypass");
    w.boolean(d.bypass);
    w.key("source");
    w.string(d.source);
    w.key("config");
    w.string(d.config);
    w.key("wet");
    // An unusable wet level becomes 1, the same number that read_fx_doc notes beside its read.
    f32_or(w, d.wet, 1.0f);
    w.end_object();
}

void write_note_doc(Writer& w, const NoteDoc& d) {
    w.begin_object();
    w.key("start");
    f64_or(w, d.start, 0.0);
    w.key("len");
    f64_or(w, d.len, 0.0);
    w.key("key");
    w.u64(d.key);
    w.key("vel");
    f32_or(w, d.vel, 0.0f);
    w.key("pan");
    f32_or(w, d.pan, 0.0f);
    w.key("cutoff");
    f32_or(w, d.cutoff, 0.5f);
    w.key("reso");
    f32_or(w, d.reso, 0.5f);
    w.key("lyric");
    w.string(d.lyric);
    // The curves are the only note fields that can be absent from the text. The scalar fields
    // above are written even when they hold their usual values.
    if (has_finite_point(d.bend)) {
        w.key("bend");
        write_points(w, d.bend);
    }
    if (has_finite_point(d.press)) {
        w.key("press");
        write_points(w, d.press);
    }
    if (has_finite_point(d.timbre)) {
        w.key("timbre");
        write_points(w, d.timbre);
    }
    w.end_object();
}

void write_clip_doc(Writer& w, const ClipDoc& d) {
    w.begin_object();
    w.key("name");
    w.string(d.name);
    w.key("start");
    f64_or(w, d.start, 0.0);
    w.key("len");
    f64_or(w, d.len, 0.0);
    w.key("midi_notes");
    // Both kinds of clip use one layout: an audio clip normally has an empty note array here, and
    // a note clip has an empty audio_path. No separate marker for the kind is written.
    write_list(w, d.midi_notes, write_note_doc);
    w.key("audio_path");
    w.string(d.audio_path);
    w.key("offset_s");
    f64_or(w, d.offset_s, 0.0);
    w.key("gain");
    f32_or(w, d.gain, 1.0f);
    w.key("pitch");
    f32_or(w, d.pitch, 0.0f);
    w.key("warp");
    f32_or(w, d.warp, 0.0f);
    w.key("loop_len");
    f64_or(w, d.loop_len, 0.0);
    w.key("lyric_text");
    w.string(d.lyric_text);
    w.key("lyric_lang");
    w.string(d.lyric_lang);
    w.key("tag");
    w.string(d.tag);
    w.end_object();
}

void write_track_doc(Writer& w, const TrackDoc& d) {
    w.begin_object();
    w.key("name");
    w.string(d.name);
    w.key("color");
    w.u64(d.color);
    w.key("kind");
    w.string(d.kind);
    w.key("instrument");
    w.string(d.instrument);
    w.key("patch");
    w.string(d.patch);
    w.key("state");
    write_named_values(w, d.state);
    w.key("level");
    f32_or(w, d.level, 0.8f);
    w.key("pan");
    f32_or(w, d.pan, 0.0f);
    w.key("muted");
    w.boolean(d.muted);
    w.key("solo");
    w.boolean(d.solo);
    w.key("effects");
    write_list(w, d.effects, write_fx_doc);
    w.key("clips");
    write_list(w, d.clips, write_clip_doc);
    // Session clips share the record format of the arrangement clips and differ only in the key
    // they stand under.
    w.key("session");
    write_list(w, d.session, write_clip_doc);
    w.key("auto");
    write_list(w, d.auto_lanes, write_auto_doc);
    w.key("config");
    w.string(d.config);
    w.end_object();
}

namespace {

// Room for the whole text up front: growing a large buffer step by step
// copies it again at every step.
std::size_t estimated_size(const ProjectDoc& d, json::Layout layout) {
    // Estimates the text from counts rather than by a trial run. One track with 8 state values,
    // one clip and 100 plain notes gives other = 2 + 2 + 1 = 5, so the compact form reserves 1024
    // + 11000 + 1500 = 13524 bytes and the pretty form 30024. The figure is no limit: longer text
    // just makes the string grow.
    std::size_t notes = 0, points = 0, other = 0;
    for (const TrackDoc& t : d.tracks) {
        other += 2 + t.effects.size() + t.auto_lanes.size() + t.state.size() / 4;
        for (const auto* list : {&t.clips, &t.session})
            for (const ClipDoc& c : *list) {
                ++other;
                notes += c.midi_notes.size();
                for (const NoteDoc& n : c.midi_notes) points += n.bend.size() + n.press.size() + n.timbre.size();
            }
    }
    const bool pretty = layout == json::Layout::Pretty;
    return 1024 + notes * (pretty ? 260 : 110) + points * (pretty ? 64 : 16) + other * (pretty ? 600 : 300);
}

}  // namespace

std::string serialize_project_doc(const ProjectDoc& d, json::Layout layout) {
    std::string out;
    // Reserving must come before the first write to be of use. The writer holds a pointer to this
    // string, so the string is declared first and outlives it.
    out.reserve(estimated_size(d, layout));
    Writer w(layout, &out);
    w.begin_object();
    w.key("name");
    w.string(d.name);
    w.key("tempo_bpm");
    f64_or(w, d.tempo_bpm, 120.0);
    w.key("tempo_map");
    w.begin_array();
    for (const auto& p : d.tempo_map) {
        // A tempo entry with a bad beat or a bad tempo is dropped whole, whereas the single
        // tempo_bpm above is replaced by 120.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
        w.element();
        w.begin_array();
        w.element();
        w.f64(p[0]);
        w.element();
        w.f64(p[1]);
        w.end_array();
    }
    w.end_array();
    w.key("master_level");
    f32_or(w, d.master_level, 0.9f);
    w.key("limiter");
    w.boolean(d.limiter);
    w.key("master_effects");
    write_list(w, d.master_effects, write_fx_doc);
    w.key("master_auto");
    write_list(w, d.master_auto, write_auto_doc);
    w.key("loop_on");
    w.boolean(d.loop_on);
    w.key("loop_start");
    f64_or(w, d.loop_start, 0.0);
    w.key("loop_end");
    f64_or(w, d.loop_end, 0.0);
    w.key("meta");
    w.begin_array();
    // Stored as an array of pairs rather than as an object, so the order of the entries and any
    // repeated keys survive a round trip.
    for (const auto& [k, v] : d.meta) {
        w.element();
        w.begin_array();
        w.element();
        w.string(k);
        w.element();
        w.string(v);
        w.end_array();
    }
    w.end_array();
    w.key("routes");
    write_list(w, d.routes, write_route_doc);
    w.key("scenes");
    w.begin_array();
    for (const std::string& s : d.scenes) {
        w.element();
        w.string(s);
    }
    w.end_array();
    w.key("slots");
    w.begin_array();
    for (const auto& row : d.slots) {
        w.element();
        w.begin_array();
        // Slot entries are signed and may be negative, hence i64 here and read_signed on the way
        // back. An empty row is still written, which keeps later rows at their positions.
        for (std::int32_t e : row) {
            w.element();
            w.i64(e);
        }
        w.end_array();
    }
    w.end_array();
    w.key("session_only");
    w.boolean(d.session_only);
    w.key("performance_launch_quantize_beats");
    f64_or(w, d.performance_launch_quantize_beats, 4.0);
    w.key("tracks");
    write_list(w, d.tracks, write_track_doc);
    w.end_object();
    return out;
}

FxDoc read_fx_doc(Reader& r) {
    FxDoc d;
    // The index is the field's position in kFxFields. A field for which the callback does not run
    // keeps the value FxDoc starts with.
    json::read_record(r, "FxDoc", kFxFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(d.name); break;
            case 1: d.params = read_named_values(r); break;
            case 2: d.bypass = r.read_bool(); break;
            case 3: r.read_string_into(d.source); break;
            case 4: r.read_string_into(d.config); break;
            case 5: d.wet = f32_field(r, 1.0f); break;
        }
    });
    return d;
}

NoteDoc read_note_doc(Reader& r) {
    NoteDoc d;
    json::read_record(r, "NoteDoc", kNoteFields, [&](std::size_t i) {
        switch (i) {
            case 0: d.start = f64_field(r, 0.0); break;
            case 1: d.len = f64_field(r, 0.0); break;
            // The reader returns a wider unsigned type, and the cast narrows it to a byte.
            // NumType::U8 states the limit to the reader, so the two must agree if the width of
            // the key changes.
            case 2: d.key = static_cast<std::uint8_t>(r.read_unsigned(NumType::U8)); break;
            case 3: d.vel = f32_field(r, 0.0f); break;
            case 4: d.pan = f32_field(r, 0.0f); break;
            case 5: d.cutoff = f32_field(r, 0.5f); break;
            case 6: d.reso = f32_field(r, 0.5f); break;
            case 7: r.read_string_into(d.lyric); break;
            case 8: d.bend = doc_read_points(r); break;
            case 9: d.press = doc_read_points(r); break;
            case 10: d.timbre = doc_read_points(r); break;
        }
    });
    return d;
}

ClipDoc read_clip_doc(Reader& r) {
    ClipDoc d;
    json::read_record(r, "ClipDoc", kClipFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(d.name); break;
            case 1: d.start = f64_field(r, 0.0); break;
            case 2: d.len = f64_field(r, 0.0); break;
            // read_note_doc is passed directly as the element reader, so a clip is read by
            // recursion: one record per element, each with its own field table.
            case 3: d.midi_notes = read_list<NoteDoc>(r, read_note_doc); break;
            case 4: r.read_string_into(d.audio_path); break;
            case 5: d.offset_s = f64_field(r, 0.0); break;
            case 6: d.gain = f32_field(r, 1.0f); break;
            case 7: d.pitch = f32_field(r, 0.0f); break;
            case 8: d.warp = f32_field(r, 0.0f); break;
            case 9: d.loop_len = f64_field(r, 0.0); break;
            case 10: r.read_string_into(d.lyric_text); break;
            case 11: r.read_string_into(d.lyric_lang); break;
            case 12: r.read_string_into(d.tag); break;
        }
    });
    return d;
}

TrackDoc read_track_doc(Reader& r) {
    TrackDoc d;
    // Case numbers follow kTrackFields, not the member order of TrackDoc. Config is the last case
    // although it belongs with the instrument fields.
    json::read_record(r, "TrackDoc", kTrackFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(d.name); break;
            case 1: d.color = static_cast<std::uint32_t>(r.read_unsigned(NumType::U32)); break;
            case 2: r.read_string_into(d.kind); break;
            case 3: r.read_string_into(d.instrument); break;
            case 4: r.read_string_into(d.patch); break;
            case 5: d.state = read_named_values(r); break;
            case 6: d.level = f32_field(r, 0.8f); break;
            case 7: d.pan = f32_field(r, 0.0f); break;
            case 8: d.muted = r.read_bool(); break;
            case 9: d.solo = r.read_bool(); break;
            case 10: d.effects = read_list<FxDoc>(r, read_fx_doc); break;
            case 11: d.clips = read_list<ClipDoc>(r, read_clip_doc); break;
            case 12: d.session = read_list<ClipDoc>(r, read_clip_doc); break;
            case 13: d.auto_lanes = read_list<AutoDoc>(r, read_auto_doc); break;
            case 14: r.read_string_into(d.config); break;
        }
    });
    return d;
}

namespace {

ProjectDoc read_project_doc(Reader& r) {
    ProjectDoc d;
    // Fields are handled as the reader reports them, and none of the cases looks at a field read
    // by another. The order of keys in the text therefore does not affect how a value is stored.
    json::read_record(r, "ProjectDoc", kProjectFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(d.name); break;
            case 1: d.tempo_bpm = f64_field(r, 120.0); break;
            case 2:
                d.tempo_map = read_list<std::array<double, 2>>(r, [](Reader& rr) {
                    std::array<double, 2> p{};
                    json::read_pair(rr, [&](int k) { p[k] = f64_field(rr, kNaN); });
                    return p;
                });
                break;
            case 3: d.master_level = f32_field(r, 0.9f); break;
            case 4: d.limiter = r.read_bool(); break;
            case 5: d.master_effects = read_list<FxDoc>(r, read_fx_doc); break;
            case 6: d.master_auto = read_list<AutoDoc>(r, read_auto_doc); break;
            case 7: d.loop_on = r.read_bool(); break;
            case 8: d.loop_start = f64_field(r, 0.0); break;
            case 9: d.loop_end = f64_field(r, 0.0); break;
            case 10:
                d.meta = read_list<std::pair<std::string, std::string>>(r, [](Reader& rr) {
                    std::pair<std::string, std::string> kv;
                    json::read_pair(rr, [&](int k) { rr.read_string_into(k == 0 ? kv.first : kv.second); });
                    return kv;
                });
                break;
            case 11: d.routes = read_list<RouteDoc>(r, read_route_doc); break;
            case 12:
                d.scenes = read_capped_list<std::string>(r, kMaxSceneRows, "scenes",
                                                         [](Reader& rr) { return rr.read_string(); });
                break;
            case 13:
                // Two caps are nested: the outer one limits the rows and the inner one the entries
                // of a single row. The outer cap equals the one for scene names, but the two lists
                // are counted separately.
                d.slots = read_capped_list<std::vector<std::int32_t>>(r, kMaxSceneRows, "scene rows", [](Reader& rr) {
                    return read_capped_list<std::int32_t>(rr, kMaxSceneEntries, "launcher slots in a scene", [](Reader& r3) {
                        return static_cast<std::int32_t>(r3.read_signed(NumType::I32));
                    });
                });
                break;
            case 14: d.session_only = r.read_bool(); break;
            case 15: d.performance_launch_quantize_beats = f64_field(r, 4.0); break;
            // The track cap applies before read_track_doc starts on the surplus track, so its
            // clips and notes are not built.
            case 16: d.tracks = read_capped_list<TrackDoc>(r, kMaxProjectTracks, "tracks", read_track_doc); break;
        }
    });
    return d;
}

}  // namespace

ParseResult parse_project_doc(std::string_view text) {
    ParseResult res;
    res.ok = json::read_whole(text, res.error, [&](Reader& r) { res.doc = read_project_doc(r); });
    // Resetting here means a failed parse carries a default document next to its error, even if
    // the callback had already stored one. Callers should test ok before using doc.
    if (!res.ok) res.doc = ProjectDoc{};
    return res;
}

// Builds a document in memory without going through the parser. The level of 0.9 and the launch
// quantize of 4 equal the writer's repair values, but loop_end is 16 here and 0 there. Members not
// set below, such as the tracks, keep ProjectDoc's initial values, and the tempo is taken without
// a range check.
ProjectDoc project_named(std::string name, double tempo_bpm) {
    ProjectDoc d;
    d.name = std::move(name);
    d.tempo_bpm = tempo_bpm;
    d.master_level = 0.9f;
    d.limiter = true;
    d.loop_on = false;
    d.loop_start = 0.0;
    d.loop_end = 16.0;
    d.performance_launch_quantize_beats = 4.0;
    return d;
}

}  // namespace tovu::daw
