#pragma once
// The game dialog box: a chamfered panel with the visible part of the
// current line, wrapped word by word and coloured by style, and a blinking
// continue mark once the line is fully revealed. Text is measured and drawn
// by a painter: a loaded font's, or the stroke font's when there is none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::ui {

struct DialogSegment {
  std::string text;
  uint32_t style = 0;     // palette entry; above 3 uses entry 3
  bool new_line = false;  // starts on the next line
};

class DialogTextPainter {
 public:
  virtual ~DialogTextPainter() = default;
  virtual float width(std::string_view word) = 0;
  // Draws the word with its line's top-left corner at (x, y).
  virtual void draw(const gfx::PixelWindow& w, std::string_view word, float x, float y, uint32_t colour) = 0;
};

// The stroke font at cell 13.2 x 22 with gap 5.28, one-pixel lines.
class StrokeDialogPainter final : public DialogTextPainter {
 public:
  float width(std::string_view word) override;
  void draw(const gfx::PixelWindow& w, std::string_view word, float x, float y, uint32_t colour) override;
};

inline constexpr float kDialogLineHeight = 31.9f;
inline constexpr float kDialogFontSize = 22.0f;

// `typing`: the current line is still being revealed (no continue mark).
void draw_dialog_box(const gfx::PixelWindow& w, float x, float y, float width, float height,
                     const std::vector<DialogSegment>& segments, bool typing, const uint32_t (&palette)[4],
                     double time_seconds, DialogTextPainter& painter);

}  // namespace tovu::ui

namespace tovu::font {
struct FontTable;
}

namespace tovu::ui {

// A loaded font at size 22 (through its fallback chain), filled
// anti-aliased when `anti_alias`.
class FontDialogPainter final : public DialogTextPainter {
 public:
  FontDialogPainter(font::FontTable& table, size_t font, bool anti_alias)
      : table_(table), font_(font), anti_alias_(anti_alias) {}
  float width(std::string_view word) override;
  void draw(const gfx::PixelWindow& w, std::string_view word, float x, float y, uint32_t colour) override;

 private:
  font::FontTable& table_;
  size_t font_;
  bool anti_alias_;
};

}  // namespace tovu::ui
