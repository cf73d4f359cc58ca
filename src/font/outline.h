#pragma once
// Glyph outlines in em units (y up, origin on the baseline), the recorder
// the face parser emits into, and their flattening into closed polylines.
#include <cstdint>
#include <optional>
#include <vector>

namespace tovu::font {

struct Point {
  float x = 0, y = 0;
};

enum SegmentKind : uint32_t { kLine = 0, kQuad = 1, kCubic = 2 };

// Every segment has the kind and three point slots; unused slots mean nothing.
struct OutlineSegment {
  uint32_t kind = kLine;
  Point p[3];
  const Point& end() const { return p[kind == kLine ? 0 : kind == kQuad ? 1 : 2]; }
};

struct OutlineContour {
  std::vector<OutlineSegment> segments;
  Point start;
};

struct GlyphOutline {
  std::vector<OutlineContour> contours;
  float advance = 0.5f;
};

struct GlyphPolylines {
  std::vector<std::vector<Point>> lines;
  float advance = 0.5f;
};

class OutlineRecorder {
 public:
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float x1, float y1, float x, float y);
  void curve_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();
  // The finished contours, an open contour with segments included.
  std::vector<OutlineContour> finish();

 private:
  void add(OutlineSegment s, float x, float y);
  std::vector<OutlineContour> done_;
  std::optional<std::vector<OutlineSegment>> open_;
  Point start_, pen_;
};

// Runs of nearly collinear lines (cross product of unit directions below
// 0.002, same direction) become one line from the run's start.
void merge_collinear(OutlineContour& c);

// Subdivision stops at this depth whatever the flatness test says, so a
// curve with non-finite or huge points still ends (2^16 points at most).
inline constexpr int kMaxFlattenDepth = 16;
void flatten_quadratic(std::vector<Point>& out, Point p0, Point c, Point p2, float tolerance);
void flatten_cubic(std::vector<Point>& out, Point p0, Point c1, Point c2, Point p3, float tolerance);

// The polylines of an outline: each contour from its start point, closed
// again when it has at least two points.
GlyphPolylines flatten_outline(const GlyphOutline& g, float tolerance);

// Tolerance floored at 1e-5 (NaN too), times 100000 in f32, truncated to u32.
float effective_tolerance(float tolerance);
uint32_t tolerance_key(float tolerance);

}  // namespace tovu::font
