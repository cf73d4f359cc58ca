/*
 * Turns a saved document back into a live project: the text is read and checked as UTF-8, parsed
 * into plain structs, and project_from_doc builds tracks, clips, effects, routes and scene rows
 * from these. Tempo is settled before the tracks, because their instruments are given the starting
 * tempo before their state. Routes and scene rows are checked last, since only then are the track
 * count and session lengths known. Audio goes through the caller's cache, so a preload and the
 * later clip building share decoded sources.
 */
#include "daw/project/load.h"

#include "daw/sampler/sampler.h"
#include "daw/sampler/soundfont_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "daw/inst/instrument_factory.h"
#include "daw/project/audio_load.h"
#include "daw/patch/patch_file.h"
#include "daw/project/expr_points.h"
#include "daw/project/file_refs.h"
#include "daw/script/script_devices.h"
#include "json/value.h"
#include "daw/sampler/soundfont_player.h"
#include "platform/file_read.h"

namespace tovu::daw {

namespace fs = std::filesystem;

namespace {

// Far above a real project; keeps a device or a stray huge file from being
// read whole.
constexpr std::size_t kMaxProjectFileBytes = std::size_t{256} << 20;

// The error-code overload keeps a filesystem error from throwing; a path that cannot be examined
// counts as absent, and so does an empty one.
bool path_exists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::exists(fs::path(p), ec);
}

// An absolute `rel` replaces the base when the paths are joined, so "/songs" with "/kits/a.wav"
// gives "/kits/a.wav", while "kits/a.wav" gives "/songs/kits/a.wav".
std::string load_join(const std::string& base, const std::string& rel) {
    if (base.empty()) return rel;
    return (fs::path(base) / fs::path(rel)).string();
}

// The finiteness test comes first because a clamp passes NaN through. Infinity takes the fallback
// as well, not the nearer bound: with 0.8 in 0..2, a value of 5 becomes 2 but infinity becomes
// 0.8.
float finite_or_clamp(float v, float fallback, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

double finite_or_clamp(double v, double fallback, double lo, double hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Decodes each sequence and checks the resulting code point, so overlong forms, surrogates and
// cut-off sequences fail. For C3 A9 the lead gives 3 and the second byte makes it (3 << 6) | 0x29
// = 0xE9, which passes. An empty string is valid.
bool is_valid_utf8(const std::string& s) {
    std::size_t i = 0, n = s.size();
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        if (i + 8 <= n) {
            // Copied rather than read through a cast pointer, since `u + i` may be unaligned. The
            // mask tests the top bit of all eight bytes at once, so byte order does not matter.
            std::uint64_t w;
            std::memcpy(&w, u + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char c = u[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 could only begin overlong forms of ASCII, and F5 upward lies beyond U+10FFFF,
        // so neither is a lead byte here. This is why two-byte sequences need no range check
        // below.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // Must come before the continuation bytes are read, or a sequence cut off at the end of
        // the text would be read past it.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((u[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (u[i + k] & 0x3F);
        }
        // Catches values the lead byte alone cannot exclude: E0 80 80 decodes to 0, which is
        // overlong, and ED A0 80 to 0xD800, a surrogate.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// Serves both project and patch files, each with its own size bound. `error` may be null when the
// caller does not want the reason; it is written only on failure.
std::optional<std::string> read_text_file(const std::string& path, std::size_t max_bytes, std::string* error) {
    platform::FileReadResult r = platform::read_file(path, max_bytes);
    if (!r.ok()) {
        if (error) *error = path + ": " + *r.error;
        return std::nullopt;
    }
    if (!is_valid_utf8(r.bytes)) {
        if (error) *error = "stream did not contain valid UTF-8";
        return std::nullopt;
    }
    return std::move(r.bytes);
}

// Null only when the factory gives no instrument. The answer of the command is not looked at, so
// the instrument comes back whether or not it took the text.
std::unique_ptr<Instrument> with_text(std::string_view kind, float rate, std::string_view command,
                                      const std::string& text) {
    std::unique_ptr<Instrument> inst = make_instrument(kind, rate);
    if (inst) inst->command(command, {}, text);
    return inst;
}

}  // namespace

InstrumentBuilders default_instrument_builders() {
    InstrumentBuilders b;
    // A saved script that no longer compiles leaves the track without an
    // instrument; its notes and settings are kept. One saved before any
    // source was loaded comes back as it was: silent, without a word, the
    // reason kept for its "error" query.
    b.script = [](float rate, const std::string& config) -> std::unique_ptr<Instrument> {
        auto loaded = load_script_source(rate, config);
        if (auto* err = std::get_if<std::string>(&loaded)) {
            if (auto unloaded = unloaded_script_synth(rate, config)) return unloaded;
            std::fprintf(stderr, "script: %s\n", err->c_str());
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<ScriptSynth>>(loaded));
    };
    // A patch that does not read leaves the track without an instrument;
    // its notes and settings are kept.
    b.sampler = [](float rate, const std::string& config,
                   const std::optional<std::string>& base) -> std::unique_ptr<Instrument> {
        auto loaded = Sampler::load_patch(config, rate, base);
        if (auto* err = std::get_if<std::string>(&loaded)) {
            std::fprintf(stderr, "sampler: %s\n", err->c_str());
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<Sampler>>(loaded));
    };
    // Hands its error text back instead of printing it as the script and sampler builders do;
    // make_instrument_with_file does the printing.
    b.soundfont = [](float rate, const std::string& path) -> std::variant<std::unique_ptr<Instrument>, std::string> {
        auto made = SoundFontPlayer::create(rate, path);
        if (auto* err = std::get_if<std::string>(&made)) return std::move(*err);
        return std::unique_ptr<Instrument>(std::move(std::get<std::unique_ptr<SoundFontPlayer>>(made)));
    };
    b.slicer = [](float rate, const std::string& path) { return with_text("slicer", rate, "load", path); };
    return b;
}

// Both a failed read and a failed parse come back as the string alternative, so callers tell
// success by which alternative is held, not by an empty text.
std::variant<ProjectDoc, std::string> load_project_entry(const std::string& path) {
    std::string err;
    std::optional<std::string> text = read_text_file(path, kMaxProjectFileBytes, &err);
    if (!text) return err;
    ParseResult r = parse_project_doc(*text);
    if (!r.ok) return r.error;
    return std::move(r.doc);
}

// Nothing for an empty path or a bare root. A plain file name gives an empty string, not nothing,
// and load_join then leaves relative paths relative to the working folder.
std::optional<std::string> project_base_folder(const std::string& path) {
    fs::path p(path);
    if (path.empty() || p == p.root_path()) return std::nullopt;
    return p.parent_path().string();
}

// The path as stored wins if it exists, which for a relative one means relative to the working
// folder; only then is the document's folder tried. If neither exists the stored text comes back
// unchanged, and the failure shows up when someone opens it.
std::string resolve_project_path(const std::string& stored, const std::optional<std::string>& base) {
    if (stored.empty()) return stored;
    if (path_exists(stored)) return stored;
    if (base) {
        std::string joined = load_join(*base, stored);
        if (path_exists(joined)) return joined;
    }
    return stored;
}

// Tries up to three places in order. For "loops/a.wav" with base "/songs" these are "loops/a.wav",
// "/songs/loops/a.wav" and "/songs/audio/a.wav". Null means that none of them loaded.
AudioSourcePtr audio_cache_get_or_load(const std::string& stored, const std::optional<std::string>& base,
                                       AudioCache& cache) {
    // The key is the stored text alone. A hit is returned without looking at `base` or at the
    // disk.
    auto it = cache.find(stored);
    if (it != cache.end()) return it->second;
    std::vector<std::string> candidates{stored};
    if (base) {
        candidates.push_back(load_join(*base, stored));
        // A stored path ending in a separator has no file name, and joining an empty one would
        // only name the audio folder itself.
        std::string file = fs::path(stored).filename().string();
        if (!file.empty()) candidates.push_back(load_join(load_join(*base, "audio"), file));
    }
    for (const std::string& c : candidates) {
        auto res = load_audio_source(c);
        if (auto* src = std::get_if<AudioSourcePtr>(&res)) {
            // Filed under the stored text, not under the candidate that loaded, so the next lookup
            // with the document's own path hits. Failures are not filed, so a missing file is
            // searched for again at each request.
            cache[stored] = *src;
            return *src;
        }
    }
    return nullptr;
}

// Fills the cache ahead of project_from_doc, which finds the sources there if its context holds
// the same cache. Results are ignored here, because clip_from_doc deals with missing audio itself.
void preload_project_audio(const ProjectDoc& doc, const std::optional<std::string>& base, AudioCache& cache) {
    for (const TrackDoc& t : doc.tracks) {
        for (const ClipDoc& c : t.clips)
            if (!c.audio_path.empty()) audio_cache_get_or_load(c.audio_path, base, cache);
        for (const ClipDoc& c : t.session)
            if (!c.audio_path.empty()) audio_cache_get_or_load(c.audio_path, base, cache);
    }
}

// The key is capped at 127, the highest MIDI key; the other plain fields are copied as saved. The
// three expression curves go through normalise_expr_points rather than straight into the note.
Note note_from_doc(const NoteDoc& d) {
    Note n;
    n.start = d.start;
    n.len = d.len;
    n.key = std::min<std::uint8_t>(d.key, 127);
    n.vel = d.vel;
    n.pan = d.pan;
    n.cutoff = d.cutoff;
    n.reso = d.reso;
    n.lyric = d.lyric;
    auto curve = [](const std::vector<PointPair>& pts) {
        std::vector<ExprPoint> raw;
        raw.reserve(pts.size());
        for (const PointPair& p : pts) raw.push_back({p[0], p[1]});
        return normalise_expr_points(raw);
    };
    n.bend = curve(d.bend);
    n.press = curve(d.press);
    n.timbre = curve(d.timbre);
    return n;
}

// Points with a beat or value that is not finite are dropped before sorting, because NaN would
// break the ordering that the sort and the binary search in auto_lane_value_at depend on.
AutoLane auto_lane_from_doc(const AutoDoc& d) {
    AutoLane lane;
    lane.param = d.param;
    for (const auto& [beat, value] : d.points)
        if (std::isfinite(beat) && std::isfinite(value)) lane.points.push_back({beat, value});
    // Stable, so points on the same beat keep their saved order. With 0.2 then 0.8 at beat 4,
    // between other points, the lane runs up to 0.2 and jumps to 0.8 there.
    std::stable_sort(lane.points.begin(), lane.points.end(),
                     [](const AutoPoint& a, const AutoPoint& b) { return a.beat < b.beat; });
    return lane;
}

// Indices and amount are taken over unchecked, as the track count is not known here;
// project_from_doc drops or clamps them later. An unknown kind word becomes a send.
Route route_from_doc(const RouteDoc& d) {
    Route r;
    r.kind = route_kind_from_word(d.kind);
    r.from = static_cast<std::size_t>(d.from);
    r.to = static_cast<std::size_t>(d.to);
    r.amount = d.amount;
    r.keys = d.keys;
    return r;
}

// A clip with an audio path is an audio clip, and any saved notes are left aside. Nothing comes
// back only when its source cannot be had, which includes a context without a cache; a MIDI clip
// always succeeds.
std::optional<Clip> clip_from_doc(const ClipDoc& d, const LoadContext& ctx) {
    Clip c = clip_new(d.name, d.start, d.len);
    c.loop_len = d.loop_len;
    c.lyric_text = d.lyric_text;
    c.lyric_lang = d.lyric_lang;
    c.tag = d.tag;
    if (!d.audio_path.empty()) {
        AudioSourcePtr src = ctx.cache ? audio_cache_get_or_load(d.audio_path, ctx.base, *ctx.cache) : nullptr;
        if (!src) return std::nullopt;
        c.audio = AudioClipContent{std::move(src), d.offset_s, d.gain, d.pitch, d.warp};
        return c;
    }
    c.notes.reserve(d.midi_notes.size());
    for (const NoteDoc& n : d.midi_notes) c.notes.push_back(note_from_doc(n));
    return c;
}

// Starts from the effect's default parameters and overrides them by name, so a parameter missing
// from the document keeps its default and a saved name the effect does not have is skipped.
std::optional<FxSlot> fx_slot_from_doc(const FxDoc& d, float sample_rate) {
    std::optional<FxSlot> slot = fx_slot_new(d.name, sample_rate);
    if (!slot) return std::nullopt;
    for (const auto& [name, value] : d.params) {
        if (!std::isfinite(value)) continue;
        for (std::size_t i = 0; i < slot->params.size(); ++i) {
            if (slot->params[i].name != name) continue;
            // Goes through the setter because the value lives in two places, the slot's list and
            // the effect itself; it also clamps to 0..1.
            fx_slot_set_param(*slot, i, value);
            break;
        }
    }
    return slot;
}

// A script effect's slot carries the user's own name, which the effect
// factory does not know; its saved configuration rebuilds it.
std::optional<FxSlot> script_fx_slot_from_doc(const FxDoc& d, float sample_rate) {
    // Every effect name the factory does not know ends up here, so the configuration has to prove
    // itself first: a JSON object with a string "source". Anything else, including text that does
    // not parse, leaves the effect out.
    try {
        const json::Value v = json::parse(d.config);
        const json::Value* source = v.is_object() ? v.find("source") : nullptr;
        if (!source || !source->is_string()) return std::nullopt;
    } catch (const json::ParseError&) {
        return std::nullopt;
    }
    auto fx = std::make_unique<ScriptFx>(sample_rate);
    // An empty answer is taken as a failed load, and the slot is given up before anything is put
    // in it.
    if (fx->command("load_config", {}, d.config).empty()) return std::nullopt;
    FxSlot slot;
    slot.name = d.name;
    // The slot's parameter list is built from the saved values, since fx_slot_new, which would
    // fill it from the factory's defaults, plays no part here.
    for (const auto& [name, value] : d.params) {
        if (!std::isfinite(value)) continue;
        fx->set_param(name, value);
        slot.params.push_back({name, std::clamp(value, 0.0f, 1.0f)});
    }
    slot.effect = std::move(fx);
    return slot;
}

// Tries the factory's effects first and a script effect second, so a script saved under a built-in
// effect's name comes back as the built-in one. Nothing comes back if both fail.
std::optional<FxSlot> fx_slot_restore(const FxDoc& d, float sample_rate, const std::optional<std::string>& base) {
    std::optional<FxSlot> slot = fx_slot_from_doc(d, sample_rate);
    if (!slot) {
        slot = script_fx_slot_from_doc(d, sample_rate);
        if (slot) {
            // Only bypass and wet are left to set: the script has already taken its configuration
            // while being built.
            slot->bypass = d.bypass;
            slot->wet = std::isnan(d.wet) ? 1.0f : std::clamp(d.wet, 0.0f, 1.0f);
        }
        return slot;
    }
    // Source and configuration follow the parameter values, so whatever they change in the effect
    // comes on top of those. The source path is resolved against the document's folder; the
    // configuration is passed on as saved.
    if (!d.source.empty()) slot->effect->load_text(resolve_project_path(d.source, base));
    if (!d.config.empty()) slot->effect->command("load_config", {}, d.config);
    slot->bypass = d.bypass;
    // NaN is replaced by fully wet before the clamp, which would let it through; infinities end at
    // 0 or 1.
    slot->wet = std::isnan(d.wet) ? 1.0f : std::clamp(d.wet, 0.0f, 1.0f);
    return slot;
}

std::vector<FxSlot> fx_chain_from_docs(const std::vector<FxDoc>& docs, float sample_rate,
                                       const std::optional<std::string>& base) {
    std::vector<FxSlot> chain;
    for (const FxDoc& d : docs)
        if (auto s = fx_slot_restore(d, sample_rate, base)) chain.push_back(std::move(*s));
    return chain;
}

// A patch gives only names and parameter values, so the other fields keep the defaults of FxDoc
// and the shared restore path does the rest. With no source path set, no base folder is needed.
std::vector<FxSlot> fx_slots_from_patch(const std::vector<PatchFx>& fx, float sample_rate) {
    std::vector<FxSlot> chain;
    for (const PatchFx& f : fx) {
        FxDoc d;
        d.name = f.name;
        d.params = f.params;
        if (auto s = fx_slot_restore(d, sample_rate, std::nullopt)) chain.push_back(std::move(*s));
    }
    return chain;
}

// Each builder is tested first because calling an empty std::function throws. Without one, "sf2"
// prints a message and gives null, while "slicer" falls through to the factory and `path` goes
// unused, as it does for other kinds.
std::unique_ptr<Instrument> make_instrument_with_file(std::string_view kind, float rate, const std::string& path,
                                                      const InstrumentBuilders& b) {
    if (kind == "sf2") {
        auto res = b.soundfont ? b.soundfont(rate, path)
                               : std::variant<std::unique_ptr<Instrument>, std::string>(std::string("no SoundFont player"));
        if (auto* err = std::get_if<std::string>(&res)) {
            std::fprintf(stderr, "soundfont: %s\n", err->c_str());
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<Instrument>>(res));
    }
    if (kind == "slicer" && b.slicer) return b.slicer(rate, path);
    return make_instrument(kind, rate);
}

namespace {

// Settles kind and parameters first, then builds the instrument, then the track around it. An
// instrument that cannot be built leaves a null pointer, and the track keeps its clips, lanes,
// effects and kind word.
Track track_from_doc(const TrackDoc& d, const LoadContext& ctx, double bpm) {
    const bool is_audio = d.kind == "audio";
    std::string kind = d.instrument;
    std::vector<NamedValue> params = d.state;
    std::vector<FxSlot> patch_fx;
    std::unique_ptr<Instrument> inst;
    if (!is_audio) {
        // The patch file counts only when no parameter state was saved; otherwise the saved state
        // stands and the file is not opened. For "sf2" the same field names the SoundFont, which
        // is not patch text, so that kind is excluded here.
        if (params.empty() && !d.patch.empty() && kind != "sf2") {
            std::optional<std::string> text = read_text_file(resolve_project_path(d.patch, ctx.base), kMaxPatchFileBytes, nullptr);
            if (text) {
                PatchText patch = parse_patch_text(*text);
                kind = patch.type;
                params = patch.params;
                // The instrument still loads; only a chain past the bound
                // is left out.
                if (auto too_many = patch_fx_count_error(patch))
                    std::fprintf(stderr, "patch %s: %s\n", d.patch.c_str(), too_many->c_str());
                else
                    patch_fx = fx_slots_from_patch(patch.fx, ctx.sample_rate);
            }
        }
        // The branches test `kind` after the patch may have replaced it. A script or sampler
        // without a configuration goes to the plain factory, but one whose builder is unset gets
        // no instrument.
        if (kind == "script" && !d.config.empty()) {
            if (ctx.builders.script) inst = ctx.builders.script(ctx.sample_rate, d.config);
        } else if (kind == "sf2") {
            inst = make_instrument_with_file("sf2", ctx.sample_rate, resolve_project_path(d.patch, ctx.base),
                                             ctx.builders);
        } else if (kind == "sampler" && !d.config.empty()) {
            if (ctx.builders.sampler) inst = ctx.builders.sampler(ctx.sample_rate, d.config, ctx.base);
        } else {
            // An empty kind builds a synth, and the kind word stored on the track below says
            // "synth" to match.
            inst = make_instrument(kind.empty() ? "synth" : kind, ctx.sample_rate);
        }
        if (inst) {
            // The song's tempo before the state: an instrument that builds
            // tempo-fitted audio from its state (the slicer's stretched
            // file) builds it for this song, not for a default tempo.
            inst->set_tempo(bpm);
            OwnedParams owned;
            owned.reserve(params.size());
            for (const auto& [n, v] : params) owned.push_back({n, v});
            inst->set_params(owned);
            if (kind_loads_file(kind) && !d.config.empty())
                inst->command("load", {}, resolve_project_path(d.config, ctx.base));
        }
    }
    Track t = track_new(d.name, is_audio, d.color, std::move(inst));
    t.instrument_kind = (is_audio || !kind.empty()) ? kind : "synth";
    t.patch = d.patch;
    t.level = finite_or_clamp(d.level, 0.8f, 0.0f, 2.0f);
    t.pan = finite_or_clamp(d.pan, 0.0f, -1.0f, 1.0f);
    t.muted = d.muted;
    t.solo = d.solo;
    // A saved chain replaces the patch's chain as a whole; the two are never mixed. The patch's
    // effects are used only when the document lists none.
    t.effects = d.effects.empty() ? std::move(patch_fx) : fx_chain_from_docs(d.effects, ctx.sample_rate, ctx.base);
    for (const AutoDoc& a : d.auto_lanes) t.auto_lanes.push_back(auto_lane_from_doc(a));
    for (const ClipDoc& c : d.clips)
        if (auto clip = clip_from_doc(c, ctx)) t.clips.push_back(std::move(*clip));
    // Unlike the arrangement clips above, a session clip that fails to load must not vanish: scene
    // rows refer to these by position, and dropping one would shift all that follow.
    for (const ClipDoc& c : d.session) {
        if (auto clip = clip_from_doc(c, ctx)) {
            t.session.push_back(std::move(*clip));
            continue;
        }
        // Keeps the launch table's slot numbers valid.
        double len = std::isnan(c.len) ? 1.0 : std::max(c.len, 1.0);
        t.session.push_back(clip_new(c.name + " (missing)", 0.0, len));
    }
    return t;
}

}  // namespace

Project project_from_doc(const ProjectDoc& d, const LoadContext& ctx) {
    Project p = project_new();
    p.name = d.name;
    // A point needs a finite beat of zero or more and a finite tempo, or it is dropped. The clamp
    // turns 1000 into 400 and 0 into 20, which keeps tempo_map_seconds from dividing by zero.
    for (const auto& tp : d.tempo_map) {
        if (!std::isfinite(tp[0]) || tp[0] < 0 || !std::isfinite(tp[1])) continue;
        p.tempo_map.push_back({tp[0], std::clamp(tp[1], 20.0, 400.0)});
    }
    std::stable_sort(p.tempo_map.begin(), p.tempo_map.end(),
                     [](const TempoPoint& a, const TempoPoint& b) { return a.beat < b.beat; });
    // Cut after sorting, so the 5000 points kept are the earliest in the song, not the first in
    // the document.
    if (p.tempo_map.size() > 5000) p.tempo_map.resize(5000);
    p.tempo_bpm = finite_or_clamp(d.tempo_bpm, 120.0, 20.0, 400.0);
    p.limiter = d.limiter;
    p.loop_on = d.loop_on;
    p.session_only = d.session_only;
    p.master_level = finite_or_clamp(d.master_level, 0.9f, 0.0f, 2.0f);
    p.loop_start = std::isfinite(d.loop_start) ? d.loop_start : 0.0;
    // An end at or before the start, or NaN, becomes start + 16: start 8 with end 4 gives 24. The
    // start has to be settled first.
    p.loop_end = d.loop_end > p.loop_start ? d.loop_end : p.loop_start + 16.0;
    p.meta = d.meta;
    p.master_effects = fx_chain_from_docs(d.master_effects, ctx.sample_rate, ctx.base);
    for (const AutoDoc& a : d.master_auto) p.master_auto.push_back(auto_lane_from_doc(a));
    for (const RouteDoc& r : d.routes) p.routes.push_back(route_from_doc(r));
    p.scenes = d.scenes;
    p.slots = d.slots;
    p.performance_launch_quantize_beats = finite_or_clamp(d.performance_launch_quantize_beats, 4.0, 0.0, 64.0);
    p.tracks.reserve(d.tracks.size());
    // The tempo at beat 0: with a base tempo of 120 and map points 90 at beat 0 and 140 at beat
    // 16, instruments are told 90. Without a point at beat 0 the base tempo holds.
    double start_bpm = p.tempo_bpm;
    for (const TempoPoint& tp : p.tempo_map)
        if (tp.beat <= 0) start_bpm = tp.bpm;
    for (const TrackDoc& t : d.tracks) p.tracks.push_back(track_from_doc(t, ctx, start_bpm));
    // Needs all clips and the tempo in place. Its error text is not used, so a failed request does
    // not stop the load.
    project_retime_audio_clips(p);
    // Counted once all tracks are in; tracks are never dropped, so the document's indices still
    // fit. Routes to a track that does not exist, or from a track to itself, go.
    const std::size_t n = p.tracks.size();
    std::vector<Route> kept;
    for (Route& r : p.routes) {
        if (r.from >= n || r.to >= n || r.from == r.to) continue;
        r.amount = finite_or_clamp(r.amount, 0.5f, 0.0f, 4.0f);
        kept.push_back(std::move(r));
    }
    p.routes = std::move(kept);
    if (p.slots.size() > kMaxSceneRows) p.slots.resize(kMaxSceneRows);
    for (auto& row : p.slots) {
        if (row.size() > kMaxSceneEntries) row.resize(kMaxSceneEntries);
        // An entry must name an existing session clip of its own track or it becomes -1, the mark
        // for none. On a track with two session clips, 0 and 1 stay and 2 becomes -1. Testing `t
        // >= n` first guards the track lookup.
        for (std::size_t t = 0; t < row.size(); ++t) {
            std::int32_t& e = row[t];
            if (t >= n || e < 0 || static_cast<std::size_t>(e) >= p.tracks[t].session.size()) e = -1;
        }
    }
    if (p.scenes.size() > kMaxSceneRows) p.scenes.resize(kMaxSceneRows);
    return p;
}

}  // namespace tovu::daw
