// Notes on the row grid: each track's notes spread over at most eight
// lanes, lanes given channels (a lane past the budget shares a channel
// where that channel is silent), then notes, note-offs and tempo commands
// written into the rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "tracker/tracker_plan_detail.h"
#include "daw/project/model.h"

namespace tovu::daw::tracker::detail {

namespace {

struct Placement {
    std::uint64_t start = 0, end = 0;
    std::uint16_t instrument = 0, volume = 64;
    std::uint8_t gate = 0, key = 0, group = 0;
};

struct Lane {
    std::vector<Placement> items;
    std::uint64_t end = 0;
};

constexpr std::size_t kMaxLanes = 8;
constexpr std::uint64_t kGroupLaneEnd = std::numeric_limits<std::uint64_t>::max();

std::vector<Placement> placements_of(const ExportTrack& t, std::uint32_t rpb) {
    std::vector<Placement> out;
    if (t.kind == ExportKind::Audio) {
        for (const Trigger& tr : t.triggers) {
            Placement p;
            p.start = beat_row(tr.start, rpb);
            p.end = std::max(beat_row(tr.end, rpb), p.start + 1);
            p.instrument = tr.instrument;
            p.key = tr.key;
            out.push_back(p);
        }
        std::stable_sort(out.begin(), out.end(), [](const Placement& a, const Placement& b) {
            return a.start != b.start ? a.start < b.start : a.key < b.key;
        });
        return out;
    }
    for (std::size_t i = 0; i < t.events.size(); ++i) {
        const NoteEvent& e = t.events[i];
        auto r = t.routes.find(e.key);
        if (r == t.routes.end()) continue;
        Placement p;
        p.start = beat_row(e.start, rpb);
        p.end = beat_row(e.end, rpb);
        p.instrument = r->second.instrument;
        p.key = r->second.key;
        const double v = std::isnan(e.velocity) ? 0.0 : std::clamp(static_cast<double>(e.velocity), 0.0, 1.0);
        p.volume = static_cast<std::uint16_t>(std::max(std::round(v * 64.0), 1.0));
        if (t.kind == ExportKind::Slicer) {
            if (i < t.slicer.gates.size()) p.gate = t.slicer.gates[i];
            if (i < t.slicer.chokes.size()) p.group = t.slicer.chokes[i];
        }
        out.push_back(p);
    }
    return out;
}

std::vector<Lane> lanes_of(const std::vector<Placement>& items) {
    std::vector<Lane> lanes;
    std::map<std::uint8_t, std::size_t> group_lane;
    for (const Placement& p : items) {
        std::optional<std::size_t> at;
        if (p.group != 0) {
            auto g = group_lane.find(p.group);
            if (g != group_lane.end()) {
                at = g->second;
            } else if (lanes.size() < kMaxLanes) {
                lanes.push_back({});
                at = lanes.size() - 1;
                group_lane[p.group] = *at;
            } else {
                continue;
            }
        } else {
            // A cell holds one note: a lane whose last note starts on this
            // row (a note shorter than a row) is not free for another.
            for (std::size_t i = 0; i < lanes.size() && !at; ++i)
                if (lanes[i].end <= p.start && (lanes[i].items.empty() || lanes[i].items.back().start < p.start))
                    at = i;
            if (!at && lanes.size() < kMaxLanes) {
                lanes.push_back({});
                at = lanes.size() - 1;
            }
            if (!at) {
                std::size_t best = 0;
                for (std::size_t i = 1; i < lanes.size(); ++i)
                    if (lanes[i].end < lanes[best].end) best = i;
                at = best;
            }
        }
        Lane& lane = lanes[*at];
        if (!lane.items.empty() && lane.items.back().start == p.start && lane.items.back().end == p.end) continue;
        lane.items.push_back(p);
        lane.end = p.group != 0 ? kGroupLaneEnd : p.end;
        if (p.group == 0) {
            // A group lane keeps its end at the top even when a plain note
            // lands in it through the reuse rule.
            for (const auto& [g, li] : group_lane)
                if (li == *at) lane.end = kGroupLaneEnd;
        }
    }
    return lanes;
}

// Rows [start, end) a placement keeps its channel busy (at least its own).
std::pair<std::uint64_t, std::uint64_t> busy_rows(const Placement& p) {
    return {p.start, std::max(p.end, p.start + 1)};
}

using BusyRows = std::map<std::uint64_t, std::uint64_t>;  // start row -> end row

bool lane_fits(const BusyRows& ch, const Lane& lane) {
    for (const Placement& p : lane.items) {
        const auto [s, e] = busy_rows(p);
        auto next = ch.lower_bound(s);
        if (next != ch.end() && next->first < e) return false;
        if (next != ch.begin() && std::prev(next)->second > s) return false;
    }
    return true;
}

void mark_busy(BusyRows& ch, const Lane& lane) {
    for (const Placement& p : lane.items) {
        const auto [s, e] = busy_rows(p);
        ch[s] = e;
    }
}

std::uint8_t tempo_byte(double v) {
    const double r = std::round(v);
    return static_cast<std::uint8_t>(std::isnan(r) ? 32.0 : std::clamp(r, 32.0, 255.0));
}

}  // namespace

void place_and_write(std::vector<ExportTrack>& tracks, TrackerFormat f, const Project& proj, TrackerExport& e) {
    const std::uint32_t rpb = std::max<std::uint32_t>(e.rows_per_beat, 1);
    const std::size_t budget = f == TrackerFormat::It || f == TrackerFormat::Mptm ? 64 : 32;
    const FormatLimits lim = format_limits(f);

    std::vector<std::vector<Lane>> lanes;
    for (const ExportTrack& t : tracks) lanes.push_back(lanes_of(placements_of(t, rpb)));

    // The lane limit: as many lanes per track as the budget allows.
    std::size_t limit = kMaxLanes;
    auto kept_lanes = [&](std::size_t l) {
        std::size_t n = 0;
        for (const auto& ls : lanes) n += std::min(ls.size(), l);
        return n;
    };
    while (kept_lanes(limit) > budget && limit > 1) --limit;
    // channel_of[track][lane]: the channel a lane is written to, or none.
    std::vector<std::vector<std::optional<std::size_t>>> channel_of(lanes.size());
    std::size_t channels = std::min(budget, kept_lanes(limit));
    std::vector<BusyRows> busy(channels);
    std::size_t next_channel = 0;
    for (std::size_t ti = 0; ti < lanes.size(); ++ti) {
        channel_of[ti].assign(lanes[ti].size(), std::nullopt);
        for (std::size_t li = 0; li < std::min(lanes[ti].size(), limit) && next_channel < channels; ++li) {
            channel_of[ti][li] = next_channel;
            mark_busy(busy[next_channel++], lanes[ti][li]);
        }
    }
    // A lane left without a channel would lose its notes: it goes to the
    // first channel that is silent wherever the lane plays.
    std::size_t removed = 0;
    for (std::size_t ti = 0; ti < lanes.size(); ++ti)
        for (std::size_t li = 0; li < lanes[ti].size(); ++li) {
            if (channel_of[ti][li]) continue;
            for (std::size_t c = 0; c < busy.size() && !channel_of[ti][li]; ++c)
                if (lane_fits(busy[c], lanes[ti][li])) {
                    channel_of[ti][li] = c;
                    mark_busy(busy[c], lanes[ti][li]);
                }
            if (!channel_of[ti][li]) removed += lanes[ti][li].items.size();
        }
    if (removed != 0)
        e.report.push_back(std::to_string(removed) + " overlapping notes did not fit in " + std::to_string(budget) +
                           " channels");
    channels = std::max<std::size_t>(channels, 1);
    if (f == TrackerFormat::Mod) channels = std::max<std::size_t>(channels + channels % 2, 4);
    e.channels = static_cast<std::uint32_t>(channels);
    e.channel_pans.assign(channels, 0.0f);

    double last = 0.0;
    for (const ExportTrack& t : tracks) {
        for (const NoteEvent& ev : t.events) last = std::max(last, ev.end);
        for (const auto& [s, en] : t.audio_regions) last = std::max(last, en);
    }
    // The writers cut a song at their order list's length; rows past it
    // would only cost memory (a clip far out in time must not ask for
    // billions of rows).
    const std::uint64_t row_cap = static_cast<std::uint64_t>(tracker_pattern_limit(f)) * 64 + 64;
    const double want = std::ceil(last * static_cast<double>(rpb)) + 1.0;
    const std::uint64_t rows = want >= static_cast<double>(row_cap) ? row_cap
                               : want >= 1.0                         ? static_cast<std::uint64_t>(want)
                                                                     : 1;
    e.rows.assign(rows, TrackerRow(channels));

    std::vector<bool> panned(channels, false);
    for (std::size_t ti = 0; ti < tracks.size(); ++ti) {
        const ExportTrack& t = tracks[ti];
        for (std::size_t li = 0; li < lanes[ti].size(); ++li) {
            if (!channel_of[ti][li]) continue;
            const Lane& lane = lanes[ti][li];
            const std::size_t c = *channel_of[ti][li];
            if (!panned[c]) e.channel_pans[c] = t.pan;
            panned[c] = true;
            for (std::size_t pi = 0; pi < lane.items.size(); ++pi) {
                const Placement& p = lane.items[pi];
                if (p.start < rows) {
                    TrackerCell& cell = e.rows[p.start][c];
                    cell.note = p.key;
                    cell.instrument = p.instrument;
                    cell.volume = p.volume;
                    cell.effect = 0;
                }
                const bool wants_off =
                    (t.kind == ExportKind::Pitched && (lim.instruments || t.looped)) ||
                    (t.kind == ExportKind::Slicer && p.gate != 0);
                const bool before_next = pi + 1 >= lane.items.size() || p.end < lane.items[pi + 1].start;
                if (wants_off && before_next && p.end < rows && e.rows[p.end][c].note == kCellNone)
                    e.rows[p.end][c].note = lim.note_off;
            }
        }
    }

    e.speed = static_cast<std::uint8_t>(rpb < 25 ? 24 / rpb : 1);
    const double bpm = proj.tempo_bpm;
    const double exact = bpm * e.speed * rpb / 24.0;
    if (exact > 255.5 || exact < 31.5) {
        char b[64];
        std::snprintf(b, sizeof b, "%.0f", bpm);
        e.report.push_back(std::string(b) + " BPM is outside the tracker tempo range at " + std::to_string(rpb) +
                           " rows per beat");
    }
    e.tempo = tempo_byte(exact);
    if (!proj.tempo_map.empty()) {
        for (const TempoPoint& tp : proj.tempo_map) {
            const std::uint64_t row = beat_row(tp.beat, rpb);
            if (row >= rows) continue;
            auto cell = std::find_if(e.rows[row].begin(), e.rows[row].end(),
                                     [](const TrackerCell& c) { return c.effect == 0; });
            if (cell == e.rows[row].end()) continue;
            cell->effect = 1;
            cell->param = tempo_byte(rpb * e.speed * tp.bpm / 24.0);
        }
        e.report.push_back(std::to_string(proj.tempo_map.size()) + " tempo change(s) as tempo commands");
    }
}

}  // namespace tovu::daw::tracker::detail
