/*
 * Turns written requests and chords into notes in the project's MIDI clips. A prompt is first made
 * into a spec text, which can be summarised for display or passed back to write a part; other
 * commands harmonise a melody, insert one chord or turn notes into an arpeggio. Commands that
 * write check their clip under the engine lock, change its notes there, and mark the project as
 * edited after releasing it. Part writing and harmonising read the clip's analysis before taking
 * the lock, so they look the clip up again inside it. One dispatcher picks the command by name and
 * keeps the shared engine alive while it runs.
 */
#include "builtins/daw/daw_compose_family.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_theory_family.h"
#include "compose/harmony_lines.h"
#include "compose/part_writers.h"
#include "compose/prompt_words.h"
#include "daw/theory/clip_analysis.h"
#include "daw/vocal/vox_take.h"
#include "music/chord_read.h"
#include "music/keys.h"
#include "music/part_role.h"
#include "music/voicing.h"
#include "platform/number_cast.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

// These names must match the comparisons in compose_builtins. A name listed only here would end as
// unknown, and one handled only there would not be announced.
constexpr std::string_view kComposeNames[] = {"daw_th_spec",      "daw_th_spec_summary", "daw_th_generate",
                                              "daw_th_harmonize", "daw_th_harm_summary", "daw_th_insert_chord",
                                              "daw_roll_arp"};
// A marker inside the spec text. th_spec appends it when the spec has no chords of its own, and
// th_generate and th_spec_summary look for the exact same characters.
constexpr std::string_view kProjectHarmony = "harmony=project";
constexpr music::MusicKey kDefaultComposeKey{1, 0};

// The MIDI clip (t, c) of the project, or null; the caller holds the lock.
daw::Clip* composer_midi_clip(DawState& st, std::uint64_t t, std::uint64_t c) {
    daw::Project& p = st.engine().project;
    // The track is tested before its clips are indexed, and the clip before its type. The pointer
    // is good only while the lock is held, as adding a clip can move the others in memory.
    if (t >= p.tracks.size() || c >= p.tracks[t].clips.size() || p.tracks[t].clips[c].is_audio()) return nullptr;
    return &p.tracks[t].clips[c];
}

// The key a part is written in: the song's key when one is set (a part is
// written for the song, and a drum clip or a clip of borrowed chords says
// nothing of it), else the key the clip (t, c) reads in, else C minor.
music::MusicKey composer_key(DawState& st, std::uint64_t t, std::uint64_t c) {
    std::string song;
    {
        // The lock covers only this read and is released before the clip analysis below is asked
        // for.
        auto g = st.lock();
        song = daw::vocal::meta_get(st.engine().project, "song_key").value_or("");
    }
    // An empty or unreadable name, or one that reads as no key, falls through to the clip.
    if (const auto key = music::parse_key_name(song); key && key->present()) return *key;
    const auto an = theory_clip_analysis(st, t, c);
    return an ? an->key : kDefaultComposeKey;
}

// Merges three sources: the prompt's own words, a spec text given as a reply to it, and the part's
// role in a song. The spec is parsed twice, since the role can only be looked up once the kind of
// part is known.
DawReply th_spec(DawState& st, const DawArgs& a) {
    const std::string words = arg_str(a, 0);
    const compose::SpecPairs prompt = compose::read_prompt_words(words);
    compose::SpecPairs reply = compose::parse_part_spec_text(arg_str(a, 1));
    const std::string lowered = text::utf8_to_lower(words);
    const bool asks_prog = lowered.find("progression") != std::string::npos || lowered.find("chords") != std::string::npos;
    const bool asks_key = lowered.find("key") != std::string::npos;
    // The reply may set chords or a key only when the words ask for them. Otherwise the pair is
    // dropped, so the key stays the song's and the chords can come from the project. The words are
    // lowered first, so "Chords" counts too.
    std::erase_if(reply, [&](const auto& p) { return (p.first == "prog" && !asks_prog) || (p.first == "key" && !asks_key); });
    const music::MusicKey key = composer_key(st, arg_usize(a, 3), arg_usize(a, 4));
    // First pass without the role. Only its kind is used, for the role lookup and as the kind
    // passed to the second pass.
    const compose::ComposeSpec first = compose::parse_compose_spec({&reply, &prompt}, key.mode, key.tonic, 0);
    compose::SpecPairs role;
    if (const std::string song = arg_str(a, 2); !song.empty()) {
        role = compose::role_spec_pairs(song, first.kind);
        // The role may shape the part but not its harmony, so its chord and key entries are
        // removed before the merge.
        std::erase_if(role, [](const auto& p) { return p.first == "prog" || p.first == "key" || p.first == "cpb"; });
    }
    const compose::ComposeSpec spec =
        compose::parse_compose_spec({&role, &reply, &prompt}, key.mode, key.tonic, first.kind);
    std::string out = compose::format_spec_text(spec);
    // Without explicit chords, the marker tells th_generate to follow the chords found in the
    // clip.
    if (spec.prog_chords.empty()) out += ";" + std::string(kProjectHarmony);
    return DawValue::str(std::move(out));
}

DawReply th_spec_summary(DawState&, const DawArgs& a) {
    const std::string text = arg_str(a, 0);
    const compose::ComposeSpec spec = compose::parse_spec_text(text, 1, 0, 0);
    std::string summary = compose::spec_summary(spec);
    if (text.find(kProjectHarmony) != std::string::npos) {
        // An empty progression must be skipped, because the piece would then be just " | " and the
        // loop would strip the separators from the whole summary.
        if (!spec.prog.empty()) {
            const std::string piece = " | " + spec.prog;
            // Drops the named progression, as the project's chords are announced in its place.
            // Each erase shortens the text, so the loop ends.
            for (std::size_t at; (at = summary.find(piece)) != std::string::npos;) summary.erase(at, piece.size());
        }
        summary += " | over the project's chords";
    }
    return DawValue::str(std::move(summary));
}

// The analysis chords inside the part's window, laid end to end from 0.
std::vector<music::TimedChord> project_harmony(const std::vector<music::ChordSpan>& chords, double at, double total) {
    std::vector<music::TimedChord> out;
    const double end = at + total;
    for (const music::ChordSpan& c : chords) {
        const double c_end = c.start + c.length;
        // A chord that ends exactly where the window begins, or starts where it ends, is left out.
        if (!(c.start < end && c_end > at)) continue;
        // Cut to the window and shifted to start at 0. With the window at 8, a chord from 6 to 10
        // becomes start 0, length 2. Slivers are raised to a quarter beat.
        out.push_back({std::max(c.start - at, 0.0), std::max(std::min(c_end, end) - std::max(c.start, at), 0.25), c.root,
                       c.quality});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
    // A single chord is not taken as a progression. The empty result leaves the spec without
    // project harmony.
    if (out.size() < 2) return {};
    // Closes gaps and overlaps. Starts of 1, 4 and 12 in a window of 16 become 0, 4 and 12 with
    // lengths 4, 8 and 4, so the part has a chord under each beat.
    out.front().start = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) out[i].length = std::max(out[i + 1].start - out[i].start, 0.25);
    out.back().length = std::max(total - out.back().start, 0.25);
    return out;
}

// Writes a part into a clip from a given beat. A mode of 0 replaces the clip's notes, 1 adds to
// them, and 2 replaces only those starting in the part's window. The reply is the number of notes
// written, or 0 when the clip is missing or audio.
DawReply th_generate(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    const std::string text = arg_str(a, 2);
    double at = has_arg(a, 3) ? arg_f64(a, 3) : 0.0;
    if (!std::isfinite(at) || at < 0) at = 0;
    const double mode = has_arg(a, 4) ? arg_f64(a, 4) : 0.0;
    const auto an = theory_clip_analysis(st, t, c);
    const music::MusicKey key = composer_key(st, t, c);
    compose::ComposeSpec spec = compose::parse_spec_text(text, key.mode, key.tonic, 0);
    // Counts four beats to the bar, so 8 bars cover 32 beats.
    const double span = 4.0 * spec.bars;
    // Needs the marker, a spec without chords and a readable clip. If one is missing, the part is
    // written from the spec alone.
    if (spec.prog_chords.empty() && text.find(kProjectHarmony) != std::string::npos && an)
        spec.harmony = project_harmony(an->chords, at, span);
    // Composed before the lock, so the engine doesn't wait while the part is worked out.
    const std::vector<music::TheoryNote> notes = compose::write_part_notes(spec);
    {
        auto g = st.lock();
        daw::Clip* found = composer_midi_clip(st, t, c);
        if (!found) return DawValue::num(0);
        daw::Clip& clip = *found;
        if (mode < 0.5) {
            clip.notes.clear();
        } else if (mode > 1.5) {
            // Judged by the start alone, so an earlier note that rings into the window stays. The
            // small tolerance lets a note at 15.9999999 count as beat 16, and keeps a note at the
            // window's end out of it.
            std::erase_if(clip.notes, [&](const daw::Note& n) {
                return n.start >= at - 0.000001 && n.start < at + span - 0.000001;
            });
        }
        for (const music::TheoryNote& n : notes) {
            daw::Note note;
            // The writer counts from 0, so notes are shifted to the insert position.
            note.start = n.start + at;
            note.len = n.length;
            note.key = n.key;
            note.vel = static_cast<float>(n.weight);
            clip.notes.push_back(std::move(note));
        }
        // The clip grows to hold the part but never shrinks, even when its old notes were cleared.
        clip.len = std::max(clip.len, at + span);
    }
    st.edited();
    return DawValue::num(static_cast<double>(notes.size()));
}


daw::Note composed_note(double start, double length, std::uint8_t key, double velocity) {
    daw::Note note;
    note.start = start;
    note.len = length;
    note.key = key;
    note.vel = static_cast<float>(velocity);
    return note;
}

DawReply th_harm_summary(DawState&, const DawArgs& a) {
    std::string words;
    // Only text and numbers are read as a request. Other kinds count as an empty one.
    if (has_arg(a, 0) && (a[0].kind == DawValue::Text || a[0].kind == DawValue::Number)) words = arg_str(a, 0);
    return DawValue::str(compose::describe_harmony_request(compose::parse_harmony_request(words)));
}

DawReply th_insert_chord(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    double at = has_arg(a, 2) ? arg_f64(a, 2) : 0.0;
    // Written as a negated test so that NaN fails it too. Infinity passes that test and is caught
    // by the second.
    if (!(at >= 0) || !std::isfinite(at)) at = 0;
    double length = has_arg(a, 3) ? arg_f64(a, 3) : 0.25;
    if (!std::isfinite(length) || length < 0.25) length = 0.25;
    // Wrapped to a byte and then to one octave, so 13 gives 1. The order matters for large values:
    // 261 becomes 5, while 261 taken straight modulo 12 would be 9.
    const auto root = static_cast<std::uint8_t>((arg_usize(a, 4) % 256) % 12);
    // Capped so the cast can't yield a quality above 13.
    const auto quality = static_cast<music::ChordQuality>(std::min<std::uint64_t>(arg_usize(a, 5), 13));
    std::size_t added = 0;
    {
        auto g = st.lock();
        daw::Clip* found = composer_midi_clip(st, t, c);
        if (!found) return DawValue::num(0);
        daw::Clip& clip = *found;
        std::vector<std::uint8_t> previous;
        // Collects the keys sounding just before the chord, for the voicing to stay near. With the
        // chord at 4, a note from 2 to 3.97 counts. One starting at 3.995 belongs to the new
        // chord's own moment and doesn't.
        for (const daw::Note& n : clip.notes)
            if (n.start < at - 0.01 && n.start + n.len > at - 0.05) previous.push_back(n.key);
        for (std::uint8_t key : music::voice_chord_near_previous(root, quality, previous, 48, 76)) {
            // Slightly shorter than asked, so a repeated key gets a gap before the next chord. A
            // length of 4 is stored as 3.88.
            clip.notes.push_back(composed_note(at, length * 0.97, key, 0.8));
            ++added;
        }
    }
    st.edited();
    return DawValue::num(static_cast<double>(added));
}

// Chords read from the notes of every clip of track s that overlaps the
// window; null when the track gives two notes or fewer.
std::optional<std::vector<music::ChordSpan>> track_chords(const daw::Project& p, std::uint64_t s, double cs, double cl) {
    if (s >= p.tracks.size() || p.tracks[s].clips.empty()) return std::nullopt;
    std::vector<music::TheoryNote> kept;
    for (const daw::Clip& clip : p.tracks[s].clips) {
        if (!(clip.start < cs + cl && clip.start + clip.len > cs)) continue;
        for (const music::TheoryNote& n : daw::clip_theory_notes(clip)) {
            if (!(n.start < cs + cl && n.start + n.length > cs)) continue;
            const double start = std::max(n.start - cs, 0.0);
            // Clipped to the window and shifted to start at 0. With cs at 16, a note from 15 to 18
            // becomes start 0, length 2. Very short remains are raised to 0.03 beats.
            kept.push_back({start, std::max(n.start + n.length - cs - start, 0.03), n.weight, n.key});
        }
    }
    if (kept.size() <= 2) return std::nullopt;
    const double d = music::notes_per_onset(kept);
    // Fewer than 1.4 notes per onset means mostly single notes, which are read with other settings
    // than stacked chords. A window shorter than 4 beats is read as 4.
    return music::read_chord_spans(kept, std::clamp(cl, 4.0, music::kMaxTheoryBeats), d < 1.4 ? 4.0 : 2.0,
                                   d < 1.4 ? 1 : 0);
}

// Writes the harmony as a new clip on the target track and leaves the melody untouched. The reply
// is the number of notes, or 0 when there is no melody, target or result, in which case the
// project isn't changed.
DawReply th_harmonize(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    std::vector<std::uint64_t> selection;
    if (has_arg(a, 2) && a[2].kind == DawValue::List)
        for (const DawValue& v : a[2].list)
            if (v.kind == DawValue::Number) selection.push_back(platform::saturate_u64(v.number));
    const double source = has_arg(a, 3) ? arg_f64(a, 3) : 0.0;
    const compose::HarmonyRequest request = compose::parse_harmony_request(has_arg(a, 4) ? arg_str(a, 4) : "");
    const std::uint64_t target = has_arg(a, 5) ? arg_usize(a, 5) : 0;
    // Taken before the lock and used as a snapshot. The clip itself is checked again below because
    // it may be gone by then.
    const auto an = theory_clip_analysis(st, t, c);
    if (!an) return DawValue::num(0);
    std::size_t written = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (t >= p.tracks.size() || c >= p.tracks[t].clips.size()) return DawValue::num(0);
        // Copied as values, because adding a clip to the same track later can move the clips in
        // memory.
        const double cs = p.tracks[t].clips[c].start, cl = p.tracks[t].clips[c].len;
        std::vector<music::TheoryNote> melody;
        // Selected numbers are positions in the analysed notes. No selection means the whole
        // melody, and numbers past the end match nothing.
        for (std::size_t i = 0; i < an->notes.size(); ++i)
            if (selection.empty() || std::find(selection.begin(), selection.end(), i) != selection.end())
                melody.push_back(an->notes[i]);
        if (melody.empty() || target >= p.tracks.size()) return DawValue::num(0);
        std::vector<music::ChordSpan> chords = an->chords;
        // A negative source, or the melody's own track, uses the clip's analysed chords. They also
        // remain when the other track has too few notes to read.
        if (source >= 0 && platform::saturate_u64(source) != t)
            if (auto own = track_chords(p, platform::saturate_u64(source), cs, cl)) chords = std::move(*own);
        std::vector<music::TheoryNote> lines = compose::harmonize_part(melody, chords, an->regions, an->key, request);
        if (lines.empty()) return DawValue::num(0);
        // Stable, so notes that start together keep the order in which the lines were written.
        std::stable_sort(lines.begin(), lines.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
        daw::Clip clip = daw::clip_new("Harmony", cs, cl);
        for (const music::TheoryNote& n : lines) clip.notes.push_back(composed_note(n.start, n.length, n.key, n.weight));
        p.tracks[target].clips.push_back(std::move(clip));
        written = lines.size();
    }
    st.edited();
    return DawValue::num(static_cast<double>(written));
}

// The selected notes are rewritten as the arpeggio of the chords they form:
// they leave the clip and every returned note is appended at its end.
DawReply roll_arp(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    std::vector<std::size_t> selection;
    if (a.size() >= 3 && a[2].kind == DawValue::List)
        for (const DawValue& v : a[2].list)
            if (v.kind == DawValue::Number) selection.push_back(static_cast<std::size_t>(platform::saturate_u64(v.number)));
    // The floor of a sixteenth of a beat keeps the step above zero when the rate text gives
    // nothing usable.
    const double r = std::max(compose::parse_rate_text(arg_str(a, 3)), 0.0625);
    const std::string order = text::utf8_to_lower(arg_str(a, 4));
    const auto octaves = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(arg_usize(a, 5), 1, 4));
    double gate = arg_f64(a, 6);
    // NaN is tested separately because clamp would let it through.
    gate = std::isnan(gate) ? 0.05 : std::clamp(gate, 0.05, 1.5);
    const std::string rhythm = arg_str(a, 7);
    const std::uint64_t seed = arg_usize(a, 8);
    std::size_t written = 0;
    {
        auto g = st.lock();
        daw::Clip* found = composer_midi_clip(st, t, c);
        if (!found) return DawValue::num(0);
        daw::Clip& clip = *found;
        std::vector<std::size_t> picked;
        // No list, or one without numbers, takes the whole clip. A list whose numbers are all past
        // the end picks nothing and so removes nothing.
        if (selection.empty()) {
            for (std::size_t i = 0; i < clip.notes.size(); ++i) picked.push_back(i);
        } else {
            for (std::size_t i : selection)
                if (i < clip.notes.size()) picked.push_back(i);
        }
        std::vector<music::TheoryNote> source;
        // The picked notes are copied out before any are erased, since the arpeggio is built from
        // them.
        for (std::size_t i : picked) {
            const daw::Note& n = clip.notes[i];
            source.push_back({n.start, n.len, static_cast<double>(n.vel), n.key});
        }
        const auto notes = compose::arpeggiate_chords(source, r, order, octaves, gate, rhythm, seed);
        // Sorted and freed of repeats, so no position is erased twice.
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        // Erases from the highest position down. With 1 and 3 picked, removing 3 first leaves 1
        // valid, while the other order would move the note at 3 to 2.
        for (auto it = picked.rbegin(); it != picked.rend(); ++it)
            clip.notes.erase(clip.notes.begin() + static_cast<std::ptrdiff_t>(*it));
        for (const music::TheoryNote& n : notes)
            clip.notes.push_back(composed_note(n.start, n.length, n.key, n.weight));
        written = notes.size();
    }
    st.edited();
    return DawValue::num(static_cast<double>(written));
}

}  // namespace

std::span<const std::string_view> compose_command_names() { return kComposeNames; }

DawReply compose_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // Holds a share of the engine for the whole call, so it can't be destroyed while a command
    // works on it.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    if (name == "daw_th_spec") return th_spec(st, args);
    if (name == "daw_th_spec_summary") return th_spec_summary(st, args);
    if (name == "daw_th_generate") return th_generate(st, args);
    if (name == "daw_th_harmonize") return th_harmonize(st, args);
    if (name == "daw_th_harm_summary") return th_harm_summary(st, args);
    if (name == "daw_th_insert_chord") return th_insert_chord(st, args);
    if (name == "daw_roll_arp") return roll_arp(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
