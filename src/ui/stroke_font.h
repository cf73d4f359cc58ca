#pragma once
// The UI library's stroke font: every glyph is a few straight segments in a
// unit cell (x 0..1 to the right, y 0..1 downwards), so text is drawn at any
// size with the line routine. Letters are upper-cased; characters without a
// glyph draw a box.
#include <string_view>
#include <vector>

namespace tovu::ui {

struct StrokeSegment {
  float x0, y0, x1, y1;
};

std::vector<StrokeSegment> stroke_glyph_segments(char32_t ch);
// The whole text laid out from (x, y): cell width cw, cell height ch, the
// pen advancing cw + gap after every character. Invalid UTF-8 bytes count
// as one character each (drawn as the box).
std::vector<StrokeSegment> stroke_text_segments(std::string_view text, float x, float y, float cw, float ch,
                                                float gap);
// n * cw + (n - 1) * gap for n characters; 0 for the empty text.
float ui_text_width(std::string_view text, float cw, float gap);

}  // namespace tovu::ui
