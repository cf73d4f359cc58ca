/*
 * Places edits on a chop phrase by rewriting its note lists. run_chop_edit_pass fills one
 * EditContext that the renderers share, then render_chop_edit runs each planned kind in a fixed
 * order. A renderer either changes lead and doubles in place or appends notes and spans to the
 * result; when it can place nothing it returns false and its kind stays out of `applied`. Reverse
 * swell, tape stop and pitch dive record the phrase tail they take in `claimed`, and the latter
 * two test it first, so the order decides which of them gets the tail.
 */
#include "daw/chops/chop_edits.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "daw/chops/chop_finish.h"

namespace tovu::daw::chops {

namespace {

// Pairs of position in the span (0 to 1) and bend in semitones. The pitch holds for the first 35%,
// is 4 down at 70% and an octave down at the end.
const std::vector<ExprPoint> kDive = {{0, 0}, {0.35f, 0}, {0.7f, -4}, {1, -12}};
const std::vector<ExprPoint> kRiser = {{0, 0}, {0.5f, 3}, {0.85f, 8}, {1, 12}};

// Needs a tempo above zero, which run_chop_edit_pass checks before a renderer runs.
double beat_seconds(const PhraseEditParams& p) { return 60.0 / p.tempo; }

ChopSlice slice_of(const Chop& c) { return {c.voiced, c.pitch, c.start_frame, c.end_frame, c.loudness}; }

// The note of chop c with the usual key: 60 unvoiced, else snapped at `start`.
Note chop_note(const EditContext& ctx, const ChopSlice& slice, double start, double length, float velocity,
               std::optional<std::int32_t> key = std::nullopt) {
    const std::int32_t k = key ? *key : (slice.voiced ? snapped_chop_key(ctx, slice.pitch, start) : 60);
    return make_chop_note(slice, start, length, k, velocity, ctx.params->tuning, 0).note;
}

void sort_by_start(std::vector<Note>& notes) {
    // The stable sort keeps notes with equal starts in their earlier order. strong_order is a
    // total order even with NaN, where a plain < would break the rules of the sort.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return std::strong_order(a.start, b.start) < 0; });
}

std::uint32_t frames_u32(double x) {
    // The negated test also sends NaN to 0. Both limits come before the cast because converting an
    // out-of-range double to an integer is undefined.
    if (!(x > 0)) return 0;
    return x >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(x);
}

double half_beats(double seconds, double beat) {
    return std::round(2 * seconds / beat) * 0.5;  // to the half beat, halves away from zero
}

// Ends the phrase with a backward piece of the hook word, at most 2 beats long. With the slicer it
// plays the chop's own frames and marks the note "r"; otherwise it plays a copy that
// chop_slice_positions stored backwards. All checks that can fail come before the lead is changed.
bool chop_edits_reverse_swell(EditContext& ctx, EditPassResult&) {
    const ChopSet& set = *ctx.chops;
    const PhraseEditParams& p = *ctx.params;
    const double L = p.length;
    if (!set.hook_word) return false;
    // A hook word out of range leaves the empty range 0 to 0, so the slicer search finds nothing
    // and the edit is refused.
    std::size_t f = 0, e = 0;
    if (*set.hook_word < set.words.size()) std::tie(f, e) = set.words[*set.hook_word];
    ChopSlice slice;
    if (p.slicer) {
        std::optional<std::size_t> best;
        for (std::size_t c = f; c < e && c < set.chops.size(); ++c) {
            if (chop_clarity_of(set, c) < 0.35f) continue;
            const auto frames = set.chops[c].end_frame - set.chops[c].start_frame;
            // The longest clear chop wins, and >= gives a tie to the later one.
            if (!best || frames >= set.chops[*best].end_frame - set.chops[*best].start_frame) best = c;
        }
        if (!best) return false;
        slice = slice_of(set.chops[*best]);
    } else {
        if (set.reversed.empty()) return false;
        const ReversedChop* best = &set.reversed[0];
        for (const ReversedChop& r : set.reversed)
            if (r.end_frame - r.start_frame >= best->end_frame - best->start_frame) best = &r;
        slice = {best->voiced, best->pitch, best->start_frame, best->end_frame, best->loudness};
    }
    const double rate = std::max<double>(set.sample_rate, 1);
    // Length of the slice in beats: 44100 frames at 44100 Hz and tempo 120 last 1 second, so n is
    // 2.
    const double n = (static_cast<double>(slice.end_frame) - slice.start_frame) / rate / beat_seconds(p);
    const double d = std::min({n, 2.0, L});
    if (d < 0.25) return false;
    // A lead note in the window whose lyric already ends in the "r" flag blocks a second reversal
    // there.
    for (const Note& note : *ctx.lead)
        if (note.start >= L - d - 1e-6 && !note.lyric.empty() && note.lyric.back() == 'r') return false;
    clear_window(*ctx.lead, L - d, L);
    // Frames that do not fit the window. With n = 3, d = 2, tempo 120 and 44100 Hz, one beat too
    // many gives 22050 frames.
    const std::uint32_t x = frames_u32(rate * beat_seconds(p) * (n - d));
    bool flag = false;
    if (p.slicer) {
        if (x > 0) {
            // These frames are still in forward order, so dropping the beginning of the backward
            // sound means cutting the end of the slice. The floor of start + 2 leaves at least one
            // frame after the start moves up by one.
            const std::uint32_t cut = slice.end_frame > x ? slice.end_frame - x : 0;
            slice.end_frame = std::max(cut, slice.start_frame + 2);
            slice.start_frame += 1;
        }
        flag = true;
    } else {
        const std::uint32_t last = slice.end_frame > 0 ? slice.end_frame - 1 : 0;
        // The stored copy is already backwards, so here the start moves instead. The 64-bit sum
        // cannot wrap, and the limit of end - 1 keeps one frame.
        const std::uint64_t moved = std::uint64_t{slice.start_frame} + x;
        slice.start_frame = static_cast<std::uint32_t>(std::min<std::uint64_t>(last, moved));
    }
    Note note = chop_note(ctx, slice, L - d, d, 0.85f);
    if (flag) add_slice_flags(note, "r");
    ctx.lead->push_back(std::move(note));
    ctx.claimed.emplace_back(L - d, L);
    return true;
}

// Bends the lead notes that sound in the last one or two beats down one common curve, like a tape
// slowing, and clears the doubles there.
bool tape_stop(EditContext& ctx, EditPassResult&) {
    const PhraseEditParams& p = *ctx.params;
    const double L = p.length;
    // At tempo 120, 0.8 seconds are 1.6 beats, which round to 1.5. At tempo 60 they are 0.8 beats,
    // which round and clamp to 1.
    double d = std::clamp(half_beats(0.8, beat_seconds(p)), 1.0, 2.0);
    d = std::min(d, L);
    const double a = L - d;
    if (!window_free(ctx.claimed, a, L)) return false;
    // The stop needs a lead note sounding within the first half beat of the window. If there is
    // none, the phrase-end chop is placed across the whole window.
    const bool covered = std::any_of(ctx.lead->begin(), ctx.lead->end(),
                                     [a](const Note& n) { return n.start <= a + 0.5 && n.start + n.len > a; });
    if (!covered) {
        const std::optional<std::size_t> c = phrase_end_chop(*ctx.chops);
        if (!c) return false;
        ctx.lead->push_back(chop_note(ctx, slice_of(ctx.chops->chops[*c]), a, d, 0.85f));
    }
    // Frees the last 40% of the window for a held note: with L = 16 and d = 1.5, starts from 15.4
    // on are removed. A covering note starts at a + 0.5 or earlier, so it survives while d is at
    // least 1.
    std::erase_if(*ctx.lead, [&](const Note& n) { return n.start >= a + 0.6 * d - 1e-6 && n.start < L; });
    clear_window(*ctx.doubles, a, L);
    double latest = -std::numeric_limits<double>::infinity();
    for (const Note& n : *ctx.lead)
        if (n.start < L) latest = std::max(latest, n.start);
    const BendCurve stop = [](double q) {
        q = std::clamp(q, 0.0, 1.0);
        // The speed falls in a straight line to 6%, and log2 turns it into semitones. Halfway the
        // speed is 0.53, about -11; from roughly q = 0.93 the floor of -36 holds.
        return static_cast<float>(std::max(12.0 * std::log2(1.0 - 0.94 * q), -36.0));
    };
    for (Note& n : *ctx.lead) {
        if (!(n.start < L && n.start + n.len > a)) continue;
        // The last note is stretched to the phrase end before it is bent, because span_bend spaces
        // its points by the note's length.
        if (std::abs(n.start - latest) <= 1e-9) n.len = std::max(n.len, L - n.start);
        span_bend(n, a, L, stop);
    }
    ctx.claimed.emplace_back(a, L);
    return true;
}

// Replaces the last 2 beats (below tempo 100) or 4 beats of lead and doubles with one held chop
// that falls along kDive.
bool pitch_dive(EditContext& ctx, EditPassResult&) {
    const PhraseEditParams& p = *ctx.params;
    const ChopSet& set = *ctx.chops;
    const double L = p.length;
    const double d = std::min(p.tempo < 100 ? 2.0 : 4.0, L);
    if (!window_free(ctx.claimed, L - d, L)) return false;
    std::optional<std::size_t> c = phrase_end_chop(set);
    // An unvoiced phrase end is swapped for the best sustained chop, which is voiced whenever one
    // is returned.
    if (!c || !set.chops[*c].voiced) c = best_sustained_chop(set);
    if (!c) return false;
    clear_window(*ctx.lead, L - d, L);
    clear_window(*ctx.doubles, L - d, L);
    const std::int32_t key = snapped_chop_key(ctx, set.chops[*c].pitch, L - d);
    for (Note& n : chop_span_notes(p, set, *c, L - d, d - 0.05, key, 0.85f, kDive, true))
        ctx.lead->push_back(std::move(n));
    ctx.claimed.emplace_back(L - d, L);
    return true;
}

// Adds a rising held chop to `extra` and leaves the lead alone, so it neither tests nor claims a
// window. It ends riser_gap before the phrase end: length 16 with a gap of 1 gives a riser from
// beat 7 to 15.
bool pitch_riser(EditContext& ctx, EditPassResult& result) {
    const PhraseEditParams& p = *ctx.params;
    const ChopSet& set = *ctx.chops;
    const std::optional<std::size_t> c = best_sustained_chop(set);
    if (!c || !set.chops[*c].voiced) return false;
    const double z = p.length - p.riser_gap;
    const double d = std::min(z, p.length >= 16 ? 8.0 : 4.0);
    if (!(d >= 2)) return false;
    const std::int32_t key = snapped_chop_key(ctx, set.chops[*c].pitch, z - d);
    const auto velocity = static_cast<float>(p.level * 0.15 + 0.5);
    for (Note& n : chop_span_notes(p, set, *c, z - d, d, key, velocity, kRiser, false))
        result.extra.push_back(std::move(n));
    return true;
}

bool filter_sweep(EditContext& ctx, EditPassResult& result) {
    const double L = ctx.params->length;
    // Starts the sweep on a multiple of 4 beats so that it covers the last 16 beats or slightly
    // more. L = 22 gives w = 4; a phrase of up to 16 beats is swept whole.
    const double w = 4 * std::floor(std::max(L - 16, 0.0) / 4);
    if (L - w < 4) return false;
    // A sweep with no lead note starting inside it is refused.
    if (std::none_of(ctx.lead->begin(), ctx.lead->end(), [w](const Note& n) { return n.start >= w - 1e-6; }))
        return false;
    result.sweep.emplace_back(w, L);
    return true;
}

// Lays one sustained chop under the phrase in up to four 8-beat segments, snapping the key anew
// for each.
bool vocal_pad(EditContext& ctx, EditPassResult& result) {
    const PhraseEditParams& p = *ctx.params;
    const ChopSet& set = *ctx.chops;
    const std::optional<std::size_t> c = best_sustained_chop(set);
    if (!c || !set.chops[*c].voiced || p.length <= 2) return false;
    for (double pos = 0; pos <= 24; pos += 8) {
        const double len = std::min(p.length - pos, 8.0) - 0.25;
        const std::int32_t key = snapped_chop_key(ctx, set.chops[*c].pitch, pos + 0.01);
        for (Note& n : chop_span_notes(p, set, *c, pos, len, key, 0.42f, {}, false)) result.extra.push_back(std::move(n));
        // Stops when 2 beats or less would remain. Length 18 gives segments at 0 and 8 and none at
        // 16.
        if (pos + 8 >= p.length - 2) break;
    }
    return true;
}

// Silences the last half to one beat, unless a riser gap already exists. It does not consult
// `claimed`, and it runs after the tail edits, so it also trims the notes they placed.
bool air_pocket(EditContext& ctx, EditPassResult& result) {
    const PhraseEditParams& p = *ctx.params;
    const double L = p.length;
    if (L < 4 || p.riser_gap > 0) return false;
    const double d = std::clamp(half_beats(0.3, beat_seconds(p)), 0.5, 1.0);
    clear_window(*ctx.lead, L - d, L);
    clear_window(*ctx.doubles, L - d, L);
    result.pockets.emplace_back(L - d, L);
    return true;
}

// Marks a span for an echo and changes no note. It works on a sorted copy because earlier edits
// append to the lead out of order.
bool echo_throw(EditContext& ctx, EditPassResult& result) {
    const double L = ctx.params->length;
    if (ctx.lead->empty()) return false;
    std::vector<Note> notes = *ctx.lead;
    sort_by_start(notes);
    std::optional<BeatSpan> throw_span;
    for (std::size_t i = notes.size(); i-- > 0;) {
        const Note& n = notes[i];
        // First choice is the latest note starting in the last 4 beats, but not in the final
        // quarter beat. Its echo may run past L.
        if (n.start >= L - 4 && n.start < L - 0.25) {
            throw_span = BeatSpan{n.start, n.start + n.len + 3};
            break;
        }
    }
    if (!throw_span) {
        std::optional<std::size_t> best;
        double best_gap = 0;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const double next = i + 1 < notes.size() ? notes[i + 1].start : L;
            const double gap = next - (notes[i].start + notes[i].len);
            // Otherwise take the note with the longest rest after it, at least 1.5 beats. The
            // strict > keeps the earliest of equal rests.
            if (gap >= 1.5 && (!best || gap > best_gap)) {
                best = i;
                best_gap = gap;
            }
        }
        if (!best) return false;
        const Note& n = notes[*best];
        const double next = *best + 1 < notes.size() ? notes[*best + 1].start : L;
        // The echo ends a quarter beat before the next note: a note at 2 of length 1 with the next
        // at 5 gives 2 to 4.75, not 6.
        throw_span = BeatSpan{n.start, std::min(n.start + n.len + 3, next - 0.25)};
    }
    if (!(throw_span->second > throw_span->first + 0.5)) return false;
    result.echoes.push_back(*throw_span);
    return true;
}

}  // namespace

bool window_free(const std::vector<BeatSpan>& claimed, double s, double e) {
    // The tolerance lets spans touch, so 8 to 12 and 12 to 16 do not collide.
    for (const auto& [cs, ce] : claimed)
        if (s < ce - 1e-6 && e > cs + 1e-6) return false;
    return true;
}

void clear_window(std::vector<Note>& notes, double s, double e) {
    std::erase_if(notes, [&](const Note& n) { return n.start >= s - 1e-6 && n.start < e - 1e-6; });
    // Notes that ring into the window are cut at its start, and one that would last beyond its end
    // does not resume. The 0.03 floor keeps a positive length.
    for (Note& n : notes)
        if (n.start < s - 1e-6 && n.start + n.len > s) n.len = std::max(s - n.start, 0.03);
}

// Replaces the bend with nine points. Their times are relative to the note, but the curve is read
// at the place in the span, so several notes can share one movement: in a span of 12 to 16, a note
// at 14 of length 2 reads the curve from 0.5 to 1.
void span_bend(Note& note, double a, double z, const BendCurve& curve) {
    note.bend.clear();
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        const double pos = std::clamp((note.start + note.len * t - a) / std::max(z - a, 1e-9), 0.0, 1.0);
        note.bend.push_back({static_cast<float>(t), curve(pos)});
    }
}

float template_value(const std::vector<ExprPoint>& pts, double p) {
    if (pts.empty()) return 0;
    if (p <= pts.front().t) return pts.front().v;
    if (p > pts.back().t) return pts.back().v;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (p > pts[i].t) continue;
        const ExprPoint& l = pts[i - 1];
        const ExprPoint& r = pts[i];
        // Two points at one position form a step. Returning the right value avoids dividing by
        // zero.
        if (std::abs(r.t - l.t) <= 1e-9) return r.v;
        return static_cast<float>(l.v + (r.v - l.v) * (p - l.t) / (r.t - l.t));
    }
    return pts.back().v;
}

std::optional<std::size_t> phrase_end_chop(const ChopSet& set) {
    if (set.phrases.empty()) return std::nullopt;
    // Uses the hook phrase, or the first phrase if no hook is set.
    const ChopPhrase& ph = set.phrases[std::min(set.hook_phrase.value_or(0), set.phrases.size() - 1)];
    if (ph.end == 0 || ph.end > set.chops.size()) return std::nullopt;
    const std::size_t c = ph.end - 1;
    const std::size_t w = set.chops[c].word < set.words.size() ? set.words[set.chops[c].word].first : 0;
    // If the last chop is unclear, the search covers the last three chops or the whole last word,
    // whichever reaches further back, but stays in the phrase. With ph.end = 10, a word starting
    // at 8 gives 7 and one starting at 5 gives 5.
    const std::size_t from = std::max(ph.first, std::min(ph.end >= 3 ? ph.end - 3 : 0, w));
    return clear_chop_in(set, from, ph.end, c);
}

std::int32_t snapped_chop_key(const EditContext& ctx, float pitch, double beat) {
    const PhraseEditParams& p = *ctx.params;
    return snap_pitch_to_scale(p.tuning, pitch, scale_pitch_classes(p.tuning, ctx.mode, ctx.tonic_pc, p.chords, beat));
}

void add_slice_flags(Note& note, std::string_view letters) {
    if (note.lyric.empty() || note.lyric.front() != '@') return;
    // Flags sit behind the third colon. A lyric with two colons gains one before the letters; with
    // three, the letters are just appended.
    if (std::count(note.lyric.begin(), note.lyric.end(), ':') < 3) note.lyric += ':';
    note.lyric += letters;
}

// Fills b beats from beat `a` with one chop. A chop long enough, or a set without slicer, gives
// one plain note. A short chop in the slicer gives an optional head note and a body note flagged
// "l". A bad index gives an empty list.
std::vector<Note> chop_span_notes(const PhraseEditParams& p, const ChopSet& set, std::size_t c, double a, double b,
                                  std::int32_t key, float velocity, const std::vector<ExprPoint>& curve, bool head) {
    std::vector<Note> out;
    if (c >= set.chops.size()) return out;
    const Chop& ch = set.chops[c];
    const std::uint32_t s = ch.start_frame, t = ch.end_frame;
    const double r = std::max<double>(set.sample_rate, 1);
    const double beat = 60.0 / p.tempo;
    const std::uint32_t len = t > s ? t - s : 0;
    // The head is the first 30% of the frames and the body ends at 80%: of 10000 frames, 0 to 3000
    // and 3000 to 8000. The product is 64-bit so that long chops do not overflow.
    const std::uint32_t h = static_cast<std::uint32_t>(std::uint64_t{len} * 3 / 10);
    const std::uint32_t t2 = t - len / 5;
    // A body shorter than 0.05 seconds falls back to the plain note.
    const bool stretched = p.slicer && len / r / beat < 0.95 * b && t2 > s + h && (t2 - (s + h)) / r >= 0.05;
    const auto make = [&](std::uint32_t from, std::uint32_t to, double at, double length) {
        return make_chop_note({ch.voiced, ch.pitch, from, to, ch.loudness}, at, length, key, velocity, p.tuning, 0)
            .note;
    };
    const BendCurve along = [&curve](double q) { return template_value(curve, q); };
    if (!stretched) {
        Note n = make(s, t, a, b);
        // The note fills the whole span, so the curve's positions serve as note times unchanged.
        n.bend = curve;
        out.push_back(std::move(n));
        return out;
    }
    const double e = a + b;
    double body = a;
    if (head) {
        const double f = std::max(h / r / beat, 0.05);
        // The head keeps its natural length, and the extra 0.03 beats overlap the start of the
        // body. Both notes are bent over the same span, so the pitch runs on across the join.
        Note n = make(s, s + h, a, 0.03 + f);
        if (!curve.empty()) span_bend(n, a, e, along);
        out.push_back(std::move(n));
        body = a + f;
    }
    Note n = make(s + h, t2, body, std::max(e - body, 0.05));
    add_slice_flags(n, "l");
    if (!curve.empty()) span_bend(n, a, e, along);
    out.push_back(std::move(n));
    return out;
}

bool render_chop_edit(EditContext& ctx, std::uint8_t kind, EditPassResult& result) {
    if (!ctx.params || !ctx.chops || !ctx.lead || !ctx.doubles) return false;
    switch (kind) {
        case 0: return chop_edits_reverse_swell(ctx, result);
        case 1: return tape_stop(ctx, result);
        case 2: return pitch_dive(ctx, result);
        case 3: return pitch_riser(ctx, result);
        case 10: return filter_sweep(ctx, result);
        case 13: return vocal_pad(ctx, result);
        case 17: return air_pocket(ctx, result);
        case 18: return echo_throw(ctx, result);
        case 15: return false;
        default: return render_bar_edit(ctx, kind, result);
    }
}

EditPassResult run_chop_edit_pass(const PhraseEditParams& params, const std::vector<std::uint8_t>& kinds,
                                  std::vector<Note>& lead, std::vector<Note>& doubles) {
    EditPassResult result;
    // Written so that a NaN length or tempo is refused too. An early return leaves lead and
    // doubles as they were, unsorted.
    if (!params.chops || params.chops->chops.empty() || !(params.length >= 1) || !(params.tempo > 0)) return result;
    EditContext ctx;
    ctx.params = &params;
    ctx.chops = params.chops;
    ctx.lead = &lead;
    ctx.doubles = &doubles;
    // Maps a start frame back to its chop index; a reversed copy maps to the chop it was made
    // from.
    for (std::size_t c = 0; c < params.chops->chops.size(); ++c) ctx.frame_map[params.chops->chops[c].start_frame] = c;
    for (const ReversedChop& r : params.chops->reversed) ctx.frame_map[r.start_frame] = r.chop;
    // Bars of 4 beats, rounded up: 17 beats make 5 bars. The limit below keeps the cast within
    // range.
    const double bars = std::ceil(params.length * 0.25);
    ctx.bars = bars >= 1.8e19 ? SIZE_MAX : static_cast<std::size_t>(std::max(0.0, bars));
    ctx.rng = ChopRng(params.seed, 0xED175);
    ctx.mode = params.mode;
    ctx.tonic_pc = params.tonic % 12;
    // This order counts, not the order of `kinds`. Filter sweep and echo throw come last because
    // they read the lead as the other edits left it.
    static constexpr std::uint8_t kOrder[] = {12, 7, 8, 6, 16, 4, 11, 5, 9, 13, 14, 3, 0, 1, 2, 17, 10, 18};
    for (std::uint8_t k : kOrder) {
        if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) continue;
        if (render_chop_edit(ctx, k, result)) result.applied.push_back(k);
    }
    sort_by_start(lead);
    sort_by_start(doubles);
    sort_by_start(result.extra);
    return result;
}

}  // namespace tovu::daw::chops
