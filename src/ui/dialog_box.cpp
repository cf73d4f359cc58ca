/*
 * The panel comes first, then the words of the segments, then the continue mark. A pen position,
 * held only in draw_dialog_box, moves right by each word's measured width and down by a fixed line
 * height. The painter's width therefore decides both wrapping and spacing, while its draw places
 * one word at the pen.
 */
#include "ui/dialog_box.h"

#include <algorithm>
#include <cmath>

#include "font/font_table.h"
#include "gfx/contour.h"
#include "gfx/span.h"
#include "ui/stroke_font.h"

namespace tovu::ui {

float StrokeDialogPainter::width(std::string_view word) { return ui_text_width(word, 13.2f, 5.28f); }

void StrokeDialogPainter::draw(const gfx::PixelWindow& w, std::string_view word, float x, float y, uint32_t colour) {
  for (const StrokeSegment& s : stroke_text_segments(word, x, y, 13.2f, kDialogFontSize, 5.28f))
    gfx::draw_line_clipped(w, colour, s.x0, s.y0, s.x1, s.y1);
}

void draw_dialog_box(const gfx::PixelWindow& w, float x, float y, float bw, float bh,
                     const std::vector<DialogSegment>& segments, bool typing, const uint32_t (&palette)[4],
                     double time_seconds, DialogTextPainter& painter) {
  // The first point is repeated as the ninth so that the outline loop, which joins neighbours,
  // also draws the closing edge.
  const std::vector<gfx::PointF> panel = {{x + 12, y},      {x + bw - 12, y},      {x + bw, y + 12},
                                          {x + bw, y + bh - 12}, {x + bw - 12, y + bh}, {x + 12, y + bh},
                                          {x, y + bh - 12}, {x, y + 12},           {x + 12, y}};
  gfx::fill_segment_shape(w, 0x0A1018, false, {panel});
  for (size_t i = 1; i < panel.size(); ++i)
    gfx::draw_line_wu(w, 0x00D2FF, false, panel[i - 1].x, panel[i - 1].y, panel[i].x, panel[i].y);
  const float left = x + 20, right = x + bw - 20;
  float px = left, py = y + 20;
  bool full = false;
  for (const DialogSegment& seg : segments) {
    if (full) break;
    if (seg.new_line) {
      px = left;
      py += kDialogLineHeight;
    }
    const uint32_t colour = palette[std::min<uint32_t>(seg.style, 3)];
    std::string_view rest = seg.text;
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      // The word keeps its trailing space, so the pen moves past it: "go on" splits into "go " and
      // "on".
      const size_t len = space == std::string_view::npos ? rest.size() : space + 1;
      const std::string_view word = rest.substr(0, len);
      rest.remove_prefix(len);
      const float ww = painter.width(word);
      // The second test lets a word wider than the line be drawn at the line's start instead of
      // leaving an empty line above it.
      if (px + ww > right && px > left + 1) {
        px = left;
        py += kDialogLineHeight;
      }
      // With y 0 and bh 120, lines start at 20, 51.9 and 83.8; a fourth would end at 147.6, so the
      // remaining text is dropped.
      if (py + kDialogLineHeight > y + bh) {
        full = true;
        break;
      }
      painter.draw(w, word, px, py, colour);
      px += ww;
    }
  }
  // The sine is positive for half its period, so the mark shows for about 1.05 seconds and hides
  // for as long.
  if (!typing && std::sin(3.0 * time_seconds) > 0) {
    const float bx = x + bw - 26, by = y + bh - 22;
    gfx::fill_segment_shape(w, 0x00D2FF, false, {{{bx - 7, by}, {bx + 7, by}, {bx, by + 9}, {bx - 7, by}}});
  }
}

}  // namespace tovu::ui

namespace tovu::ui {

float FontDialogPainter::width(std::string_view word) {
  return font::font_text_width(table_, font_, word, kDialogFontSize);
}

void FontDialogPainter::draw(const gfx::PixelWindow& w, std::string_view word, float x, float y, uint32_t colour) {
  for (const font::LaidOutGlyph& g : font::font_draw_text(table_, font_, x, y, kDialogFontSize, word)) {
    std::vector<gfx::Contour> cs;
    cs.reserve(g.size());
    // A glyph's contours are filled in one call, because the hole in a letter such as "o" depends
    // on both outlines.
    for (const auto& line : g) {
      gfx::Contour c;
      c.reserve(line.size());
      for (const font::Point& p : line) c.push_back({p.x, p.y});
      cs.push_back(std::move(c));
    }
    if (anti_alias_)
      gfx::fill_contours(w, colour, false, cs);
    else
      gfx::fill_segment_shape(w, colour, false, cs);
  }
}

}  // namespace tovu::ui
