// Arrangement clip commands: add, duplicate, split, trim, move between
// tracks, remove, and the timing and audio settings of a clip. Each holds
// the engine lock from the lookup to the last write, so the render side
// never sees a half-edited clip.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "daw/engine/engine.h"
#include "daw/project/model.h"

namespace tovu::runtime {

namespace {

// Shortest clip, in beats, that adding, setting a length or trimming the left edge will produce. A
// loop length below it is stored as 0.
constexpr double kMinClipLen = 0.25;
// A split must fall more than this many beats inside both edges, so neither half comes out almost
// empty.
constexpr double kSplitMargin = 0.01;
// Beats closer than this count as equal, which absorbs rounding in the left trim.
constexpr double kSameEdge = 1e-9;

// Seconds per beat of an audio clip's material: its own tempo when warped,
// else the project's. Splits and left trims move the offset by this rule.
double seconds_per_beat(const daw::AudioClipContent& a, double project_bpm) {
    // The warp value is itself a tempo: 120 gives 0.5 seconds per beat whatever the project plays
    // at, while an unwarped clip in a project at 100 gives 0.6.
    return a.warp > 1.0f ? 60.0 / a.warp : 60.0 / project_bpm;
}

// A negative start becomes beat 0 and a short length becomes 0.25. The reply is the new clip's
// index, always the last on its track, or -1 for an unknown track.
DawReply clip_add_midi(DawState& st, const DawArgs& a) {
    const double start = std::max(arg_f64(a, 1), 0.0);
    const double len = std::max(arg_f64(a, 2), kMinClipLen);
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        if (!t) return DawValue::num(-1);
        t->clips.push_back(daw::clip_new("Pattern", start, len));
        index = t->clips.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

DawReply clip_count(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Track* t = track_at(st.engine().project, a);
    return DawValue::num(t ? static_cast<double>(t->clips.size()) : 0);
}

// Track from argument 0, clip from argument 1. The caller must hold the lock and drop the pointer
// before the clip list grows or shrinks.
daw::Clip* clip_arg(DawState& st, const DawArgs& a) {
    daw::Track* t = track_at(st.engine().project, a);
    return t ? arg_clip_at(a, t->clips) : nullptr;
}

DawReply clip_name(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Clip* c = clip_arg(st, a);
    return DawValue::str(c ? c->name : std::string());
}

DawReply clip_set_name(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        if (daw::Clip* c = clip_arg(st, a)) c->name = arg_str(a, 2);
    }
    st.edited();
    return DawValue::none();
}

// One getter for all keys. An unknown key, a missing clip and an audio key asked of a note clip
// all read as 0, so a caller that must tell them apart asks for audio or the clip count first.
DawReply clip_get(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 2);
    auto g = st.lock();
    const daw::Clip* c = clip_arg(st, a);
    if (!c) return DawValue::num(0);
    // Null for a note clip; the audio keys below test it before reading.
    const daw::AudioClipContent* au = c->audio ? &*c->audio : nullptr;
    double v = 0;
    if (key == "len") v = c->len;
    else if (key == "end") v = c->start + c->len;
    else if (key == "start") v = c->start;
    else if (key == "loop") v = c->loop_len;
    else if (key == "audio") v = au ? 1 : 0;
    else if (key == "notes") v = au ? 0 : static_cast<double>(c->notes.size());
    else if (au && key == "gain") v = au->gain;
    else if (au && key == "pitch") v = au->pitch;
    else if (au && key == "warp") v = au->warp;
    else if (au && key == "offset") v = au->offset_s;
    else if (au && key == "seconds" && au->source && au->source->rate() > 0)
        v = static_cast<double>(au->source->frames()) / au->source->rate();
    return DawValue::num(v);
}

// Values are forced into range, not refused, and an unknown key or an audio key on a note clip
// writes nothing. Audio clips are retimed under the same lock, after the write, so the retiming
// works from the new settings.
DawReply clip_set(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 2);
    const double v = arg_f64(a, 3);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (daw::Clip* c = clip_arg(st, a)) {
            daw::AudioClipContent* au = c->audio ? &*c->audio : nullptr;
            // Settings below 0.25 differ by key: a length of 0.1 becomes 0.25, but a loop length
            // of 0.1 becomes 0. Warp works like the loop: 15 is stored as 0, which
            // seconds_per_beat reads as unwarped, and 500 is stored as 400.
            if (key == "len") c->len = std::max(v, kMinClipLen);
            else if (key == "loop") c->loop_len = v < kMinClipLen ? 0 : v;
            else if (key == "start") c->start = std::max(v, 0.0);
            else if (au && key == "gain") au->gain = static_cast<float>(std::clamp(v, 0.0, 4.0));
            else if (au && key == "pitch") au->pitch = static_cast<float>(std::clamp(v, -24.0, 24.0));
            else if (au && key == "warp") au->warp = v < 20 ? 0.0f : static_cast<float>(std::min(v, 400.0));
            else if (au && key == "offset") au->offset_s = std::max(v, 0.0);
        }
        (void)daw::project_retime_audio_clips(p);
    }
    st.edited();
    return DawValue::none();
}

DawReply clip_dup(DawState& st, const DawArgs& a) {
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        const daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr;
        if (!c) return DawValue::num(-1);
        // The copy is complete before the list grows, since push_back may move the clips and leave
        // c dangling.
        daw::Clip copy = *c;
        copy.start = std::max(arg_f64(a, 2), 0.0);
        t->clips.push_back(std::move(copy));
        index = t->clips.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

// The left half keeps the clip's index and the right half goes to the end of the track, its index
// being the reply. A clip at 4 with length 8 split at 6 gives 4 to 6 and 6 to 12. A beat on or
// near an edge gives -1 and changes nothing.
DawReply clip_split(DawState& st, const DawArgs& a) {
    const double beat = arg_f64(a, 2);
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr;
        if (!c) return DawValue::num(-1);
        const double s = c->start, l = c->len;
        if (beat <= s + kSplitMargin || beat >= s + l - kSplitMargin) return DawValue::num(-1);
        const double d = beat - s;
        // Both halves start as full copies, so name, loop and other settings carry over. The
        // original stays intact as the source of the notes until the left half is written back.
        daw::Clip left = *c, right = *c;
        left.len = d;
        right.start = beat;
        right.len = l - d;
        right.name = c->name + " b";
        if (c->audio) {
            // The right half must start later in the material by the time the left half lasts: 2
            // beats at a warp of 120 add 1 second.
            right.audio->offset_s += d * seconds_per_beat(*c->audio, st.engine().project.tempo_bpm);
        } else {
            left.notes.clear();
            right.notes.clear();
            // Note starts are relative to the clip. With d at 2, a note at 1 of length 3 crosses
            // the cut: the left half keeps its first beat, the right half asks for the part from 1
            // to 3. A note starting exactly at the cut goes only right, one ending exactly there
            // only left.
            for (const daw::Note& n : c->notes) {
                if (n.start < d) {
                    daw::Note k = n;
                    if (k.start + k.len > d) daw::note_trim(k, 0.0, d - k.start);
                    left.notes.push_back(std::move(k));
                }
                if (n.start + n.len > d) {
                    daw::Note k = n;
                    k.start -= d;
                    if (k.start < 0) daw::note_trim(k, -k.start, k.len);
                    right.notes.push_back(std::move(k));
                }
            }
        }
        *c = std::move(left);
        // Has to follow the write through c above: growing the list may move the clips, after
        // which c points nowhere.
        t->clips.push_back(std::move(right));
        index = t->clips.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

// Moves the left edge while the right edge and the material under the clip stay where they are on
// the timeline. Returns 0, without reporting an edit, when the clip is missing or the edge would
// not move.
DawReply clip_trim_left(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        const double bpm = st.engine().project.tempo_bpm;
        daw::Clip* c = clip_arg(st, a);
        if (!c) return DawValue::num(0);
        const double end = c->start + c->len;
        // For a clip from 4 to 8 the new start may be anything from 0 to 7.75. The inner max keeps
        // the upper bound from going below the lower one, which std::clamp does not allow.
        double ns = std::clamp(arg_f64(a, 2), 0.0, std::max(end - kMinClipLen, 0.0));
        if (c->audio) {
            daw::AudioClipContent& au = *c->audio;
            const double spb = seconds_per_beat(au, bpm);
            // The clip cannot be pulled out past the beginning of its material: with 0.5 seconds
            // of offset at 0.5 seconds per beat, a clip at beat 4 can go back to 3 and no further.
            ns = std::max(ns, c->start - au.offset_s / spb);
            const double d = ns - c->start;
            if (std::fabs(d) < kSameEdge) return DawValue::num(0);
            // A negative d gives offset back. The floor catches a tiny negative result from
            // rounding when the clip is extended right to the start of its material.
            au.offset_s = std::max(au.offset_s + spb * d, 0.0);
        } else {
            const double d = ns - c->start;
            if (std::fabs(d) < kSameEdge) return DawValue::num(0);
            // Shifts the notes against the edge so they keep their place in the song: when the
            // edge goes from 4 to 5, a note at 2 becomes 1, and both are beat 6.
            for (daw::Note& n : c->notes) n.start -= d;
            if (d > 0) {
                // Notes that end at or before the new edge are dropped first, so the trimming
                // below meets only notes that cross it and have a part left to keep.
                std::erase_if(c->notes, [](const daw::Note& n) { return n.start + n.len <= kSameEdge; });
                for (daw::Note& n : c->notes) {
                    if (n.start < 0) daw::note_trim(n, -n.start, n.len);
                }
            }
        }
        // The start is written last because d was measured from the old one; the length follows
        // from the fixed right edge.
        c->start = ns;
        c->len = end - ns;
    }
    st.edited();
    return DawValue::num(1);
}

// Clips behind the removed one move down by one index, as with any erase from the list.
DawReply clip_remove(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        const std::uint64_t track = arg_usize(a, 0);
        daw::Track* t = track_at(e.project, a);
        // The take writes into its clip by index: it is closed before the
        // clips after the removed one shift down.
        if (track < e.project.tracks.size()) daw::engine_end_take_on_track(e, static_cast<std::size_t>(track));
        if (t && arg_clip_at(a, t->clips)) {
            t->clips.erase(t->clips.begin() + static_cast<std::ptrdiff_t>(arg_usize(a, 1)));
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply clip_to_track(DawState& st, const DawArgs& a) {
    const std::uint64_t from = arg_usize(a, 0), to = arg_usize(a, 2), clip = arg_usize(a, 1);
    // Source and target must differ for the move below, so the same track is answered at once with
    // the unchanged index and no edit.
    if (from == to) return DawValue::num(static_cast<double>(clip));
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        auto& tracks = e.project.tracks;
        if (from >= tracks.size() || to >= tracks.size() || clip >= tracks[from].clips.size())
            return DawValue::num(-1);
        daw::Track& src = tracks[from];
        daw::Track& dst = tracks[to];
        // Audio clips go only to audio tracks and note clips only to the others; a mismatch gives
        // -1 before anything is changed.
        if (src.clips[clip].is_audio() != dst.is_audio) return DawValue::num(-1);
        // Closed before the erase shifts the source track's clips, for the same reason as in
        // clip_remove.
        daw::engine_end_take_on_track(e, static_cast<std::size_t>(from));
        // The tracks are different, so growing the target's list cannot disturb the source's.
        // Moving clip 1 of 3 to a track with 2 clips returns 2, and the source's old clip 2
        // becomes its clip 1.
        dst.clips.push_back(std::move(src.clips[clip]));
        src.clips.erase(src.clips.begin() + static_cast<std::ptrdiff_t>(clip));
        index = dst.clips.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

const DawCommand kDawCommandsClipCommands[] = {
    {"daw_clip_add_midi", clip_add_midi},
    {"daw_clip_count", clip_count},
    {"daw_clip_name", clip_name},
    {"daw_clip_set_name", clip_set_name},
    {"daw_clip_get", clip_get},
    {"daw_clip_set", clip_set},
    {"daw_clip_dup", clip_dup},
    {"daw_clip_split", clip_split},
    {"daw_clip_trim_left", clip_trim_left},
    {"daw_clip_remove", clip_remove},
    {"daw_clip_to_track", clip_to_track},
};

}  // namespace

// Hands out the static table, which outlives any caller.
std::span<const DawCommand> daw_clip_commands() { return kDawCommandsClipCommands; }

}  // namespace tovu::runtime
