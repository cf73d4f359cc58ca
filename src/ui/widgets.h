#pragma once
// The immediate-mode widget bodies: each turns its numbers, its colour `c`
// and the theme into a WidgetDraw (nothing is kept between calls). The
// interactive ones also take the pointer and return the widget's new state.
#include <cstdint>
#include <vector>

#include "ui/stroke_font.h"
#include "ui/widget_draw.h"

namespace tovu::ui {

// Loops over cells, segments, digits, lines and tabs stop after this many, so
// a hostile count cannot make a call run for ever.
inline constexpr uint64_t kMaxWidgetItems = 65536;
inline constexpr uint64_t kMaxCounterDigits = 4096;

// Bars and meters.
WidgetDraw bar(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max);
WidgetDraw progress(const Theme& th, uint32_t c, float x, float y, float w, float h, float fraction);
WidgetDraw segbar(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max,
                  uint64_t segments);
WidgetDraw vumeter(const Theme& th, uint32_t c, float x, float y, float w, float h, const std::vector<float>& levels);
WidgetDraw spark(uint32_t c, float x, float y, float w, float h, const std::vector<float>& values);
WidgetDraw battery(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max);
WidgetDraw healthbar(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max,
                     float pulse);
WidgetDraw counter(const Theme& th, uint32_t c, float x, float y, float cell_w, float cell_h, int64_t value,
                   uint64_t digits);
WidgetDraw scanlines(uint32_t c, float x, float y, float w, float h, uint64_t lines);
WidgetDraw vignette(uint32_t c, float strength, float canvas_w, float canvas_h);

// Dials, radars and frames.
WidgetDraw ring(const Theme& th, uint32_t c, float cx, float cy, float r, float value, float max);
WidgetDraw gauge(const Theme& th, uint32_t c, float cx, float cy, float r, float value, float max);
WidgetDraw gauge3d(const Theme& th, uint32_t c, float cx, float cy, float r, float value, float max, float spin);
WidgetDraw radar(const Theme& th, uint32_t c, float cx, float cy, float r, float sweep);
WidgetDraw radar3d(const Theme& th, uint32_t c, float cx, float cy, float r, float tilt, float sweep);
WidgetDraw compass(const Theme& th, uint32_t c, float x, float y, float w, float h, float heading);
WidgetDraw cooldown(const Theme& th, uint32_t c, float cx, float cy, float r, float fraction);
WidgetDraw reticle(uint32_t c, float cx, float cy, float r, float spread);
WidgetDraw target(const Theme& th, uint32_t c, float x, float y, float w, float h, float lock);
WidgetDraw panel(const Theme& th, uint32_t c, float x, float y, float w, float h, float chamfer);
WidgetDraw panel3d(const Theme& th, uint32_t c, float x, float y, float w, float h, float depth);
WidgetDraw minimap(const Theme& th, uint32_t c, float x, float y, float w, float h);
WidgetDraw tooltip(const Theme& th, uint32_t c, float x, float y, float w, float h);
WidgetDraw slotgrid(const Theme& th, uint32_t c, float x, float y, uint64_t columns, uint64_t rows, float size,
                    int32_t selected);
// Eight segments each, drawn by the caller with the plain line routine.
std::vector<StrokeSegment> corner_brackets(float x, float y, float w, float h, float len);
std::vector<StrokeSegment> bevel_segments(float x, float y, float w, float h, float c);

// Interactive widgets. A click is a fresh press: held now, not held at the
// last frame presentation.
struct Pointer {
  float x = 0, y = 0;
  bool held = false;
  bool held_at_last_frame = false;
  bool fresh() const { return held && !held_at_last_frame; }
  bool inside(float rx, float ry, float rw, float rh) const {
    return rx <= x && x <= rx + rw && ry <= y && y <= ry + rh;
  }
};

template <typename T>
struct Interaction {
  WidgetDraw draw;
  T result;
};

Interaction<bool> button(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float h);
Interaction<bool> toggle(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float h, bool on);
Interaction<bool> checkbox(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float size, bool ticked);
Interaction<float> slider(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float value,
                          float min, float max);
Interaction<float> stepper(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float size,
                           float value, float step);
Interaction<int32_t> tabs(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float h,
                          uint64_t count, int32_t selected);
Interaction<int32_t> dpad(const Theme& th, uint32_t c, const Pointer& p, float cx, float cy, float r);

}  // namespace tovu::ui
