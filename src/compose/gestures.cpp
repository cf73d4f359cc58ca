/*
 * Turns gesture words into pitch-bend curves and provides the operations that edit, sample,
 * rescale and serialise such curves. Generated shapes, edited segments and parsed text all end in
 * normalise_curve_points, so what they return is finite, bounded and sorted by position. Sampling
 * and slicing rely on that sorting without checking it. The functions work on their arguments
 * alone and share no mutable state.
 */
#include "compose/gestures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tovu::compose {

namespace {

constexpr std::string_view kShapes[] = {"scoop", "fall", "slide", "dive", "riser"};

// Fixed notation avoids exponents, and to_chars ignores the locale, so a finite value gets '.' as
// its decimal mark and the shortest digits that read back to the same float. The 64 bytes also
// hold the largest and smallest floats written out in full.
std::string curve_number(float v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Accepts an item only when the whole of it is a number, so "1.5x" yields none. from_chars takes
// no leading plus, which is why one is removed first.
std::optional<float> curve_read(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    float v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::span<const std::string_view> gesture_shape_names() { return kShapes; }

std::optional<Curve> gesture_pitch_curve(std::string_view word, float depth, double length) {
    // A zero, negative or non-finite length becomes 0.01 beats, which keeps the divisions below
    // finite.
    const double l = std::max(std::isfinite(length) ? length : 0.01, 0.01);
    const float dd = std::min(std::fabs(depth), 48.0f);
    const double d = dd;
    auto pt = [](double t, double v) { return CurvePoint{static_cast<float>(t), static_cast<float>(v)}; };
    Curve c;
    if (word == "fall") {
        // The fall takes about 0.375 beats at the end of the note, expressed as a share of its
        // length: over 1 beat the bend begins at 0.625, over 4 beats at about 0.906. The clamp
        // leaves at least the first half unbent.
        const double e = std::clamp(0.375 / l, 0.02, 0.5);
        c = {pt(1 - e, 0), pt(1 - 0.6 * e, -0.12 * d), pt(1 - 0.3 * e, -0.42 * d), pt(1, -d)};
    } else if (word == "dive") {
        const double e = 0.6;
        c = {pt(1 - e, 0), pt(1 - 0.66 * e, -0.1 * d), pt(1 - 0.33 * e, -0.38 * d), pt(1, -d)};
    } else if (word == "scoop") {
        // Deeper scoops take longer to reach pitch: depth 2 over one beat gives 0.125 + 0.06 =
        // 0.185 of the note. The growth stops at depth 5.
        const double e = std::clamp((0.125 + 0.03 * std::min(d, 5.0)) / l, 0.02, 0.45);
        c = {pt(0, -d), pt(0.35 * e, -0.45 * d), pt(0.7 * e, -0.12 * d), pt(e, 0)};
    } else if (word == "slide") {
        const double e = std::clamp(0.2 / l, 0.02, 0.4);
        // Slide alone follows the sign of depth, so -2 ends two below the note; the other shapes
        // use the magnitude and fix their own direction.
        const double s = std::isfinite(depth) ? std::clamp(static_cast<double>(depth), -48.0, 48.0) : 0.0;
        c = {pt(1 - e, 0), pt(1 - 0.6 * e, 0.55 * s), pt(1 - 0.25 * e, 0.9 * s), pt(1, s)};
    } else if (word == "riser") {
        // Squaring the position makes the rise start slowly: with depth 12 the halfway point is at
        // 3, not 6.
        for (int i = 0; i <= 6; ++i) c.push_back(pt(i / 6.0, d * (i / 6.0) * (i / 6.0)));
    } else {
        return std::nullopt;
    }
    return normalise_curve_points(std::move(c));
}

Curve normalise_curve_points(Curve c) {
    std::erase_if(c, [](const CurvePoint& p) { return !std::isfinite(p.t) || !std::isfinite(p.v); });
    for (CurvePoint& p : c) {
        p.t = std::clamp(p.t, 0.0f, 1.0f);
        p.v = std::clamp(p.v, -48.0f, 48.0f);
    }
    // A stable sort keeps points at the same position in their given order, so a jump written as
    // two values at one t keeps its direction.
    std::stable_sort(c.begin(), c.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.t < b.t; });
    if (c.size() > 64) {
        Curve thin;
        const std::size_t n = c.size();
        // The integer spacing keeps both end points: with 100 points, i = 63 picks 63 * 99 / 63 =
        // 99, the last index.
        for (std::size_t i = 0; i < 64; ++i) thin.push_back(c[i * (n - 1) / 63]);
        c = std::move(thin);
    }
    return c;
}

float curve_value_at(const Curve& c, float x) {
    if (c.empty()) return 0;
    if (c.size() == 1 || x <= c.front().t) return c.front().v;
    for (std::size_t i = 1; i < c.size(); ++i) {
        // The first point at or past x closes the interval, so exactly on a jump the earlier of
        // its two values is returned.
        if (c[i].t < x) continue;
        const CurvePoint& a = c[i - 1];
        const CurvePoint& b = c[i];
        if (static_cast<double>(b.t) - a.t <= 1e-9) return b.v;
        const double f = (static_cast<double>(x) - a.t) / (static_cast<double>(b.t) - a.t);
        return static_cast<float>(a.v + (static_cast<double>(b.v) - a.v) * f);
    }
    return c.back().v;
}

Curve curve_slice(const Curve& c, float t0, float t1) {
    if (c.empty()) return {};
    t0 = std::clamp(t0, 0.0f, 1.0f);
    t1 = std::clamp(t1, 0.0f, 1.0f);
    Curve out{{0, curve_value_at(c, t0)}};
    if (t1 - t0 < 1e-6f) return out;
    // Points on either cut are left out because the sampled end values already stand there.
    for (const CurvePoint& p : c)
        if (p.t > t0 + 1e-6f && p.t < t1 - 1e-6f) out.push_back({(p.t - t0) / (t1 - t0), p.v});
    out.push_back({1, curve_value_at(c, t1)});
    const float first = out.front().v;
    if (std::all_of(out.begin(), out.end(), [first](const CurvePoint& p) { return std::abs(p.v - first) <= 1e-6f; }))
        out.resize(1);
    return out;
}

Curve set_curve_segment(Curve c, float neutral, float a, float b, float cpos, float d) {
    a = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
    cpos = std::isfinite(cpos) ? std::clamp(cpos, 0.0f, 1.0f) : 0.0f;
    // A segment given right to left is swapped together with its values, so a <= cpos holds from
    // here on.
    if (a > cpos) {
        std::swap(a, cpos);
        std::swap(b, d);
    }
    // Neutral end points go in first, so the stretches outside the segment lead back to neutral
    // instead of holding the segment's own end values.
    if (c.empty()) c = {{0, neutral}, {1, neutral}};
    std::erase_if(c, [&](const CurvePoint& p) { return p.t >= a - 1e-5f && p.t <= cpos + 1e-5f; });
    c.push_back({a, b});
    if (cpos > a + 1e-5f) c.push_back({cpos, d});
    return normalise_curve_points(std::move(c));
}

float curve_peak(const Curve& c) {
    float peak = 0;
    for (const CurvePoint& p : c) peak = std::max(peak, std::fabs(p.v));
    return peak;
}

bool curve_differs(const Curve& c, float value) {
    for (const CurvePoint& p : c)
        if (std::fabs(p.v - value) > 1e-4f) return true;
    return false;
}

void clear_flat_curve(Curve& c, float value) {
    // Written as a negated test so that a NaN value counts as not flat and the curve is kept.
    for (const CurvePoint& p : c)
        if (!(std::fabs(p.v - value) <= 1e-4f)) return;
    c.clear();
}

std::vector<float> blend_values(const std::vector<float>& a, const std::vector<float>& b, float amount, bool relative) {
    const float e = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    double sum = 0;
    for (float v : a) sum += v;
    // The mean covers the whole of a, even where b is shorter. With a = {0.4, 0.8}, b = {0.5, 0.5}
    // and amount 0.5, the mean is 0.6 and the non-relative result {0.35, 0.75}; relative gives
    // {0.45, 0.65}.
    const double mean = a.empty() ? 0.0 : sum / static_cast<double>(a.size());
    std::vector<float> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double moved = relative ? a[i] + (double(b[i]) - a[i]) * e : a[i] + (double(b[i]) - mean) * e;
        // A NaN value is held like any other: to the low end.
        out.push_back(std::isnan(moved) ? 0.02f : static_cast<float>(std::clamp(moved, 0.02, 1.0)));
    }
    return out;
}

Curve scale_bend_curve(Curve c, double range) {
    const float peak = curve_peak(c);
    // A peak near zero would blow up the division below, so such a curve comes back unchanged.
    // Otherwise the peak lands on the target: peak 2 and range 3 turn -1 into -1.5.
    if (peak < 1e-6f) return c;
    const double target = std::isfinite(range) ? std::min(std::fabs(range), 48.0) : 48.0;
    for (CurvePoint& p : c) p.v = static_cast<float>(p.v * target / peak);
    return c;
}

std::string curve_text(const Curve& c) {
    std::string out;
    for (const CurvePoint& p : c) {
        if (!out.empty()) out += ' ';
        out += curve_number(p.t) + ":" + curve_number(p.v);
    }
    return out;
}

Curve parse_curve_text(std::string_view text) {
    Curve c;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        const std::string_view item = text.substr(i, j - i);
        i = j;
        const std::size_t colon = item.find(':');
        // Malformed items are skipped singly, so the rest still load; trailing white space
        // produces an empty item that ends here too.
        if (item.empty() || colon == std::string_view::npos) continue;
        const auto t = curve_read(item.substr(0, colon));
        const auto v = curve_read(item.substr(colon + 1));
        if (t && v) c.push_back({*t, *v});
    }
    return normalise_curve_points(std::move(c));
}

}  // namespace tovu::compose
