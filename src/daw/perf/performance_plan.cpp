/*
 * Builds a launchable session out of the arrangement in two passes. performance_boundaries() turns
 * the song into a rising list of beats, and plan_performance() takes each neighbouring pair as one
 * scene and asks slice_track() what every track plays between them. Positions in a slice count
 * from the segment's start, and a track silent there gets no clip, so session indices and scene
 * numbers can differ.
 */
#include "daw/perf/performance_plan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "json/number_text.h"
#include "text/split.h"

namespace tovu::daw {

namespace {

constexpr double kMaxSongBeats = 4096.0;
constexpr double kShortestSliceNote = 0.03;
// An audio clip starting this little after a segment still covers it.
constexpr double kAudioStartSlack = 0.01;

// Bars are four beats here whatever the song's metre; a half bar rounds up, so beat 5 gives 4 and
// beat 6 gives 8.
double nearest_bar(double beat) { return 4.0 * std::round(beat / 4.0); }

// Section starts of the "sections" entry ("start:end:name;..."); fills and
// marks whose start does not read as a number are passed over.
std::vector<double> section_starts(const Project& p) {
    std::vector<double> starts;
    auto it = std::find_if(p.meta.begin(), p.meta.end(), [](const auto& kv) { return kv.first == "sections"; });
    if (it == p.meta.end()) return starts;
    for (std::string_view mark : text::split(it->second, ';')) {
        std::vector<std::string_view> pieces = text::split(mark, ':');
        if (pieces.size() != 3 || pieces[2] == "fill") continue;
        if (std::optional<double> x = json::parse_decimal(pieces[0])) starts.push_back(*x);
    }
    return starts;
}

std::vector<double> clip_edges(const Project& p) {
    std::vector<double> edges;
    for (const Track& t : p.tracks)
        for (const Clip& c : t.clips) {
            // The edges are sorted later, and a NaN among them would break the ordering std::sort
            // relies on.
            if (std::isfinite(c.start)) edges.push_back(c.start);
            if (std::isfinite(c.start + c.len)) edges.push_back(c.start + c.len);
        }
    return edges;
}

// The session clip of one track for the segment [s, t), if it plays
// anything there.
std::optional<Clip> slice_track(const Track& track, double s, double t, double tempo) {
    const Clip* audio = nullptr;
    std::vector<Note> notes;
    for (const Clip& c : track.clips) {
        const double clip_end = c.start + c.len;
        if (t <= c.start || s >= clip_end) continue;
        if (c.is_audio()) {
            // The first audio clip covering the segment's start wins and later displaces any notes
            // found; one that begins further inside the segment is left out.
            if (!audio && c.start <= s + kAudioStartSlack) audio = &c;
            continue;
        }
        for (const Note& n : c.notes) {
            const double a = c.start + n.start;
            const double note_end = a + n.len;
            if (!(a < t && note_end > s && n.start < c.len)) continue;
            Note copy = n;
            copy.start = std::max(a - s, 0.0);
            // The end is cut to the note, its clip and the segment, whichever comes first. For
            // segment 4 to 8, a note from 3 to 5 becomes start 0, length 1; one ending at 4.01 is
            // held to 0.03.
            copy.len = std::max(std::min({note_end, clip_end, t}) - s, copy.start + kShortestSliceNote) - copy.start;
            notes.push_back(std::move(copy));
        }
    }
    if (audio) {
        const AudioClipContent& from = *audio->audio;
        const double rate = from.warp > 1.0f ? static_cast<double>(from.warp) : std::max(tempo, 1.0);
        Clip slot = clip_new(from.source ? from.source->name() : std::string(), 0.0, t - s);
        AudioClipContent content = from;
        // Beats already played of the clip become seconds of source: 8 beats at a rate of 120 add
        // 4 seconds to the clip's own offset.
        content.offset_s = std::max(s - audio->start, 0.0) * 60.0 / rate + from.offset_s;
        slot.audio = std::move(content);
        return slot;
    }
    if (notes.empty()) return std::nullopt;
    Clip slot = clip_new("Slice", 0.0, t - s);
    slot.notes = std::move(notes);
    return slot;
}

}  // namespace

std::vector<double> performance_boundaries(const Project& p, std::uint8_t mode) {
    const double end = std::min(std::ceil(project_end_beat(p)), kMaxSongBeats);
    // Written negated so that a NaN end also yields no cuts.
    if (!(end > 0.0)) return {};
    std::vector<double> cuts{0.0};
    if (mode == 1 || mode == 2) {
        const double step = mode == 1 ? 4.0 : 16.0;
        for (double x = step; x < end; x += step) cuts.push_back(x);
    } else {
        std::vector<double> marks = mode == 3 ? section_starts(p) : clip_edges(p);
        const double spacing = mode == 3 ? 7.9 : 3.9;
        std::sort(marks.begin(), marks.end());
        for (double x : marks) {
            const double r = nearest_bar(x);
            // Rounded marks lie on multiples of 4, so 7.9 demands two bars between cuts and 3.9
            // one, and duplicates drop out. With mode 3, end 20 and marks 5, 9 and 16, the cuts
            // are 0, 8, 16 and 20.
            if (r < end - 3.9 && r > cuts.back() + spacing) cuts.push_back(r);
        }
    }
    cuts.push_back(end);
    return cuts;
}

void plan_performance(Project& p, std::uint8_t mode) {
    const std::vector<double> cuts = performance_boundaries(p, mode);
    if (cuts.empty()) return;
    // Cleared only once cuts are known to exist; the slot indices written below rely on each
    // session starting empty.
    for (Track& t : p.tracks) t.session.clear();
    p.scenes.clear();
    p.slots.clear();
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double s = cuts[i], t = cuts[i + 1];
        p.scenes.push_back("Scene " + std::to_string(i + 1));
        for (std::size_t ti = 0; ti < p.tracks.size(); ++ti) {
            std::optional<Clip> slot = slice_track(p.tracks[ti], s, t, p.tempo_bpm);
            if (!slot) continue;
            auto& session = p.tracks[ti].session;
            session.push_back(std::move(*slot));
            project_set_scene_slot(p, i, ti, static_cast<std::int32_t>(session.size() - 1));
        }
    }
}

}  // namespace tovu::daw
