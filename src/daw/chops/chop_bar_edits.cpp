// The edits that work inside a phrase on chosen bars or notes. Each one
// decides first and changes the notes only once it knows it will place the
// edit, so a refused kind leaves the phrase as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <functional>
#include <optional>

#include "daw/chops/chop_edits.h"
#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_inserts.h"
#include "daw/sampler/sampler.h"
#include "seqhelp/chop_gesture_selectors.h"
#include "seqhelp/span_steps.h"

namespace tovu::daw::chops {
namespace {

// Rewrites chosen four-beat bars of a phrase: render_bar_edit maps a kind number to one edit,
// which looks for bars that fit its pattern and reports whether it placed anything. Edits that
// replace or reshape a window of the lead check it against ctx.claimed and then add it there, so
// an edit run earlier keeps its beats and the order of calls changes the result. The glide
// respects claimed windows but claims none itself. The chipmunk, gate and ear candy edits leave
// the lead alone and put their notes in result.extra, without looking at the claims.
constexpr double kBarEps = 1e-6;

// A bar selector: the bar number and the phrase length in beats; each tests
// its own pattern and that the bar ends inside the phrase.
using BarRule = std::function<bool(std::uint64_t, double)>;

// Bars whose rule holds, backwards for an odd number of earlier phrases.
std::vector<std::size_t> bar_list(const EditContext& ctx, const BarRule& rule) {
    std::vector<std::size_t> out;
    // The rules get the length in beats, and the scan stops at the first bar that runs past it,
    // since later bars end later still.
    const double L = ctx.params->length;
    for (std::size_t b = 0; b < ctx.bars; ++b) {
        if (!seqhelp::bar_ends_inside(b, L)) break;
        if (rule(b, L)) out.push_back(b);
    }
    // Many callers take the first free bar, so the reversal moves the edit around between phrases:
    // candidates 1 and 5 are tried as 5, 1 after one earlier phrase.
    if (ctx.params->earlier % 2 == 1) std::reverse(out.begin(), out.end());
    return out;
}

// The fallback is tried when no bar fits the first rule. It is not tried when bars fit but are
// already claimed, because claims are checked later by the callers. A null fallback means none.
std::vector<std::size_t> bar_candidates(const EditContext& ctx, const BarRule& first, const BarRule& fallback) {
    std::vector<std::size_t> out = bar_list(ctx, first);
    if (out.empty() && fallback) out = bar_list(ctx, fallback);
    return out;
}

// Looks the frame up in the map first, which answers for exact entries, and otherwise scans for
// the chop that contains it.
std::optional<std::size_t> chop_of_frame(const EditContext& ctx, std::uint32_t frame) {
    const std::vector<Chop>& chops = ctx.chops->chops;
    std::optional<std::size_t> found;
    if (const auto it = ctx.frame_map.find(frame); it != ctx.frame_map.end()) {
        found = it->second;
    } else {
        // The end frame is exclusive, so a frame on the border of two adjoining chops belongs to
        // the later one. Where chops overlap, the lowest index wins.
        for (std::size_t c = 0; c < chops.size(); ++c)
            if (chops[c].start_frame <= frame && frame < chops[c].end_frame) {
                found = c;
                break;
            }
    }
    // The map could hold an index beyond the chop list; callers index the list with the result
    // unchecked, so such an entry has to become none here.
    if (found && *found >= chops.size()) return std::nullopt;
    return found;
}

// The voiced chop a note plays, or none.
std::optional<std::size_t> voiced_chop_of(const EditContext& ctx, const Note& note) {
    const std::optional<SampleRef> ref = parse_sample_ref(note.lyric);
    if (!ref) return std::nullopt;
    const std::optional<std::size_t> c = chop_of_frame(ctx, ref->start);
    if (!c || !ctx.chops->chops[*c].voiced) return std::nullopt;
    return c;
}

std::optional<float> chop_note_pitch(const EditContext& ctx, const Note& note) {
    const std::optional<std::size_t> c = voiced_chop_of(ctx, note);
    if (!c) return std::nullopt;
    // The lyric can be dereferenced without a test because voiced_chop_of has just parsed the same
    // text successfully.
    const float cents = parse_sample_ref(note.lyric)->detune;
    return ctx.chops->chops[*c].pitch + (static_cast<float>(note.key) - 60.0f) + cents / 100.0f;
}

// Picks the chop with the best mix of score and clarity, favouring those of a quarter second or
// less. Returns none if every chop is too unclear, or unvoiced when voiced_only is set.
std::optional<std::size_t> short_chop_pick(const ChopSet& set, bool voiced_only) {
    std::optional<std::size_t> best;
    double best_value = 0;
    // Keeps the division below defined when the set has a sample rate of zero.
    const double rate = std::max<double>(set.sample_rate, 1);
    for (std::size_t c = 0; c < set.chops.size(); ++c) {
        const Chop& ch = set.chops[c];
        const float clarity = chop_clarity_of(set, c);
        if (clarity < 0.3f || (voiced_only && !ch.voiced)) continue;
        const double seconds = (static_cast<double>(ch.end_frame) - ch.start_frame) / rate;
        // With score 0.5 and clarity 0.8, a 0.2 s chop gets 0.8 * 0.8 * 1.2 = 0.768 and a 0.4 s
        // chop 0.448. The added 0.3 lets a chop with score zero still compete on clarity.
        const double value = (ch.score + 0.3) * clarity * (seconds <= 0.25 ? 1.2 : 0.7);
        // An equal value replaces the earlier find, so ties go to the later chop.
        if (!best || value >= best_value) {
            best = c;
            best_value = value;
        }
    }
    return best;
}

// The empty test comes first because back() on an empty string is undefined.
bool ends_with_letter(const std::string& s, char c) { return !s.empty() && s.back() == c; }

ChopSlice bar_slice_of(const Chop& c) { return {c.voiced, c.pitch, c.start_frame, c.end_frame, c.loudness}; }

Note bar_chop_note(const EditContext& ctx, const ChopSlice& slice, double start, double length, std::int32_t key,
                   float velocity) {
    return make_chop_note(slice, start, length, key, velocity, ctx.params->tuning, 0).note;
}

// An unvoiced slice has no pitch to fit to the scale, so it stays at 60, the key that shifts are
// counted from.
std::int32_t usual_key(const EditContext& ctx, const ChopSlice& slice, double start) {
    return slice.voiced ? snapped_chop_key(ctx, slice.pitch, start) : 60;
}

// Clamping before the addition keeps the result at or below 127, the top MIDI key. Keys above 115
// therefore rise by less than an octave: 120 becomes 127.
std::uint8_t raised_octave(std::uint8_t key) { return static_cast<std::uint8_t>(std::min<int>(key, 115) + 12); }

// Indices of the lead notes starting in [from - eps, to).
std::vector<std::size_t> lead_between(const EditContext& ctx, double from, double to) {
    // The indices are in list order, not time order, and go stale once notes are removed from the
    // lead. Callers that clear the window must copy the notes first.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < ctx.lead->size(); ++i) {
        const double s = (*ctx.lead)[i].start;
        if (seqhelp::starts_in_window(s, from, to)) out.push_back(i);
    }
    return out;
}

// Both lists are cleared together, otherwise doubles would go on sounding above lead notes that
// are gone.
void clear_both(EditContext& ctx, double s, double e) {
    clear_window(*ctx.lead, s, e);
    clear_window(*ctx.doubles, s, e);
}

// Lifts the voiced lead notes in the first beat of one bar by an octave. A bar whose first beat is
// claimed or has no voiced note is passed over for the next candidate.
bool octave_jump(EditContext& ctx) {
    const auto bars = bar_candidates(ctx, seqhelp::edit_bars_6_of_8, seqhelp::edit_bars_2_of_4);
    for (std::size_t b : bars) {
        const double w = 4.0 * static_cast<double>(b);
        if (!window_free(ctx.claimed, w, w + 1)) continue;
        std::vector<std::size_t> picked;
        for (std::size_t i : lead_between(ctx, w, w + 1))
            if (chop_note_pitch(ctx, (*ctx.lead)[i])) picked.push_back(i);
        if (picked.empty()) continue;
        for (std::size_t i : picked) (*ctx.lead)[i].key = raised_octave((*ctx.lead)[i].key);
        // The doubles here were placed against the old keys, so they are dropped rather than left
        // below or on top of the raised notes.
        clear_window(*ctx.doubles, w, w + 1);
        ctx.claimed.emplace_back(w, w + 1);
        return true;
    }
    return false;
}

// Layers quiet copies, an octave up, over the first two beats of at most two bars. The limit
// counts candidate bars tried, so a bar without usable notes still uses up one of the two.
bool chipmunk_double(EditContext& ctx, EditPassResult& result) {
    const auto bars = bar_candidates(ctx, seqhelp::edit_bars_0_of_4_after_first, seqhelp::edit_bars_0_of_4);
    bool made = false;
    for (std::size_t k = 0; k < bars.size() && k < 2; ++k) {
        const double w = 4.0 * static_cast<double>(bars[k]);
        for (std::size_t i : lead_between(ctx, w, w + 2)) {
            const Note& n = (*ctx.lead)[i];
            if (ends_with_letter(n.lyric, 'l') || !voiced_chop_of(ctx, n)) continue;
            Note d = n;
            d.key = raised_octave(n.key);
            // The copy gets 55% of the note's velocity with a floor of 0.1: 0.8 gives 0.44, while
            // 0.15 gives 0.1.
            d.vel = std::max(n.vel * 0.55f, 0.1f);
            d.pan = 0.2f;
            d.bend.clear();
            result.extra.push_back(std::move(d));
            made = true;
        }
    }
    return made;
}

bool decaying_stutter(EditContext& ctx) {
    const PhraseEditParams& p = *ctx.params;
    std::optional<std::size_t> last;
    // With a lead-in, the index of the final bar is handed to the selectors. The zero test stops
    // the unsigned subtraction from wrapping.
    if (p.lead_in) last = ctx.bars == 0 ? 0 : ctx.bars - 1;
    const auto bars = bar_candidates(
        ctx, [last](std::uint64_t b, double L) { return seqhelp::edit_bars_7_of_8_free(b, L, last); },
        [last](std::uint64_t b, double L) { return seqhelp::edit_bars_3_of_4_free(b, L, last); });
    double step = chop_style_profile(p.genre).grid;
    // A style without a grid of its own falls back to quarter-beat steps.
    if (!(step > 0)) step = 0.25;
    const std::optional<std::size_t> chop = phrase_end_chop(*ctx.chops);
    // Both refusals come before the first clear_both, so the phrase is still untouched at this
    // point.
    if (bars.empty() || !chop) return false;
    for (std::size_t b : bars) {
        // The stutter fills the fourth beat of the bar.
        const double w = 4.0 * static_cast<double>(b) + 3;
        if (!window_free(ctx.claimed, w, w + 1) || w + 1 > p.length + kBarEps) continue;
        clear_both(ctx, w, w + 1);
        const ChopSlice slice = bar_slice_of(ctx.chops->chops[*chop]);
        // The number of hits that fill one beat: a step of 0.25 gives 4.
        const auto n = static_cast<int>(std::lround(1.0 / step));
        for (int j = 0; j < n; ++j) {
            const double at = w + j * step;
            // Hits get shorter as they go: with four hits the factors are 0.9, 0.75, 0.6 and 0.45
            // of a step.
            const double len = step * std::max(0.9 - 0.6 * j / n, 0.3);
            // Each hit has 78% of the velocity before it: 0.95, 0.74, 0.58, 0.45. The floor of
            // 0.18 takes over from the eighth hit.
            const auto vel = static_cast<float>(std::max(0.95 * std::pow(0.78, j), 0.18));
            ctx.lead->push_back(bar_chop_note(ctx, slice, at, len, usual_key(ctx, slice, at), vel));
        }
        ctx.claimed.emplace_back(w, w + 1);
        return true;
    }
    return false;
}

// Returns the notes by value so that they outlive the clearing of the window they came from.
std::vector<Note> copies_between(const EditContext& ctx, double from, double to) {
    std::vector<Note> out;
    for (std::size_t i : lead_between(ctx, from, to)) out.push_back((*ctx.lead)[i]);
    return out;
}

// Stretches four beats of lead over eight, replacing what was in the second four. Phrases of eight
// bars or more use beat 16; those of four to seven use beat 8, and not in the first phrase.
bool half_time(EditContext& ctx) {
    const PhraseEditParams& p = *ctx.params;
    double w;
    if (ctx.bars >= 8) w = 16;
    else if (ctx.bars >= 4 && p.earlier > 0) w = 8;
    else return false;
    if (w + 8 > p.length + kBarEps || !window_free(ctx.claimed, w, w + 8)) return false;
    std::vector<Note> copies = copies_between(ctx, w, w + 4);
    if (copies.size() < 2) return false;
    clear_both(ctx, w, w + 8);
    for (Note& n : copies) {
        n.start = w + (n.start - w) * 2;
        // Length doubles, but is held to two beats and to the end of the window. A note 3.5 beats
        // in with length 1.5 moves to beat 7 and gets min(3, 2, 1) = 1.
        n.len = std::min({n.len * 2, 2.0, w + 8 - n.start});
        n.bend.clear();
        ctx.lead->push_back(std::move(n));
    }
    ctx.claimed.emplace_back(w, w + 8);
    return true;
}

// Squeezes the second to last bar into two beats and plays it twice. With eight bars the window
// starts at beat 24.
bool double_time(EditContext& ctx) {
    const PhraseEditParams& p = *ctx.params;
    if (ctx.bars < 3) return false;
    const double w = (static_cast<double>(ctx.bars) - 2) * 4;
    if (w + 4 > p.length + kBarEps || !window_free(ctx.claimed, w, w + 4)) return false;
    const std::vector<Note> copies = copies_between(ctx, w, w + 4);
    if (copies.size() < 2) return false;
    clear_both(ctx, w, w + 4);
    // Each copy lands once per half: a note 3 beats into the bar is heard at 1.5 and again at 3.5.
    for (double offset : {0.0, 2.0})
        for (Note n : copies) {
            n.start = w + offset + (n.start - w) * 0.5;
            n.len = std::max(n.len * 0.5, 0.06);
            n.bend.clear();
            ctx.lead->push_back(std::move(n));
        }
    ctx.claimed.emplace_back(w, w + 4);
    return true;
}

// One bar of on and off steps, a quarter beat each.
constexpr std::array<std::array<std::uint8_t, 16>, 3> kGatePatterns = {{
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0},
    {1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1},
    {1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1},
}};

// Chops a sustained voiced slice into a two-bar rhythm. It needs the slicer setting and at least
// two bars.
bool trance_gate(EditContext& ctx, EditPassResult& result) {
    const PhraseEditParams& p = *ctx.params;
    const std::optional<std::size_t> c = best_sustained_chop(*ctx.chops);
    if (!c || !ctx.chops->chops[*c].voiced || ctx.bars < 2 || !p.slicer) return false;
    // Starts about halfway on an even bar: 8 bars give bar 4, 5 bars give bar 2, and 2 or 3 bars
    // give bar 0.
    const double w = 4.0 * static_cast<double>(std::min(ctx.bars - 2, 2 * (ctx.bars / 4)));
    if (w + 8 > p.length + kBarEps) return false;
    // Adding the number of earlier phrases moves to another pattern from one phrase to the next
    // under the same seed.
    const auto& pattern = kGatePatterns[(p.seed + p.earlier) % 3];
    const Chop& ch = ctx.chops->chops[*c];
    const std::uint32_t span = ch.end_frame > ch.start_frame ? ch.end_frame - ch.start_frame : 0;
    // Uses the middle of the chop, dropping the first 30% and last 20%: frames 10000 to 11000
    // become 10300 to 10800. The product is taken in 64 bits because three times a long span can
    // exceed 32.
    const ChopSlice slice{1, ch.pitch, static_cast<std::uint32_t>(ch.start_frame + std::uint64_t{span} * 3 / 10),
                          ch.end_frame - span / 5, ch.loudness};
    const double base = p.level * 0.25 + 0.8;
    for (int k = 0; k < 32; ++k) {
        if (!pattern[k % 16]) continue;
        const double at = w + 0.25 * k;
        // Steps on the beat are louder: at level 0.5 the base is 0.925, giving 0.67 on the beat
        // and 0.54 elsewhere.
        const auto vel = static_cast<float>(std::min(base * (k % 4 == 0 ? 0.72 : 0.58), 1.0));
        Note n = bar_chop_note(ctx, slice, at, 0.18, snapped_chop_key(ctx, ch.pitch, at), vel);
        add_slice_flags(n, "l");
        result.extra.push_back(std::move(n));
    }
    return true;
}

// Makes up to four notes slide in from the pitch of the note before them. Works through sorted
// indices, since other edits append to the lead out of time order.
bool glide_phrase(EditContext& ctx) {
    std::vector<std::size_t> order(ctx.lead->size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::strong_order((*ctx.lead)[a].start, (*ctx.lead)[b].start) < 0;
    });
    int glides = 0;
    bool rest = false;
    for (std::size_t k = 1; k < order.size() && glides < 4; ++k) {
        const Note& p = (*ctx.lead)[order[k - 1]];
        Note& q = (*ctx.lead)[order[k]];
        if (!window_free(ctx.claimed, q.start, q.start + q.len)) continue;
        const double bar = std::floor(q.start / 4);
        // Limits glides to even-numbered bars, counting from 0.
        if (std::fmod(std::abs(bar), 2.0) != 0) continue;
        const std::optional<float> pp = chop_note_pitch(ctx, p), qp = chop_note_pitch(ctx, q);
        if (!pp || !qp || q.len < 0.5) continue;
        const float delta = *pp - *qp;
        // Accepts jumps from about one semitone to about seven, with a tenth of slack for detuned
        // chops. The negated form also rejects a NaN.
        if (!(std::abs(delta) >= 0.9f && std::abs(delta) <= 7.1f)) continue;
        // The previous note must be long enough to be heard as the origin and end no more than
        // 0.75 beats before this one. An existing bend is kept.
        if (p.len < 0.25 || q.start - (p.start + p.len) > 0.75 || !q.bend.empty()) continue;
        if (ends_with_letter(q.lyric, 'l')) continue;
        // After a glide, the next note that would qualify is left straight, so glides don't follow
        // each other directly.
        if (rest) {
            rest = false;
            continue;
        }
        // The slide lasts a quarter beat, as a fraction of the note, held between 0.08 and 0.3:
        // length 1 gives 0.25, length 0.5 is cut to 0.3 and length 4 is raised to 0.08.
        const auto at = static_cast<float>(std::min(std::max(0.25 / q.len, 0.08), 0.3));
        // Starts at the previous note's pitch and falls or rises to this note's own.
        q.bend = {{0.0f, delta}, {at, 0.0f}};
        ++glides;
        rest = true;
    }
    return glides > 0;
}

// Scale steps away from the centre note, repeated every eight notes.
constexpr int kFlipWalk[8] = {0, 1, 2, 1, 0, -1, 0, 2};

// Onsets in quarter beats within one bar, ascending, so 6 means beat 1.5. sample_flip relies on
// the order to measure the gap to the next onset.
std::vector<std::uint8_t> flip_rhythm(std::uint8_t genre) {
    switch (genre) {
        case 0: return {2, 3, 6, 7, 10, 11, 14};
        case 1: return {0, 2, 3, 6, 8, 10, 11, 14};
        case 2: return {0, 3, 6, 10, 12};
        default: return {0, 3, 6, 8, 11, 14};
    }
}

// Replaces one bar with a new melody made from chops of different words. The window and the pool
// are settled before anything is cleared.
bool sample_flip(EditContext& ctx) {
    const PhraseEditParams& p = *ctx.params;
    const ChopSet& set = *ctx.chops;
    const auto bars = bar_candidates(ctx, seqhelp::edit_bars_5_of_8, seqhelp::edit_bars_1_of_4);
    std::optional<double> w;
    for (std::size_t b : bars)
        if (window_free(ctx.claimed, 4.0 * b, 4.0 * b + 4)) {
            w = 4.0 * static_cast<double>(b);
            break;
        }
    if (!w) return false;
    std::vector<std::size_t> pool;
    for (std::size_t word = 0; word < set.words.size(); ++word) {
        // The hook word is left out of the pool. Each other word gives at most its best-scoring
        // voiced, clear chop, the later one on a tie.
        if (set.hook_word && *set.hook_word == word) continue;
        std::optional<std::size_t> best;
        for (std::size_t c = set.words[word].first; c < set.words[word].second && c < set.chops.size(); ++c) {
            const Chop& ch = set.chops[c];
            if (!ch.voiced || chop_clarity_of(set, c) < 0.5f || ch.score < 0.45f) continue;
            if (!best || ch.score >= set.chops[*best].score) best = c;
        }
        if (best) pool.push_back(*best);
    }
    if (pool.size() < 3) return false;
    if (pool.size() >= 7) {
        std::vector<std::size_t> thin;
        // Takes six entries spread evenly over the pool: from nine, indices 0, 1, 3, 4, 6 and 7.
        for (std::size_t i = 0; i < 6; ++i) thin.push_back(pool[i * pool.size() / 6]);
        pool = std::move(thin);
    }
    const std::vector<std::uint8_t> rhythm = flip_rhythm(genre_class(p.genre));
    const float reference = set.chops[pool[0]].voiced ? set.chops[pool[0]].pitch : 64.0f;
    clear_both(ctx, *w, *w + 4);
    for (std::size_t i = 0; i < rhythm.size(); ++i) {
        const double x = *w + rhythm[i] * 0.25;
        const double next = i + 1 < rhythm.size() ? *w + rhythm[i + 1] * 0.25 : *w + 4;
        // The starting word moves on with each earlier phrase: with four chops and one earlier
        // phrase the order is 1, 2, 3, 0.
        const Chop& ch = set.chops[pool[(i + p.earlier) % pool.size()]];
        const float own = ch.voiced ? ch.pitch : reference;
        // The scale is looked up for each onset, as the chords can change within the bar.
        const std::vector<std::uint8_t> classes = scale_pitch_classes(p.tuning, ctx.mode, ctx.tonic_pc, p.chords, x);
        const std::int32_t base = snap_pitch_to_scale(p.tuning, reference, classes);
        std::vector<std::int32_t> ladder;
        // Collects the scale notes within an octave of the centre. The double modulo keeps
        // negative keys in 0 to 11, so -1 counts as 11.
        for (std::int32_t k = base - 12; k <= base + 12; ++k)
            if (std::find(classes.begin(), classes.end(), static_cast<std::uint8_t>(((k % 12) + 12) % 12)) !=
                classes.end())
                ladder.push_back(k);
        if (ladder.empty()) ladder.push_back(base);
        const auto at = std::find(ladder.begin(), ladder.end(), base);
        const std::ptrdiff_t pos = at == ladder.end() ? 0 : at - ladder.begin();
        // With the C major classes and base 60, the walk gives 60, 62, 64, 62, 60, 59. The clamp
        // holds it inside the ladder.
        const std::ptrdiff_t step = std::clamp<std::ptrdiff_t>(pos + kFlipWalk[i % 8], 0,
                                                               static_cast<std::ptrdiff_t>(ladder.size()) - 1);
        const std::int32_t target = snap_pitch_near_target(p.tuning, own, ladder[static_cast<std::size_t>(step)], classes).first;
        const float vel = i == 0 ? 0.9f : (rhythm[i] % 4 == 0 ? 0.8f : 0.68f);
        // Sounds for 85% of the gap within limits: a gap of 0.5 gives 0.425, and a gap of 1 is cut
        // to 0.75.
        const double len = std::max(std::min((next - x) * 0.85, 0.75), 0.12);
        ctx.lead->push_back(bar_chop_note(ctx, bar_slice_of(ch), x, len, target, vel));
    }
    ctx.claimed.emplace_back(*w, *w + 4);
    return true;
}

// Adds up to two small fills, each 3.5 beats into a bar whose end has no note starts. A note that
// began earlier and still rings does not block a fill.
bool ear_candy(EditContext& ctx, EditPassResult& result) {
    const PhraseEditParams& p = *ctx.params;
    const ChopSet& set = *ctx.chops;
    const auto bars = bar_candidates(ctx, seqhelp::edit_bars_3_of_4, nullptr);
    std::uint64_t fills = 0;
    const auto busy = [](const std::vector<Note>& notes, double a, double b) {
        return std::any_of(notes.begin(), notes.end(),
                           [&](const Note& n) { return n.start >= a - kBarEps && n.start < b; });
    };
    for (std::size_t b : bars) {
        if (fills >= 2) break;
        const double bar = 4.0 * static_cast<double>(b);
        if (bar + 4 > p.length + kBarEps || busy(*ctx.lead, bar + 3.25, bar + 4) ||
            busy(result.extra, bar + 3.25, bar + 4))
            continue;
        // A number is drawn just for bars that pass the test above, so a change to that test
        // shifts the later random choices too.
        const std::uint64_t x = ctx.rng.step();
        // 0 asks for a voiced chop an octave up, 1 for a reversed one if the slicer is on, and 2
        // for any clear chop. Adding the fill count and earlier phrases varies the result.
        const std::uint64_t draw = ((x & 1) + fills + p.earlier) % 3;
        const bool reversed = draw == 1 && p.slicer;
        const std::optional<std::size_t> c = short_chop_pick(set, draw == 0 || reversed);
        if (!c) continue;
        ChopSlice slice = bar_slice_of(set.chops[*c]);
        const double at = bar + 3.5;
        double len = 0.25;
        if (reversed) {
            len = 0.5;
            // Half a beat in sample frames: 44100 Hz at tempo 120 gives 11025.
            const double frames = std::max<double>(set.sample_rate, 1) * (60.0 / p.tempo) * 0.5;
            // The range is tested before the cast because converting a NaN or a too large double
            // to an integer is undefined.
            const std::uint64_t q = !(frames > 0) ? 0 : frames >= 4294967295.0 ? 4294967295ULL
                                                                              : static_cast<std::uint64_t>(frames);
            if (q + 2 < static_cast<std::uint64_t>(slice.end_frame) - slice.start_frame) {
                slice.end_frame = static_cast<std::uint32_t>(slice.start_frame + q);
                slice.start_frame += 1;
            }
        }
        std::int32_t key = usual_key(ctx, slice, at);
        if (slice.voiced && draw == 0) key += 12;
        Note n = bar_chop_note(ctx, slice, at, len, key, 0.55f);
        add_slice_flags(n, reversed ? "ro" : "o");
        // The first fill sits to the left and the second to the right.
        n.pan = fills == 0 ? -0.45f : 0.45f;
        result.extra.push_back(std::move(n));
        ++fills;
    }
    return fills > 0;
}

// Makes the notes of one bar run into each other. It needs an unclaimed bar with at least three
// lead notes.
bool choke_cut(EditContext& ctx) {
    const auto bars = bar_candidates(ctx, seqhelp::edit_bars_1_of_4, nullptr);
    for (std::size_t b : bars) {
        const double w = 4.0 * static_cast<double>(b);
        if (!window_free(ctx.claimed, w, w + 4)) continue;
        std::vector<std::size_t> picked = lead_between(ctx, w, w + 4);
        if (picked.size() < 3) continue;
        // In time order, the following entry is the note that ends the current one. Starts are
        // left unchanged, so the order holds during the loop.
        std::stable_sort(picked.begin(), picked.end(), [&](std::size_t a, std::size_t c) {
            return std::strong_order((*ctx.lead)[a].start, (*ctx.lead)[c].start) < 0;
        });
        for (std::size_t k = 0; k < picked.size(); ++k) {
            Note& n = (*ctx.lead)[picked[k]];
            const double next = k + 1 < picked.size() ? (*ctx.lead)[picked[k + 1]].start : w + 4;
            // Each note reaches 0.12 beats past the next start, up to one beat: starts at 1 and
            // 1.5 give 0.62. The last one is measured to the end of the bar.
            n.len = std::min(next - n.start + 0.12, 1.0);
            add_slice_flags(n, "x");
        }
        ctx.claimed.emplace_back(w, w + 4);
        return true;
    }
    return false;
}

}  // namespace

// Kinds not listed here return false and change nothing. The edits dereference these four pointers
// without checking, so the null test has to come first.
bool render_bar_edit(EditContext& ctx, std::uint8_t kind, EditPassResult& result) {
    if (!ctx.params || !ctx.chops || !ctx.lead || !ctx.doubles) return false;
    switch (kind) {
        case 4: return octave_jump(ctx);
        case 5: return chipmunk_double(ctx, result);
        case 6: return decaying_stutter(ctx);
        case 7: return half_time(ctx);
        case 8: return double_time(ctx);
        case 9: return trance_gate(ctx, result);
        case 11: return glide_phrase(ctx);
        case 12: return sample_flip(ctx);
        case 14: return ear_candy(ctx, result);
        case 16: return choke_cut(ctx);
        default: return false;
    }
}

}  // namespace tovu::daw::chops
