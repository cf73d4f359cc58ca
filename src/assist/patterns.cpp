/*
 * Holds the pattern and grid tables, the helpers shared by both renderers, and the plain renderer,
 * which draws a pattern over a span without a phrase map. A render runs one way: pattern_frame
 * caps the span and orders the range, the pattern's name picks a branch that pushes raw points,
 * and finish_points drops, sorts, spaces and clamps them. Branches may therefore push points a
 * little out of order or too close together. Nothing is kept between calls: the tables are
 * constant and the random walk is rebuilt from the context's seed.
 */
#include "assist/patterns.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "music/automation_shape.h"
#include "platform/number_cast.h"

namespace tovu::assist {

namespace {

// The last number weighs each cycle when pattern_frame decides how far to lengthen the rate. The
// flag before it lets the plain renderer put fills into the shapes it takes from automation_shape.
constexpr std::array<PatternInfo, 20> kPatterns{{
    {"wobble", "smooth LFO up and down every cycle", true, 9},
    {"pump", "ducks on every beat then recovers, sidechain style", true, 3},
    {"stutter", "hard on/off gating", true, 4},
    {"sweep", "slow rise and fall over a few bars", false, 3},
    {"riser", "builds up over each phrase then resets", false, 0},
    {"build", "one long build across the whole section", false, 0},
    {"fade", "one long fall across the whole section", false, 0},
    {"swell", "each note swells up and back", false, 0},
    {"pluck", "each note starts high and decays", false, 0},
    {"open", "each note starts closed and opens", false, 0},
    {"gate", "high while a note plays, low between notes", false, 0},
    {"steps", "a staircase climbing every cycle", true, 16},
    {"random", "sample-and-hold jumps", true, 8},
    {"breathe", "very slow gentle movement", false, 9},
    {"drift", "slow random walk", false, 0},
    {"groove", "gates in the rhythm of the music itself (the notes' own groove), fills into each new phrase", true,
     0},
    {"arc", "each phrase rises to its climax and falls back, like a singer's line", false, 0},
    {"answer", "call and response: the first half of a phrase moves, the second answers it upside down", false, 0},
    {"accel", "nested: an LFO that speeds up and climbs through the phrase into the next section, the intro riser",
     false, 0},
    {"hold", "leave it alone", false, 0},
}};

// The order matters: Render::gates indexes this table with an energy step of 0 to 6 plus a hash of
// 0 to 4, so it reaches index 10, the last row. Moving or adding rows changes which grid a phrase
// gets.
constexpr std::array<NamedGrid, 11> kGrids{{
    {"halftime", "x.......x......."},
    {"four", "x...x...x...x..."},
    {"offbeat", "..x...x...x...x."},
    {"tresillo", "x..x..x.x..x..x."},
    {"son", "x..x..x...x.x..."},
    {"euclid5", "x..x..x..x..x..."},
    {"dotted", "x..x..x..x..x..x"},
    {"syncopated", "x..x...x..x.x..."},
    {"eighths", "x.x.x.x.x.x.x.x."},
    {"gallop", "x.xxx.xxx.xxx.xx"},
    {"sixteenths", "xxxxxxxxxxxxxxxx"},
}};

// Hits come out in ascending order, which the gate and pump loops rely on when they read the
// following hit as k + 1. "x..x..x..x..x..." gives 0, 3, 6, 9, 12.
StepGrid grid_of_text(std::string_view g) {
    StepGrid out;
    for (std::uint32_t i = 0; i < g.size(); ++i)
        if (g[i] == 'x') out.push_back(i);
    return out;
}

constexpr std::size_t kMaxPumpPoints = 6000;
constexpr std::size_t kMaxWalkPoints = 3000;

void append(std::vector<AutoPoint>& out, const std::vector<AutoPoint>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

const std::array<PatternInfo, 20>& pattern_vocabulary() { return kPatterns; }

const PatternInfo* find_pattern(std::string_view name) {
    for (const auto& p : kPatterns)
        if (p.name == name) return &p;
    return nullptr;
}

bool is_periodic_pattern(std::string_view name) {
    const PatternInfo* p = find_pattern(name);
    return p != nullptr && p->periodic;
}

const std::array<NamedGrid, 11>& named_step_grids() { return kGrids; }

// An index past the table falls back to the four beats instead of failing.
StepGrid step_grid_at(std::size_t index) {
    if (index >= kGrids.size()) return default_step_grid();
    return grid_of_text(kGrids[index].grid);
}

StepGrid step_grid_of_name(std::string_view name) {
    for (const auto& g : kGrids)
        if (g.name == name) return grid_of_text(g.grid);
    return default_step_grid();
}

StepGrid default_step_grid() { return {0, 4, 8, 12}; }

std::optional<StepGrid> learn_step_grid(const std::vector<double>& onsets, double start, double end) {
    // Bar and step pairs form a set, so a chord or a repeated onset counts once per bar and a
    // step's hits cannot exceed the number of bars.
    std::set<std::pair<std::int64_t, std::uint32_t>> seen;
    for (double t : onsets) {
        // Written as a negated test so that a NaN onset is skipped as well.
        if (!(t >= start - 1e-6 && t < end)) continue;
        const double rel = t - start;
        double p = std::fmod(rel, 4.0);
        if (p < 0) p += 4.0;
        if (p >= 4.0) p = 0;
        // Rounding can give 16 near the end of a bar; the modulo keeps the step inside the 16
        // counters of hits.
        const auto step = static_cast<std::uint32_t>(platform::round_i64(4 * p) % 16);
        seen.insert({platform::saturate_i64(std::floor(rel / 4.0)), step});
    }
    std::set<std::int64_t> bars;
    std::array<std::uint32_t, 16> hits{};
    for (const auto& [bar, step] : seen) {
        bars.insert(bar);
        ++hits[step];
    }
    if (bars.size() < 2) return std::nullopt;
    StepGrid grid;
    // Doubling the hits keeps the "at least half" test in whole numbers: with 5 bars a step needs
    // 3 hits, since 2 * 2 is below 5 and 2 * 3 is not.
    for (std::uint32_t s = 0; s < 16; ++s)
        if (2 * static_cast<std::size_t>(hits[s]) >= bars.size()) grid.push_back(s);
    if (grid.size() < 2 || grid.size() > 15) return std::nullopt;
    return grid;
}

double snap_rate(double beats) {
    if (!std::isfinite(beats)) return 1;
    // The clamp also keeps zero and negative lengths away from the logarithm. Distance is a ratio,
    // so 3 beats snaps to 4 (1.33 times away) and not to 2 (1.5 times away).
    const double x = std::clamp(beats, 0.25, 32.0);
    static constexpr double kLengths[] = {0.25, 0.5, 1, 2, 4, 8, 16, 32};
    double best = kLengths[0];
    double best_d = std::fabs(std::log(x / best));
    for (double c : kLengths) {
        const double d = std::fabs(std::log(x / c));
        if (d < best_d) {
            best = c;
            best_d = d;
        }
    }
    return best;
}

std::vector<AutoPoint> finish_points(std::vector<AutoPoint> points) {
    // Non-finite beats must go before the sort, because NaN would break the ordering that the
    // comparison promises.
    std::erase_if(points, [](const AutoPoint& p) { return !std::isfinite(p.beat) || !std::isfinite(p.value); });
    // Stability matters for points on the same beat: they keep the order in which they were
    // pushed, so a jump from low to high stays a jump from low to high.
    std::stable_sort(points.begin(), points.end(),
                     [](const AutoPoint& a, const AutoPoint& b) { return a.beat < b.beat; });
    // Each point is compared with its already moved neighbour, so a cluster spreads forwards:
    // three points at beat 1 become 1, 1.004 and 1.008.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].beat < points[i - 1].beat + 0.004) points[i].beat = points[i - 1].beat + 0.004;
    for (auto& p : points) p.value = std::clamp(p.value, 0.0f, 1.0f);
    return points;
}

XorShift64 walk_generator(std::uint64_t seed) {
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ULL - 0x7E50EAAE8C0DC29BULL;
    // Clearing the lowest bit and then XORing with an odd constant makes the state odd, hence
    // non-zero. A zero state would stay zero through each xorshift step.
    s &= ~std::uint64_t{1};
    return XorShift64{s ^ 0xD1B54A32D192ED03ULL};
}

std::optional<PatternFrame> pattern_frame(const ArticPattern& p, double start, double end, int widening) {
    PatternFrame f;
    f.end = std::min(end, start + 2048.0);
    // A NaN bound or a span of half a beat or less gives no frame, and callers treat that as
    // nothing to draw.
    if (!(f.end > start + 0.5) || p.name == "hold") return std::nullopt;
    // The range may arrive reversed; the smaller end becomes low, so depth is zero or more for the
    // code that follows.
    const float a = std::isnan(p.lo) ? 0.0f : std::clamp(p.lo, 0.0f, 1.0f);
    const float b = std::isnan(p.hi) ? 0.0f : std::clamp(p.hi, 0.0f, 1.0f);
    f.low = std::min(a, b);
    f.high = std::max(a, b);
    f.depth = f.high - f.low;
    f.rate = std::isnan(p.rate) ? 1.0 : std::clamp(p.rate, 0.125, 64.0);
    const double span = f.end - start;
    // Doubles the cycle until the estimated cost is at most 600 or the rate reaches 64. With a
    // widening of 9, 256 beats at rate 1 cost 2304; rate 2 gives 1152 and rate 4 gives 576, so 4
    // is used.
    if (widening > 0)
        while (span / f.rate * widening > 600 && f.rate < 64) f.rate *= 2;
    return f;
}

std::vector<NoteSpan> notes_in_span(const std::vector<NoteSpan>& notes, double start, double end) {
    std::vector<NoteSpan> out;
    for (const auto& n : notes)
        if (n.start >= start - 1e-6 && n.start < end) out.push_back(n);
    return out;
}

void follow_notes(std::vector<AutoPoint>& pts, std::string_view name, const std::vector<NoteSpan>& notes,
                  double start, double end, float low, float high, const std::function<float(double)>& peak_at) {
    pts.push_back({start, name == "pluck" ? high : low});
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double t = notes[i].start;
        // The next note's start limits the current shape, so the notes need to be sorted by start.
        const double next = i + 1 < notes.size() ? notes[i + 1].start : end;
        // The shape ends 0.01 beats before the next note: a 2-beat note followed 1 beat later is
        // drawn over 0.99. For chord notes with equal starts the floors leave 0.02 to 0.03 beats,
        // so the length stays positive.
        const double g = std::max(std::max(next - t, 0.02) - 0.01, 0.03);
        const double d = std::max(std::min(notes[i].length, g), 0.02);
        const float peak = peak_at(t);
        if (name == "swell") {
            pts.push_back({t, low});
            pts.push_back({t + d / 2, peak});
            pts.push_back({t + d, low});
        } else if (name == "pluck") {
            pts.push_back({t, peak});
            // Most of the decay, 85% of it, is done after 70% of the length or 0.75 beats,
            // whichever comes first; a 2-beat note uses 0.75.
            pts.push_back({t + std::min(0.7 * d, 0.75), low + 0.15f * (peak - low)});
            pts.push_back({t + d, low});
        } else if (name == "open") {
            pts.push_back({t, low});
            // No closing point is pushed here. The drop comes from the next note's low point, and
            // the last note stays open.
            pts.push_back({t + 0.9 * d, peak});
        } else {
            // The low point just ahead makes the rise almost vertical, and 0.006 is wider than the
            // 0.004 spacing that finish_points enforces.
            pts.push_back({t - 0.006, low});
            pts.push_back({t, peak});
            pts.push_back({t + 0.9 * d, peak});
            pts.push_back({t + 0.9 * d + 0.01, low});
        }
    }
}

std::vector<AutoPoint> render_pattern_plain(const ArticPattern& pattern, const ArticContext& ctx) {
    const PatternInfo* info = find_pattern(pattern.name);
    const int factor = info ? info->widening : 0;
    const auto frame = pattern_frame(pattern, ctx.start, ctx.end, factor);
    if (!frame) return {};
    const double start = ctx.start;
    const double end = frame->end;
    const double span = end - start;
    const float low = frame->low;
    const float high = frame->high;
    const float depth = frame->depth;
    const double rate = frame->rate;

    // These four need phrases for their full form, so here each borrows the branch of a simpler
    // pattern. The widening was already taken from the requested name, so "answer" is drawn as a
    // wobble without a widened rate.
    std::string_view name = pattern.name;
    if (name == "groove") name = "stutter";
    else if (name == "answer") name = "wobble";
    else if (name == "arc") name = "sweep";
    else if (name == "accel") name = "riser";
    // Names with a branch below have 4 to 7 letters. An unknown name of such a length matches no
    // branch and also ends with an empty result.
    if (name.size() < 4 || name.size() > 7) return {};

    const auto notes = notes_in_span(ctx.notes, start, end);
    // Without notes there is nothing to follow, and the limit of 1800 keeps a gate, at four points
    // per note, to about 7200 points.
    if ((name == "open" || name == "gate" || name == "swell" || name == "pluck") &&
        (notes.empty() || notes.size() > 1800))
        name = "wobble";
    // Phrase length in beats, with 32 as the default when bars is below 1 or NaN.
    const double P = ctx.bars >= 1 ? ctx.bars * 4 : 32.0;

    std::vector<AutoPoint> pts;
    std::string_view shape;
    if (name == "wobble" || name == "breathe") shape = "sine";
    else if (name == "random") shape = "random";
    else if (name == "stutter") shape = "pulse";
    else if (name == "steps") shape = "steps";
    else if (name == "sweep") shape = "tri";

    if (!shape.empty()) {
        // Fills need phrases of at least 16 beats and a low point estimate: a wobble at rate 2
        // over 64 beats costs 288 and gets them, at rate 1 it costs 576 and does not.
        const bool fills = ctx.fills && is_periodic_pattern(name) && P >= 16 && factor * span / rate < 300;
        double b = start;
        for (;;) {
            const double p = std::min(b + P, end);
            // Only a full-length phrase gets a fill, in which the last 4 beats run with half the
            // cycle; a shortened final phrase is drawn evenly.
            if (fills && p - b >= P - 1e-6) {
                append(pts, music::automation_shape(shape, b, p - 4, rate, low, high, ctx.seed));
                append(pts, music::automation_shape(shape, p - 4, p, std::max(rate / 2, 0.125), low, high, ctx.seed));
            } else {
                append(pts, music::automation_shape(shape, b, p, rate, low, high, ctx.seed));
            }
            b = p;
            if (!(p < end - 1e-9)) break;
        }
    } else if (name == "pump") {
        for (double b = start; b < end - 1e-9;) {
            if (pts.size() >= kMaxPumpPoints) break;
            const double n = std::min(b + rate, end);
            // The duck sits on the beat, recovers 35% after 18% of the cycle and is full just
            // before the next one. From 0.2 to 1 at rate 1 that is 0.2, then 0.48 at 0.18, then 1
            // at 0.996.
            pts.push_back({b, low});
            pts.push_back({b + 0.18 * (n - b), low + 0.35f * depth});
            pts.push_back({n - 0.004, high});
            b = n;
            if (pts.size() > kMaxPumpPoints - 4) break;
        }
    } else if (name == "fade") {
        // An exponent below 1 falls faster at first, so about 57% of the drop is done halfway.
        for (int k = 0; k <= 12; ++k)
            pts.push_back({start + k / 12.0 * span, static_cast<float>(high - depth * std::pow(k / 12.0, 0.8))});
    } else if (name == "build") {
        // An exponent above 1 holds the rise back: halfway through the section only about a third
        // of it is done.
        for (int k = 0; k <= 16; ++k)
            pts.push_back({start + k / 16.0 * span, static_cast<float>(low + depth * std::pow(k / 16.0, 1.6))});
    } else if (name == "riser") {
        double b = start;
        for (;;) {
            const double p = std::min(b + P, end);
            const double Q = p - b;
            for (int k = 0; k < 8; ++k)
                pts.push_back({b + Q * (k / 8.0) * 0.985, static_cast<float>(low + depth * (k / 8.0) * (k / 8.0))});
            // The top is reached at 98.5% of the phrase, which leaves room for the drop to the
            // next phrase's low point.
            pts.push_back({b + 0.985 * Q, high});
            b = p;
            if (!(p < end - 1e-9)) break;
        }
    } else if (name == "drift") {
        const double step = std::clamp(rate / 2, 1.0, 8.0);
        XorShift64 rng = walk_generator(ctx.seed);
        double v = (static_cast<double>(low) + high) / 2;
        pts.push_back({start, static_cast<float>(v)});
        // Runs one step past the end and pins that beat to it, so the walk finishes with a point
        // on the end of the span.
        for (double b = start + step; b < end + step && pts.size() < kMaxWalkPoints; b += step) {
            v += (rng.next_uniform() - 0.5) * depth * 0.9;
            v = std::clamp(v, static_cast<double>(low), static_cast<double>(high));
            pts.push_back({std::min(b, end), static_cast<float>(v)});
        }
    } else if (name == "swell" || name == "pluck" || name == "open" || name == "gate") {
        follow_notes(pts, name, notes, start, end, low, high, [high](double) { return high; });
    }
    return finish_points(std::move(pts));
}

}  // namespace tovu::assist
