/*
 * Writes automation points that move a preset's parameters from section to section of a song. One
 * builder follows the macro rules stored in the preset, the other a variant's settings with shapes
 * from the assist code; both return lanes of points timed in beats. fit_lanes_to_sections can then
 * work on such lanes in place, shrinking or flattening movement section by section. Its measuring
 * reads straight lines between neighbouring points, which needs them sorted by beat. Section names
 * are first reduced to a kind number that selects words, shapes and limits.
 */
#include "zori/section_automation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "assist/recipe_steps.h"
#include "daw/inst/nova_layout.h"
#include "recipes/section_kinds.h"
#include "zori/patch_choice.h"

namespace tovu::zori {

namespace {

using SectionAutomationSV = std::string_view;

// The sort is stable because two points may share a beat to form a jump; their order decides which
// value holds before it and which after.
void sort_points(std::vector<daw::AutoPoint>& pts) {
    std::stable_sort(pts.begin(), pts.end(), [](const daw::AutoPoint& a, const daw::AutoPoint& b) {
        return a.beat < b.beat;
    });
}

// The index m must lie within the layout's macros. A preset whose value list is too short reads as
// the middle, 0.5.
float macro_current(const daw::NovaPreset& p, std::size_t m) {
    const std::size_t idx = daw::nova_layout().voice.macros[m];
    return idx < p.values.size() ? p.values[idx] : 0.5f;
}

// The result is in beats, a quarter note being 1. An "8", an empty suffix or an unknown one gives
// the eighth note, 0.5.
double step_of_suffix(SectionAutomationSV suffix) {
    if (suffix == "4") return 1.0;
    if (suffix == "16") return 0.25;
    if (suffix == "32") return 0.125;
    if (suffix == "8T") return 1.0 / 3.0;
    return 0.5;
}

// Needs points sorted by beat. Outside the points the first or last value holds; between them the
// line is straight: from 0.2 at beat 0 to 1.0 at beat 4, beat 1 reads 0.4.
float value_at(const std::vector<daw::AutoPoint>& pts, double beat) {
    if (pts.empty()) return 0.0f;
    if (beat <= pts.front().beat) return pts.front().value;
    if (beat >= pts.back().beat) return pts.back().value;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (beat < pts[i].beat) {
            const daw::AutoPoint& a = pts[i - 1];
            const daw::AutoPoint& b = pts[i];
            const double span = std::max(b.beat - a.beat, 1e-9);
            return static_cast<float>(a.value + (b.value - a.value) * ((beat - a.beat) / span));
        }
    }
    return pts.back().value;
}

// The range is highest minus lowest value in the window; the start value is the level that
// fit_lanes_to_sections shrinks or flattens towards.
struct Window {
    float range = 0.0f, start_value = 0.0f;
};

std::optional<Window> measure(const AutoLane& lane, double from, double to) {
    // The inset keeps section edges out of the measurement, since held levels end 0.01 before the
    // section does and the jump to the next level follows there.
    const double a = from + 0.02, b = to - 0.02;
    if (!(a < b) || lane.points.empty()) return std::nullopt;
    float lo = INFINITY, hi = -INFINITY;
    const auto take = [&](float v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    const float start = value_at(lane.points, a);
    for (double t = a; t < b; t += 0.125) take(value_at(lane.points, t));
    // The lane's own points are taken as well, so a short peak between two samples still counts.
    for (const daw::AutoPoint& p : lane.points)
        if (p.beat >= a && p.beat <= b) take(p.value);
    take(value_at(lane.points, b));
    return Window{hi - lo, start};
}

}  // namespace

// The number indexes five-entry tables below, so the section enum must stay within 0 to 4 or those
// tables must grow with it.
int section_kind_number(SectionAutomationSV name) { return static_cast<int>(recipes::recipe_section_of_word(name)); }

// A number counts only if the whole word parses: "0.7" gives 0.7, "0.7x" gives the current level.
// Parsed numbers are not clamped. Unknown words leave the macro where the preset has it.
float macro_word_level(SectionAutomationSV word, float current) {
    if (word == "high") return 0.92f;
    if (word == "hold") return current;
    if (word == "low") return 0.1f;
    if (word == "mid") return 0.5f;
    float v = 0.0f;
    const auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec == std::errc() && p == word.data() + word.size() && !word.empty()) return v;
    return current;
}

std::vector<AutoLane> nova_macro_lanes(const daw::NovaPreset& preset, std::span<const SectionSpan> sections,
                                       std::uint64_t seed) {
    std::vector<AutoLane> lanes;
    if (sections.empty()) return lanes;
    for (const daw::NovaAutoRule& rule : preset.autos) {
        // The cap keeps the macro index within 0 to 7; the lane name counts from one, so macro 0
        // becomes "m1".
        const std::size_t m = std::min<std::size_t>(rule.macro, 7);
        const float current = macro_current(preset, m);
        AutoLane lane;
        lane.param = "m" + std::to_string(m + 1);
        auto& pts = lane.points;
        for (std::size_t j = 0; j < sections.size(); ++j) {
            const double s = sections[j].start, e = sections[j].end;
            const double L = std::max(e - s, 0.25);
            const int kind = section_kind_number(sections[j].name);
            // Two equal points keep the level flat through the section. The second stops 0.01
            // before the end, so the change to the next section happens in that gap and the two do
            // not share a beat.
            const auto hold = [&](float level) {
                pts.push_back({s, level});
                pts.push_back({e - 0.01, level});
            };
            // Kind 1 sits 40 percent of the way from the third word's level to the second's. With
            // "low" and "high" that is 0.1 + 0.4 * 0.82 = 0.428. A wob, step or rise word has no
            // single level, so 0.6 stands for it.
            if (kind == 1) {
                const SectionAutomationSV second = rule.moves[1];
                const float v = macro_word_level(rule.moves[2], current);
                const bool moving = (second.size() >= 3 && second.starts_with("wob")) ||
                                    (second.size() >= 4 && second.starts_with("step")) || second == "rise";
                const float o = moving ? 0.6f : macro_word_level(second, current);
                hold(v + 0.4f * (o - v));
                continue;
            }
            // Kind 2 uses the first word, kind 3 the second, and the remaining kinds 0 and 4 the
            // third.
            const SectionAutomationSV word = kind == 2 ? SectionAutomationSV(rule.moves[0]) : kind == 3 ? SectionAutomationSV(rule.moves[1]) : SectionAutomationSV(rule.moves[2]);
            const bool wob = word.size() >= 3 && word.starts_with("wob");
            const bool step = !wob && word.size() >= 4 && word.starts_with("step");
            if (!wob && (word == "rise" || word == "fall")) {
                const float a = word == "rise" ? 0.1f : 0.9f, b = word == "rise" ? 0.95f : 0.1f;
                // The curve starts gently and steepens. A rise over beats 0 to 16 passes 0.1 at 0,
                // 0.355 at 8 and 0.6525 at 12.8, and reaches 0.95 at 15.99.
                const double at[] = {0.0, 0.5, 0.8, 1.0};
                const float share[] = {0.0f, 0.3f, 0.65f, 1.0f};
                for (int i = 0; i < 4; ++i) pts.push_back({std::min(s + at[i] * L, e - 0.01), a + share[i] * (b - a)});
                continue;
            }
            if (!wob && !step) {
                hold(macro_word_level(word, current));
                continue;
            }
            const double base_step = step_of_suffix(word.substr(wob ? 3 : 4));
            // The half-way mark is rounded down to a multiple of four beats from the start: 20
            // beats give 8, 32 beats give 16.
            const double mid = s + 4.0 * std::floor(L / 8.0);
            const bool is_long = L >= 16.0;
            // Section and macro both enter the key, so their patterns differ under one seed yet
            // repeat on the next run.
            const std::uint64_t key = seed + 131ull * j + 17ull * m;
            static constexpr float kA[] = {0.25f, 0.55f, 0.85f, 1.0f};
            static constexpr float kB[] = {0.2f, 0.6f, 0.9f, 1.0f};
            float A[8], B[8];
            for (std::uint64_t i = 0; i < 8; ++i) {
                const std::uint64_t salt = i * 0x9E3779B97F4A7C15ull;
                // Scaling by 3.99 keeps the index at 3 even for a draw of 1.0; a factor of 4 would
                // read past the table.
                A[i] = kA[static_cast<int>(std::trunc(seeded_unit(key, salt) * 3.99f))];
                B[i] = kB[static_cast<int>(std::trunc(seeded_unit(key, salt ^ 0xABCDull) * 3.99f))];
            }
            double t = s;
            std::uint64_t n = 0;
            // The small margin stops rounding error from adding one more point at the section end.
            while (t < e - 0.000001) {
                bool second = t >= mid;
                double st = base_step;
                // The last four beats are a fill. Sections of 16 beats or more halve the step
                // there; shorter ones stay on the first pattern. With "wob8" over 32 beats, beats
                // 0 to 16 use the first levels, 16 to 28 the second, and 28 to 32 the second at a
                // step of 0.25.
                if (t >= e - 4.0) {
                    if (is_long)
                        st = base_step * 0.5;
                    else
                        second = false;
                } else {
                    second = second && is_long;
                }
                if (wob) {
                    // One point per step, alternating low and high from a low start, makes a
                    // zigzag when joined by straight lines. The later half swings between higher
                    // levels.
                    pts.push_back({t, second ? (n % 2 == 0 ? 0.35f : 1.0f) : (n % 2 == 0 ? 0.15f : 0.92f)});
                } else {
                    // The eight levels repeat, counted from the section start in the current step
                    // size. Two points per step make a flat tread that ends just before the next
                    // one.
                    const auto index = static_cast<std::size_t>(std::trunc((t - s) / st)) % 8;
                    const float v = second ? B[index] : A[index];
                    pts.push_back({t, v});
                    pts.push_back({std::min(t + st, e) - 0.01, v});
                }
                t = std::min(t + st, e);
                ++n;
            }
        }
        if (pts.empty()) continue;
        sort_points(pts);
        lanes.push_back(std::move(lane));
    }
    return lanes;
}

std::vector<daw::AutoPoint> section_shape_lane(std::span<const SectionSpan> sections, const SectionShapeFn& shape) {
    std::vector<daw::AutoPoint> out;
    unsigned seen[5] = {0, 0, 0, 0, 0};
    for (const SectionSpan& s : sections) {
        const int kind = section_kind_number(s.name);
        // The first section of a kind passes 0, the second 1, so a shape can differ between
        // repeats.
        const unsigned occurrence = seen[kind]++;
        // Points are appended in section order and not sorted here, so the sections must come in
        // time order.
        for (const auto& [beat, value] : assist::place_section_shape(shape(kind, occurrence), s.start, s.end - s.start))
            out.push_back({beat, value});
    }
    return out;
}

std::vector<AutoLane> nova_variant_lanes(const daw::NovaPreset& preset, const NovaVariant& variant,
                                         std::span<const SectionSpan> sections, const NovaSongContext& ctx) {
    std::vector<AutoLane> lanes;
    if (preset.role == "fx" || sections.empty()) return lanes;
    const daw::NovaLayout& L = daw::nova_layout();
    const std::vector<float> v = nova_variant_values(variant, preset);
    // The index is used unchecked, so the names passed in must exist in the parameter table.
    const auto get = [&](SectionAutomationSV name) { return v[nova_param_index(name)]; };
    const float g = is_nova_genre(ctx.genre) ? 1.0f : 0.6f;
    const bool bass = preset.role == "bass";
    const auto add = [&](std::string name, const SectionShapeFn& fn) {
        lanes.push_back(AutoLane{std::move(name), section_shape_lane(sections, fn)});
    };
    const daw::NovaFilterIndex& f1 = L.filter[0];
    // The stored 0 to 1 value is spread over type numbers 0 to 13; 0.54 becomes 7. The clamp keeps
    // odd values inside that range.
    const auto type = static_cast<std::size_t>(std::lround(std::clamp(v[f1.type], 0.0f, 1.0f) * 13.0f));
    const bool lowpass = type == 0 || type == 1 || type == 7 || type == 8;
    if (v[f1.on] > 0.5f && lowpass && v[f1.cut] >= 0.2f) {
        const float c = v[f1.cut];
        add("f1 cut", [&](int k, unsigned o) { return assist::cutoff_section_shape(k, o, c, g, bass); });
    }
    if (!bass && v[L.osc[0].on] > 0.5f) {
        const std::size_t a_pos = nova_param_index("a pos");
        const std::size_t a_pos_dest = L.param_dest[a_pos];
        bool routed = false;
        for (const daw::ModRoute& r : daw::active_mod_routes(preset.values, L.dest_names.size()))
            if (r.destination == a_pos_dest) routed = true;
        // The variant's own routing is recognised by the wording of its notes; changing the phrase
        // "into a pos" where notes are written would break this test.
        if (variant.has_drop_movement)
            for (const std::string& n : variant.notes)
                if (n.find("into a pos") != std::string::npos) routed = true;
        if (!routed) {
            const float p = v[a_pos];
            // Positions above 0.8 move down instead of up, leaving room for the movement: at full
            // strength 0.5 goes to 0.7, and so does 0.9.
            const float lifted = std::clamp(p + (p > 0.8f ? -0.2f : 0.2f) * g, 0.0f, 1.0f);
            add("a pos", [&](int k, unsigned) { return assist::position_section_shape(k, p, lifted); });
        }
    }
    if (variant.has_drop_movement) {
        add("m" + std::to_string(variant.drop_macro + 1),
            [&](int k, unsigned o) { return assist::macro_section_shape(k, o); });
        std::size_t drops = 0;
        for (const SectionSpan& s : sections)
            if (section_kind_number(s.name) == 3) ++drops;
        // With a single drop or a single division there is nothing to vary, so no lane is made.
        if (drops > 1 && variant.drop_divisions.size() > 1) {
            AutoLane lane{"l" + std::to_string(variant.drop_lfo + 1) + " div", {}};
            std::size_t d = 0;
            for (const SectionSpan& s : sections) {
                // The count of drops already passed chooses the division, wrapping when there are
                // fewer divisions than drops: three drops with two divisions use 0, 1, 0. Sections
                // after the last drop keep its value.
                const float value = variant.drop_divisions[std::min(d, drops - 1) % variant.drop_divisions.size()];
                lane.points.push_back({s.start, value});
                lane.points.push_back({s.end - 0.01, value});
                // Counting after the points are written lets the sections leading up to a drop
                // share that drop's division.
                if (section_kind_number(s.name) == 3) ++d;
            }
            lanes.push_back(std::move(lane));
        }
    }
    if (!bass) {
        if (get("img on") > 0.5f) {
            const float width = get("img width");
            add("img width", [&](int k, unsigned) { return assist::width_section_shape(k, width, g); });
        }
        if (get("rev on") > 0.5f) {
            const float mix = get("rev mix");
            add("rev mix", [&](int k, unsigned) { return assist::reverb_section_shape(k, mix, g); });
        }
    }
    daw::drop_flat_lanes(lanes);
    return lanes;
}

std::optional<float> lane_range_in_window(const AutoLane& lane, double from, double to) {
    // Testing the window first separates the two empty cases: a window too short gives nothing, a
    // lane without points gives 0.
    if (!(from + 0.02 < to - 0.02)) return std::nullopt;
    const std::optional<Window> w = measure(lane, from, to);
    return w ? std::optional<float>(w->range) : std::optional<float>(0.0f);
}

// Lane order is priority: the first lanes found moving in a section keep their movement, later
// ones beyond the allowance are flattened. The result counts changes per section, so one lane can
// count several times.
std::size_t fit_lanes_to_sections(std::vector<AutoLane>& lanes, std::span<const SectionSpan> sections) {
    static constexpr std::size_t kAllowed[] = {2, 2, 3, 3, 2};
    static constexpr float kLargest[] = {0.45f, 0.35f, 0.9f, 0.9f, 0.6f};
    std::size_t changed = 0;
    for (const SectionSpan& sec : sections) {
        const double s = sec.start, e = sec.end;
        if (!(s + 0.02 < e - 0.02)) continue;
        const int kind = section_kind_number(sec.name);
        std::size_t moving = 0;
        for (AutoLane& lane : lanes) {
            const std::optional<Window> w = measure(lane, s, e);
            // A range up to 0.02 passes as still and uses up none of the allowance.
            if (!w || !(w->range > 0.02f)) continue;
            const float h = w->start_value;
            if (moving < kAllowed[kind]) {
                ++moving;
                if (w->range > kLargest[kind]) {
                    // Shrinks around the start value to just under the limit. In kind 1, a range
                    // of 0.7 gives k = 0.35 / 0.7 * 0.98 = 0.49, so with a start of 0.2 a point at
                    // 0.9 drops to 0.543.
                    const float k = kLargest[kind] / w->range * 0.98f;
                    for (daw::AutoPoint& p : lane.points)
                        if (p.beat >= s && p.beat < e) p.value = std::clamp(h + k * (p.value - h), 0.0f, 1.0f);
                    ++changed;
                }
                continue;
            }
            // The end is left out because a point on that beat belongs to the next section.
            std::erase_if(lane.points, [&](const daw::AutoPoint& p) { return p.beat >= s && p.beat < e; });
            lane.points.push_back({s, h});
            lane.points.push_back({e - 0.01, h});
            // The two new points sit at the back of the list, and the next section's measurement
            // needs them in beat order.
            sort_points(lane.points);
            ++changed;
        }
    }
    return changed;
}

}  // namespace tovu::zori
