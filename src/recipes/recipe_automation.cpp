/*
 * Turns a recipe's automation templates into lanes of points on a track or on the master. Section
 * spans are read from the project's meta text, template_points draws one template over them, and
 * recipe_automation_lanes finds the control behind a target, takes its present value as the rest
 * level and swaps the new lane in. Since that value is read at call time, level, pan, effects and
 * instrument parameters have to be set before the lanes are made. Jumps are written as two points
 * 0.01 beats apart.
 */
#include "recipes/recipe_automation.h"

#include "json/number_text.h"
#include "recipes/section_kinds.h"
#include "text/text_case.h"
#include "music/step_copies.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::recipes {

namespace {

// Bounds the cycles drawn in one section, so a tiny period cannot grow the list without end. A
// period of 0.25 beats can still fill 1024 beats.
constexpr int kMaxCycles = 4096;

struct PointList {
    std::vector<daw::AutoPoint> pts;
    void add(double t, double v) {
        if (t < 0.0) t = 0.0;
        if (!pts.empty() && t <= pts.back().beat + 0.0001) {
            if (std::fabs(t - pts.back().beat) < 0.0001) pts.back().value = static_cast<float>(v);
            return;
        }
        pts.push_back({t, static_cast<float>(v)});
    }
};

std::string_view trim_view(std::string_view s) { return text::utf8_trim(s); }

}  // namespace

std::vector<SectionSpan> project_sections_from_meta(const daw::Project& p) {
    std::vector<SectionSpan> out;
    const auto it = std::find_if(p.meta.begin(), p.meta.end(), [](const auto& kv) { return kv.first == "sections"; });
    if (it != p.meta.end()) {
        std::string_view text = it->second;
        std::size_t start = 0;
        // Running while start is at most the size lets the last piece count without a closing
        // semicolon; stepping past the end then stops the loop.
        while (start <= text.size()) {
            std::size_t end = text.find(';', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view piece = text.substr(start, end - start);
            std::vector<std::string_view> fields;
            std::size_t f = 0;
            while (f <= piece.size()) {
                std::size_t g = piece.find(':', f);
                if (g == std::string_view::npos) g = piece.size();
                fields.push_back(piece.substr(f, g - f));
                f = g + 1;
            }
            // "start:end:name", as the ruler, the song tools and import
            // production write it.
            if (fields.size() >= 3) {
                // A piece whose times do not parse is skipped and the others still count. Fields
                // after the third are ignored, and the name is kept untrimmed.
                const auto s0 = json::parse_decimal(trim_view(fields[0]));
                const auto s1 = json::parse_decimal(trim_view(fields[1]));
                if (s0 && s1) out.push_back({std::string(fields[2]), *s0, *s1});
            }
            start = end + 1;
        }
    }
    if (out.empty()) {
        double last = 16.0;
        for (const daw::Track& t : p.tracks)
            for (const daw::Clip& c : t.clips) last = std::max(last, c.start + c.len);
        out.push_back({"verse", 0.0, last});
    }
    return out;
}

std::vector<SectionSpan> recipe_song_sections(const daw::Project& p) {
    const auto it = std::find_if(p.meta.begin(), p.meta.end(), [](const auto& kv) { return kv.first == "sections"; });
    std::vector<SectionSpan> out = project_sections_from_meta(p);
    // With a missing or blank entry the list holds just the fallback span, so this renames one
    // section.
    if (it == p.meta.end() || trim_view(it->second).empty())
        for (SectionSpan& s : out) s.name = "drop";
    return out;
}

bool template_covers_section(const std::vector<std::string>& words, const SectionSpan& s) {
    return music::template_covers_section(words, music::TimedSpan{s.name, s.start, s.end});
}

// Draws one template over the sections, which are expected in time order because points that go
// back in time are dropped. Base is the level the control rests at outside covered sections.
std::vector<daw::AutoPoint> template_points(const AutoTpl& t, const std::vector<SectionSpan>& sections, float base) {
    const double b = base;
    const double lo = t.range.empty() ? 0.0 : double(t.range[0]);
    const double hi = t.range.size() < 2 ? 1.0 : double(t.range[1]);
    const bool db = t.unit == "db";
    // Decibel values are relative to the base and capped at 2: -6 dB on a base of 0.8 gives about
    // 0.4. Other units are absolute levels in 0..1 and ignore the base.
    auto conv = [&](double x) {
        if (db) return std::clamp(b * std::pow(10.0, x / 20.0), 0.0, 2.0);
        return std::clamp(x, 0.0, 1.0);
    };
    const double low = conv(lo), high = conv(hi);
    const double gap_value = db ? 0.0 : low;

    PointList out;
    out.add(0.0, b);
    // Sections under 0.05 beats are passed over, as the 0.01 beat offsets below need some room.
    auto active = [&](std::size_t i) {
        const SectionSpan& s = sections[i];
        return template_covers_section(t.sections, s) && s.end - s.start >= 0.05;
    };
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!active(i)) continue;
        double s = sections[i].start;
        const double e = sections[i].end;
        // Holds the rest level until just before the section, so the lane does not drift towards
        // the shape from far back. It is left out when a covered section ends right here, since
        // the movement then carries on.
        if (s > 0.02 && !(i > 0 && active(i - 1) && std::fabs(sections[i - 1].end - s) < 0.02)) out.add(s - 0.01, b);
        double gap = 0.0;
        // Only a build section gets a gap before its end, and at most half its length: a build
        // from 16 to 24 with end_gap 6 has its shape end at 20.
        if (recipe_section_of_word(sections[i].name) == SectionKind::Build)
            gap = std::clamp(std::max(t.end_gap, 0.0), 0.0, (e - s) / 2.0);
        const double ep = e - gap;
        // Without a usable period, one cycle fills the whole shaped part.
        const double p = t.period > 0.01 ? t.period : ep - s;
        const std::string& shape = t.shape;
        if (shape == "ramp" || shape == "ramp_down") {
            const bool down = shape == "ramp_down";
            out.add(s, conv(down ? hi : lo));
            out.add(ep - 0.01, conv(down ? lo : hi));
        } else if (shape == "ramp_exp") {
            out.add(s, conv(lo));
            // Seven inner points follow a square curve, so halfway through a 0 to 1 range the
            // value is 0.25. The curve is taken before conversion, so with decibels it bends in
            // dB.
            for (int k = 1; k <= 7; ++k) {
                const double x = k / 8.0;
                out.add(s + x * (ep - s), conv(lo + (hi - lo) * x * x));
            }
            out.add(ep - 0.01, conv(hi));
        } else if (shape == "swell") {
            out.add(s, low);
            out.add(s + (ep - s) / 2.0, high);
            out.add(ep - 0.01, low);
        } else if (shape == "tail") {
            // Stays low until the last period: in a section from 0 to 8 with period 2, it is low
            // up to 5.99 and high from 6. If the period covers the whole part, the high point
            // replaces the low one at the start.
            const double tail = std::min(p, ep - s);
            out.add(s, low);
            out.add(ep - tail - 0.01, low);
            out.add(ep - tail, high);
            out.add(ep - 0.01, high);
        } else if (shape == "steps") {
            // Each value is held for one period and the list starts over when used up. Without
            // steps the two range ends alternate.
            std::vector<double> values;
            for (float v : t.steps) values.push_back(v);
            if (values.empty()) values = {lo, hi};
            if (s < ep - 0.000001) {
                double x = s;
                for (int k = 0; k < kMaxCycles; ++k) {
                    const double v = conv(values[static_cast<std::size_t>(k) % values.size()]);
                    out.add(x, v);
                    x += p;
                    out.add(std::min(x, ep) - 0.01, v);
                    // The small tolerance keeps rounding in the summed periods from starting one
                    // more, almost empty cycle.
                    if (!(ep - 0.000001 > x)) break;
                }
            }
        } else if (shape == "saw" || shape == "sine" || shape == "square" || shape == "triangle") {
            if (s < ep - 0.000001) {
                double x = s;
                for (int k = 0; k < kMaxCycles; ++k) {
                    const double c = std::min(x + p, ep);
                    const double h = p / 2.0;
                    if (shape == "saw") {
                        out.add(x, low);
                        out.add(c - 0.01, high);
                    } else if (shape == "square") {
                        out.add(x, high);
                        out.add(x + h - 0.01, high);
                        out.add(x + h, low);
                        out.add(c - 0.01, low);
                    } else if (shape == "triangle") {
                        // Only the rise is written here; the fall ends at the next cycle's first
                        // point or at whatever follows the shape.
                        out.add(x, low);
                        out.add(x + h, high);
                    } else {
                        // Eight points make one cycle that starts at the low end: a quarter in it
                        // is halfway up, and at half it reaches the top.
                        for (int j = 0; j < 8; ++j) {
                            const double f = j / 8.0;
                            out.add(x + f * p,
                                    conv(lo + (hi - lo) * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * f))));
                        }
                    }
                    x += p;
                    if (!(ep - 0.000001 > x)) break;
                }
            }
        } else {  // "hold" and any other name
            out.add(s, high);
            out.add(ep - 0.01, high);
        }
        if (gap > 0.0) {
            out.add(ep, gap_value);
            out.add(e - 0.01, gap_value);
        }
        // If the next covered section starts where this one ends, the return to rest is skipped,
        // so no dip appears between them.
        const bool runs_on = i + 1 < sections.size() && active(i + 1) && std::fabs(sections[i + 1].start - e) < 0.02;
        if (!runs_on) out.add(e, b);
    }
    std::erase_if(out.pts, [](const daw::AutoPoint& pt) { return !std::isfinite(pt.beat) || !std::isfinite(pt.value); });
    // The move is spelled out because returning a member of a local would copy it.
    return std::move(out.pts);
}

// With a master target only "master:vol" templates count and the track may be null; without one
// those templates are skipped. Targets that match no control are passed over and not counted.
std::size_t recipe_automation_lanes(daw::Track* track, const Recipe& r, const std::vector<SectionSpan>& sections,
                                    const MasterTarget* master) {
    std::size_t made = 0;
    for (const AutoTpl& t : r.automation) {
        std::string lane;
        float base = 0.0f;
        std::vector<daw::AutoLane>* lanes = nullptr;
        if (master) {
            if (t.target != "master:vol" || !master->lanes) continue;
            lane = "vol";
            base = master->level;
            lanes = master->lanes;
        } else {
            if (!track) continue;
            lanes = &track->auto_lanes;
            if (t.target == "vol") {
                lane = "vol";
                base = track->level;
            } else if (t.target == "pan") {
                lane = "pan";
                base = track->pan;
            } else if (t.target == "master:vol") {
                continue;
            } else if (t.target.rfind("fx:", 0) == 0) {
                const std::size_t dot = t.target.find('.', 3);
                if (dot == std::string::npos) continue;
                const std::string effect = t.target.substr(3, dot - 3);
                const std::string param = t.target.substr(dot + 1);
                const auto slot = std::find_if(track->effects.begin(), track->effects.end(),
                                               [&](const daw::FxSlot& f) { return f.name == effect; });
                if (slot == track->effects.end()) continue;
                const std::size_t pos = static_cast<std::size_t>(slot - track->effects.begin());
                if (param == "wet") {
                    // Effect lanes are named by place in the chain, so the wet level of the second
                    // effect is "fx1.wet" and its first parameter "fx1.0". Reordering the chain
                    // afterwards would make the lane point elsewhere.
                    lane = "fx" + std::to_string(pos) + ".wet";
                    base = slot->wet;
                } else {
                    const auto it = std::find_if(slot->params.begin(), slot->params.end(),
                                                 [&](const daw::OwnedParam& op) { return op.name == param; });
                    if (it == slot->params.end()) continue;
                    lane = "fx" + std::to_string(pos) + "." + std::to_string(it - slot->params.begin());
                    base = it->value;
                }
            } else {
                if (!track->instrument) continue;
                bool found = false;
                for (const daw::ParamView& pv : track->instrument->params()) {
                    if (pv.name == t.target) {
                        base = pv.value;
                        found = true;
                        break;
                    }
                }
                if (!found) continue;
                lane = t.target;
            }
        }
        std::vector<daw::AutoPoint> pts = template_points(t, sections, base);
        // A lone point is just the rest level at beat 0, meaning no section was covered; a lane
        // already there is then left alone.
        if (pts.size() < 2) continue;
        // A control has one lane, so of two templates for the same control the later one stays,
        // though both are counted.
        std::erase_if(*lanes, [&](const daw::AutoLane& l) { return l.param == lane; });
        lanes->push_back(daw::AutoLane{lane, std::move(pts)});
        ++made;
    }
    return made;
}

}  // namespace tovu::recipes
