/*
 * Fills a bundle folder around stems that are already on disk. The main routine works in a fixed
 * order: folders, MIDI files, instrument files, params.json, the DAWproject container, then the
 * read-me. The MIDI and instrument steps each build a list of (track index, relative path) pairs,
 * and params.json looks its file names up in those lists, so it has to come after both. The first
 * step that fails ends the run with its error text, and the files written up to then stay in the
 * folder.
 */
#include "daw/bundle/stems_bundle.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "daw/bundle/bundle_midi.h"
#include "daw/bundle/zip_writer.h"
#include "daw/project/audio_load.h"
#include "daw/project/doc_lists.h"
#include "daw/project/save.h"
#include "json/writer.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {

namespace fs = std::filesystem;

// Works on whole characters, not bytes, so a multi-byte letter is kept or replaced as one unit: "
// Lead: A/B " becomes "Lead_ A_B". The name first goes through utf8_lossy, so the loop decodes the
// converted copy and not the caller's bytes.
std::string sanitize_file_name(std::string_view name) {
    std::string out;
    std::string s = text::utf8_lossy(name);
    std::size_t i = 0;
    while (i < s.size()) {
        // utf8_decode moves `i` past the character, so its start is remembered here to copy the
        // original bytes when it is kept.
        std::size_t at = i;
        char32_t c = text::utf8_decode(s, i);
        if (c == ' ' || c == '-' || c == '_' || text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c))
            out.append(s, at, i - at);
        else
            out.push_back('_');
    }
    std::size_t b = out.find_first_not_of(' ');
    // An empty name or one of spaces alone ends here, before substr would throw on npos. A name
    // such as "///" does not: it has become "___" and is kept.
    if (b == std::string::npos) return "track";
    out = out.substr(b, out.find_last_not_of(' ') - b + 1);
    return out;
}

namespace {

std::string shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The width is a minimum, not a limit: 7 gives "07" and 123 gives "123".
std::string two_digits(std::size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02zu", n);
    return buf;
}

std::string errno_text(int e) { return std::generic_category().message(e); }

// Returns 0 on success, otherwise an error number that callers turn into text with errno_text. The
// text is passed on as raw bytes with its length, so the binary container can go through here as
// well.
int write_text(const fs::path& path, std::string_view text) {
    return platform::write_file_atomic(
        path.string(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The pointer refers into `list`, so it is valid just as long as the list is unchanged. An index
// without an entry gives nullptr, which string_or_null turns into a JSON null.
const std::string* find_entry(const std::vector<std::pair<std::size_t, std::string>>& list, std::size_t i) {
    for (const auto& [idx, path] : list)
        if (idx == i) return &path;
    return nullptr;
}

template <class Objects>
void write_objects(json::Writer& w, const Objects& objects) {
    w.begin_array();
    for (const json::Value& o : objects) {
        w.element();
        json::write(o, w);
    }
    w.end_array();
}

void write_lanes(json::Writer& w, const std::vector<AutoLane>& lanes, double start_beat) {
    std::vector<json::Value> objects;
    auto_lane_bundle_objects(lanes, start_beat, objects);
    write_objects(w, objects);
}

void write_effects(json::Writer& w, const std::vector<FxSlot>& effects) {
    std::vector<json::Value> objects;
    fx_slot_bundle_objects(effects, objects);
    write_objects(w, objects);
}

// Writing null rather than leaving the key out gives every track object the same set of keys.
void string_or_null(json::Writer& w, const std::string* s) {
    if (s) w.string(*s);
    else w.null();
}

}  // namespace

// The keys are written in the order of these calls, so the byte order promised in the header is
// kept by hand. A new key has to go in at its sorted place, in the nested objects too.
std::string bundle_params_json(const Project& p, const std::vector<StemFile>& stems, double start_beat,
                               double end_beat, const std::vector<std::pair<std::size_t, std::string>>& midi_files,
                               const std::vector<std::pair<std::size_t, std::string>>& instrument_files) {
    json::Writer w(json::Layout::Pretty);
    w.begin_object();
    w.key("bpm");
    w.f64(p.tempo_bpm);
    w.key("format");
    w.string("TovuDesk stems bundle 1");
    w.key("master");
    w.begin_object();
    w.key("automation");
    write_lanes(w, p.master_auto, start_beat);
    w.key("effects");
    write_effects(w, p.master_effects);
    w.key("limiter");
    w.boolean(p.limiter);
    w.key("volume");
    w.f64(p.master_level);
    w.end_object();
    w.key("note");
    w.string("Stems are rendered through each track's own effects (not the master chain); volume and pan are "
             "already in the stems unless the stem is dry.");
    w.key("project");
    w.string(p.name);
    // The range is given in beats of the whole song, unlike the tempo map below, whose beats count
    // from the start of the bundle.
    w.key("range_beats");
    w.begin_array();
    w.element();
    w.f64(start_beat);
    w.element();
    w.f64(end_beat);
    w.end_array();
    w.key("routes");
    w.begin_array();
    for (const Route& r : p.routes) {
        w.element();
        w.begin_object();
        w.key("amount");
        w.f64(r.amount);
        w.key("from");
        // Track numbers are written from 1, matching the "index" key of the tracks and the number
        // in front of the MIDI and patch file names.
        w.u64(r.from + 1);
        w.key("keys");
        w.begin_array();
        for (std::uint8_t k : r.keys) {
            w.element();
            w.u64(k);
        }
        w.end_array();
        w.key("kind");
        w.string(route_kind_word(r.kind));
        w.key("to");
        w.u64(r.to + 1);
        w.end_object();
    }
    w.end_array();
    w.key("tempo_map");
    w.begin_array();
    for (const TempoPoint& t : p.tempo_map) {
        w.element();
        w.begin_array();
        w.element();
        // Shifted so that beat 0 is the start of the exported files: with start_beat 16, a tempo
        // point at beat 32 is written as 16, and one at beat 8 as -8.
        w.f64(t.beat - start_beat);
        w.element();
        w.f64(t.bpm);
        w.end_array();
    }
    w.end_array();
    w.key("time_signature");
    w.begin_array();
    w.element();
    w.u64(4);
    w.element();
    w.u64(4);
    w.end_array();
    w.key("tracks");
    w.begin_array();
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const Track& t = p.tracks[i];
        w.element();
        w.begin_object();
        w.key("automation");
        write_lanes(w, t.auto_lanes, start_beat);
        w.key("effects");
        write_effects(w, t.effects);
        w.key("index");
        w.u64(i + 1);
        w.key("instrument");
        w.string(t.instrument_kind);
        w.key("instrument_state");
        w.begin_array();
        // A track without an instrument still gets an empty array. Otherwise each parameter
        // becomes a two-element array of name and value.
        if (t.instrument)
            for (const OwnedParam& op : t.instrument->params_owned()) {
                w.element();
                w.begin_array();
                w.element();
                w.string(op.name);
                w.element();
                w.f64(op.value);
                w.end_array();
            }
        w.end_array();
        w.key("kind");
        w.string(t.is_audio ? "audio" : "instrument");
        w.key("midi");
        string_or_null(w, find_entry(midi_files, i));
        w.key("mute");
        w.boolean(t.muted);
        w.key("name");
        w.string(t.name);
        w.key("pan");
        w.f64(t.pan);
        w.key("patch");
        string_or_null(w, find_entry(instrument_files, i));
        w.key("solo");
        w.boolean(t.solo);
        // This is the path the project itself uses, while "patch" above is the copy inside the
        // bundle. If the font could not be found, "patch" is null and this key still tells which
        // font the track wants.
        w.key("soundfont");
        if (t.instrument_kind == "sf2") w.string(t.patch);
        else w.null();
        w.key("stem");
        // The first stem that names this track is used, and a track without a stem gets null. The
        // pointer passed on refers into `stems`, so nothing is copied.
        auto stem = std::find_if(stems.begin(), stems.end(), [i](const StemFile& s) { return s.track == i; });
        string_or_null(w, stem == stems.end() ? nullptr : &stem->path);
        w.key("volume");
        w.f64(t.level);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

std::string bundle_readme_text(const Project& p, double start_beat, std::size_t stem_count) {
    char bpm[64];
    std::snprintf(bpm, sizeof bpm, "%.2f", p.tempo_bpm);
    std::string changes = p.tempo_map.empty() ? std::string()
                                              : " (with " + std::to_string(p.tempo_map.size()) +
                                                    " tempo changes - see the MIDI tempo track)";
    // The start is mentioned just when the export begins after the song's first beat, for example
    // " (beat 16)".
    std::string beat = start_beat > 0 ? " (beat " + shortest(start_beat) + ")" : std::string();
    std::string s;
    s += p.name + " - stems bundle from TovuDesk\n";
    s += std::string(38, '=') + "\n\n";
    s += "Tempo: " + std::string(bpm) + " BPM, 4/4" + changes + ". Every file starts at the same point" + beat +
         ", so drop them all at bar 1.\n\n";
    s += "audio/            one WAV stem per track (" + std::to_string(stem_count) +
         "), each rendered alone through its own effects (no master chain)\n";
    s += "midi/project.mid  all tracks with the tempo map; midi/NN name.mid one track each (channel 10 = drums)\n";
    s += "instruments/      the SoundFonts the song plays and each synth's Tovu patch (full parameter state)\n";
    s += "params.json       tempo, levels, pans, instrument state, effect chains + parameters, automation, routing\n";
    s += "project.dawproject  open DAWproject file: stems as audio tracks, notes on muted note tracks\n\n";
    s += "FL Studio   Set the tempo, then drag audio/*.wav into the Playlist at bar 1 (or File > Import > MIDI file "
         "for midi/project.mid).\n";
    s += "Ableton     Set the tempo; drag the WAVs into the Arrangement at 1.1.1 and the MIDI files onto MIDI tracks "
         "(Live 12 also reads the tempo from the MIDI file).\n";
    s += "Bitwig      File > Open project.dawproject (or drag the folder's audio and MIDI in).\n";
    s += "Studio One / Cubase 14   File > Open project.dawproject.\n";
    s += "Logic / Reaper / others  Import audio/*.wav at 0:00 and midi/project.mid (type 1, tempo track included).\n\n";
    s += "The DAWproject reader support differs between programs; if one rejects it, the WAV + MIDI route above "
         "always works.\n";
    return s;
}

// The stems must already lie under the folder at their relative paths, because they are read back
// for the container near the end.
BundleOutcome write_stems_bundle(const std::string& folder_text, const Project& p, const std::vector<StemFile>& stems,
                                 double start_beat, double end_beat, double tail_seconds,
                                 std::uint32_t sample_rate) {
    // Both alternatives of BundleOutcome are std::string, so the index has to be named:
    // constructing from a plain string would be ambiguous.
    auto fail = [](std::string t) { return BundleOutcome(std::in_place_index<1>, std::move(t)); };
    const fs::path folder(folder_text);
    // create_directories also makes the bundle folder itself and reports no error for folders that
    // already exist, so a bundle can be written again to the same place.
    for (const char* sub : {"midi", "instruments"}) {
        std::error_code ec;
        fs::create_directories(folder / sub, ec);
        if (ec) return fail((folder / sub).string() + ": " + ec.message());
    }
    // Holds positions in p.tracks, not a fresh count, so file numbers still match the project when
    // audio tracks lie in between.
    std::vector<std::size_t> inst_tracks;
    for (std::size_t i = 0; i < p.tracks.size(); ++i)
        if (!p.tracks[i].is_audio) inst_tracks.push_back(i);

    auto all = write_bundle_midi((folder / "midi" / "project.mid").string(), p, start_beat, inst_tracks, false);
    // The result holds either an error text or a bool; the bool matters just for the single-track
    // files below.
    if (auto* e = std::get_if<std::string>(&all)) return fail(*e);

    std::vector<std::pair<std::size_t, std::string>> midi_files, instrument_files;
    for (std::size_t i : inst_tracks) {
        // Track index 2 named "Bass/Sub" gives "midi/03 Bass_Sub.mid". The number keeps tracks
        // with equal names apart.
        std::string rel = "midi/" + two_digits(i + 1) + " " + sanitize_file_name(p.tracks[i].name) + ".mid";
        std::size_t one[] = {i};
        auto r = write_bundle_midi((folder / rel).string(), p, start_beat, one, true);
        if (auto* e = std::get_if<std::string>(&r)) return fail(*e);
        // On false the track is not listed, so its "midi" key in params.json becomes null and the
        // summary does not count it.
        if (std::get<bool>(r)) midi_files.emplace_back(i, rel);
    }

    std::vector<std::string> copied;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const Track& t = p.tracks[i];
        if (t.is_audio) continue;
        if (t.instrument_kind == "sf2") {
            std::error_code ec;
            // A missing font is not an error: the track is passed over and the bundle goes on. The
            // error_code form keeps is_regular_file from throwing.
            if (t.patch.empty() || !fs::is_regular_file(t.patch, ec)) continue;
            std::string name = fs::path(t.patch).filename().string();
            if (name.empty()) name = "font.sf2";
            // A file name is copied once, and later tracks with that name are listed with the same
            // copy. The instrument count in the summary therefore counts tracks, not files.
            if (std::find(copied.begin(), copied.end(), name) == copied.end()) {
                if (int err = platform::copy_file_errno(t.patch, (folder / "instruments" / name).string()))
                    return fail(t.patch + ": " + std::generic_category().message(err));
                copied.push_back(name);
            }
            instrument_files.emplace_back(i, "instruments/" + name);
        } else if (t.instrument) {
            std::string rel = "instruments/" + two_digits(i + 1) + " " + sanitize_file_name(t.name) + ".tovu";
            if (int e = write_text(folder / rel, track_patch_text(t))) return fail(errno_text(e));
            instrument_files.emplace_back(i, rel);
        }
    }

    std::string params = bundle_params_json(p, stems, start_beat, end_beat, midi_files, instrument_files);
    if (int e = write_text(folder / "params.json", params)) return fail(errno_text(e));

    std::vector<ArchiveEntry> audio;
    for (const StemFile& s : stems) {
        platform::FileReadResult data = platform::read_file(folder / s.path, kMaxAudioFileBytes);
        if (!data.ok()) return fail(s.path + ": " + *data.error);
        // The entry name is the same relative path that the stem list carries, so write_dawproject
        // gets matching names in both arguments.
        audio.push_back({s.path, std::move(data.bytes)});
    }
    std::string container =
        zip_stored(write_dawproject(p, start_beat, end_beat, tail_seconds, sample_rate, stems, audio));
    // Releases the stem bytes before writing, since the container already holds its own copy of
    // them.
    audio.clear();
    if (int e = write_text(folder / "project.dawproject", container)) return fail(errno_text(e));
    if (int e = write_text(folder / "README.txt", bundle_readme_text(p, start_beat, stems.size())))
        return fail(errno_text(e));
    return BundleOutcome(std::in_place_index<0>, std::to_string(stems.size()) + " stems, " +
                                                     std::to_string(midi_files.size()) + " MIDI files, " +
                                                     std::to_string(instrument_files.size()) + " instruments");
}

}  // namespace tovu::daw
