/*
 * Rewrites part of one track in two stages, first reading and planning, then writing. The track's
 * clips are flattened into a list of notes at project positions with loops written out, and the
 * notes starting inside the range go to the skin planner together with the instrument's current
 * parameter values. The returned hits replace those notes in their clips, and the returned lanes
 * replace the automation points inside the range. Every early return comes before the first write
 * to notes or lanes.
 */
#include "aitools/growl_apply.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "assist/growl_skin.h"

namespace tovu::aitools {

namespace {

struct PlacedNote {
    double start = 0;
    double length = 0;  // cut at the clip end
    std::size_t clip = 0;
    double in_clip = 0;  // start inside the clip, loop written out
    // Points into the clip's own note vector, so the clips must stay unchanged until the notes
    // have been copied out.
    const daw::Note* note = nullptr;
};

// Lists what the non-audio clips play, ordered by project start. A clip of length 10 with a loop
// of 4 gets ceil(2.5) = 3 passes; a note at 3 lands at 3 and 7, and its third copy at 11 is
// dropped for lying past the clip end.
std::vector<PlacedNote> placed_notes(const daw::Track& t) {
    std::vector<PlacedNote> out;
    for (std::size_t ci = 0; ci < t.clips.size(); ++ci) {
        const daw::Clip& c = t.clips[ci];
        if (c.is_audio()) continue;
        const bool looped = c.loop_len > 0.1;
        std::size_t reps = 1;
        if (looped) {
            const double r = std::ceil(c.len / c.loop_len);
            reps = r >= 512 ? 512 : (r >= 1 ? static_cast<std::size_t>(r) : 1);
        }
        const double clip_end = c.start + c.len;
        for (std::size_t k = 0; k < reps; ++k)
            for (const daw::Note& n : c.notes) {
                // Notes at or past the loop length are not part of any pass.
                if (looped && !(n.start < c.loop_len)) continue;
                const double shift = looped ? static_cast<double>(k) * c.loop_len : 0.0;
                const double s = c.start + shift + n.start;
                if (!(s < clip_end - 0.000001)) continue;
                out.push_back({s, std::min(n.len, clip_end - s), ci, n.start + shift, &n});
            }
    }
    std::stable_sort(out.begin(), out.end(), [](const PlacedNote& a, const PlacedNote& b) { return a.start < b.start; });
    return out;
}

}  // namespace

std::string apply_growl_skin(daw::Project& p, std::size_t track, double from, double to, std::string_view style_word,
                             float amount, float motion, std::uint64_t seed) {
    if (track >= p.tracks.size()) return {};
    daw::Track& t = p.tracks[track];
    daw::ParamViews params;
    if (t.instrument) params = t.instrument->params();
    // Names of a parameter view may point into the instrument; keep copies.
    std::vector<std::pair<std::string, float>> current;
    for (const daw::ParamView& v : params) current.emplace_back(std::string(v.name), v.value);
    if (std::none_of(current.begin(), current.end(), [](const auto& e) { return e.first == "cut"; }))
        return std::string(kSkinNoCutoff);

    const std::vector<PlacedNote> placed = placed_notes(t);
    std::vector<std::size_t> selected;
    // The lower bound has a small tolerance and the upper bound is exclusive, so a note exactly at
    // the end is left alone.
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (placed[i].start >= from - 0.000001 && placed[i].start < to) selected.push_back(i);
    if (selected.empty()) return std::string(kSkinNoNotes);

    std::vector<assist::SkinNote> notes;
    notes.reserve(selected.size());
    for (std::size_t i : selected) {
        const PlacedNote& pn = placed[i];
        notes.push_back({pn.start, pn.length, pn.note->key, pn.note->vel});
    }
    const assist::SkinStyle& style = assist::choose_skin_style(style_word, notes);
    const assist::ParamLookup lookup = [&](std::string_view name) -> std::optional<float> {
        for (const auto& [n, v] : current)
            if (n == name) return v;
        return std::nullopt;
    };
    const assist::SkinPlan plan = assist::growl_skin_plan(notes, from, to, style, amount, motion, seed, lookup);

    std::vector<std::vector<daw::Note>> lists(t.clips.size());
    std::vector<bool> is_selected(placed.size(), false);
    // Only clips holding a selected note are rewritten; the others keep
    // their loops and any notes past their ends.
    std::vector<bool> touched(t.clips.size(), false);
    for (std::size_t i : selected) {
        is_selected[i] = true;
        touched[placed[i].clip] = true;
    }
    // Unselected notes of a rewritten clip are kept, one copy per loop pass, at their written-out
    // positions.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (is_selected[i]) continue;
        daw::Note n = *placed[i].note;
        n.start = placed[i].in_clip;
        n.len = std::min(n.len, std::max(placed[i].length, 0.01));
        lists[placed[i].clip].push_back(std::move(n));
    }
    for (const assist::SkinHit& h : plan.hits) {
        // The planner's source index counts within the selected notes, so it goes through selected
        // to reach placed. It is clamped to the last one; selected is known not to be empty here.
        const PlacedNote& src = placed[selected[std::min(h.source, selected.size() - 1)]];
        const daw::Clip& c = t.clips[src.clip];
        // Hits are in project beats and clip notes are relative to the clip: a hit at 18.5 in a
        // clip starting at 16 is stored at 2.5.
        const double s = h.start - c.start;
        if (!(s >= 0 && s < c.len)) continue;
        daw::Note n = *src.note;
        n.key = h.key;
        n.vel = h.velocity;
        n.lyric.clear();
        n.start = s;
        n.len = std::max(std::min(h.length, c.len - s), 0.01);
        lists[src.clip].push_back(std::move(n));
    }
    for (std::size_t ci = 0; ci < t.clips.size(); ++ci) {
        daw::Clip& c = t.clips[ci];
        if (c.is_audio() || !touched[ci]) continue;
        std::stable_sort(lists[ci].begin(), lists[ci].end(),
                         [](const daw::Note& a, const daw::Note& b) { return a.start < b.start; });
        // This frees the notes that placed points to, so it has to come after both copying loops.
        c.notes = std::move(lists[ci]);
        // The passes are now separate notes, and a loop length left in place would hide those
        // beyond the first pass.
        c.loop_len = 0;
    }
    for (const assist::SkinLane& lane : plan.lanes) {
        if (lane.points.size() < 2) continue;
        // Lanes for parameters that the instrument does not have are skipped.
        if (std::none_of(current.begin(), current.end(), [&](const auto& e) { return e.first == lane.name; })) continue;
        auto it = std::find_if(t.auto_lanes.begin(), t.auto_lanes.end(),
                               [&](const daw::AutoLane& l) { return l.param == lane.name; });
        if (it == t.auto_lanes.end()) {
            t.auto_lanes.push_back({lane.name, {}});
            it = std::prev(t.auto_lanes.end());
        }
        // Old points are cleared on both edges of the range too, so they cannot sit beside the new
        // ones; points outside it stay.
        std::erase_if(it->points, [&](const daw::AutoPoint& pt) {
            return pt.beat >= from - 0.000001 && pt.beat <= to + 0.000001;
        });
        for (const assist::AutoPoint& pt : lane.points) it->points.push_back({pt.beat, pt.value});
        std::stable_sort(it->points.begin(), it->points.end(),
                         [](const daw::AutoPoint& a, const daw::AutoPoint& b) { return a.beat < b.beat; });
    }
    return plan.report;
}

}  // namespace tovu::aitools
