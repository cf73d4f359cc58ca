// Text on a 1920 x 1080 canvas: 10,000 glyphs of DejaVu Sans laid out
// (outlines cached, as in a running program), laid out and filled with the
// anti-aliased contour filler, and the same count in the stroke font.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "font/font_table.h"
#include "gfx/contour.h"
#include "gfx/context.h"
#include "gfx/span.h"
#include "ui/stroke_font.h"

namespace {

// Three benchmarks put the same 100 lines of 100 characters through text code: layout alone,
// layout plus filled outlines, and stroke segments drawn as lines. They share one fixture that
// owns the font table, the lines and the canvas. Both drawing benchmarks write to that canvas
// without clearing it, so text from earlier passes stays underneath.
constexpr size_t kW = 1920, kH = 1080;
constexpr int kLines = 100, kPerLine = 100;

std::string line_text(int i) {
  static const std::string words = "The quick brown fox jumps over the lazy dog, 0123456789! ";
  std::string s;
  for (int k = 0; k < kPerLine; ++k) s.push_back(words[static_cast<size_t>(i + k) % words.size()]);
  return s;
}

struct Fixture {
  tovu::font::FontTable table;
  std::vector<std::string> lines;
  tovu::gfx::Canvas canvas;
  bool ok = false;
  Fixture() {
    // Glyph cache files go to a scratch folder, not the caller's.
    const auto dir = std::filesystem::temp_directory_path() / ("tovu_font_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Has to come before the font is loaded for cache files to land in the scratch folder. It
    // moves the whole process, so later relative paths resolve there too.
    std::filesystem::current_path(dir);
    auto r = tovu::font::font_load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::nullopt);
    // Without the font, ok stays false, but the lines and canvas are still set up below because
    // the stroke benchmark needs no font table.
    if (r.font) {
      table.push(std::move(*r.font));
      ok = true;
    }
    for (int i = 0; i < kLines; ++i) lines.push_back(line_text(i));
    canvas.width = kW;
    canvas.height = kH;
    canvas.pixels.assign(kW * kH, 0x101418);
  }
};

Fixture& fixture() {
  // Built on the first call, which the benchmarks make ahead of their timed loops, so loading the
  // font is not measured.
  static Fixture f;
  return f;
}

void BM_TextLayout10k(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("DejaVu Sans not installed");
  size_t points = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      const auto glyphs = tovu::font::font_draw_text(f.table, 0, 4, static_cast<float>(i * 10), 10, f.lines[i]);
      points += glyphs.size();
    }
  }
  benchmark::DoNotOptimize(points);
  state.SetItemsProcessed(state.iterations() * kLines * kPerLine);
}

void BM_TextDraw10k(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("DejaVu Sans not installed");
  const tovu::gfx::PixelWindow w = f.canvas.view();
  const float size = static_cast<float>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      // Line pitch is 0.9 of the font size: at size 10 the lines are 9 apart and the last gets y =
      // 891.
      const auto glyphs =
          tovu::font::font_draw_text(f.table, 0, 4, static_cast<float>(i) * size * 0.9f, size, f.lines[i]);
      for (const auto& g : glyphs) {
        std::vector<tovu::gfx::Contour> cs;
        for (const auto& l : g) {
          tovu::gfx::Contour c;
          for (const auto& p : l) c.push_back({p.x, p.y});
          cs.push_back(std::move(c));
        }
        // One call takes all contours of a glyph, so the filler sees both outlines of an "o";
        // filled one by one, the hole would be painted.
        tovu::gfx::fill_contours(w, 0xFFFFFF, false, cs);
      }
    }
    benchmark::DoNotOptimize(f.canvas.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines * kPerLine);
}

void BM_StrokeText10k(benchmark::State& state) {
  Fixture& f = fixture();
  const tovu::gfx::PixelWindow w = f.canvas.view();
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      const auto segs = tovu::ui::stroke_text_segments(f.lines[i], 4, static_cast<float>(i * 10), 6.2f, 10, 2.4f);
      for (const auto& s : segs) tovu::gfx::draw_line_clipped(w, 0xFFFFFF, s.x0, s.y0, s.x1, s.y1);
    }
    benchmark::DoNotOptimize(f.canvas.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines * kPerLine);
}

}  // namespace

BENCHMARK(BM_TextLayout10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDraw10k)->Arg(10)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeText10k)->Unit(benchmark::kMillisecond);
