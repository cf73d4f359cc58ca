#pragma once
// The retained side of the UI library: widget records that own their state,
// the drawing functions that turn a record and colours into a WidgetDraw,
// the command palette's operations and the row/column layout split.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/widget_draw.h"

namespace tovu::ui {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct ToggleRecord {
  bool on = false;
};
struct TabsRecord {
  std::optional<size_t> selected;
};
struct ListRecord {
  std::optional<size_t> selected;
  Rect rect;
};
struct SliderRecord {
  float value = 0, min = 0, max = 1;
  bool active = false;
};
struct PaletteItem {
  std::string id, label;
};
struct PaletteRecord {
  std::string query;
  std::vector<PaletteItem> items;
  size_t selected = 0;
  bool open = false;

  // Items whose lower-cased label holds the lower-cased query; all items
  // while the query is blank.
  std::vector<const PaletteItem*> filtered() const;
  void select_next();
  void select_previous();
  // The chosen item's id (the query emptied, the palette closed), or nothing.
  std::optional<std::string> confirm();
};

WidgetDraw draw_toggle(const ToggleRecord& t, Rect r, uint32_t on_colour, uint32_t off_colour);
WidgetDraw draw_panel(Rect r, uint32_t fill, uint32_t border);
WidgetDraw draw_tabs(const TabsRecord& t, Rect r, uint32_t strip, uint32_t selection, uint32_t line);
WidgetDraw draw_divider(Rect r, bool horizontal, bool hovered, uint32_t colour);
WidgetDraw draw_list(const ListRecord& l, uint32_t fill, uint32_t border, uint32_t highlight);
WidgetDraw draw_slider(const SliderRecord& s, Rect r, uint32_t track, uint32_t fill);
WidgetDraw draw_palette(const PaletteRecord& p, Rect r, uint32_t fill, uint32_t border);

std::vector<Pt> offset_points(const std::vector<Pt>& points, float dx, float dy);

struct LayoutStyle {
  float spacing = 0, margin = 0;
  uint8_t axis = 0;  // 0 row, 1 column
};
std::vector<Rect> layout_split(Rect r, size_t n, const LayoutStyle& style);

}  // namespace tovu::ui
