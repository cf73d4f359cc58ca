/*
 * Works in two passes over a copy of the track's clips in start order, leaving the track itself
 * alone. The first pass builds working records and, when asked, folds a repeated clip into the
 * record before it. The second walks the records, joins neighbours that meet the gap and length
 * limits, and passes looping and audio clips through. Folding has to come first, because a folded
 * record counts as looping and so ends a run.
 */
#include "arrange/clip_glue.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace tovu::arrange {

namespace {

// The notes are kept apart from the clip in sorted order. A loop made here has both flags set; a
// clip that arrived looping has only loops.
struct Working {
    daw::Clip clip;
    std::vector<daw::Note> notes;
    bool loops = false;
    bool folded = false;
};

std::vector<daw::Note> sorted_notes(const daw::Clip& c) {
    if (c.is_audio()) return {};
    std::vector<daw::Note> n = c.notes;
    std::stable_sort(n.begin(), n.end(), [](const daw::Note& a, const daw::Note& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.key < b.key;
    });
    return n;
}

// Pairs notes by position, so both lists must come from sorted_notes. Keys must match exactly,
// while start, length and velocity may differ by less than 0.02.
bool same_notes(const std::vector<daw::Note>& a, const std::vector<daw::Note>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i].start - b[i].start) < 0.02 && std::fabs(a[i].len - b[i].len) < 0.02 &&
              std::fabs(a[i].vel - b[i].vel) < 0.02 && a[i].key == b[i].key))
            return false;
    return true;
}

bool can_fold(const Working& p, const daw::Clip& c, const std::vector<daw::Note>& notes) {
    if (c.is_audio() || p.clip.is_audio() || c.loop_len >= 0.25 || notes.empty()) return false;
    if (!(std::fabs(c.start - (p.clip.start + p.clip.len)) < 0.01)) return false;
    const double loop = p.clip.loop_len < 0.25 ? p.clip.len : p.clip.loop_len;
    if (!(std::fabs(loop - c.len) < 0.01)) return false;
    // A loop that was in the track beforehand is not extended; one built by folding can take
    // further copies.
    if (p.loops && !p.folded) return false;
    return same_notes(p.notes, notes);
}

}  // namespace

std::size_t midi_clip_count(const daw::Track& track) {
    return static_cast<std::size_t>(
        std::count_if(track.clips.begin(), track.clips.end(), [](const daw::Clip& c) { return !c.is_audio(); }));
}

std::optional<std::vector<daw::Clip>> glue_track_clips(const daw::Track& track, const GlueOptions& o) {
    if (track.clips.size() < 2) return std::nullopt;
    std::vector<std::size_t> order(track.clips.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return track.clips[a].start < track.clips[b].start; });
    std::vector<Working> recs;
    for (std::size_t i : order) {
        const daw::Clip& c = track.clips[i];
        std::vector<daw::Note> notes = sorted_notes(c);
        if (o.fold_repeats && !recs.empty() && can_fold(recs.back(), c, notes)) {
            Working& p = recs.back();
            // The loop length must be fixed before the clip grows. Clips at 0 and 4, each 4 long,
            // give loop 4 and length 8; a third copy at 8 gives length 12.
            p.clip.loop_len = p.clip.loop_len < 0.25 ? p.clip.len : p.clip.loop_len;
            p.clip.len = c.start + c.len - p.clip.start;
            p.loops = p.folded = true;
            continue;
        }
        recs.push_back({c, std::move(notes), c.loop_len >= 0.25, false});
    }

    std::vector<daw::Clip> out;
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < recs.size();) {
        const Working& f = recs[i];
        if (f.loops || f.clip.is_audio()) {
            out.push_back(f.clip);
            ++i;
            continue;
        }
        const double s = f.clip.start;
        double e = f.clip.start + f.clip.len;
        std::vector<daw::Note> notes = f.notes;
        std::string lyric = f.clip.lyric_text, lang = f.clip.lyric_lang;
        std::size_t j = i + 1;
        for (; j < recs.size(); ++j) {
            const Working& r = recs[j];
            if (r.loops || r.clip.is_audio()) break;
            // Measured from the furthest end so far, so overlapping clips give a negative gap and
            // join even when largest_gap is 0.
            if (!(r.clip.start - e <= o.largest_gap + 1e-6)) break;
            if (o.longest > 0 && !(r.clip.start + r.clip.len - s <= o.longest + 1e-6)) break;
            for (daw::Note n : r.notes) {
                // Note starts count from their clip's start, so they are rebased to the run's:
                // with a run from 8 and a clip at 12, a note at 1 moves to 5.
                n.start += r.clip.start - s;
                notes.push_back(std::move(n));
            }
            if (!r.clip.lyric_text.empty()) {
                if (!lyric.empty()) lyric += '\n';
                lyric += r.clip.lyric_text;
                if (lang.empty()) lang = r.clip.lyric_lang;
            }
            // A clip lying inside an earlier one must not pull the end back.
            e = std::max(e, r.clip.start + r.clip.len);
        }
        const std::size_t joined = j - i - 1;
        if (joined == 0) {
            out.push_back(f.clip);
        } else {
            ++k;
            daw::Clip c = daw::clip_new(
                f.clip.name.empty() ? "Phrase " + std::to_string(k) : f.clip.name + " +" + std::to_string(joined), s,
                e - s);
            c.lyric_text = std::move(lyric);
            c.lyric_lang = std::move(lang);
            c.notes = std::move(notes);
            out.push_back(std::move(c));
        }
        i = j;
    }
    const auto midi_out = static_cast<std::size_t>(
        std::count_if(out.begin(), out.end(), [](const daw::Clip& c) { return !c.is_audio(); }));
    // Folded clips count as a reduction too, so a result with folds but no joins is still
    // returned.
    if (midi_out < midi_clip_count(track)) return out;
    return std::nullopt;
}

}  // namespace tovu::arrange
