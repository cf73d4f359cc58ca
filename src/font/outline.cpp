/*
 * Collects drawing commands into contours, simplifies their straight runs and flattens their
 * curves into closed polylines. The recorder keeps at most one contour open and files it when the
 * next begins or when it is closed. Flattening walks a contour's segments with a current point,
 * halving each curve until its control points lie near enough to the chord. The tolerance helpers
 * turn a requested precision into a bounded value and an integer key.
 */
#include "font/outline.h"

#include <cmath>

namespace tovu::font {

void OutlineRecorder::move_to(float x, float y) {
  // A contour without segments is dropped, so two moves in a row leave no empty contour behind.
  if (open_ && !open_->empty()) done_.push_back({std::move(*open_), start_});
  open_.emplace();
  start_ = pen_ = {x, y};
}

void OutlineRecorder::add(OutlineSegment s, float x, float y) {
  // Without an open contour the segment is discarded, though the pen still moves.
  if (open_) open_->push_back(s);
  pen_ = {x, y};
}

void OutlineRecorder::line_to(float x, float y) { add({kLine, {{x, y}, {}, {}}}, x, y); }

void OutlineRecorder::quad_to(float x1, float y1, float x, float y) { add({kQuad, {{x1, y1}, {x, y}, {}}}, x, y); }

void OutlineRecorder::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  add({kCubic, {{x1, y1}, {x2, y2}, {x, y}}}, x, y);
}

void OutlineRecorder::close() {
  if (open_ && !open_->empty()) done_.push_back({std::move(*open_), start_});
  open_.reset();
}

std::vector<OutlineContour> OutlineRecorder::finish() {
  close();
  // The list is handed over rather than copied, so this is meant as the recorder's last call.
  return std::move(done_);
}

// Extends the last line written instead of adding a new one. From (0, 0), lines to (1, 0) and (2,
// 0.001) have a cross product of 0.001 and become one line to (2, 0.001). A curve ends the run,
// and its end is where the next one starts.
void merge_collinear(OutlineContour& c) {
  std::vector<OutlineSegment> out;
  out.reserve(c.segments.size());
  Point run{}, cur = c.start;
  bool absorb = false;
  for (const OutlineSegment& s : c.segments) {
    if (s.kind != kLine) {
      out.push_back(s);
      cur = s.end();
      absorb = false;
      continue;
    }
    const Point p = s.p[0];
    if (absorb) {
      // Measured from the run's start, so each new line is compared with the merged line as a
      // whole and not with its last small piece.
      const double d1x = static_cast<double>(cur.x) - run.x, d1y = static_cast<double>(cur.y) - run.y;
      const double d2x = static_cast<double>(p.x) - cur.x, d2y = static_cast<double>(p.y) - cur.y;
      const double l1 = std::sqrt(d1x * d1x + d1y * d1y), l2 = std::sqrt(d2x * d2x + d2y * d2y);
      if (l1 >= 1e-9 && l2 >= 1e-9) {
        const double u1x = d1x / l1, u1y = d1y / l1, u2x = d2x / l2, u2y = d2y / l2;
        // The positive dot product keeps a line that doubles back, whose cross product is also
        // near zero, from being merged away.
        if (u1x * u2x + u1y * u2y > 0 && std::fabs(u2y * u1x - u2x * u1y) < 0.002) {
          out.back().p[0] = p;
          cur = p;
          continue;
        }
      }
    }
    out.push_back(s);
    run = cur;
    cur = p;
    absorb = true;
  }
  c.segments = std::move(out);
}

namespace {

Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

void quad(std::vector<Point>& out, Point p0, Point c, Point p2, float tol, int depth) {
  for (;;) {
    const float dx = p2.x - p0.x, dy = p2.y - p0.y;
    const float L = dx * dx + dy * dy;
    if (L < 1e-12f) {
      out.push_back(p2);
      return;
    }
    const float k = (c.x - p0.x) * dy - dx * (c.y - p0.y);
    // k divided by the chord length is the control point's distance from the chord; squaring both
    // sides avoids the root. For a chord from (0, 0) to (1, 0), control (0.5, 0.2) and tolerance
    // 0.1, 0.01 is less than 0.04, so the curve is split.
    if (tol * tol * L >= k * k || depth >= kMaxFlattenDepth) {
      out.push_back(p2);
      return;
    }
    const Point m01 = mid(p0, c), m12 = mid(c, p2), m = mid(m01, m12);
    // The first half recurses and the second continues in the loop, so points come out in order.
    quad(out, p0, m01, m, tol, depth + 1);
    p0 = m;
    c = m12;
    ++depth;
  }
}

float cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

void cubic(std::vector<Point>& out, Point p0, Point c1, Point c2, Point p3, float tol, int depth) {
  for (;;) {
    const Point d{p3.x - p0.x, p3.y - p0.y};
    const float L = d.x * d.x + d.y * d.y;
    if (L < 1e-12f) {
      out.push_back(p3);
      return;
    }
    // Absolute values are summed so that control points on opposite sides of the chord, as in an S
    // shape, do not cancel out.
    const float k = std::fabs(cross({c1.x - p0.x, c1.y - p0.y}, d)) + std::fabs(cross({c2.x - p0.x, c2.y - p0.y}, d));
    if (tol * tol * L >= k * k || depth >= kMaxFlattenDepth) {
      out.push_back(p3);
      return;
    }
    const Point m01 = mid(p0, c1), m12 = mid(c1, c2), m23 = mid(c2, p3);
    const Point m012 = mid(m01, m12), m123 = mid(m12, m23), m = mid(m012, m123);
    cubic(out, p0, m01, m012, m, tol, depth + 1);
    p0 = m;
    c1 = m123;
    c2 = m23;
    ++depth;
  }
}

}  // namespace

void flatten_quadratic(std::vector<Point>& out, Point p0, Point c, Point p2, float tolerance) {
  quad(out, p0, c, p2, tolerance, 0);
}

void flatten_cubic(std::vector<Point>& out, Point p0, Point c1, Point c2, Point p3, float tolerance) {
  cubic(out, p0, c1, c2, p3, tolerance, 0);
}

GlyphPolylines flatten_outline(const GlyphOutline& g, float tolerance) {
  GlyphPolylines out;
  out.advance = g.advance;
  for (const OutlineContour& c : g.contours) {
    // The flatteners append no start point, so the contour's own start is put in here.
    std::vector<Point> line{c.start};
    Point cur = c.start;
    for (const OutlineSegment& s : c.segments) {
      if (s.kind == kLine)
        line.push_back(s.p[0]);
      else if (s.kind == kQuad)
        flatten_quadratic(line, cur, s.p[0], s.p[1], tolerance);
      else
        flatten_cubic(line, cur, s.p[0], s.p[1], s.p[2], tolerance);
      cur = s.end();
    }
    if (line.size() >= 2) line.push_back(c.start);
    out.lines.push_back(std::move(line));
  }
  return out;
}

float effective_tolerance(float tolerance) {
  return (std::isnan(tolerance) || tolerance < 1e-5f) ? 1e-5f : tolerance;
}

uint32_t tolerance_key(float tolerance) {
  const float k = effective_tolerance(tolerance) * 100000.0f;
  // The limit is the largest float below 2^32. Converting anything above it to 32 bits would be
  // undefined, so such values, infinity included, share the top key; a tolerance of 0.5 gives
  // 50000.
  if (k > 4294967040.0f) return 4294967295u;
  return static_cast<uint32_t>(k);
}

}  // namespace tovu::font
