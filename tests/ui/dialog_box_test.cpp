// The dialog box: word wrapping, the line limit, style colours, the panel
// and the continue mark, with a painter that records what it is asked to
// draw, and the stroke painter's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "ui/dialog_box.h"

using namespace tovu::ui;

namespace {

// Every character is 10 wide; words are recorded with their pen and colour.
class FixedPainter final : public DialogTextPainter {
 public:
  struct Drawn {
    std::string word;
    float x, y;
    uint32_t colour;
  };
  std::vector<Drawn> drawn;
  float width(std::string_view word) override { return 10.0f * static_cast<float>(word.size()); }
  void draw(const tovu::gfx::PixelWindow&, std::string_view word, float x, float y, uint32_t colour) override {
    drawn.push_back({std::string(word), x, y, colour});
  }
};

struct Canvas {
  size_t w, h;
  std::vector<uint32_t> px;
  Canvas(size_t w_, size_t h_) : w(w_), h(h_), px(w_ * h_, 0) {}
  tovu::gfx::PixelWindow view() { return {px.data(), px.size(), w, h}; }
  uint32_t at(size_t x, size_t y) const { return px[y * w + x] & 0xFFFFFF; }
};

const uint32_t kPalette[4] = {0x111111, 0x222222, 0x333333, 0x444444};

}  // namespace

TEST(DialogBox, WrapsWordsAndStopsAtTheLastLine) {
  Canvas c(300, 200);
  FixedPainter p;
  // Box 200 wide: text runs from x 20 to 180, lines 31.9 apart, 3 fit in 120.
  const std::vector<DialogSegment> segs = {{"aaaa bbbb cccc ", 0, false},
                                           {"dd", 7, false},
                                           {"averyveryverylongword x", 1, true},
                                           {"more words that do not fit in the box at all", 2, false}};
  draw_dialog_box(c.view(), 0, 0, 200, 120, segs, true, kPalette, 0, p);
  // The x after the long word would start a fourth line, which does not fit:
  // drawing stops there, and nothing of the last segment is drawn.
  ASSERT_EQ(p.drawn.size(), 5u);
  EXPECT_EQ(p.drawn[0].word, "aaaa ");
  EXPECT_EQ(p.drawn[0].x, 20.0f);
  EXPECT_EQ(p.drawn[0].y, 20.0f);
  EXPECT_EQ(p.drawn[2].word, "cccc ");
  EXPECT_EQ(p.drawn[2].x, 120.0f);
  // "dd" would end at 190 > 180: it wraps, in style 7 drawn with entry 3.
  EXPECT_EQ(p.drawn[3].word, "dd");
  EXPECT_EQ(p.drawn[3].x, 20.0f);
  EXPECT_FLOAT_EQ(p.drawn[3].y, 51.9f);
  EXPECT_EQ(p.drawn[3].colour, 0x444444u);
  // The new-line segment starts below; the long word is drawn past the limit.
  EXPECT_EQ(p.drawn[4].word, "averyveryverylongword ");
  EXPECT_FLOAT_EQ(p.drawn[4].y, 83.8f);
  for (const auto& d : p.drawn) EXPECT_LE(d.y + kDialogLineHeight, 120.0f) << d.word;
}

TEST(DialogBox, PanelAndContinueMark) {
  Canvas c(220, 120);
  FixedPainter p;
  draw_dialog_box(c.view(), 10, 10, 200, 100, {}, false, kPalette, 0.2, p);  // sin(0.6) > 0
  EXPECT_EQ(c.at(100, 60), 0x0A1018u);
  EXPECT_EQ(c.at(100, 10), 0x00D2FFu);
  EXPECT_EQ(c.at(184, 90), 0x00D2FFu);  // the mark at (184, 88)-(184, 97)
  Canvas typing(220, 120);
  draw_dialog_box(typing.view(), 10, 10, 200, 100, {}, true, kPalette, 0.2, p);
  EXPECT_EQ(typing.at(184, 90), 0x0A1018u);
  Canvas blink(220, 120);
  draw_dialog_box(blink.view(), 10, 10, 200, 100, {}, false, kPalette, 1.5, p);  // sin(4.5) < 0
  EXPECT_EQ(blink.at(184, 90), 0x0A1018u);
}

TEST(DialogBox, StrokePainter) {
  StrokeDialogPainter sp;
  EXPECT_FLOAT_EQ(sp.width("ab "), 3 * 13.2f + 2 * 5.28f);
  Canvas c(100, 40);
  sp.draw(c.view(), "I", 0, 0, 0xABCDEF);
  EXPECT_EQ(c.at(6, 10), 0xABCDEFu);  // the stem at 0.5 * 13.2
  EXPECT_EQ(c.px[10 * 100 + 6] >> 24, 1u);  // written with the keep marker
}
