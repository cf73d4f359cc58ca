/*
 * Answers questions about the harmony of one MIDI clip and applies two kinds of note changes to
 * it. theory_builtins finds the handler by name, and the handlers that need a clip take its track
 * and clip index from the first two arguments and get its analysis through cached_clip_analysis.
 * The reading commands flatten that analysis into lists. Retune and autocorrect compute new notes
 * from the analysis without the lock, then take the lock, find the clip again and write the notes
 * back by index before reporting an edit. The analysis is shared by reference count, so it
 * outlives a replaced cache entry.
 */
#include "builtins/daw/daw_theory_family.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "builtins/daw/daw_state.h"
#include "daw/theory/clip_analysis.h"
#include "music/chord_suggest.h"
#include "music/genre_tables.h"
#include "music/key_regions.h"
#include "music/keys.h"
#include "music/note_class.h"
#include "music/roman.h"
#include "music/voicing.h"

namespace tovu::runtime {

namespace {

using daw::ClipAnalysis;
using AnalysisRef = std::shared_ptr<const ClipAnalysis>;

// Kept in step by hand with kDawTheoryFamilyEntries: a name listed only here would still be
// answered as unknown.
constexpr std::string_view kTheoryNames[] = {
    "daw_th_keys",    "daw_th_next",    "daw_th_roles",  "daw_th_vocab",      "daw_th_chords",
    "daw_th_retune",  "daw_th_summary", "daw_th_phrases", "daw_th_autocorrect",
};

// The one cached clip analysis: valid while neither the state's nor the
// engine's revision has moved and the same clip is asked for.
struct TheoryCache {
    // Tells an empty cache from a cached null, so a clip that has no analysis is not examined
    // again on each command.
    bool present = false;
    std::uint64_t revision = 0;
    std::uint64_t engine_revision = 0;
    std::uint64_t track = 0;
    std::uint64_t clip = 0;
    AnalysisRef analysis;
};

// Clears the entry when the project is replaced, because the new project's revisions and indices
// could match those of the old one.
void forget_theory_cache(DawState& st) { st.part<TheoryCache>() = TheoryCache{}; }

AnalysisRef cached_clip_analysis(DawState& st, std::uint64_t track, std::uint64_t clip) {
    // The part does not exist before the first use, so the callback is registered once per state.
    // The check must come before part(), which creates it.
    if (!st.find_part<TheoryCache>()) st.on_project_replaced.push_back(&forget_theory_cache);
    TheoryCache& cache = st.part<TheoryCache>();
    auto g = st.lock();
    const std::uint64_t engine_rev = st.engine().revision;
    // There is one entry only: asking for two clips in turn analyses again each time. Both
    // revisions must match, so a change counted by either the state or the engine is noticed.
    if (cache.present && cache.revision == st.revision && cache.engine_revision == engine_rev &&
        cache.track == track && cache.clip == clip)
        return cache.analysis;
    // Runs with the lock held, since it reads the project's notes directly; a long clip keeps
    // other users of the lock waiting.
    AnalysisRef fresh = daw::project_chord_analysis(st.engine().project, track, clip);
    cache = TheoryCache{true, st.revision, engine_rev, track, clip, fresh};
    return fresh;
}

// Falls back to the key of the whole clip when the analysis found no regions.
music::MusicKey key_at(const ClipAnalysis& a, double t) {
    return a.regions.empty() ? a.key : music::key_at_time(a.regions, t);
}

DawValue daw_theory_family_num(double v) { return DawValue::num(v); }

DawReply th_vocab(DawState&, const DawArgs&) { return DawValue::str(music::vocabulary_text()); }

// A flat list of records read from the analysis of clip (argument 0,
// argument 1); the empty list without one.
template <class Fill>
DawValue records_of(DawState& st, const DawArgs& a, Fill fill) {
    std::vector<DawValue> out;
    // The local reference keeps the analysis alive while fill reads it, whatever happens to the
    // cache.
    if (const AnalysisRef an = cached_clip_analysis(st, arg_usize(a, 0), arg_usize(a, 1))) fill(*an, out);
    return DawValue::items(std::move(out));
}

DawReply th_keys(DawState& st, const DawArgs& a) {
    return records_of(st, a, [](const ClipAnalysis& an, std::vector<DawValue>& out) {
        // Region ends are cut to the clip length, but to no less than 4 beats: an end at 100
        // becomes 12 in a clip of 12 beats, and 4 in a clip of 2 beats.
        const double cap = std::max(an.clip_length, 4.0);
        for (const music::KeyRegion& r : an.regions) {
            out.push_back(daw_theory_family_num(r.start));
            out.push_back(daw_theory_family_num(std::min(r.end, cap)));
            out.push_back(daw_theory_family_num(r.key.tonic));
            out.push_back(daw_theory_family_num(r.key.mode));
            out.push_back(DawValue::str(music::format_key_name(r.key)));
        }
    });
}

// Gives eight values per chord. The key is looked up at the chord's start, so symbol, numeral and
// the diatonic flag follow key changes inside the clip.
DawReply th_chords(DawState& st, const DawArgs& a) {
    return records_of(st, a, [](const ClipAnalysis& an, std::vector<DawValue>& out) {
        for (const music::ChordSpan& c : an.chords) {
            const music::MusicKey k = key_at(an, c.start);
            out.push_back(daw_theory_family_num(c.start));
            out.push_back(daw_theory_family_num(c.length));
            out.push_back(daw_theory_family_num(c.root));
            out.push_back(daw_theory_family_num(c.quality));
            out.push_back(DawValue::str(music::chord_symbol(c, k.mode == 1, k.tonic)));
            out.push_back(DawValue::str(music::roman_numeral_label(c, k.mode == 1, k.tonic)));
            out.push_back(daw_theory_family_num(music::chord_is_diatonic(c, k.mode, k.tonic) ? 1 : 0));
            out.push_back(daw_theory_family_num(c.tag));
        }
    });
}

DawReply th_roles(DawState& st, const DawArgs& a) {
    return records_of(st, a, [](const ClipAnalysis& an, std::vector<DawValue>& out) {
        for (const music::NoteClass& c : an.classes) {
            out.push_back(daw_theory_family_num(c.cls));
            out.push_back(daw_theory_family_num(c.suggestion));
        }
    });
}

DawReply th_phrases(DawState& st, const DawArgs& a) {
    return records_of(st, a, [](const ClipAnalysis& an, std::vector<DawValue>& out) {
        for (const music::MusicalDevice& d : an.devices) {
            out.push_back(daw_theory_family_num(d.start));
            out.push_back(daw_theory_family_num(d.end));
            out.push_back(DawValue::str(std::string(d.kind)));
            out.push_back(DawValue::str(d.label));
        }
    });
}

// Gives eleven values in a fixed order, or an empty list without an analysis.
DawReply th_summary(DawState& st, const DawArgs& a) {
    const AnalysisRef an = cached_clip_analysis(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!an) return DawValue::items({});
    std::size_t counts[5] = {};
    // Classes above 4 are counted as 4, which keeps the index inside the array.
    for (const music::NoteClass& c : an->classes) ++counts[std::min<std::size_t>(c.cls, 4)];
    // Only the counts of classes 4, 3 and 2 are given, in that order. The value after single_line
    // is the number of key changes, one less than the regions: three regions give 2, and no
    // regions give 0.
    return DawValue::items({
        DawValue::str(music::format_key_name(an->key)),
        daw_theory_family_num(an->key.tonic),
        daw_theory_family_num(an->key.mode),
        daw_theory_family_num(an->key_score),
        daw_theory_family_num(static_cast<double>(an->chords.size())),
        daw_theory_family_num(static_cast<double>(counts[4])),
        daw_theory_family_num(static_cast<double>(counts[3])),
        daw_theory_family_num(static_cast<double>(counts[2])),
        daw_theory_family_num(an->single_line),
        daw_theory_family_num(an->regions.empty() ? 0.0 : static_cast<double>(an->regions.size() - 1)),
        daw_theory_family_num(an->chords_from_context),
    });
}

// Gives five values per suggestion for the position in argument 2, based on the chords before it
// and the key there.
DawReply th_next(DawState& st, const DawArgs& a) {
    const AnalysisRef an = cached_clip_analysis(st, arg_usize(a, 0), arg_usize(a, 1));
    std::vector<DawValue> out;
    if (!an) return DawValue::items(out);
    const double p = arg_f64(a, 2);
    std::vector<music::ChordSpan> history;
    // The margin keeps a chord starting at the asked position out of its own history: for position
    // 8, a chord at 7.98 counts and one at 7.995 does not.
    for (const music::ChordSpan& c : an->chords)
        if (c.start < p - 0.01) history.push_back(c);
    // Points into history, so history must not grow or shrink from here until the suggestions are
    // made.
    const music::ChordSpan* previous = history.empty() ? nullptr : &history.back();
    const music::MusicKey k = key_at(*an, p);
    for (const music::ChordSuggestion& s : music::suggest_next_chords(k.mode, k.tonic, previous, history)) {
        music::ChordSpan chord;
        chord.root = s.root;
        chord.quality = s.quality;
        // A bass on the root: the symbol carries no inversion.
        chord.bass = s.root;
        out.push_back(DawValue::str(s.label));
        out.push_back(DawValue::str(music::chord_symbol(chord, k.mode == 1, k.tonic)));
        out.push_back(daw_theory_family_num(s.root));
        out.push_back(daw_theory_family_num(s.quality));
        out.push_back(daw_theory_family_num(s.weight));
    }
    return DawValue::items(std::move(out));
}

// The caller must hold the lock and drop the pointer before releasing it, because it points into
// the project's own clip list. Null stands for a bad index or an audio clip.
daw::Clip* midi_clip(DawState& st, std::uint64_t t, std::uint64_t c) {
    daw::Project& p = st.engine().project;
    if (t >= p.tracks.size() || c >= p.tracks[t].clips.size()) return nullptr;
    daw::Clip& clip = p.tracks[t].clips[c];
    return clip.is_audio() ? nullptr : &clip;
}

DawReply th_retune(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    const AnalysisRef an = cached_clip_analysis(st, t, c);
    if (!an) return daw_theory_family_num(0);
    // The value is reduced to a byte first and to a pitch class second, and the order matters: 14
    // gives 2, but 256 gives 0 where a plain modulo 12 would give 4.
    const auto tonic = static_cast<std::uint8_t>((arg_usize(a, 2) % 256) % 12);
    const bool minor = arg_f64(a, 3) > 0.5;
    // The clip is already in the wanted key, so it returns before any edit is reported.
    if (tonic == an->key.tonic && (minor ? 1 : 0) == an->key.mode) return daw_theory_family_num(0);
    const std::vector<music::TheoryNote> moved =
        music::move_notes_to_key(an->notes, an->key.mode == 1, an->key.tonic, minor, tonic);
    std::size_t count = 0;
    {
        auto g = st.lock();
        // The clip is looked up again because the lock was free while the notes were computed; it
        // may be gone by now.
        if (daw::Clip* clip = midi_clip(st, t, c); clip && !moved.empty()) {
            // Moved notes match clip notes by position, so move_notes_to_key must keep their
            // order. The double bound covers a clip whose note count differs from the analysis.
            for (std::size_t i = 0; i < moved.size() && i < clip->notes.size(); ++i) {
                if (clip->notes[i].key != moved[i].key) {
                    clip->notes[i].key = moved[i].key;
                    ++count;
                }
            }
        }
    }
    st.edited();
    return daw_theory_family_num(static_cast<double>(count));
}

// Gives the total of fixes followed by its five parts. Without an argument 3 above 0.5 it is a
// trial run: the same counts, with the clip unchanged.
DawReply th_autocorrect(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    const AnalysisRef an = cached_clip_analysis(st, t, c);
    if (!an) return DawValue::items({});
    const auto flags = static_cast<std::uint8_t>(arg_usize(a, 2) % 256);
    const bool apply = arg_f64(a, 3) > 0.5;
    // A missing strength means 0.75, while a given one is held to 0 through 1.
    const double strength = a.size() <= 4 ? 0.75 : std::clamp(arg_f64(a, 4), 0.0, 1.0);
    music::NoteFixOptions opts;
    opts.doubled = an->doubled;
    opts.repeated = an->repeated;
    opts.clashing = an->clashing;
    opts.context = an->context;
    opts.strength = strength;
    const music::NoteFixReport rep = music::fix_notes(an->notes, 0.0, an->regions, an->chords, flags, opts);
    const std::uint64_t total =
        rep.out_of_key_fixed + rep.clashes_fixed + rep.quantised + rep.overlaps_fixed + rep.passing_fixed;
    // With nothing to fix no edit is reported, so the cached analysis stays valid.
    if (apply && total > 0) {
        {
            auto g = st.lock();
            if (daw::Clip* clip = midi_clip(st, t, c)) {
                const std::size_t n = std::min(rep.notes.size(), clip->notes.size());
                for (std::size_t i = 0; i < n; ++i) {
                    if (!rep.changed[i]) continue;
                    clip->notes[i].start = rep.notes[i].start;
                    clip->notes[i].len = rep.notes[i].length;
                    clip->notes[i].key = rep.notes[i].key;
                }
                std::vector<daw::Note> kept;
                kept.reserve(clip->notes.size());
                // Notes the report left with no length are removed. This waits until all changes
                // are written, because removing earlier would shift the indices that pair clip and
                // report. Notes beyond the end of the report are kept.
                for (std::size_t i = 0; i < clip->notes.size(); ++i)
                    if (i >= rep.notes.size() || rep.notes[i].length > 0) kept.push_back(std::move(clip->notes[i]));
                clip->notes = std::move(kept);
            }
        }
        st.edited();
    }
    return DawValue::items({daw_theory_family_num(static_cast<double>(total)), daw_theory_family_num(static_cast<double>(rep.out_of_key_fixed)),
                            daw_theory_family_num(static_cast<double>(rep.clashes_fixed)), daw_theory_family_num(static_cast<double>(rep.quantised)),
                            daw_theory_family_num(static_cast<double>(rep.overlaps_fixed)), daw_theory_family_num(static_cast<double>(rep.passing_fixed))});
}

struct DawTheoryFamilyEntry {
    std::string_view name;
    DawCommandFn fn;
};

// Matched by length first, then by name; the other names of the family's
// prefixes are not built here and stay unknown.
constexpr DawTheoryFamilyEntry kDawTheoryFamilyEntries[] = {
    {"daw_th_keys", th_keys},         {"daw_th_next", th_next},       {"daw_th_roles", th_roles},
    {"daw_th_vocab", th_vocab},       {"daw_th_chords", th_chords},   {"daw_th_retune", th_retune},
    {"daw_th_summary", th_summary},   {"daw_th_phrases", th_phrases}, {"daw_th_autocorrect", th_autocorrect},
};

}  // namespace

std::span<const std::string_view> theory_command_names() { return kTheoryNames; }

// Uses the same single entry as the commands, so asking for another clip here replaces theirs.
std::shared_ptr<const daw::ClipAnalysis> theory_clip_analysis(DawState& st, std::uint64_t track, std::uint64_t clip) {
    return cached_clip_analysis(st, track, clip);
}

DawReply theory_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // The engine stays alive for the whole call even if the state swaps it.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    // A quick length filter: the shortest name, daw_th_keys, has 11 characters and the longest,
    // daw_th_autocorrect, 18. A new command outside 11 to 20 characters would need these bounds
    // widened.
    if (name.size() >= 11 && name.size() <= 20) {
        for (const DawTheoryFamilyEntry& e : kDawTheoryFamilyEntries)
            if (e.name.size() == name.size() && e.name == name) return e.fn(st, args);
    }
    return daw_unknown(name);
}

}  // namespace tovu::runtime
