/*
 * Turns a project's tracks into slicer instruments and keeps those instruments told of the tempo,
 * the harmony and their own notes. Requests reach an instrument as flat lists of numbers through
 * slicer_command, and the replies come back the same way to be unpacked into notes. Project data
 * is read or changed under the engine lock in short blocks, with the lock dropped between them, so
 * a track index is checked again after each gap. A small table under a lock of its own holds the
 * revision each track was last synced at. Building a chop kit ends with a sync, since the new
 * instrument has to be sent the timeline and notes that go with it.
 */
#include "builtins/daw/slicer_tracks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <compare>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "daw/analysis/audio_onsets.h"
#include "daw/chops/chop_kit.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/slicer/chord_timeline.h"
#include "daw/slicer/slicer_audio_cache.h"
#include "daw/slicer/slicer_presets.h"
#include "daw/slicer/tovu_slicer.h"
#include "daw/theory/clip_analysis.h"
#include "platform/number_cast.h"
#include "seqhelp/point_list_steps.h"

namespace tovu::runtime {
namespace {

// Guards sync_table only. Nothing here takes it while holding the engine lock, so the two locks
// have no order to keep; a change that nests them has to choose one.
std::mutex& sync_lock() {
    static std::mutex m;
    return m;
}

// Track index to the revision of its last sync; entries follow positions,
// not tracks, so a moved track at worst syncs once more or once less.
std::map<std::uint64_t, std::uint64_t>& sync_table() {
    static std::map<std::uint64_t, std::uint64_t> table;
    return table;
}

// An empty string counts as blank. The cast is needed because isspace is undefined for negative
// char values, which the bytes of non-ASCII lyrics can be.
bool slicer_tracks_blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// Digits after an optional "+", fitting 64 bits; 0 for anything else.
std::uint64_t reference_number(std::string_view s) {
    // A single plus is dropped, so "+3" gives 3, while "++3", "3a", "-3" and a number too large
    // for 64 bits all give 0.
    if (s.starts_with('+')) s.remove_prefix(1);
    std::uint64_t v = 0;
    if (s.empty()) return 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && end == s.data() + s.size() ? v : 0;
}

std::vector<music::TheoryNote> track_notes(const daw::Track& t) {
    std::vector<music::TheoryNote> out;
    for (const daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        const auto notes = daw::clip_theory_notes(c);
        out.insert(out.end(), notes.begin(), notes.end());
    }
    return out;
}

// A track counts as sung when a clip has lyric text or a note has a lyric that isn't blank. Note
// lyrics beginning with '@' don't count, so a track with only those still feeds the harmony.
bool sings(const daw::Track& t) {
    for (const daw::Clip& c : t.clips) {
        if (!slicer_tracks_blank(c.lyric_text)) return true;
        for (const daw::Note& n : c.notes)
            if (!slicer_tracks_blank(n.lyric) && !n.lyric.starts_with('@')) return true;
    }
    return false;
}

// The notes of the tracks that carry the song's harmony, leaving out
// `track`, audio, muted, drum, slicer and effect tracks and sung parts.
std::vector<music::TheoryNote> harmony_notes(const daw::Project& p, std::uint64_t track) {
    std::vector<music::TheoryNote> out;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const daw::Track& o = p.tracks[i];
        const std::string& kind = o.instrument_kind;
        if (i == track || o.is_audio || o.muted || kind == "drums" || kind == "slicer" || kind == "cinema" || sings(o))
            continue;
        const auto notes = track_notes(o);
        out.insert(out.end(), notes.begin(), notes.end());
    }
    return out;
}

// Packs the spans for the "timeline" command: the span count, then start, end, key number and
// pitch-class mask for each span. No spans gives the single number 0.
std::vector<double> timeline_numbers(const std::vector<daw::SlicerChordSpan>& spans) {
    std::vector<double> out = {static_cast<double>(spans.size())};
    for (const daw::SlicerChordSpan& s : spans) {
        std::uint32_t mask = 0;
        // One bit per pitch class, so repeated classes collapse: classes 0, 4 and 7 give 1 + 16 +
        // 128 = 145.
        for (std::uint8_t c : s.classes) mask |= 1u << (c % 12);
        out.push_back(s.start);
        // An end beyond 1e12 stands for a span with no end and is sent as -1.
        out.push_back(s.end > 1e12 ? -1.0 : s.end);
        // Quality 0 maps to 0..11 and quality 1 to 12..23, so root 9 with quality 1 is sent as 21.
        // Any other quality has no key and is sent as -1.
        out.push_back(s.quality > 1 ? -1.0 : static_cast<double>(s.root % 12 + (s.quality == 1 ? 12 : 0)));
        out.push_back(mask);
    }
    return out;
}

// Reads start, length, key and velocity in fours; one to three numbers left over at the end are
// ignored.
std::vector<daw::Note> notes_from_quadruples(std::span<const double> v) {
    std::vector<daw::Note> notes;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        daw::Note n;
        n.start = v[i];
        n.len = v[i + 1];
        // NaN is replaced before the clamp, because clamp would let it through and converting it
        // to an integer is undefined. Fractions are cut, so 60.9 becomes key 60.
        n.key = static_cast<std::uint8_t>(std::trunc(std::clamp(std::isnan(v[i + 2]) ? 0.0 : v[i + 2], 0.0, 127.0)));
        n.vel = static_cast<float>(v[i + 3]);
        n.pan = 0;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        notes.push_back(std::move(n));
    }
    return notes;
}

}  // namespace

// Runs the command with the engine lock held, so the instrument can't be replaced halfway. The
// callers here let go of their own lock first. An empty result may mean that the track is out of
// range, is no slicer or has no instrument, as well as an empty reply.
std::vector<double> slicer_command(DawState& st, std::uint64_t track, std::string_view command,
                                   std::span<const double> numbers, std::string_view text) {
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    if (track >= tracks.size() || tracks[track].instrument_kind != "slicer" || !tracks[track].instrument) return {};
    return tracks[track].instrument->command(command, numbers, text);
}

std::optional<std::uint64_t> add_slicer_track(DawState& st, const std::string& path, const std::string& name) {
    const DawReply r = daw_dispatch(st, "daw_track_add", {DawValue::str("slicer"), DawValue::str("")});
    // Written as a negated comparison so that a NaN index is refused along with negative ones.
    if (r.error || r.value.kind != DawValue::Number || !(r.value.number >= 0)) return std::nullopt;
    const std::uint64_t n = platform::saturate_u64(std::trunc(r.value.number));
    {
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        // The number shown counts from one: an unnamed track at index 2 becomes "Slicer 3", and
        // the name "Break" becomes "Break (slicer)".
        if (n < tracks.size()) tracks[n].name = name.empty() ? "Slicer " + std::to_string(n + 1) : name + " (slicer)";
    }
    if (!path.empty()) slicer_command(st, n, "open", {}, path);
    return n;
}

// Asks the slicer for a phrase and appends it to the track as a new clip, returning that clip's
// index within the track. The project stays unchanged when the reply holds no complete note or the
// track has gone by the time the clip is ready.
std::optional<std::uint64_t> roll_slicer_clip(DawState& st, std::uint64_t track, std::uint64_t kind,
                                              std::uint64_t seed, double start, double length,
                                              const std::string& name) {
    double bpm;
    {
        auto g = st.lock();
        bpm = st.engine().project.tempo_bpm;
    }
    const double ask[] = {bpm, static_cast<double>(kind), static_cast<double>(seed)};
    const std::vector<double> reply = slicer_command(st, track, "roll", ask, "");
    if (reply.size() < 4) return std::nullopt;
    std::vector<daw::Note> notes = notes_from_quadruples(reply);
    double len = length;
    // Zero, negative and NaN lengths all mean "fit the notes": the last note end is rounded up to
    // a multiple of 4, at least 4. An end of 5.5 gives 8, and an end of exactly 8 stays 8.
    if (!(len > 0)) {
        double end = 0;
        for (const daw::Note& n : notes)
            if (!std::isnan(n.start + n.len)) end = std::max(end, n.start + n.len);
        len = std::max(4.0, std::ceil(end / 4) * 4);
    }
    daw::Clip clip = daw::clip_new(name, start, len);
    clip.notes = std::move(notes);
    auto g = st.lock();
    auto& tracks = st.engine().project.tracks;
    if (track >= tracks.size()) return std::nullopt;
    tracks[track].clips.push_back(std::move(clip));
    return tracks[track].clips.size() - 1;
}

// Copies what it needs under the lock, works out the chord timeline without it, then sends
// "timeline" followed by "sync" and returns both replies joined in that order. A track that is no
// slicer gives nullopt and leaves the revision table alone.
std::optional<std::vector<double>> sync_slicer_track(DawState& st, std::uint64_t revision, std::uint64_t track) {
    std::vector<double> sync;
    std::vector<music::TheoryNote> reference;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (track >= p.tracks.size() || p.tracks[track].instrument_kind != "slicer") return std::nullopt;
        const daw::Track& t = p.tracks[track];
        // The instrument's "ref" counts tracks from one, so 3 reads the track at index 2. Zero,
        // which also stands for unreadable text or a missing instrument, takes the harmony of the
        // whole song instead. A number past the last track leaves the reference empty.
        const std::uint64_t k = t.instrument ? reference_number(t.instrument->query("ref")) : 0;
        if (k >= 1) {
            if (k - 1 < p.tracks.size()) reference = track_notes(p.tracks[k - 1]);
        } else {
            reference = harmony_notes(p, track);
        }
        // The "sync" message is the tempo followed by a start and key pair for each of the
        // slicer's own notes.
        sync.push_back(p.tempo_bpm);
        for (const music::TheoryNote& n : track_notes(t)) {
            sync.push_back(n.start);
            sync.push_back(n.key);
        }
    }
    // The harmony is read off the copied notes, so the render thread never
    // waits for it.
    const std::vector<double> timeline = timeline_numbers(daw::build_chord_timeline(reference, 4.0));
    std::vector<double> out = slicer_command(st, track, "timeline", timeline, "");
    const std::vector<double> synced = slicer_command(st, track, "sync", sync, "");
    out.insert(out.end(), synced.begin(), synced.end());
    {
        const std::lock_guard<std::mutex> hold(sync_lock());
        // Stores the revision the caller passed in, which slicer_synced_at later compares for
        // equality.
        sync_table()[track] = revision;
    }
    return out;
}

// Leaves early when the project has no slicer. Otherwise it offers every index to
// sync_slicer_track, which turns down the other kinds and any index that has gone since the count
// was taken.
void sync_all_slicers(DawState& st, std::uint64_t revision) {
    std::size_t count = 0;
    {
        auto g = st.lock();
        const auto& tracks = st.engine().project.tracks;
        if (std::none_of(tracks.begin(), tracks.end(), [](const daw::Track& t) { return t.instrument_kind == "slicer"; }))
            return;
        count = tracks.size();
    }
    for (std::size_t i = 0; i < count; ++i) sync_slicer_track(st, revision, i);
}

// A track with no entry counts as not synced, and so does one synced at any other revision, even a
// later one.
bool slicer_synced_at(std::uint64_t track, std::uint64_t revision) {
    const std::lock_guard<std::mutex> hold(sync_lock());
    const auto it = sync_table().find(track);
    return it != sync_table().end() && it->second == revision;
}

// Adds one slicer track and places the same phrase before each kept target, so that the phrase
// ends on the target. Returns the preset, the track and the phrase's length before rounding, or
// nullopt when there are no targets or no track could be added.
std::optional<McShouts> add_mc_shouts(DawState& st, std::span<const double> targets, bool shouts) {
    if (targets.empty()) return std::nullopt;
    double bpm;
    {
        auto g = st.lock();
        bpm = st.engine().project.tempo_bpm;
    }
    // The tempo comes first: from 135 to 165, both included, the roll preset is used whatever
    // `shouts` says. At 120 the flag decides.
    const std::string preset = bpm >= 135 && bpm <= 165 ? "Trap Yo Roll" : (shouts ? "Hype MC Shouts" : "Hype MC Clean");
    const auto track = add_slicer_track(st, "", "");
    if (!track) return std::nullopt;
    {
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        if (*track < tracks.size()) {
            daw::Track& t = tracks[*track];
            t.name = "Hype Shout (" + preset + ")";
            t.level *= 0.8f;
            // Loaded before the "roll" request below, so the phrase is asked of the instrument
            // with this preset in place.
            if (t.instrument) t.instrument->load_preset(preset);
        }
    }
    const double ask[] = {bpm, 0, 0};
    const std::vector<daw::Note> phrase = notes_from_quadruples(slicer_command(st, *track, "roll", ask, ""));
    double w = 0;
    for (const daw::Note& n : phrase) w = std::max(w, n.start + n.len);
    // A phrase ending at 5 gets a clip of length 8; one without notes still gets 4.
    const double length = std::max(4.0, 4 * std::ceil(w / 4));

    std::vector<double> sorted(targets.begin(), targets.end());
    // strong_order ranks NaN too; a plain less-than would break the ordering std::sort relies on
    // if a target were NaN.
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    std::vector<double> kept = std::move(sorted);
    seqhelp::times_apart(kept, seqhelp::kShoutSpacing);
    {
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        if (*track < tracks.size()) {
            for (double m : kept) {
                // The clip ends on its target, except that it can't start before 0. With length 8
                // and a target at 32 it starts at 24.
                daw::Clip clip = daw::clip_new("hype", std::max(m - length, 0.0), length);
                for (daw::Note n : phrase) {
                    // Pushes the phrase to the end of its clip: with w = 5 and length 8 each note
                    // moves by 3, so the last one stops at the clip's end. The loop copies each
                    // note, which leaves `phrase` unshifted for the next target.
                    n.start += std::max(length - w, 0.0);
                    clip.notes.push_back(std::move(n));
                }
                tracks[*track].clips.push_back(std::move(clip));
            }
        }
    }
    return McShouts{preset, *track, w};
}

namespace {

// The harmony's spans as key regions for the kit's tuning; a span without a
// key of its own takes the song's.
std::vector<daw::chops::SnapRegion> kit_regions(const std::vector<daw::SlicerChordSpan>& spans, music::MusicKey key) {
    std::vector<daw::chops::SnapRegion> out;
    for (const daw::SlicerChordSpan& s : spans) {
        daw::chops::SnapRegion r;
        r.start = s.start;
        r.end = s.end;
        r.key = s.quality < 2 ? music::MusicKey{s.quality, static_cast<std::uint8_t>(s.root % 12)} : key;
        r.pitches = s.classes;
        out.push_back(std::move(r));
    }
    // With no spans, the song's key covers all time as a single region. With no key either, the
    // list stays empty.
    if (out.empty() && key.present())
        out.push_back({std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), key, {}});
    return out;
}

}  // namespace

// Gives each listed track a slicer holding slices cut from the audio at `path` and rewrites its
// notes to the keys that play them. The audio is fetched before any track is touched, so a failed
// load changes nothing and returns the counts as they began.
ChopKitCounts build_chop_kit_track(DawState& st, std::span<const std::uint64_t> tracks, const std::string& path,
                                   const ChopKitTrackOptions& options, std::uint64_t mode) {
    ChopKitCounts counts;
    auto got = daw::slicer_audio_for(daw::resolve_sample_path(path));
    const auto* audio = std::get_if<daw::SlicerAudio>(&got);
    if (!audio || !audio->buffer) return counts;
    const std::vector<float> mono = daw::mono_mixdown(*audio->buffer, 2);
    // Capped before narrowing, since a bare cast would wrap: 256 would turn into 0, where the cap
    // makes it 2.
    const auto pitch_mode = static_cast<std::uint8_t>(std::min<std::uint64_t>(mode, 2));
    const auto params = daw::chops::chop_kit_params(pitch_mode);
    float rate = 48000;
    {
        auto g = st.lock();
        auto& list = st.engine().project.tracks;
        // All listed tracks are marked before any is planned. harmony_notes skips slicers, so none
        // of them feeds the harmony another one is tuned to.
        for (std::uint64_t t : tracks)
            if (t < list.size()) list[t].instrument_kind = "slicer";
        rate = st.engine().sample_rate;
    }
    // Each track's notes are copied, planned without the engine lock (pitch
    // detection is slow) and written back; a track listed twice sees what
    // the first pass left.
    for (std::uint64_t t : tracks) {
        std::vector<std::pair<double, daw::Note>> pairs;
        std::vector<music::TheoryNote> harmony;
        {
            auto g = st.lock();
            const daw::Project& p = st.engine().project;
            if (t >= p.tracks.size()) continue;
            harmony = harmony_notes(p, t);
            for (const daw::Clip& c : p.tracks[t].clips) {
                if (c.is_audio()) continue;
                // Starts are moved from clip time to song time, to match the regions. The order of
                // these pairs, clip by clip without audio clips, is what the write-back below
                // counts on.
                for (const daw::Note& n : c.notes) pairs.emplace_back(c.start + n.start, n);
            }
        }
        const auto regions = kit_regions(daw::build_chord_timeline(harmony, 4.0), options.key);
        const daw::chops::ChopKit kit =
            daw::chops::build_chop_kit(pairs, options.slice_map, mono, audio->rate, regions, pitch_mode, 36);
        std::unique_ptr<daw::Instrument> slicer = daw::slicer_with_slices(rate, path, kit.slots, params);
        auto g = st.lock();
        auto& list = st.engine().project.tracks;
        if (t >= list.size()) continue;
        // Runs on across clips and counts dropped notes too, in step with the order of `pairs`. If
        // the first clip has 3 notes, the second clip's first note reads note_keys[3]. Resetting
        // it per clip or skipping a count would give notes the wrong keys.
        std::size_t k = 0;
        for (daw::Clip& c : list[t].clips) {
            if (c.is_audio()) continue;
            std::vector<daw::Note> kept;
            for (daw::Note& n : c.notes) {
                const std::size_t i = k++;
                // Notes the kit gave no key are dropped from the clip, as are any beyond the
                // number that was planned.
                if (i >= kit.note_keys.size() || !kit.note_keys[i].first) continue;
                n.key = kit.note_keys[i].second;
                kept.push_back(std::move(n));
            }
            counts.kept += kept.size();
            c.notes = std::move(kept);
        }
        counts.slices += kit.slots.size();
        counts.shared += kit.remapped;
        // Swapped in under the same lock hold as the new keys, so nobody holding the engine lock
        // meets the new notes with the old instrument.
        list[t].instrument = std::move(slicer);
    }
    // Done once all tracks are written, so a slicer whose "ref" names another listed track reads
    // that track's finished notes.
    for (std::uint64_t t : tracks) sync_slicer_track(st, st.revision, t);
    return counts;
}

}  // namespace tovu::runtime
