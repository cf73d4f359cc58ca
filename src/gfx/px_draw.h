#pragma once
// The workstation's pixel-canvas primitives: colour decoding with the colour
// theme, rectangles and outlines, anti-aliased lines, discs, rings, rounded
// rectangles and hatching, bars, the compact piano roll and the graph plots.
// Each touches only its bounding box cut to the effective clip, and blends
// with integer weights 0..256 (256 stores the colour outright).
#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/canvas_shapes.h"
#include "gfx/context.h"

namespace tovu::gfx {

// The nine stock colours swap for their theme-1 forms when `theme` is on.
uint32_t px_colour(double number, bool theme);

// The drawable rectangle: the canvas, or the clip cut to the canvas.
ClipRect px_effective_clip(const Canvas& c, const std::optional<ClipRect>& clip);
// The clip px_clip(x, y, w, h) sets: floor of the low edges, ceil of the high.
ClipRect px_clip_from(double x, double y, double w, double h);

// Weight of an alpha in single precision: truncate(clamp(a, 0, 1) * 256).
uint32_t px_weight(float alpha);

void px_rect(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, uint32_t colour, float alpha);
void px_outline(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, uint32_t colour, float alpha);
void px_line(Canvas& c, const ClipRect& clip, double x0, double y0, double x1, double y1, uint32_t colour, float alpha);
void px_disc(Canvas& c, const ClipRect& clip, double cx, double cy, double r, uint32_t colour, float alpha, bool ring);
void px_rrect(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, double radius, uint32_t colour,
              float alpha, bool outline);
void px_hatch(Canvas& c, const ClipRect& clip, double x, double y, double w, double h, uint32_t colour, double angle,
              double spacing, double alpha);

// Bars centred on a base line; a missing value (not a number) keeps its
// position but draws nothing.
void px_bars(Canvas& c, const ClipRect& clip, double x, double y, double step, double scale,
             const std::vector<std::optional<double>>& values, uint32_t colour, double alpha);

// One note of the compact piano roll: start and length in beats, key,
// velocity (nullopt when missing, drawing at the quietest weight).
struct PxNote {
  double start = 0, length = 0, key = 0;
  std::optional<double> velocity;
};
struct PxRollView {
  double x0 = 0, y0 = 0, width = 0, height = 0, pixels_per_beat = 0, lowest_key = 0, key_range = 0;
  double loop_length = 0, visible_left = 0, visible_right = 0;
  uint32_t colour_a = 0, colour_b = 0;
};
inline constexpr int64_t kMaxRollRepetitions = 4096;
void px_notes(Canvas& c, const ClipRect& clip, const std::vector<PxNote>& notes, const PxRollView& v);

// Graph nodes and edges; list elements that are not numbers read as 0.
struct PxDotsStyle {
  double hot_index = 0;
  uint32_t colour = 0, selected_colour = 0, hot_colour = 0;
};
void px_dots(Canvas& c, const ClipRect& clip, const std::vector<double>& xs, const std::vector<double>& ys,
             const std::vector<double>& values, const std::vector<double>& selected, const PxDotsStyle& style);
struct PxLinesStyle {
  uint32_t colour = 0, selected_colour = 0;
  float alpha = 0;
};
// Every node index is checked against xs, ys and visible, so lists of
// unequal lengths never read past one of them.
void px_lines(Canvas& c, const ClipRect& clip, const std::vector<double>& from, const std::vector<double>& to,
              const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& visible,
              const std::vector<double>& selected, const PxLinesStyle& style);

}  // namespace tovu::gfx
