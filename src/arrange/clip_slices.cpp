/*
 * Finds long clips made of repeating spans, describes them, and replaces each with one clip per
 * span. Candidates refer to tracks and clips by index, so they must be applied to the project they
 * were found in before its clip lists change. Spans are counted in bars of 4 beats, and spans with
 * the same group share a pattern letter.
 */
#include "arrange/clip_slices.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/number_cast.h"

namespace tovu::arrange {

std::vector<SliceCandidate> find_slice_candidates(const daw::Project& p, std::uint64_t shortest) {
    shortest = std::max<std::uint64_t>(shortest, 2);
    std::vector<SliceCandidate> out;
    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti) {
        const daw::Track& t = p.tracks[ti];
        if (t.is_audio) continue;
        for (std::size_t ci = 0; ci < t.clips.size(); ++ci) {
            const daw::Clip& c = t.clips[ci];
            // A clip that already loops is left out, as its stored notes are only one pass of what
            // plays.
            if (c.is_audio() || c.loop_len >= 0.25) continue;
            const std::uint64_t bars = platform::saturate_u64(std::ceil(c.len / 4.0));
            if (bars < shortest || c.notes.size() < 8) continue;
            std::vector<music::TheoryNote> notes;
            notes.reserve(c.notes.size());
            for (const daw::Note& n : c.notes) notes.push_back({n.start, n.len, static_cast<double>(n.vel), n.key});
            const auto bars32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(bars, assist::kMaxStructureBars));
            std::vector<assist::LoopSpan> pats = assist::find_loops(notes, bars32);
            // One span that plays once would only give the same clip back, so it is no candidate.
            if (pats.size() > 1 || (pats.size() == 1 && pats[0].repeats > 1))
                out.push_back({ti, ci, std::move(pats)});
        }
    }
    return out;
}

// Builds the letters from the right. The minus 1 is there because there is no zero digit: 25 gives
// "Z", 26 gives "AA" and 27 gives "AB".
std::string pattern_letters(std::uint64_t id) {
    std::string s;
    while (true) {
        s.insert(s.begin(), static_cast<char>('A' + id % 26));
        if (id < 26) break;
        id = id / 26 - 1;
    }
    return s;
}

std::string slice_message(const daw::Clip& clip, const SliceCandidate& c) {
    std::set<std::uint64_t> ids;
    std::uint64_t folded = 0;
    for (const assist::LoopSpan& s : c.patterns) {
        ids.insert(s.group);
        // Only the passes after the first count as folded: a 4-bar span played 3 times adds 8
        // bars.
        if (s.repeats > 1) folded += static_cast<std::uint64_t>(s.repeats - 1) * s.period;
    }
    std::string msg = std::to_string(platform::saturate_u64(std::round(clip.len / 4.0))) + " bars become " +
                      std::to_string(c.patterns.size()) + " clip(s) of " + std::to_string(ids.size()) + " pattern(s)";
    if (folded > 0) msg += ", " + std::to_string(folded) + " bars folded into repeats";
    return msg;
}

std::uint64_t slice_clips_into_patterns(daw::Project& p, std::vector<SliceCandidate> candidates) {
    // Goes from the last clip to the first within a track, because replacing a clip shifts the
    // indices of those behind it but not of those before it.
    std::stable_sort(candidates.begin(), candidates.end(), [](const SliceCandidate& a, const SliceCandidate& b) {
        return a.track != b.track ? a.track > b.track : a.clip > b.clip;
    });
    std::uint64_t made = 0;
    for (const SliceCandidate& cand : candidates) {
        if (cand.track >= p.tracks.size() || cand.clip >= p.tracks[cand.track].clips.size()) continue;
        auto& clips = p.tracks[cand.track].clips;
        // A copy is needed, since the clip is erased from the list.
        const daw::Clip old = clips[cand.clip];
        if (old.is_audio()) continue;
        std::vector<daw::Clip> fresh;
        for (const assist::LoopSpan& s : cand.patterns) {
            const double f = static_cast<double>(s.start) * 4.0;
            const double e = static_cast<double>(s.start + s.period) * 4.0;
            const double span = static_cast<double>(s.period) * 4.0;
            daw::Clip c = daw::clip_new("Pattern " + pattern_letters(s.group), old.start + f, span);
            double extent = 0;
            for (const daw::Note& n : old.notes)
                if (f - 1e-6 <= n.start && n.start < e - 1e-6) {
                    daw::Note copy = n;
                    copy.start -= f;
                    extent = std::max(extent, copy.start + copy.len);
                    c.notes.push_back(std::move(copy));
                }
            if (s.repeats > 1) {
                c.len = static_cast<double>(s.repeats) * span;
                c.loop_len = span;
            } else {
                // Grows by whole bars so that a held last note fits: a span of 8 beats whose notes
                // reach 9 becomes 12 long.
                c.len = std::max(span, c.notes.empty() ? 0.0 : std::ceil(extent / 4.0) * 4.0);
            }
            fresh.push_back(std::move(c));
        }
        made += fresh.size();
        clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(cand.clip));
        clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(cand.clip), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
    }
    return made;
}

}  // namespace tovu::arrange
