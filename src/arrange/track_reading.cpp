/*
 * Turns free-text requests into choices about tracks and edits the automation lanes that those
 * choices lead to. Names are matched in lowercase, and tracks by fragments of their names, so the
 * order of the tests decides when a name fits several. track_param_at is the common reader: a lane
 * wins over the track's own level or pan, and those win over the instrument's parameters.
 * write_lane_span uses it to sample the old curve before changing it. Both rely on lane points
 * being sorted by beat, which write_lane_span restores after each edit.
 */
#include "arrange/track_reading.h"

#include <algorithm>
#include <cctype>
#include <compare>

#include "assist/param_class.h"
#include "assist/sound_words.h"
#include "assist/word_edits.h"
#include "assist/word_match.h"

namespace tovu::arrange {

// Hyphens count as blanks, so "lo-fi" gives "lo" and "fi", and a word list checked against the
// result can't hold hyphenated entries.
std::vector<std::string> request_words(std::string_view text) {
    std::string t = assist::lower(text);
    for (char& c : t)
        if (std::string_view("!,.;?:()-").find(c) != std::string_view::npos) c = ' ';
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        std::size_t j = i;
        while (j < t.size() && !std::isspace(static_cast<unsigned char>(t[j]))) ++j;
        // Trailing blanks leave j equal to i at the end of the text, and this test keeps an empty
        // word out of the list.
        if (j > i) out.push_back(t.substr(i, j - i));
        i = j;
    }
    return out;
}

namespace {

bool has_any(const std::string& s, std::initializer_list<std::string_view> parts) {
    for (auto p : parts)
        if (s.find(p) != std::string::npos) return true;
    return false;
}

}  // namespace

// The first match wins, so the order is part of the result: "Kick Bass" is drums, not bass. A bass
// name that also holds "lead" skips the bass test, so "Sub Lead" ends as 3.
std::uint8_t track_role_of(const daw::Track& t) {
    const std::string n = assist::lower(t.name);
    if (t.instrument_kind == "drums" || has_any(n, {"drum", "kick", "snare", "hat", "perc", "beat"})) return 0;
    if (has_any(n, {"bass", "sub", "808", "reese", "growl"}) && !has_any(n, {"lead"})) return 1;
    if (has_any(n, {"pad", "string", "choir", "chord", "ambient", "atmos", "organ", "keys"})) return 2;
    return 3;
}

// Tries three things in turn: the part groups, then longer request words found inside track names,
// then the fallback index. A negative or too large fallback gives nothing.
std::optional<std::size_t> find_named_part(const daw::Project& p, std::string_view text, std::int64_t fallback) {
    const std::vector<std::string> w = request_words(text);
    struct Group {
        std::initializer_list<std::string_view> words, fragments;
        bool drums;
    };
    static const Group kGroups[] = {
        {{"bass", "sub", "808"}, {"bass", "sub", "808", "reese", "growl"}, false},
        {{"drums", "drum", "kick", "beat", "percussion"}, {"drum", "kick", "perc"}, true},
        {{"lead", "melody", "synth"}, {"lead", "melody", "synth", "saw"}, false},
        {{"pad", "pads", "strings"}, {"pad", "string"}, false},
        {{"chords", "chord", "keys", "piano"}, {"chord", "keys", "piano"}, false},
        {{"arp", "arpeggio"}, {"arp", "pluck"}, false},
        {{"vocals", "vocal", "voice", "singer"}, {"vocal", "voice", "aria", "sing"}, false},
        {{"guitar"}, {"guitar"}, false},
    };
    // Groups are tried in table order, not in the order of the request: "lead over the bass" looks
    // for a bass track first. A group that is named but has no matching track lets the search go
    // on to the next group.
    for (const Group& g : kGroups) {
        if (std::none_of(w.begin(), w.end(), [&](const std::string& x) { return assist::is_one_of(x, g.words); }))
            continue;
        for (std::size_t i = 0; i < p.tracks.size(); ++i) {
            const std::string n = assist::lower(p.tracks[i].name);
            if (has_any(n, g.fragments) || (g.drums && p.tracks[i].instrument_kind == "drums")) return i;
        }
    }
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const std::string n = assist::lower(p.tracks[i].name);
        // Words and names of three letters or fewer are left out here, since short words such as
        // "the" would turn up inside unrelated names.
        if (n.size() <= 3) continue;
        for (const std::string& x : w)
            if (x.size() > 3 && n.find(x) != std::string::npos) return i;
    }
    if (fallback >= 0 && static_cast<std::size_t>(fallback) < p.tracks.size()) return static_cast<std::size_t>(fallback);
    return std::nullopt;
}

float track_param_at(const daw::Track& t, std::string_view name, double beat) {
    for (const daw::AutoLane& l : t.auto_lanes) {
        if (l.param != name || l.points.empty()) continue;
        const auto& pts = l.points;
        // Outside its points a lane holds its first or last value. These two returns also
        // guarantee that the search below finds a point after the beat and one before it.
        if (beat <= pts.front().beat) return pts.front().value;
        if (beat >= pts.back().beat) return pts.back().value;
        const auto it = std::upper_bound(pts.begin(), pts.end(), beat,
                                         [](double x, const daw::AutoPoint& pt) { return x < pt.beat; });
        const daw::AutoPoint& r = *it;
        const daw::AutoPoint& q = *(it - 1);
        const double span = std::max(r.beat - q.beat, 1e-9);
        // Straight line between neighbours: points (0, 0.2) and (4, 0.6) read at beat 1 give 0.2 +
        // 0.4 * 1 / 4 = 0.3.
        return static_cast<float>(q.value + (r.value - q.value) * (beat - q.beat) / span);
    }
    if (name == "vol") return t.level;
    if (name == "pan") return t.pan;
    if (t.instrument)
        for (const daw::ParamView& pv : t.instrument->params())
            if (pv.name == name) return pv.value;
    return 0.5f;
}

std::optional<std::string> filter_param_of_instrument(const daw::Instrument* inst) {
    if (!inst) return std::nullopt;
    const daw::ParamViews params = inst->params();
    // The outer loop runs over the wanted names, so an exact "cutoff" anywhere in the list beats a
    // "cut" that comes earlier.
    for (std::string_view want : {"cutoff", "cut"})
        for (const daw::ParamView& pv : params)
            if (pv.name == want) return std::string(pv.name);
    for (const daw::ParamView& pv : params)
        if (assist::param_class_of_word(pv.name) == 0 && assist::is_redesign_target(pv.name)) return std::string(pv.name);
    return std::nullopt;
}

// Returns false and leaves the track untouched when there are no points, or when the parameter is
// a pitch one and the request has no pitch words.
bool write_lane_span(daw::Track& t, std::string_view name, std::string_view request, double a, double b,
                     const std::vector<daw::AutoPoint>& points, bool restore) {
    if (name != "vol" && name != "pan" && assist::is_pitch_param_name(name) && !assist::mentions_pitch_words(request))
        return false;
    if (points.empty()) return false;
    // Both old values must be read before the erase below, or they would come from the damaged
    // curve.
    const float old_start = track_param_at(t, name, a);
    const float old_end = track_param_at(t, name, b);
    auto it = std::find_if(t.auto_lanes.begin(), t.auto_lanes.end(), [&](const daw::AutoLane& l) { return l.param == name; });
    if (it == t.auto_lanes.end()) {
        t.auto_lanes.push_back({std::string(name), {}});
        // push_back may move the lanes, so the iterator is taken again.
        it = t.auto_lanes.end() - 1;
    }
    // The 0.02 margin is wider than the 0.01 offset of the guard points, so writing the same span
    // again removes the old guards instead of piling up new ones. For 8 to 16 it clears 7.98 to
    // 16.02 and puts guards at 7.99 and 16.01.
    std::erase_if(it->points, [&](const daw::AutoPoint& pt) { return a - 0.02 <= pt.beat && pt.beat <= b + 0.02; });
    // Pins the old value just before the span, so the new shape doesn't bend the curve ahead of
    // it. Near beat 0 there is no room, and the guard would fall at a negative beat.
    if (a > 0.02) it->points.push_back({a - 0.01, old_start});
    it->points.insert(it->points.end(), points.begin(), points.end());
    // Without this point the last new value carries on until the next point in the lane, which is
    // what a fade to silence needs.
    if (restore) it->points.push_back({b + 0.01, old_end});
    std::stable_sort(it->points.begin(), it->points.end(), [](const daw::AutoPoint& x, const daw::AutoPoint& y) {
        return std::strong_order(x.beat, y.beat) < 0;
    });
    return true;
}

}  // namespace tovu::arrange
