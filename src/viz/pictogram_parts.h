// Building blocks of the pictogram drawings: one element written attribute
// by attribute, point lists, path data, and the drawings of each range of
// kinds. Private to the pictogram files.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "viz/svg_text.h"

namespace tovu::viz::pict {

inline constexpr std::string_view kHole = "#0b0b1a";
// Degrees to radians as the drawings have always turned them.
inline constexpr float kDegree = 0.017453292f;

// One element: "<name", then each attribute after a space or after a line
// feed and `lf` spaces, then "/>".
class El {
public:
    explicit El(std::string_view name) {
        s_ += '<';
        s_ += name;
    }
    El& a(std::string_view key, std::string_view value, int lf = 0) {
        if (lf > 0) {
            s_ += '\n';
            s_.append(static_cast<std::size_t>(lf), ' ');
        } else {
            s_ += ' ';
        }
        s_ += key;
        s_ += "=\"";
        s_ += value;
        s_ += '"';
        return *this;
    }
    El& n(std::string_view key, float v, int lf = 0) { return a(key, format_coord(v), lf); }
    // fill C and a literal opacity: the tail most filled shapes share.
    El& fill(std::string_view color, std::string_view opacity) { return a("fill", color).a("opacity", opacity); }
    // stroke C, a literal width and a literal opacity.
    El& stroke(std::string_view color, std::string_view width, std::string_view opacity) {
        return a("stroke", color).a("stroke-width", width).a("opacity", opacity);
    }
    std::string str() const { return s_ + "/>"; }
    operator std::string() const { return str(); }

private:
    std::string s_;
};

using Pt = std::pair<float, float>;

inline std::string point(float x, float y) { return format_coord(x) + "," + format_coord(y); }

inline std::string points(std::initializer_list<Pt> list) {
    std::string out;
    for (const auto& [x, y] : list) {
        if (!out.empty()) out += ' ';
        out += point(x, y);
    }
    return out;
}

// Path data: command letters and points, every item after a single space.
class D {
public:
    D& cmd(char c) {
        item(std::string(1, c));
        return *this;
    }
    D& p(float x, float y) {
        item(point(x, y));
        return *this;
    }
    D& M(float x, float y) { return cmd('M').p(x, y); }
    D& L(float x, float y) { return cmd('L').p(x, y); }
    D& Z() { return cmd('Z'); }
    // "A rx,ry 0 flags x,y" with the radii already written.
    D& A(const std::string& rx, const std::string& ry, std::string_view flags, float x, float y) {
        item("A");
        item(rx + "," + ry);
        item("0");
        item(std::string(flags));
        return p(x, y);
    }
    D& A(float rx, float ry, std::string_view flags, float x, float y) {
        return A(format_coord(rx), format_coord(ry), flags, x, y);
    }
    std::string str() const { return s_; }
    operator std::string() const { return s_; }
    // Path data handed straight to an attribute, while the builder lives.
    operator std::string_view() const { return s_; }

private:
    void item(const std::string& t) {
        if (!s_.empty()) s_ += ' ';
        s_ += t;
    }
    std::string s_;
};

inline std::string circle(float cx, float cy, float r, std::string_view color, std::string_view opacity) {
    return El("circle").n("cx", cx).n("cy", cy).n("r", r).fill(color, opacity);
}

// An unfilled circle, its stroke still to come.
inline El ring(float cx, float cy, float r) {
    El e("circle");
    e.n("cx", cx).n("cy", cy).n("r", r).a("fill", "none");
    return e;
}

inline El line(float x1, float y1, float x2, float y2) {
    El e("line");
    e.n("x1", x1).n("y1", y1).n("x2", x2).n("y2", y2);
    return e;
}

// The centre, size and colour every drawing reads; X(f), Y(f) and L(f) are
// the centre plus s times f and s times f, formed in single precision.
struct Frame {
    float x, y, s;
    std::string_view c;
    float X(float f) const { return x + s * f; }
    float Y(float f) const { return y + s * f; }
    float L(float f) const { return s * f; }
};

std::string draw_texture_to_crypto(int kind, const Frame& f);  // kinds 0 to 27
std::string draw_physics_to_ui(int kind, const Frame& f);      // kinds 28 to 45
std::string draw_text_to_code(int kind, const Frame& f);       // kinds 46 to 64

}  // namespace tovu::viz::pict
