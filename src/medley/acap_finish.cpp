/*
 * Shapes chop tracks that already hold their notes: it adds effects and automation per vocal
 * group, then trims notes around silences and drops. finish_medley_chops is the main pass and ends
 * in cut_silence, which also works alone and covers the note clips of every track, not just the
 * groups' tracks. The shout helpers are separate steps: hype_word reads the option, drop_beats
 * finds the beats, clear_before_drops makes room there and hype_shout_text reports the count. All
 * of them compare project beats, so clip-relative note starts get the clip start added first.
 */
#include "medley/acap_finish.h"

#include <algorithm>

#include "daw/chops/chop_inserts.h"
#include "text/ascii_case.h"

namespace tovu::medley {

namespace {

// An unset or out-of-range index gives null, which lets the loops below skip a track the group
// does not have.
daw::Track* track_at(daw::Project& p, std::optional<std::size_t> t) {
    return t && *t < p.tracks.size() ? &p.tracks[*t] : nullptr;
}

}  // namespace

void finish_medley_chops(daw::Project& project, const std::vector<ChopFinishGroup>& groups,
                         const BeatRangeList& silence, const ChopFinishOptions& options) {
    for (const ChopFinishGroup& g : groups)
        if (daw::Track* t = track_at(project, g.edits)) daw::chops::add_vox_filter_reverb(*t, options.sample_rate);
    for (const ChopFinishGroup& g : groups) {
        for (const auto& id : {g.edits, g.chops, g.layer})
            if (daw::Track* t = track_at(project, id); t && !g.cutoff.empty()) daw::chops::add_chop_cutoff_lane(*t, g.cutoff);
        if (daw::Track* t = track_at(project, g.chops))
            daw::chops::apply_chop_echo(*t, g.echo, options.tempo, options.genre, options.sample_rate);
    }
    for (const ChopFinishGroup& g : groups)
        if (daw::Track* t = track_at(project, g.acapella_track))
            daw::chops::apply_chop_echo(*t, g.throws, options.tempo, options.genre, options.sample_rate);
    if (!silence.empty()) cut_silence(project, silence, options.timeline_start);
}

std::size_t cut_silence(daw::Project& project, const BeatRangeList& ranges, double timeline_start) {
    std::size_t removed = 0;
    for (daw::Track& track : project.tracks)
        for (daw::Clip& clip : track.clips) {
            // The clip's own start decides: a clip that begins before timeline_start is left
            // whole, even where it runs past it.
            if (clip.is_audio() || clip.start < timeline_start - 1e-6) continue;
            const std::size_t before = clip.notes.size();
            std::erase_if(clip.notes, [&](const daw::Note& n) {
                const double b = n.start + clip.start;
                return std::any_of(ranges.begin(), ranges.end(),
                                   [&](const auto& r) { return r.first - 1e-6 <= b && b < r.second - 1e-6; });
            });
            removed += before - clip.notes.size();
            // The notes left start outside the ranges, so only their tails can reach in. With a
            // range from 8 to 9, a note at 7.5 of length 1 becomes 0.5 long; the floor of 0.02
            // keeps a note just before the range from shrinking to nothing.
            for (daw::Note& n : clip.notes) {
                const double b = n.start + clip.start;
                for (const auto& r : ranges)
                    if (r.first - 1e-6 > b && b + n.len > r.first) n.len = std::max(r.first - b, 0.02);
            }
        }
    return removed;
}

std::pair<bool, bool> hype_word(std::string_view value) {
    const std::string w = text::ascii_lower(value);
    const bool on = w == "1" || w == "on" || w == "clean" || w == "explicit";
    return {on, w == "explicit"};
}

std::vector<double> drop_beats(const std::vector<std::pair<std::string, double>>& sections) {
    std::vector<double> out;
    for (std::size_t i = 1; i < sections.size(); ++i)
        if (sections[i].first == "drop") out.push_back(sections[i].second);
    return out;
}

std::size_t clear_before_drops(daw::Project& project, const std::vector<std::size_t>& tracks,
                               const std::vector<double>& drops, double shout_length) {
    std::size_t removed = 0;
    for (std::size_t t : tracks) {
        if (t >= project.tracks.size()) continue;
        for (daw::Clip& clip : project.tracks[t].clips) {
            if (clip.is_audio()) continue;
            const std::size_t before = clip.notes.size();
            // For a drop at 32 and a shout of 2 beats this clears 29.95 up to 32. The 1e-6 keeps a
            // note on the drop itself when rounding puts it a hair early.
            std::erase_if(clip.notes, [&](const daw::Note& n) {
                const double b = n.start + clip.start;
                return std::any_of(drops.begin(), drops.end(),
                                   [&](double d) { return d - shout_length - 0.05 <= b && b < d - 1e-6; });
            });
            removed += before - clip.notes.size();
        }
    }
    return removed;
}

std::string hype_shout_text(std::string_view name, std::size_t drops, std::size_t removed) {
    std::string out = "; hype shout: " + std::string(name) + " before " + std::to_string(drops) + " drop(s)";
    if (removed > 0) out += " (" + std::to_string(removed) + " chop notes made room)";
    return out;
}

}  // namespace tovu::medley
