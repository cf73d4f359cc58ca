/*
 * Collects channels and playlist placements in one walk over an event stream, then joins them by
 * channel number: a channel's points are laid down at each placement and merged into one lane on
 * song beats. The lane's name is split into a target and a parameter. find_lane_track then matches
 * the target to a track, and lane_parameter matches the parameter to a name from a given list
 * through groups of alias words.
 */
#include "daw/import/flp_automation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>

#include "text/text_case.h"

namespace tovu::daw::flp {

namespace {

struct AutoChannel {
    std::string name;
    std::string display_name;
    std::uint8_t type = 0;
    std::vector<std::pair<double, float>> points;  // position in beats within the clip, value
};

// An automation event's points, or nothing when any of them is unusable.
std::optional<std::vector<std::pair<double, float>>> read_points(Bytes p) {
    // The count sits at byte 17 and records of 24 bytes start at 21, so one point needs 45 bytes.
    // The 64-bit product cannot wrap, and once the size is proven the reads below stay inside p.
    if (p.size() < 21) return std::nullopt;
    std::uint32_t n = le32(p, 17);
    if (n < 1 || n > 99'999 || p.size() < 21 + 24ull * n) return std::nullopt;
    std::vector<std::pair<double, float>> out;
    out.reserve(n);
    double at = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) {
        double dist = le_f64(p, 21 + 24 * i);
        double value = le_f64(p, 21 + 24 * i + 8);
        // One bad record rejects the whole event, and the channel then keeps the points it had.
        // Distances count from the previous point: 0, 2, 1.5 become 0, 2, 3.5.
        if (!std::isfinite(dist) || dist < 0.0 || dist >= 1'000'000.0 || !std::isfinite(value)) return std::nullopt;
        at += dist;
        out.emplace_back(at, static_cast<float>(std::clamp(value, 0.0, 1.0)));
    }
    return out;
}

std::string trimmed(std::string_view s) { return std::string(text::utf8_trim(s)); }

}  // namespace

std::vector<AutomationLaneImport> read_flp_automation(Bytes bytes) {
    std::string error;
    std::optional<Stream> s = open_stream(bytes, error);
    if (!s) return {};
    // A std::map keeps its elements in place, so ch stays valid while more channels are added; it
    // also puts the lanes in channel order.
    std::map<std::uint16_t, AutoChannel> channels;
    std::vector<Placement> placements;
    // Channel events apply to the channel opened last; before the first one they are ignored.
    AutoChannel* ch = nullptr;
    std::uint16_t current = 0;
    walk_events(s->events, [&](std::uint8_t id, Bytes p) {
        switch (id) {
            case 21:
                if (ch) ch->type = p[0];
                break;
            case 64:
                current = le16(p, 0);
                ch = &channels[current];
                break;
            case 192:
                if (ch) ch->name = decode_text(p);
                break;
            case 203:
                if (ch && ch->display_name.empty()) ch->display_name = decode_text(p);
                break;
            case 233: read_playlist(p, true, placements); break;
            case 234:
                if (ch)
                    if (auto pts = read_points(p)) ch->points = std::move(*pts);
                break;
            default: break;
        }
    });
    const double ppq = s->ppq;
    std::map<std::uint16_t, std::vector<Placement>> by_item;
    for (const Placement& pl : placements) by_item[pl.item].push_back(pl);
    // One budget for all lanes together; lanes reached after it is spent get no points and are
    // dropped.
    std::size_t budget = kMaxLanePoints;
    std::vector<AutomationLaneImport> lanes;
    for (const auto& [num, c] : channels) {
        if (c.type != 5 || c.points.empty()) continue;
        std::vector<Placement>& mine = by_item[num];
        std::stable_sort(mine.begin(), mine.end(),
                         [](const Placement& a, const Placement& b) { return a.position < b.position; });
        AutomationLaneImport lane;
        for (const Placement& pl : mine) {
            double w = pl.position / ppq;
            double len = pl.length / ppq;
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                auto [b, v] = c.points[i];
                if (budget == 0) break;
                if (b <= len + 1e-9) {
                    --budget;
                    lane.points.emplace_back(w + b, v);
                    continue;
                }
                // The clip ends between two points, so its end value is interpolated. Points 0 at
                // beat 0 and 1 at beat 4, in a clip of 3 beats placed at 8, give 0.75 at beat 11.
                // A first point already beyond the end adds nothing. The budget was tested above,
                // so it cannot wrap below zero.
                if (i > 0) {
                    --budget;
                    auto [b0, v0] = c.points[i - 1];
                    double f = std::clamp((len - b0) / std::max(b - b0, 1e-9), 0.0, 1.0);
                    lane.points.emplace_back(w + len, static_cast<float>(v0 + f * (v - v0)));
                }
                break;
            }
        }
        if (lane.points.empty()) continue;
        // Stability matters where one clip ends as the next begins: both values share a beat, and
        // the earlier clip's must stay first for the jump to go the right way.
        std::stable_sort(lane.points.begin(), lane.points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        lane.name = !c.display_name.empty() ? c.display_name
                    : !c.name.empty()       ? c.name
                                            : "Automation " + std::to_string(num + 1);
        // Only the first separator splits: "Bass - Filter - Cut" targets "Bass" with "Filter -
        // Cut". Without one the target stays empty, and find_lane_track then finds no track.
        std::size_t sep = lane.name.find(" - ");
        if (sep == std::string::npos) {
            lane.parameter = trimmed(lane.name);
        } else {
            lane.target = trimmed(std::string_view(lane.name).substr(0, sep));
            lane.parameter = trimmed(std::string_view(lane.name).substr(sep + 3));
        }
        lanes.push_back(std::move(lane));
    }
    return lanes;
}

namespace {

struct AliasGroup {
    std::string_view canonical;
    std::initializer_list<std::string_view> words;
};

// Compared with whole lower-case words, so entries must be lower case; a word put in two groups
// would yield both tokens.
const AliasGroup kAliases[] = {
    {"cutoff", {"cutoff", "cut", "freq", "frequency", "filter", "fc", "brightness", "lpf", "hpf"}},
    {"reso", {"reso", "res", "resonance", "q", "emphasis"}},
    {"attack", {"attack", "att", "atk"}},
    {"decay", {"decay", "dec"}},
    {"sustain", {"sustain", "sus"}},
    {"release", {"release", "rel"}},
    {"drive", {"drive", "dist", "distortion", "saturation", "sat", "overdrive", "crush", "bitcrush"}},
    {"chorus", {"chorus", "ensemble"}},
    {"delay", {"delay", "echo"}},
    {"reverb", {"reverb", "verb", "room", "space"}},
    {"rate", {"rate", "speed", "lfo"}},
    {"depth", {"depth", "amount", "amt", "intensity"}},
    {"detune", {"detune", "spread", "unison"}},
    {"width", {"width", "stereo"}},
    {"mix", {"mix", "wet", "dry", "blend"}},
    {"wave", {"wave", "wavetable", "wt", "position", "morph", "shape", "table", "timbre"}},
    {"pitch", {"pitch", "tune", "transpose", "fine", "coarse"}},
    {"glide", {"glide", "porta", "portamento"}},
    {"volume", {"volume", "vol", "gain", "level", "master"}},
    {"pan", {"pan", "panning", "balance"}},
    {"noise", {"noise"}},
    {"sub", {"sub"}},
    {"fm", {"fm"}},
};

// Unique tokens matter to resolve_param_aliases, where each shared token may score only once.
void add_once(std::vector<std::string>& out, std::string_view word) {
    if (std::find(out.begin(), out.end(), word) == out.end()) out.emplace_back(word);
}

bool holds(const std::vector<std::string>& tokens, std::string_view word) {
    return std::find(tokens.begin(), tokens.end(), word) != tokens.end();
}

}  // namespace

std::vector<std::string> param_alias_tokens(std::string_view name) {
    std::string lower = text::utf8_to_lower(name);
    std::vector<std::string> out;
    if (lower.find("mod x") != std::string::npos) add_once(out, "cutoff");
    if (lower.find("mod y") != std::string::npos) add_once(out, "reso");
    for (const std::string& w : name_words(lower))
        for (const AliasGroup& g : kAliases)
            if (std::find(g.words.begin(), g.words.end(), w) != g.words.end()) add_once(out, g.canonical);
    return out;
}

std::optional<std::string> resolve_param_aliases(std::string_view requested, std::span<const std::string> params) {
    std::vector<std::string> t = param_alias_tokens(requested);
    if (t.empty()) return std::nullopt;
    const std::string* best = nullptr;
    int best_score = 0;
    for (const std::string& p : params) {
        std::vector<std::string> pt = param_alias_tokens(p);
        int matches = 0;
        for (const std::string& w : t)
            if (holds(pt, w)) ++matches;
        if (matches < 1) continue;
        // A shared token is worth 2 and the prefix costs 1, so the prefix decides only between
        // equal matches. For "reverb mix", "fx reverb mix" scores 4 and beats "mix" with 3. A full
        // tie goes to the earlier parameter.
        int score = 2 * matches + 1;
        if (p.rfind("fx ", 0) == 0 || (p.size() >= 4 && p.rfind("sub ", 0) == 0)) --score;
        if (!best || score > best_score) {
            best = &p;
            best_score = score;
        }
    }
    if (best) return *best;
    // With no parameter sharing a token, the track's own lanes take over, under the names
    // apply_import uses.
    if (holds(t, "volume")) return std::string("vol");
    if (holds(t, "pan")) return std::string("pan");
    if (holds(t, "pitch")) return std::string("bend");
    return std::nullopt;
}

std::optional<std::size_t> find_lane_track(std::span<const std::string> names, std::span<const std::string> plugins,
                                           std::string_view target) {
    auto norm = [](std::string_view s) { return text::utf8_to_lower(text::utf8_trim(s)); };
    std::string t = norm(target);
    if (t.empty()) return std::nullopt;
    // Three passes run from strict to loose, so an exact "Bass" wins over a "Bass Lead" earlier in
    // the list.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (norm(names[i]) == t) return i;
    for (std::size_t i = 0; i < plugins.size() && i < names.size(); ++i)
        if (norm(plugins[i]) == t) return i;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string n = norm(names[i]);
        // Names of one or two bytes would turn up inside many targets by chance, so they match
        // only exactly.
        if (n.size() > 2 && (n.find(t) != std::string::npos || t.find(n) != std::string::npos)) return i;
    }
    return std::nullopt;
}

std::string lane_parameter(const AutomationLaneImport& lane, std::span<const std::string> params) {
    if (std::optional<std::string> p = resolve_param_aliases(lane.parameter, params)) return *p;
    // The full lane name, target included, labels a lane that no parameter was found for.
    return "fl:" + lane.name;
}

}  // namespace tovu::daw::flp
