/*
 * Turns widget records into lists of fills and strokes without touching a canvas; paint_widget
 * renders them later. The drawing functions read their record and leave it unchanged, while the
 * palette's own methods change its selection, query and open flag. The palette's selected index
 * counts within the filtered items, so its meaning shifts with the query, and each operation
 * filters afresh.
 */
#include "ui/retained.h"

#include <algorithm>
#include <cmath>

#include "text/text_case.h"

namespace tovu::ui {

// The pointers refer into items and stay valid only while that vector is not changed. Trimming
// serves the blank test alone: a query of "save " still needs the space in the label.
std::vector<const PaletteItem*> PaletteRecord::filtered() const {
  std::vector<const PaletteItem*> out;
  const bool blank = text::utf8_trim(query).empty();
  const std::string q = text::utf8_to_lower(query);
  for (const PaletteItem& it : items)
    if (blank || text::utf8_to_lower(it.label).find(q) != std::string::npos) out.push_back(&it);
  return out;
}

void PaletteRecord::select_next() {
  const size_t n = filtered().size();
  // The remainder wraps the last item to the first and also brings back an index left too high by
  // a narrower query: 7 with 3 matches becomes 2.
  if (n > 0) selected = (selected + 1) % n;
}

void PaletteRecord::select_previous() {
  const size_t n = filtered().size();
  // Zero is replaced by n before subtracting, because an unsigned index can't go below zero.
  if (n > 0) selected = (selected == 0 ? n : selected) - 1;
}

std::optional<std::string> PaletteRecord::confirm() {
  const auto f = filtered();
  // With no item at the index, the query stays and the palette remains open.
  if (selected >= f.size()) return std::nullopt;
  std::string id = f[selected]->id;
  query.clear();
  open = false;
  return id;
}

WidgetDraw draw_toggle(const ToggleRecord& t, Rect r, uint32_t on_colour, uint32_t off_colour) {
  WidgetDraw d;
  d.fill_rect(t.on ? on_colour : off_colour, r.x, r.y, r.w, r.h);
  d.outline_rect(on_colour, r.x, r.y, r.w, r.h);
  // The knob is a square with a 2 pixel margin: in a 40 x 20 toggle it is 16 wide, at x + 2 when
  // off and x + 22 when on.
  const float k = r.h - 4;
  const float kx = t.on ? r.x + r.w - k - 2 : r.x + 2;
  d.fill_rect(0xFFFFFF, kx, r.y + 2, k, k);
  return d;
}

WidgetDraw draw_panel(Rect r, uint32_t fill, uint32_t border) {
  WidgetDraw d;
  d.fill_rect(fill, r.x, r.y, r.w, r.h);
  d.outline_rect(border, r.x, r.y, r.w, r.h);
  return d;
}

WidgetDraw draw_tabs(const TabsRecord& t, Rect r, uint32_t strip, uint32_t selection, uint32_t line) {
  WidgetDraw d;
  d.fill_rect(strip, r.x, r.y, r.w, r.h);
  d.line(line, r.x, r.y + r.h, r.x + r.w, r.y + r.h);
  // Tabs are 60 wide and start 64 apart, so index 2 begins at x + 132.
  if (t.selected) d.fill_rect(selection, r.x + 4 + 64.0f * static_cast<float>(*t.selected), r.y + 2, 60, r.h - 4);
  return d;
}

WidgetDraw draw_divider(Rect r, bool horizontal, bool hovered, uint32_t colour) {
  WidgetDraw d;
  d.fill_rect(hovered ? scale_rgb(colour, 1.4f) : colour, r.x, r.y, r.w, r.h);
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  const uint32_t grip = scale_rgb(colour, 0.5f);
  if (horizontal)
    d.line(grip, cx - 10, cy, cx + 10, cy);
  else
    d.line(grip, cx, cy - 10, cx, cy + 10);
  return d;
}

WidgetDraw draw_list(const ListRecord& l, uint32_t fill, uint32_t border, uint32_t highlight) {
  WidgetDraw d;
  const Rect& r = l.rect;
  d.fill_rect(fill, r.x, r.y, r.w, r.h);
  d.outline_rect(border, r.x, r.y, r.w, r.h);
  // Rows start 24 apart below an 8 pixel inset: index 3 is highlighted at y + 80.
  if (l.selected)
    d.fill_rect(scale_rgb(highlight, 0.4f), r.x + 2, r.y + 8 + 24.0f * static_cast<float>(*l.selected), r.w - 4, 22);
  return d;
}

WidgetDraw draw_slider(const SliderRecord& s, Rect r, uint32_t track, uint32_t fill) {
  WidgetDraw d;
  d.fill_rect(track, r.x, r.y, r.w, r.h);
  // The lower bound avoids dividing by zero when min equals max. A value of 5 in 0..20 gives 0.25.
  float t = (s.value - s.min) / std::max(s.max - s.min, 0.00001f);
  t = std::isnan(t) ? t : std::clamp(t, 0.0f, 1.0f);
  // The test skips an empty bar, and a NaN fraction too, since comparing it is false.
  if ((r.w - 4) * t > 0) d.fill_rect(scale_rgb(fill, 0.4f), r.x + 2, r.y + 2, (r.w - 4) * t, r.h - 4);
  d.outline_rect(s.active ? fill : scale_rgb(fill, 0.6f), r.x, r.y, r.w, r.h);
  return d;
}

WidgetDraw draw_palette(const PaletteRecord& p, Rect r, uint32_t fill, uint32_t border) {
  WidgetDraw d;
  if (!p.open) return d;
  d.fill_rect(fill, r.x, r.y, r.w, r.h);
  d.outline_rect(border, r.x, r.y, r.w, r.h);
  d.outline_rect(scale_rgb(border, 0.5f), r.x + 8, r.y + 8, r.w - 16, 28);
  const size_t n = p.filtered().size();
  // The index can lie past the matches after the query narrows; no row is highlighted then.
  if (n > 0 && p.selected < n)
    d.fill_rect(scale_rgb(border, 0.3f), r.x + 8, r.y + 44 + 26.0f * static_cast<float>(p.selected), r.w - 16, 24);
  return d;
}

std::vector<Pt> offset_points(const std::vector<Pt>& points, float dx, float dy) {
  std::vector<Pt> out;
  out.reserve(points.size());
  for (const Pt& p : points) out.push_back({p.x + dx, p.y + dy});
  return out;
}

std::vector<Rect> layout_split(Rect r, size_t n, const LayoutStyle& st) {
  std::vector<Rect> out;
  if (n == 0) return out;
  const float nf = static_cast<float>(n);
  const float extent = st.axis == 0 ? r.w : r.h;
  // The space left after both margins and the gaps is shared equally: 330 with margin 10, spacing
  // 5 and 3 cells gives 100 each, at offsets 10, 115 and 220. When nothing is left, the size is
  // held at 0.
  const float s = std::max((extent - 2 * st.margin - (nf - 1) * st.spacing) / nf, 0.0f);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const float o = st.margin + static_cast<float>(i) * (s + st.spacing);
    if (st.axis == 0)
      out.push_back({r.x + o, r.y + st.margin, s, r.h - 2 * st.margin});
    else
      out.push_back({r.x + st.margin, r.y + o, r.w - 2 * st.margin, s});
  }
  return out;
}

}  // namespace tovu::ui
