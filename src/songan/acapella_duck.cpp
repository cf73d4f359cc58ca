/*
 * Decides where an a-cappella gives way to vocal chops and turns that into volume points. The
 * flags from acapella_keep_flags fit the `keep` argument of acapella_duck_points by index, so both
 * section lists must run in the same order.
 */
#include "songan/acapella_duck.h"

#include <algorithm>
#include <array>

#include "json/number_text.h"
#include "text/split.h"

namespace tovu::songan {

namespace {

bool kept(const std::vector<std::uint8_t>& keep, std::size_t i) { return i >= keep.size() || keep[i] != 0; }

}  // namespace

std::vector<DuckSection> parse_duck_sections(std::string_view stored) {
    std::vector<DuckSection> out;
    for (std::string_view item : text::split(stored, ';')) {
        const auto fields = text::split(item, ':');
        if (fields.size() < 3) continue;
        const auto start = json::parse_decimal(fields[0]);
        const auto end = json::parse_decimal(fields[1]);
        // Written as a negation so that a NaN is rejected too.
        if (!start || !end || !(*end > *start)) continue;
        out.push_back({std::string(fields[2]), *start, *end});
    }
    std::stable_sort(out.begin(), out.end(), [](const DuckSection& a, const DuckSection& b) { return a.start < b.start; });
    return out;
}

bool is_chop_track_name(std::string_view name) { return name.starts_with("Chops") || name.starts_with("Vocal Chops"); }

std::vector<double> collect_chop_beats(const daw::Project& project) {
    std::vector<double> beats;
    for (const daw::Track& t : project.tracks) {
        if (!is_chop_track_name(t.name)) continue;
        for (const daw::Clip& c : t.clips) {
            if (c.is_audio()) continue;
            // Note starts count from the clip: a note at 1.5 in a clip at 32 gives 33.5.
            for (const daw::Note& n : c.notes)
                if (n.start < c.len) beats.push_back(c.start + n.start);
        }
    }
    return beats;
}

std::vector<std::uint8_t> acapella_keep_flags(const std::vector<AcapellaSection>& sections, bool make_room) {
    static constexpr std::array<std::string_view, 9> kInstrumental = {
        "intro", "drop", "break", "breakdown", "build", "buildup", "outro", "solo", "instrumental"};
    std::vector<std::uint8_t> out;
    out.reserve(sections.size());
    for (const AcapellaSection& s : sections) {
        bool keep = s.keep || !make_room;
        if (!keep) {
            // The lowered name must equal an entry: "Drop" matches, "drop 2" does not.
            std::string name;
            for (char c : s.name) name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
            const bool instrumental =
                std::find(kInstrumental.begin(), kInstrumental.end(), name) != kInstrumental.end();
            // The arc leaves the voice little room where the other parts
            // fill the section and the voice is asked to hold back.
            const bool crowded = s.feel.lead_room < 0.3f && s.feel.vocal < 0.4f;
            keep = !instrumental && !crowded;
        }
        out.push_back(keep ? 1 : 0);
    }
    return out;
}

std::vector<daw::AutoPoint> acapella_duck_points(const std::vector<DuckSection>& sections,
                                                 const std::vector<std::uint8_t>& keep, float level, double ramp) {
    std::vector<daw::AutoPoint> points;
    if (sections.empty()) return points;
    // With a ramp of 0 both points of a return would share a beat, and the last pass would drop
    // the second.
    const double rise = std::max(ramp, 0.02);
    points.push_back({sections.front().start, kept(keep, 0) ? level : 0.0f});
    // Only changes add points. Sections at 0, 16 and 32 ending at 48, the middle one not kept,
    // with level 0.8 and ramp 1, give 0.8 at 0 and 15.75, 0 at 16 and 32, then 0.8 at 33 and 48.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const bool before = kept(keep, i - 1), now = kept(keep, i);
        const double at = sections[i].start;
        if (before && !now) {
            points.push_back({at - 0.25, level});
            points.push_back({at, 0.0f});
        } else if (!before && now) {
            points.push_back({at, 0.0f});
            points.push_back({at + rise, level});
        }
    }
    points.push_back({sections.back().end, kept(keep, sections.size() - 1) ? level : 0.0f});
    // A ramp longer than its section can pass the next point, so the points may be out of order
    // here.
    std::stable_sort(points.begin(), points.end(),
                     [](const daw::AutoPoint& a, const daw::AutoPoint& b) { return a.beat < b.beat; });
    std::vector<daw::AutoPoint> out;
    for (const daw::AutoPoint& p : points)
        if (out.empty() || !(p.beat - out.back().beat < 1e-9)) out.push_back(p);
    return out;
}

}  // namespace tovu::songan
