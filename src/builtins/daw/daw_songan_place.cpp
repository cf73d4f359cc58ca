/*
 * Places an analysed a-cappella in the project and later turns it down where vocal chops play.
 * Placement needs a reading with a grid in the acapella cache. It fits the audio to the target
 * tempo and key, writes a WAV, then builds one audio track and up to two muted MIDI parts by
 * dispatching ordinary commands, so tracks and clips are known by the indices those commands
 * answer. Ducking finds chops inside the stored sections and swaps the track's volume lane. Direct
 * access to the engine's project sits in short scopes under the state's lock, and no command is
 * dispatched inside them.
 */
#include "builtins/daw/daw_songan_place.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "assist/emotion_arc.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "daw/import/import_helpers.h"
#include "daw/project/audio_load.h"
#include "daw/sampler/time_stretch.h"
#include "feel/arrange_steps.h"
#include "music/keys.h"
#include "music/voicing.h"
#include "songan/acapella_duck.h"
#include "songan/analysis_caches.h"
#include "songan/reference_reading.h"

namespace tovu::runtime {

namespace {

namespace daw_songan_place_fs = std::filesystem;

constexpr std::string_view kLyricFit = "fit:fit:0:0.3:all:1.0:auto";

// A command's answer as an index: a number, else -1.
double index_of(const DawReply& r) {
    // Errors and non-numeric answers collapse to -1, so callers need one test, below zero, for
    // every failure.
    if (r.error || r.value.kind != DawValue::Number) return -1;
    return r.value.number;
}

std::string signed_fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.1f", v);
    return buf;
}

std::string daw_songan_place_fixed0(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Starts are project beats after the anchor is added, so they can be negative until place_part
// filters them.
struct PlacedNote {
    double start = 0;
    double length = 0;
    float velocity = 0;
    std::uint8_t key = 0;
};

// Clamping stops the narrow type from wrapping: key 126 moved by 3 gives 127, not a low note.
std::uint8_t shifted_key(int key, int shift) { return static_cast<std::uint8_t>(std::clamp(key + shift, 0, 127)); }

// One muted MIDI part: its track index, -1 without notes, or the failed
// track command's value.
double place_part(DawState& st, const std::vector<PlacedNote>& all, const std::string& instrument,
                  const std::string& name, const std::string* lyrics) {
    std::vector<PlacedNote> notes;
    // A note that would begin before beat 0 is dropped whole, not trimmed.
    for (const PlacedNote& n : all)
        if (n.start >= 0) notes.push_back(n);
    if (notes.empty()) return -1;
    const double track = index_of(daw_dispatch(st, "daw_track_add", {DawValue::str(instrument), DawValue::str("")}));
    if (track < 0) return track;
    daw_dispatch(st, "daw_track_set_name", {DawValue::num(track), DawValue::str(name)});
    // The clip opens on the four-beat bar of the front note, so notes must arrive in start order
    // or a later one gets a negative offset. With a first start of 9.5 and a last end of 17, the
    // clip starts at 8 and is 4 * ceil(9 / 4) = 12 beats long.
    const double first = 4 * std::floor(notes.front().start / 4);
    double end = first;
    for (const PlacedNote& n : notes) end = std::max(end, n.start + n.length);
    // At least one bar, even when the notes have no length and end where the clip begins.
    const double length = 4 * std::max(std::ceil((end - first) / 4), 1.0);
    const double clip =
        index_of(daw_dispatch(st, "daw_clip_add_midi", {DawValue::num(track), DawValue::num(first), DawValue::num(length)}));
    if (clip < 0) return track;
    // Each note takes seven consecutive numbers, with its start relative to the clip. The reserve
    // above the loop counts on the same seven.
    std::vector<DawValue> flat;
    flat.reserve(notes.size() * 7);
    for (const PlacedNote& n : notes)
        for (double v : {n.start - first, n.length, static_cast<double>(n.key), static_cast<double>(n.velocity), 0.0,
                         0.5, 0.5})
            flat.push_back(DawValue::num(v));
    daw_dispatch(st, "daw_clip_set_notes", {DawValue::num(track), DawValue::num(clip), DawValue::items(std::move(flat))});
    daw_dispatch(st, "daw_clip_set_name", {DawValue::num(track), DawValue::num(clip), DawValue::str(name)});
    // Lyrics are applied to the clip, so its notes must already be set. Text of nothing but white
    // space counts as no lyrics.
    if (lyrics) {
        const auto first_char = lyrics->find_first_not_of(" \t\r\n\f\v");
        if (first_char != std::string::npos)
            daw_dispatch(st, "daw_lyrf_apply", {DawValue::num(track), DawValue::num(clip), DawValue::str(*lyrics),
                                                DawValue::str(std::string(kLyricFit))});
    }
    {
        // Muting writes to the project directly, so it needs the lock and a bounds check on the
        // answered index. Marking the project as edited is left to the caller.
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        const auto t = static_cast<std::size_t>(track);
        if (t < tracks.size()) tracks[t].muted = true;
    }
    return track;
}

std::string stem_of(const std::string& path) {
    const daw_songan_place_fs::path p(path);
    // A path ending in a separator has no file name, and the fixed word keeps the WAV and track
    // names from having a gap.
    if (!p.has_filename()) return "acapella";
    const std::string stem = p.stem().string();
    return stem.empty() ? "acapella" : stem;
}

}  // namespace

std::string acapella_wav_name(std::string_view stem, double tempo, int shift) {
    std::string name(stem);
    std::replace(name.begin(), name.end(), ' ', '_');
    std::string out = "acapella_" + name + "_" + daw_songan_place_fixed0(tempo) + "bpm";
    // Only the plus needs adding, because to_string writes the minus itself: 2 gives "_+2st" and
    // -3 gives "_-3st".
    if (shift != 0) out += "_" + std::string(shift > 0 ? "+" : "") + std::to_string(shift) + "st";
    return out + ".wav";
}

int acapella_key_shift(std::uint8_t from_mode, std::uint8_t from_tonic, std::uint8_t to_mode, std::uint8_t to_tonic) {
    int tonic = from_tonic;
    // Mode 1 is the minor one here: A minor (tonic 9) becomes 9 + 3 = 12, so 0, and needs no shift
    // into C major. The other way, C major becomes 0 + 9 = 9, the tonic of A minor.
    if ((from_mode == 1) != (to_mode == 1)) tonic = (tonic + (from_mode == 1 ? 3 : 9)) % 12;
    // The second modulo brings negative differences into 0..11: from 9 to 2 is -7, which becomes
    // 5. Values of 7 and up then turn into the shorter way down, so 10 becomes -2.
    const int d = ((static_cast<int>(to_tonic) - tonic) % 12 + 12) % 12;
    return d < 7 ? d : d - 12;
}

DawReply acapella_place(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    const auto entry = songan::acapella_cache_get(path);
    // Nothing in the project or on disk has changed yet at this return or at the loading error
    // below; both explain themselves in the status and answer an empty list.
    if (!entry || !entry->grid) {
        st.status = "Acapella: read it first";
        return DawValue::items({});
    }
    const music::AudioTranscription& g = *entry->grid;
    auto loaded = daw::load_audio_source(path);
    if (auto* err = std::get_if<std::string>(&loaded)) {
        st.status = "Acapella: " + *err;
        return DawValue::items({});
    }
    const daw::AudioSourcePtr source = std::get<daw::AudioSourcePtr>(std::move(loaded));

    const double asked_tempo = arg_f64(a, 1);
    // A tempo that is not finite, or is 20 or less, means the recording's own, which makes the
    // ratio 1.
    const double tempo = std::isfinite(asked_tempo) && asked_tempo > 20 ? asked_tempo : g.tempo;
    const music::MusicKey key = music::parse_key_name(arg_str(a, 2)).value_or(g.key);
    const int shift = acapella_key_shift(g.key.mode, g.key.tonic, key.mode, key.tonic);
    // A factor on duration, not speed: 120 bpm placed at 100 gives 1.2, a longer file.
    const double ratio = g.tempo / tempo;
    const auto form = daw::parse_section_layout(arg_str(a, 3));
    // The anchor is the project beat on which the recording's grid origin lands.
    double anchor = 4.0 * g.intro_bars;
    if (!arg_flag(a, 4) && !form.empty()) {
        double song_start = 0;
        // The first section not called "intro" is where singing should begin. If it starts at beat
        // 16 and the first note lies at 5.5, that note's bar is 4 and the anchor is 12, so the
        // note sounds at 17.5.
        for (const auto& [name, start, end] : form)
            if (name != "intro") {
                song_start = start;
                break;
            }
        const double first_note = g.notes.empty() ? 0.0 : 4 * std::floor(g.notes.front().start / 4);
        anchor = song_start - first_note;
    }

    // A tempo difference up to 0.4% is not worth processing on its own, but any key shift sends
    // the audio through the stretcher.
    const std::vector<float> samples = std::fabs(ratio - 1) > 0.004 || shift != 0
                                           ? daw::stretch_and_shift(source->samples(), ratio, shift)
                                           : source->samples();
    const std::uint32_t rate = source->rate();

    const std::string stem = stem_of(path);
    const daw_songan_place_fs::path folder(daw::acapella_samples_dir(st.project_path));
    std::error_code ec;
    // The result is not tested here; the write below is the step that reports a failure.
    daw_songan_place_fs::create_directories(folder, ec);
    const std::string base = acapella_wav_name(stem, tempo, shift);
    daw_songan_place_fs::path file = folder / base;
    // The last four characters are ".wav", which every base name ends in. A failing exists test
    // reads as false and ends the search.
    for (int n = 2; daw_songan_place_fs::exists(file, ec); ++n)
        file = folder / (base.substr(0, base.size() - 4) + "_" + std::to_string(n) + ".wav");
    if (auto err = daw::write_wav_samples(file.string(), samples, rate)) {
        st.status = "Acapella: " + *err;
        return DawValue::items({});
    }
    std::string written = file.string();
    std::replace(written.begin(), written.end(), '\\', '/');

    const double track = index_of(daw_dispatch(st, "daw_track_add", {DawValue::str("audio"), DawValue::str("")}));
    if (track < 0) return DawValue::items({});
    daw_dispatch(st, "daw_track_set_name", {DawValue::num(track), DawValue::str("Acapella · " + stem)});
    const double bpm = g.tempo;
    const double t0 = g.grid_origin;
    // Start a little ahead of the first note to keep its onset, in seconds of the unstretched
    // recording and never before its beginning.
    const double pre = std::max(g.first_note_time - 0.15, 0.0);
    // If that point would fall before project beat 0, cut later, exactly where beat 0 lies. With
    // anchor 0, origin 1.0 s, 120 bpm and pre 0.5 s the beat would be -1, so the cut moves to 1.0
    // s.
    const double cut = anchor + (pre - t0) * bpm / 60 < 0 ? t0 - anchor * 60 / bpm : pre;
    const double start = std::max(anchor + (cut - t0) * bpm / 60, 0.0);
    const double clip = index_of(
        daw_dispatch(st, "daw_clip_add_audio", {DawValue::num(track), DawValue::str(written), DawValue::num(start)}));
    if (clip < 0) return DawValue::items({});
    {
        auto lock = st.lock();
        auto& tracks = st.engine().project.tracks;
        const auto t = static_cast<std::size_t>(track);
        const auto c = static_cast<std::size_t>(clip);
        if (t < tracks.size() && c < tracks[t].clips.size()) {
            daw::Clip& cl = tracks[t].clips[c];
            // Samples are interleaved stereo, hence the half: 96,000 values at 48,000 Hz last one
            // second.
            const double seconds = rate > 0 ? static_cast<double>(samples.size()) * 0.5 / rate : 0.0;
            // The cut was measured in the original recording, so it is scaled to the stretched
            // file: 2 s at ratio 1.2 is 2.4 s in.
            if (cl.audio) cl.audio->offset_s = ratio * cut;
            // What remains of the file after the offset, turned from seconds into beats at the
            // target tempo.
            cl.len = std::max((seconds - ratio * cut) * tempo / 60, 0.25);
            cl.name = "Acapella (" + stem + ")";
        }
    }

    std::vector<PlacedNote> melody;
    // Beats do not depend on tempo, so notes take the anchor and the key shift but not the stretch
    // ratio.
    for (const music::TheoryNote& n : g.notes)
        melody.push_back({n.start + anchor, n.length, static_cast<float>(n.weight), shifted_key(n.key, shift)});
    std::vector<PlacedNote> chords;
    for (const music::TheoryNote& n : music::voice_lead_triads(g.chords, 0.55f).first) {
        const PlacedNote p{n.start + anchor, n.length, static_cast<float>(n.weight), shifted_key(n.key, shift)};
        if (p.start >= 0) chords.push_back(p);
    }
    const std::string lyrics = arg_str(a, 5);
    const double melody_track = place_part(st, melody, "voice", "Acapella", &lyrics);
    const double chord_track = place_part(st, chords, "synth", "Acapella chords (fitted)", nullptr);
    st.edited();

    std::string message = "the acapella on its own track";
    if (std::fabs(ratio - 1) > 0.004)
        message += ", stretched " + signed_fixed1((ratio - 1) * 100) + "% to " + daw_songan_place_fixed0(tempo) + " bpm";
    if (shift != 0)
        message += ", moved " + std::string(shift > 0 ? "+" : "") + std::to_string(shift) + " semitone(s) into " +
                   music::format_key_name(key);
    message += ", its melody (" + std::to_string(g.notes.size()) + " notes) and fitted chords on muted tracks";
    st.status = "AI song: " + message;
    // Either MIDI index is negative when its part had no notes or its track could not be added.
    return DawValue::items({DawValue::num(track), DawValue::num(melody_track), DawValue::num(chord_track),
                            DawValue::str(std::move(message))});
}

DawReply acapella_duck(DawState& st, const DawArgs& a) {
    const std::uint64_t index = arg_usize(a, 0);
    std::vector<std::string> ducked;
    {
        auto lock = st.lock();
        daw::Project& p = st.engine().project;
        std::vector<songan::DuckSection> sections;
        // Only the first "sections" entry counts.
        for (const auto& [k, v] : p.meta)
            if (k == "sections") {
                sections = songan::parse_duck_sections(v);
                break;
            }
        const std::vector<double> chops = songan::collect_chop_beats(p);
        if (chops.empty() || sections.empty()) return DawValue::str("no chops to make room for");
        std::vector<assist::ArcSection> arc_in;
        for (const songan::DuckSection& s : sections) {
            // Section length in four-beat bars, at least one: 14 beats is 3.5 bars and rounds to
            // 4.
            const double bars = std::round((s.end - s.start) / 4);
            arc_in.push_back({s.name, 0.6, static_cast<std::uint32_t>(std::clamp(bars, 1.0, 4294967295.0))});
        }
        const assist::EmotionArc arc = assist::plan_emotion_arc(arc_in, "auto", "pop", {}, 0.5, 1);
        std::vector<songan::AcapellaSection> records;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            songan::AcapellaSection r;
            r.name = sections[i].name;
            // A neutral stand-by feel keeps records and sections the same length if the arc
            // answers fewer feels.
            r.feel = i < arc.feels.size() ? arc.feels[i] : assist::SectionFeel{0.0f, 0.5f, 0.4f, 0.5f, 0.3f, 0.4f};
            records.push_back(std::move(r));
        }
        std::vector<std::uint8_t> keep = songan::acapella_keep_flags(records, true);
        for (std::size_t i = 0; i < sections.size() && i < keep.size(); ++i) {
            // The end is exclusive, so a chop exactly on a boundary belongs to the later section
            // alone.
            const bool chops_here = std::any_of(chops.begin(), chops.end(), [&](double b) {
                return sections[i].start <= b && b < sections[i].end;
            });
            // A section without chops keeps the voice whatever the flags said, since nothing would
            // fill the gap.
            if (!chops_here) keep[i] = 1;
        }
        if (index >= p.tracks.size()) return DawValue::str("");
        for (std::size_t i = 0; i < sections.size() && i < keep.size(); ++i)
            if (!keep[i]) ducked.push_back(sections[i].name);
        if (ducked.empty()) return DawValue::str("the chops play beside the acapella");
        daw::Track& t = p.tracks[static_cast<std::size_t>(index)];
        // The points are built from the track's present level, so this must run before its lanes
        // are touched.
        std::vector<daw::AutoPoint> points = songan::acapella_duck_points(sections, keep, t.level, 0.25);
        feel::drop_vol_lanes(t.auto_lanes);
        t.auto_lanes.push_back({"vol", std::move(points)});
    }
    // Reached only after a lane was written; the early returns above leave the project unchanged
    // and not dirty.
    st.edited();
    std::string names;
    for (std::size_t i = 0; i < ducked.size(); ++i) names += (i ? ", " : "") + ducked[i];
    return DawValue::str("the chops replace the acapella in: " + names + " (it is back after them)");
}

}  // namespace tovu::runtime
