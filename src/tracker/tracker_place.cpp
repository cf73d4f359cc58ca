// Notes on the row grid: each track's notes spread over at most eight
// lanes, lanes given channels (a lane past the budget shares a channel
// where that channel is silent), then notes, note-offs and tempo commands
// (with speed commands where a tempo byte cannot hold a tempo at 24 ticks a
// beat) written into the rows.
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

// Whether a tempo byte holds `bpm` at `speed` ticks per row.
bool tempo_holds(std::uint32_t rpb, std::uint32_t speed, double bpm) {
    const double exact = bpm * speed * rpb / 24.0;
    return !(exact > 255.5 || exact < 31.5);
}

// How far the tempo byte nearest `bpm` at `speed` ticks per row plays from
// it, as a share of it.
double tempo_miss(std::uint32_t rpb, std::uint32_t speed, double bpm) {
    if (!(bpm > 0.0) || !std::isfinite(bpm)) return 0.0;
    const double played = tempo_byte(bpm * speed * rpb / 24.0) * 24.0 / (static_cast<double>(speed) * rpb);
    return std::abs(played - bpm) / bpm;
}

// A tempo point the current speed plays further off than this changes the
// speed as well.
constexpr double kTempoCommandMiss = 0.01;

// Ticks per row for a song with a tempo that a tempo byte cannot hold at
// 24 ticks a beat: the speed (1..31) that plays all of its tempos most
// nearly, so the module keeps the project's length.
std::uint8_t song_speed(std::uint32_t rpb, double bpm, const std::vector<TempoPoint>& map) {
    auto worst = [&](std::uint32_t speed) {
        auto miss = [&](double b) { return tempo_miss(rpb, speed, b); };
        double w = miss(bpm);
        for (const TempoPoint& tp : map) w = std::max(w, miss(tp.bpm));
        return w;
    };
    const int base = rpb < 25 ? static_cast<int>(24 / rpb) : 1;
    int best = base;
    double best_miss = worst(static_cast<std::uint32_t>(base));
    // Nearest speeds first: of two that play the song equally well, the one
    // closer to a 24-tick beat.
    for (int d = 1; d < 31 && best_miss > 1e-9; ++d)
        for (int s : {base - d, base + d}) {
            if (s < 1 || s > 31) continue;
            const double m = worst(static_cast<std::uint32_t>(s));
            if (m < best_miss - 1e-9) {
                best = s;
                best_miss = m;
            }
        }
    return static_cast<std::uint8_t>(best);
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

    // One beat is 24 ticks, so a tempo byte plays the project's tempo as
    // it stands.
    const std::uint8_t beat_speed = static_cast<std::uint8_t>(rpb < 25 ? 24 / rpb : 1);
    const double bpm = proj.tempo_bpm;
    auto outside_line = [&](double b) {
        char t[64];
        std::snprintf(t, sizeof t, "%.0f", b);
        return std::string(t) + " BPM is outside the tracker tempo range at " + std::to_string(rpb) + " rows per beat";
    };
    if (!tempo_holds(rpb, beat_speed, bpm)) e.report.push_back(outside_line(bpm));
    bool held = tempo_holds(rpb, beat_speed, bpm);
    for (const TempoPoint& tp : proj.tempo_map) held = held && tempo_holds(rpb, beat_speed, tp.bpm);
    if (held) {
        e.speed = beat_speed;
        e.tempo = tempo_byte(bpm * e.speed * rpb / 24.0);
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
        return;
    }

    // A tempo the byte cannot hold at 24 ticks a beat would be clamped and
    // the module would play longer or shorter than the project: the speed
    // changes so that the tempos fit. The song starts at its first row's
    // tempo point when it has one.
    double start = bpm;
    for (const TempoPoint& tp : proj.tempo_map)
        if (beat_row(tp.beat, rpb) == 0) start = tp.bpm;
    e.speed = song_speed(rpb, start, proj.tempo_map);
    // No one speed plays every tempo of the song: the first rows get the
    // speed that plays theirs, and speed commands change it.
    if (tempo_miss(rpb, e.speed, start) > kTempoCommandMiss) {
        bool others = false;
        for (const TempoPoint& tp : proj.tempo_map) others = others || tempo_miss(rpb, e.speed, tp.bpm) > kTempoCommandMiss;
        if (others) e.speed = song_speed(rpb, start, {});
    }
    e.tempo = tempo_byte(start * e.speed * rpb / 24.0);
    // The tempos that no speed lets a tempo byte hold: each is said once.
    std::vector<std::string> outside;
    auto not_held = [&](std::uint32_t speed, double b) {
        if (tempo_holds(rpb, speed, b)) return;
        const std::string line = outside_line(b);
        if (std::find(e.report.begin(), e.report.end(), line) == e.report.end() &&
            std::find(outside.begin(), outside.end(), line) == outside.end())
            outside.push_back(line);
    };
    not_held(e.speed, start);
    // Speed commands need a cell beside the tempo command's: a channel of
    // their own when the song's channels leave room for one (two in MOD,
    // whose channels come in pairs).
    bool speed_changes = false;
    for (const TempoPoint& tp : proj.tempo_map) {
        const double miss = tempo_miss(rpb, e.speed, tp.bpm);
        speed_changes = speed_changes || (beat_row(tp.beat, rpb) < rows && miss > kTempoCommandMiss &&
                                          tempo_miss(rpb, song_speed(rpb, tp.bpm, {}), tp.bpm) < miss);
    }
    const std::size_t more = f == TrackerFormat::Mod ? 2 : 1;
    if (speed_changes && channels + more <= budget) {
        channels += more;
        e.channels = static_cast<std::uint32_t>(channels);
        e.channel_pans.resize(channels, 0.0f);
        for (TrackerRow& r : e.rows) r.resize(channels);
    }
    // The cell for a speed command: MOD holds one command a cell and drops a
    // speed change that meets a volume or note cut, so there it must be a
    // bare cell, and one more must stay bare for the tempo command when that
    // one's own cell has a volume.
    auto speed_cell = [&](TrackerRow& r, const TrackerCell& tempo) -> TrackerCell* {
        TrackerCell* any = nullptr;
        TrackerCell* bare = nullptr;
        std::size_t bare_count = 0;
        for (TrackerCell& c : r) {
            if (&c == &tempo || c.effect != 0) continue;
            if (!any) any = &c;
            if (c.empty()) {
                if (!bare) bare = &c;
                ++bare_count;
            }
        }
        if (f != TrackerFormat::Mod) return any;
        const bool tempo_bare = !tempo.has_note() && !tempo.has_volume();
        return bare_count >= (tempo_bare ? 1u : 2u) ? bare : nullptr;
    };
    std::uint8_t before = e.speed, current = e.speed;  // before the point's row, and on it
    std::uint64_t current_row = 0;
    for (const TempoPoint& tp : proj.tempo_map) {
        const std::uint64_t row = beat_row(tp.beat, rpb);
        if (row >= rows) continue;
        auto cmd = std::find_if(e.rows[row].begin(), e.rows[row].end(),
                                [](const TrackerCell& c) { return c.effect == 0; });
        if (cmd == e.rows[row].end()) continue;
        if (row != current_row) before = current;
        current_row = row;
        // The song's own speed where it plays the tempo as well as the
        // speed in force; another only where neither plays it closely.
        std::uint8_t speed = before;
        if (before != e.speed && tempo_miss(rpb, e.speed, tp.bpm) <= tempo_miss(rpb, before, tp.bpm)) speed = e.speed;
        if (tempo_miss(rpb, speed, tp.bpm) > kTempoCommandMiss) {
            const std::uint8_t best = song_speed(rpb, tp.bpm, {});
            if (tempo_miss(rpb, best, tp.bpm) < tempo_miss(rpb, speed, tp.bpm)) speed = best;
        }
        // A second point on the row changes the row's speed command.
        TrackerCell* speed_cmd = nullptr;
        for (TrackerCell& c : e.rows[row])
            if (c.effect > 1 && !speed_cmd) speed_cmd = &c;
        if (!speed_cmd && speed != before) speed_cmd = speed_cell(e.rows[row], *cmd);
        if (!speed_cmd) {
            speed = before;
        } else {
            speed_cmd->effect = 2;
            speed_cmd->param = speed;
        }
        current = speed;
        cmd->effect = 1;
        cmd->param = tempo_byte(rpb * speed * tp.bpm / 24.0);
        not_held(speed, tp.bpm);
    }
    if (!proj.tempo_map.empty())
        e.report.push_back(std::to_string(proj.tempo_map.size()) + " tempo change(s) as tempo commands");
    e.report.insert(e.report.end(), outside.begin(), outside.end());
}

}  // namespace tovu::daw::tracker::detail
