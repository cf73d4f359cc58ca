/*
 * Writes drums bar by bar from sixteen-step lanes. A style name is resolved first; its lanes come
 * from a fixed table, except for "euclid", whose lanes are generated afresh for each bar. Each
 * step is then thinned by density, varied in velocity and shifted by swing, and extra hats and
 * fills are added at the end of the bar. All chance decisions draw from the one generator in a
 * fixed sequence, so moving or adding a draw alters everything after it.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "compose/part_writers.h"

namespace tovu::compose {

namespace {

struct DrumLaneRow {
    std::uint8_t key;
    // Must hold 16 characters, since the writer reads indices 0 to 15 of every lane.
    std::string_view steps;  // 16 sixteenths: 'x' hit, 'o' soft hit, '.' rest
};

// A style may list the same key in two lanes, as "dnb" does with 38.
struct DrumStyleRow {
    std::string_view name;
    std::vector<DrumLaneRow> lanes;
};

// Built once on first use and kept for the life of the program, so pointers to its rows stay
// valid.
const std::vector<DrumStyleRow>& drum_styles() {
    static const std::vector<DrumStyleRow> kStyles = {
        {"fourfloor", {{36, "x...x...x...x..."}, {39, "....x.......x..."}, {42, "..x...x...x...x."}, {46, "..x...x...x...x."}}},
        {"trap",
         {{36, "x.......x..x...."}, {38, "........x......."}, {39, "........x......."}, {42, "xoxoxoxoxxxoxoxo"},
          {46, ".............x.."}}},
        {"halftime", {{36, "x.....x.......x."}, {38, "........x......."}, {42, "x.x.x.x.x.x.x.x."}, {37, "..........o....."}}},
        {"boombap", {{36, "x....x....x....."}, {38, "....x.......x..."}, {42, "x.x.x.x.x.x.x.x."}, {46, ".............x.."}}},
        {"breakbeat", {{36, "x.....x...x..x.."}, {38, "....x.o.....x..o"}, {42, "x.x.x.x.x.x.x.x."}, {46, "......x.......x."}}},
        {"dnb", {{36, "x.........x....."}, {38, "....x.......x..."}, {42, "x.x.x.x.x.x.x.x."}, {38, "......o.o....o.."}}},
        {"onedrop", {{36, "........x......."}, {37, "........x......."}, {42, "x.x.x.x.x.x.x.x."}, {38, "................"}}},
        {"house",
         {{36, "x...x...x...x..."}, {39, "....x.......x..."}, {42, "xoxoxoxoxoxoxoxo"}, {46, "..x...x...x...x."},
          {37, "...o.....o...o.."}}},
        {"techno",
         {{36, "x...x...x...x..."}, {39, "....x.......x..."}, {42, "x.x.x.x.x.x.x.x."}, {46, "..x...x...x...x."},
          {37, "..o.....o.....o."}}},
        {"trance",
         {{36, "x...x...x...x..."}, {39, "....x.......x..."}, {42, "x.x.x.x.x.x.x.x."}, {46, "..x...x...x...x."},
          {51, "o.o.o.o.o.o.o.o."}}},
        {"disco",
         {{36, "x...x...x...x..."}, {38, "....x.......x..."}, {42, "x.x.x.x.x.x.x.x."}, {46, "..x...x...x...x."},
          {39, "....o.......o..."}}},
        {"euclid", {}},
    };
    return kStyles;
}

// A pattern that names a table row wins over the style. Each name returned exists in the table,
// and write_drum_part relies on that when it dereferences the row it finds. The result may point
// into spec.pattern, so spec must outlive it.
std::string_view drum_style_name(const ComposeSpec& spec) {
    const std::string_view p = spec.pattern == "four" ? std::string_view("fourfloor") : std::string_view(spec.pattern);
    for (const DrumStyleRow& row : drum_styles())
        if (row.name == p) return p;
    const std::string_view s = spec.style;
    if (s == "dnb") return "dnb";
    if (s == "dub") return "onedrop";
    if (s == "pop" || s == "rock") return "boombap";
    if (s == "lofi" || s == "ambient" || s == "cinematic" || s == "witch house") return "halftime";
    if (s == "house" || s == "deep house") return "house";
    if (s == "disco") return "disco";
    if (s == "techno") return "techno";
    if (s == "trance" || s == "synthwave") return "trance";
    if (s == "hyperpop") return "trap";
    return "fourfloor";
}

// The euclid lanes of one bar; the side-stick rotation takes one step.
std::vector<std::pair<std::uint8_t, std::string>> euclid_lanes(double density, ComposeRng& rng) {
    auto lane = [](std::uint8_t key, std::initializer_list<int> steps) {
        std::string s(16, '.');
        // Wraps any step into 0 to 15, so a rotated lane can run past the bar's end and come back
        // at its start.
        for (int k : steps) s[static_cast<std::size_t>(((k % 16) + 16) % 16)] = 'x';
        return std::pair<std::uint8_t, std::string>{key, s};
    };
    std::vector<std::pair<std::uint8_t, std::string>> out;
    out.push_back(lane(36, {0, 4, 8, 12}));
    out.push_back(lane(38, {4, 12}));
    // Density 0.4 gives floor(3.2) + 5 = 8 hits; full density gives 13.
    const int p = std::min(static_cast<int>(std::floor(8 * std::clamp(density, 0.0, 1.0))) + 5, 16);
    std::string hats(16, '.');
    // Spreads p hits evenly by rounding 16 * i / p up, then moves them one step later. With p = 8
    // they land on 1, 3, 5 and so on to 15.
    for (int i = 0; i < p; ++i) hats[static_cast<std::size_t>(((16 * i + p - 1) / p + 1) % 16)] = 'x';
    out.emplace_back(42, hats);
    out.push_back(lane(46, {2, 8, 13}));
    rng.next();
    // A rotation from 0 to 15. With r = 5 the lane hits 5, 9, 12, 15 and 2, the last wrapped from
    // 18.
    const int r = static_cast<int>((13 * rng.state) % 16);
    out.push_back(lane(37, {r, r + 4, r + 7, r + 10, r + 13}));
    return out;
}

// Lanes that lose off-beat hits as density falls; the other keys keep every step.
bool drum_thinned_key(std::uint8_t key) { return key == 37 || key == 42 || key == 46 || key == 51; }
// Lanes silenced during the last beat of a fill bar to make room for the fill; 37 and 38 play on.
bool drum_fill_muted_key(std::uint8_t key) { return key == 36 || key == 39 || key == 42 || key == 46 || key == 51; }

}  // namespace

std::vector<TheoryNote> write_drum_part(const ComposeSpec& spec, ComposeRng& rng) {
    const std::string_view name = drum_style_name(spec);
    const DrumStyleRow* style = nullptr;
    for (const DrumStyleRow& row : drum_styles())
        if (row.name == name) style = &row;
    // Delay in beats for odd sixteenths. An explicit swing of 0.5 gives 0.04, the same as the
    // "swing" feel alone.
    const double swing = spec.swing > 0 ? 0.08 * spec.swing : spec.feel == "swing" ? 0.04 : 0.0;
    std::vector<TheoryNote> out;
    for (std::uint32_t b = 0; b < spec.bars; ++b) {
        std::vector<std::pair<std::uint8_t, std::string>> lanes;
        if (name == "euclid")
            lanes = euclid_lanes(spec.density, rng);
        else
            for (const DrumLaneRow& l : style->lanes) lanes.emplace_back(l.key, std::string(l.steps));
        // Every fourth bar, counted from the first, unless fills is 0.05 or less.
        const bool fill_bar = b % 4 == 3 && spec.fills > 0.05;
        const double bar = 4.0 * b;
        for (const auto& [key, steps] : lanes) {
            for (int k = 0; k < 16; ++k) {
                const char c = steps[static_cast<std::size_t>(k)];
                if (c == '.') continue;
                if (fill_bar && k >= 12 && drum_fill_muted_key(key)) continue;
                // An off-beat hit survives with probability 0.65 * density + 0.35, which is 0.675
                // at density 0.5. The draw happens only for these steps, as the earlier tests cut
                // it short.
                if (k % 4 != 0 && drum_thinned_key(key) && rng.uniform() > 0.65 * spec.density + 0.35) continue;
                float vel = c == 'o' ? 0.55f : 0.9f;
                if (k % 4 == 0) vel += 0.05f;
                // Varies the velocity by up to 0.06 either way. An accented hit on the beat could
                // reach 1.01, hence the clamp.
                vel += (static_cast<float>(rng.uniform()) - 0.5f) * 0.12f;
                vel = std::clamp(vel, 0.2f, 1.0f);
                const double length = key == 46 ? 0.35 : key == 36 ? 0.2 : 0.12;
                out.push_back(TheoryNote{bar + 0.25 * k + (k % 2 == 1 ? swing : 0.0), length, vel, key});
            }
        }
        // Dense parts get extra hits on key 42 at the odd sixteenths, unless a lane for that key
        // already fills more than 14 of the 16 steps, as in "house".
        if (spec.density > 0.75) {
            bool busy_hats = false;
            for (const auto& [key, steps] : lanes)
                if (key == 42 && std::count_if(steps.begin(), steps.end(), [](char c) { return c != '.'; }) > 14)
                    busy_hats = true;
            if (!busy_hats)
                for (double off : {0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25, 3.75}) {
                    // Drawn before the fill test, so a fill bar uses the same eight draws as any
                    // other bar.
                    const double u = rng.uniform();
                    if (u < 0.45 && !(fill_bar && off > 3)) out.push_back(TheoryNote{bar + off + swing, 0.08, 0.45, 42});
                }
        }
        if (fill_bar) {
            static constexpr std::uint8_t kToms[] = {45, 43, 41, 38};
            static constexpr double kFillVelocity[] = {0.6, 0.7, 0.8, 0.9};
            // Four rising sixteenths over the bar's last beat; above 0.6 they run down kToms,
            // otherwise they all stay on 38.
            for (int i = 0; i < 4; ++i)
                out.push_back(TheoryNote{bar + 3 + 0.25 * i, 0.2, kFillVelocity[i], spec.fills > 0.6 ? kToms[i] : std::uint8_t{38}});
            // After every eighth bar, key 49 marks the next downbeat: b = 7 places it at beat 32,
            // which is past the last bar when the part has eight bars.
            if ((b + 1) % 8 == 0) out.push_back(TheoryNote{4.0 * (b + 1), 1.0, 0.9, 49});
        }
    }
    return out;
}

}  // namespace tovu::compose
