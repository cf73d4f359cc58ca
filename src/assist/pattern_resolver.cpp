/*
 * Settles which pattern a parameter gets, at what rate and over which value range.
 * resolve_artic_pattern uses the word of a reply row when it names a known pattern that suits the
 * parameter class or the request; otherwise default_pattern_for draws one. Rate and range come
 * from the row where usable and from the defaults where not. Random choices advance the caller's
 * XorShift64, so results depend on the order of calls, and the number of draws differs between
 * patterns.
 */
#include "assist/pattern_resolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <string>

#include "assist/word_match.h"

namespace tovu::assist {

namespace {

using List = std::vector<std::string_view>;

// One list per parameter class. Order matters, since default_pattern_for favours the front
// entries. Each list needs at least one pattern that works without notes, or that function would
// have nothing to pick from.
const std::array<List, 12>& class_lists() {
    static const std::array<List, 12> lists{{
        {"arc", "wobble", "groove", "sweep", "riser", "pluck", "open", "accel", "pump", "steps", "breathe", "gate"},
        {"sweep", "arc", "breathe", "wobble", "riser", "drift"},
        {"swell", "groove", "pump", "arc", "riser", "accel", "breathe", "build", "drift"},
        {"drift", "breathe", "wobble"},
        {"swell", "arc", "breathe", "riser", "answer", "pump", "build", "drift"},
        {"breathe", "arc", "riser", "drift", "sweep", "build"},
        {"sweep", "accel", "riser", "arc", "wobble", "steps", "swell", "build"},
        {"sweep", "accel", "steps", "drift", "riser"},
        {"sweep", "answer", "arc", "drift", "steps", "random", "breathe", "riser", "swell", "open"},
        {"wobble", "answer", "drift", "sweep", "breathe"},
        {"drift", "breathe"},
        {"drift", "breathe", "sweep", "random", "swell"},
    }};
    return lists;
}

constexpr std::array<float, 12> kDepth{1.0f, 0.8f, 0.8f, 0.3f, 1.0f, 0.6f, 1.0f, 0.6f, 1.0f, 0.6f, 0.3f, 0.6f};

struct Alias {
    std::string_view pattern;
    std::initializer_list<std::string_view> words;
};

// Words must be in lower case here, because canonical_pattern_word lowers its input before
// comparing.
const std::array<Alias, 20> kAliases{{
    {"wobble", {"lfo", "wub", "sine", "wobbles", "vibrato", "tremolo", "oscillate"}},
    {"pump", {"duck", "ducking", "pumping", "sidechain"}},
    {"stutter", {"chop", "gated", "stutters", "trance gate"}},
    {"sweep", {"tri", "sweeps", "triangle", "filter sweep"}},
    {"riser", {"up", "rise", "ramp", "rising", "risers", "ramp up", "crescendo"}},
    {"build", {"builds", "buildup", "long build"}},
    {"fade", {"fall", "down", "decay", "fadeout", "fade out", "decrescendo"}},
    {"swell", {"swells", "swell per note"}},
    {"pluck", {"stab", "plucks", "decays", "staccato"}},
    {"open", {"wah", "opens", "per note open"}},
    {"gate", {"gates", "note gate"}},
    {"steps", {"arp", "step", "stairs", "staircase"}},
    {"random", {"s&h", "noise", "randomize", "sample and hold"}},
    {"breathe", {"slow", "breath", "subtle", "breathing"}},
    {"drift", {"walk", "wander", "evolve", "evolving", "random walk"}},
    {"groove", {"rhythm", "euclid", "grooves", "tresillo", "euclidean", "syncopated", "rhythmic gate"}},
    {"arc", {"arch", "line", "arcs", "phrase", "contour"}},
    {"answer", {"call", "answers", "response", "question", "call and response"}},
    {"accel", {"rush", "nested", "speed up", "accelerate", "intro riser", "accelerando", "accelerating"}},
    {"hold", {"off", "none", "keep", "static"}},
}};

bool is_note_pattern(std::string_view p) { return p == "open" || p == "gate" || p == "swell" || p == "pluck"; }

bool in_list(const List& l, std::string_view p) { return std::find(l.begin(), l.end(), p) != l.end(); }

// Class numbers past the end share the last row, so the table lookups stay in bounds.
ParamClass safe_class(ParamClass c) { return c < 12 ? c : 11; }

}  // namespace

const std::vector<std::string_view>& class_pattern_list(ParamClass c) { return class_lists()[safe_class(c)]; }

float class_depth_factor(ParamClass c) { return kDepth[safe_class(c)]; }

std::optional<std::string_view> pattern_name_exact(std::string_view word) {
    const PatternInfo* p = find_pattern(word);
    if (p == nullptr) return std::nullopt;
    return p->name;
}

std::optional<std::string_view> canonical_pattern_word(std::string_view word) {
    const std::string w = lower(trim(word));
    // Real pattern names win over aliases. The returned view refers to the pattern entry or the
    // alias table, not to the local w.
    if (auto exact = pattern_name_exact(w)) return exact;
    for (const auto& a : kAliases)
        for (auto alias : a.words)
            if (alias == w) return a.pattern;
    return std::nullopt;
}

double default_pattern_rate(std::string_view p, const RequestReading& reading, XorShift64& state) {
    // Pump leaves before the request's multiplier is applied, so its rate stays at 1, and it uses
    // no random draw.
    if (p == "pump") return 1;
    // Patterns without a branch below, such as riser or swell, keep 8.
    double m = 8;
    if (p == "arc" || p == "groove") {
        m = 16;
    } else if (p == "drift" || p == "accel") {
        m = 4;
    } else if (p == "sweep" || p == "breathe" || p == "steps" || p == "answer" || p == "stutter") {
        state.advance();
        const bool second = (state.state & 1) != 0;
        if (p == "sweep" || p == "breathe") m = second ? 16 : 8;
        else if (p == "steps") m = second ? 8 : 4;
        else if (p == "answer") m = second ? 2 : 1;
        else m = second ? 0.5 : 0.25;
    } else if (p == "wobble") {
        state.advance();
        // 1 is listed twice, so two of the four index values lead to it.
        static constexpr double kWobble[4] = {0.5, 1, 1, 2};
        m = kWobble[state.state & 3];
    } else if (p == "random") {
        state.advance();
        static constexpr double kRandom[3] = {1, 2, 4};
        m = kRandom[state.scrambled() % 3];
    }
    // The multiplier goes in before snapping: arc with a multiplier of 0.5 passes 16 * 0.5 = 8 to
    // snap_rate.
    return snap_rate(m * reading.rate_multiplier);
}

std::string_view default_pattern_for(ParamClass c, const RequestReading& reading, XorShift64& state,
                                     bool has_notes) {
    const List& own = class_pattern_list(c);
    List wanted;
    for (const auto& p : reading.patterns) {
        const std::string_view name = p;
        bool suits = in_list(own, name);
        // Outside classes 3 and 10, these five shapes are accepted on request even when the class
        // does not list them.
        if (!suits && c != 3 && c != 10)
            suits = name == "arc" || name == "fade" || name == "riser" || name == "build" || name == "accel";
        if (!suits || (!has_notes && is_note_pattern(name))) continue;
        if (auto canon = pattern_name_exact(name)) wanted.push_back(*canon);
    }
    if (!wanted.empty()) {
        // A suitable requested pattern is used when the draw is below 0.7; otherwise the choice
        // falls through to the class's own list, so a request sways the result without fixing it.
        const double u = state.next_uniform();
        if (u < 0.7) {
            state.advance();
            return wanted[state.scrambled() % wanted.size()];
        }
    }
    List usable;
    for (auto p : own)
        if (has_notes || !is_note_pattern(p)) usable.push_back(p);
    const double u1 = state.next_uniform();
    const double u2 = state.next_uniform();
    // Multiplying two draws leans towards the front of the list: with 12 entries and both draws at
    // 0.5 the index is 3, where a single draw would give 6.
    auto index = static_cast<std::size_t>(std::floor(static_cast<double>(usable.size()) * u1 * u2));
    // Guards the upper end, should the product reach the list's size.
    return usable[std::min(index, usable.size() - 1)];
}

// A range that sticks out of 0..1 is slid back with its width kept, not cut: -0.1..0.3 becomes
// 0..0.4. The width is fixed first, because lo and hi are overwritten.
std::pair<float, float> fit_range_unit(float lo, float hi) {
    float w = std::clamp(hi - lo, 0.04f, 1.0f);
    if (lo < 0) {
        lo = 0;
        hi = w;
    } else if (hi > 1) {
        lo = 1 - w;
        hi = 1;
    }
    return {std::clamp(lo, 0.0f, 1.0f), std::clamp(hi, 0.0f, 1.0f)};
}

std::pair<float, float> default_pattern_range(std::string_view p, float value, float depth, ParamClass c) {
    const double cv = std::isfinite(value) ? std::clamp(static_cast<double>(value), 0.0, 1.0) : 0.5;
    const double d = std::isnan(depth) ? 0.0 : std::clamp(static_cast<double>(depth), 0.0, 1.0);
    // Even a depth of 0 leaves a spread of 0.08 times the class factor, so the pattern still
    // moves.
    const double b = (d * 0.4 + 0.08) * class_depth_factor(c);
    // The spread is uneven around the current value: riser mostly climbs above it, fade mostly
    // drops below. For value 0.5, depth 0.5 and class 0, b is 0.28; riser then asks for
    // 0.416..1.06, which is slid to 0.356..1.
    double down = b, up = b;
    if (p == "arc") down = 0.8 * b, up = 1.4 * b;
    else if (p == "fade") down = 2 * b, up = 0.2 * b;
    else if (p == "open" || p == "swell") down = b, up = 1.6 * b;
    else if (p == "gate" || p == "pump" || p == "groove" || p == "stutter") down = 1.6 * b, up = 0.4 * b;
    else if (p == "riser" || p == "build" || p == "accel") down = 0.3 * b, up = 2 * b;
    else if (p == "pluck") down = 0.6 * b, up = 1.5 * b;
    return fit_range_unit(static_cast<float>(cv - down), static_cast<float>(cv + up));
}

ArticPattern resolve_artic_pattern(ParamClass c, float value, float amount, const RequestReading& reading,
                                   const ArticReplyRow* row, XorShift64& state, bool has_notes) {
    // An amount stated in the request overrides the caller's amount.
    const float d = reading.amount > 0 ? reading.amount : amount;
    std::optional<std::string_view> accepted;
    if (row != nullptr) {
        auto p = canonical_pattern_word(row->pattern);
        if (p && !(has_notes == false && is_note_pattern(*p))) {
            // "hold" is accepted for each class. Other words must be in the class's list or among
            // the patterns the request names.
            if (*p == "hold" || in_list(class_pattern_list(c), *p) || reading_lists(reading, *p)) accepted = p;
        }
    }
    ArticPattern out;
    if (!accepted) {
        // The pattern is drawn before its rate because both use the same random state; swapping
        // them would change the results.
        const std::string_view p = default_pattern_for(c, reading, state, has_notes);
        out.name = std::string(p);
        out.rate = default_pattern_rate(p, reading, state);
        std::tie(out.lo, out.hi) = default_pattern_range(p, value, d, c);
        return out;
    }
    const std::string_view p = *accepted;
    out.name = std::string(p);
    // A missing, non-positive or infinite rate falls back to the default, which may take a random
    // draw.
    if (row->rate && *row->rate > 0 && std::isfinite(*row->rate))
        out.rate = p == "pump" ? 1.0 : snap_rate(*row->rate * reading.rate_multiplier);
    else
        out.rate = default_pattern_rate(p, reading, state);
    // Set first as a fallback; the row's own range replaces it only if it passes the tests below.
    std::tie(out.lo, out.hi) = default_pattern_range(p, value, d, c);
    if (row->lo && row->hi && std::isfinite(*row->lo) && std::isfinite(*row->hi)) {
        const double lo = *row->lo;
        const double hi = *row->hi;
        // The row's range must span at least 0.05 and come within 0.15 of the current value: for
        // value 0.5, a range of 0.7..0.9 is refused and 0.6..0.9 is taken. The ends may come in
        // either order.
        if (std::fabs(hi - lo) >= 0.05 && std::min(lo, hi) <= value + 0.15 && std::max(lo, hi) >= value - 0.15) {
            const double a = std::clamp(lo, 0.0, 1.0);
            const double b = std::clamp(hi, 0.0, 1.0);
            const double L = std::min(a, b), H = std::max(a, b);
            const double centre = (L + H) / 2;
            double half = (H - L) / 2;
            const double dc = std::isnan(d) ? 0.0 : std::clamp(static_cast<double>(d), 0.0, 1.0);
            // Limits the half width by depth and class: depth 0 with factor 0.3 allows 0.226,
            // while depth 1 with factor 1 allows 0.6, which no range inside 0..1 reaches. A wider
            // range shrinks around its centre.
            const double cap = std::min((dc * 0.6 + 0.4) * class_depth_factor(c) * 0.85 + 0.15, 1.0) * 0.5 + 0.1;
            half = std::min(half, cap);
            std::tie(out.lo, out.hi) =
                fit_range_unit(static_cast<float>(centre - half), static_cast<float>(centre + half));
        }
    }
    return out;
}

}  // namespace tovu::assist
