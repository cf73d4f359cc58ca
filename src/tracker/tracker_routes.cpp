// Grouping a track's samples into module instruments and giving every key
// the track plays a route: the instrument to trigger and the key to play.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "tracker/tracker_plan_detail.h"

namespace tovu::daw::tracker::detail {

namespace {

std::uint8_t audio_key(std::size_t n, TrackerFormat f) {
    switch (f) {
        case TrackerFormat::Mod:
        case TrackerFormat::S3m: return 60;
        case TrackerFormat::Xm: return static_cast<std::uint8_t>(24 + n % 16);
        default: return static_cast<std::uint8_t>(24 + n % 96);
    }
}

// The chunk sample nearest to the key; the earlier one on a tie.
std::size_t nearest_in(const std::vector<std::pair<std::size_t, std::uint8_t>>& chunk, int key) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < chunk.size(); ++i)
        if (std::abs(chunk[i].second - key) < std::abs(chunk[best].second - key)) best = i;
    return best;
}

}  // namespace

void build_instruments(ExportTrack& t, TrackerFormat f, std::vector<TrackerSample>& samples,
                       std::vector<TrackerInstrument>& instruments) {
    const FormatLimits lim = format_limits(f);
    if (t.kind == ExportKind::Audio) {
        std::set<std::size_t> distinct;
        for (const SegmentUse& u : t.uses) distinct.insert(u.sample);
        t.samples.clear();
        std::size_t n = 0;
        for (std::size_t s : distinct) {
            const std::uint8_t k = audio_key(n++, f);
            samples[s].root = k;
            t.samples.push_back({s, k});
        }
    }
    if (t.samples.empty()) return;
    const float pan = std::clamp(t.pan, -1.0f, 1.0f);
    const float release = static_cast<float>(std::clamp(t.release_tail, 0.02, 4.0));
    const std::size_t per = lim.instruments ? lim.per_instrument : 1;
    const std::size_t chunks = (t.samples.size() + per - 1) / per;
    const bool pitched = t.kind == ExportKind::Pitched;
    // A pitched track spread over several instruments routes each key to the
    // instrument holding the sample nearest to it over the whole track.
    const std::size_t whole_nearest_base = instruments.size();
    std::map<std::size_t, Route> sample_route;  // audio: sample -> (instrument, key)

    for (std::size_t c = 0; c < chunks; ++c) {
        const std::vector<std::pair<std::size_t, std::uint8_t>> chunk(
            t.samples.begin() + static_cast<std::ptrdiff_t>(c * per),
            t.samples.begin() + static_cast<std::ptrdiff_t>(std::min(t.samples.size(), (c + 1) * per)));
        TrackerInstrument inst;
        inst.pan = pan;
        inst.release = release;
        if (!lim.instruments)
            inst.name = samples[chunk.front().first].name;
        else
            inst.name = chunks == 1 ? t.name : t.name + " " + std::to_string(c + 1);
        if (pitched || !lim.instruments) {
            for (int k = 0; k < 120; ++k)
                inst.key_map[static_cast<std::size_t>(k)] =
                    chunk.size() == 1 ? chunk.front().first : chunk[nearest_in(chunk, k)].first;
        } else {
            for (const auto& [s, k] : chunk)
                if (k < 120) inst.key_map[k] = s;
        }
        instruments.push_back(std::move(inst));
        const auto number = static_cast<std::uint16_t>(std::min<std::size_t>(instruments.size(), 0xFFFF));
        if (t.kind == ExportKind::Audio) {
            for (const auto& [s, k] : chunk) sample_route[s] = {number, k};
        } else if (!pitched) {
            for (const auto& [s, k] : chunk) t.routes[k] = {number, k};
        }
    }
    if (t.kind == ExportKind::Audio) {
        for (const SegmentUse& u : t.uses) {
            const Route& r = sample_route[u.sample];
            t.triggers.push_back({u.start, u.end, r.instrument, r.key});
        }
        return;
    }
    if (pitched) {
        for (int k = 0; k < 120; ++k) {
            const std::size_t s = nearest_in(t.samples, k);
            const auto number = static_cast<std::uint16_t>(std::min<std::size_t>(whole_nearest_base + s / per + 1, 0xFFFF));
            t.routes[static_cast<std::uint8_t>(k)] = {number, static_cast<std::uint8_t>(k)};
        }
        return;
    }
    if (t.kind == ExportKind::Slicer) {
        for (const NoteEvent& e : t.events) {
            if (t.routes.count(e.key)) continue;
            auto ref = t.slicer.key_map.find(e.key);
            if (ref == t.slicer.key_map.end()) continue;
            for (const auto& [k, r] : t.slicer.key_map)
                if (r.slice == ref->second.slice && r.cents == 0 && t.routes.count(k)) {
                    t.routes[e.key] = t.routes[k];
                    break;
                }
        }
    }
    std::vector<std::pair<std::uint8_t, Route>> routed(t.routes.begin(), t.routes.end());
    if (routed.empty()) return;
    for (const NoteEvent& e : t.events) {
        if (t.routes.count(e.key)) continue;
        // Lower key wins a tie: `routed` is in ascending key order.
        std::size_t best = 0;
        for (std::size_t i = 1; i < routed.size(); ++i)
            if (std::abs(routed[i].first - e.key) < std::abs(routed[best].first - e.key)) best = i;
        t.routes[e.key] = routed[best].second;
    }
}

}  // namespace tovu::daw::tracker::detail
