// svg_rasterize through the SVG helper program (svg_helper/): librsvg with
// cairo, glib and fontconfig cost a process tens of milliseconds of start-up
// and most programs never render an SVG, and outside SVG text can keep the
// renderer busy for hours or make it allocate without end. Each picture is
// drawn by a fresh helper process under CPU, memory and wall-clock bounds,
// so a hostile picture fails like an unreadable one. The helper is started
// from its own executable file, not forked from this process: a copy of a
// process with threads may hold a lock some other thread had taken (inside
// malloc, glib or the image libraries) and wait on it for ever.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "platform/loadable_module.h"
#include "platform/process_gate.h"
#include "platform/process_runner.h"

namespace tovu::gfx {

namespace {

struct SvgHelper {
  std::string path;
  std::string error;
};

const SvgHelper& svg_helper() {
  static SvgHelper h;
  static std::once_flag once;
  std::call_once(once, [] {
    const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_SVG_HELPER_BUILD_FOLDER};
    if (auto found = platform::find_module_file(TOVU_SVG_HELPER_FILE, places, h.error)) h.path = found->string();
  });
  return h;
}

std::mutex& fonts_mutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& lent_fonts() {
  static std::vector<std::string> fonts;
  return fonts;
}

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

ImageResult unpack(const std::string& bytes, uint32_t max_side) {
  if (bytes.empty()) return {std::nullopt, "no SVG result"};
  if (bytes[0] == '\0') return {std::nullopt, bytes.substr(1)};
  uint32_t size[2] = {0, 0};
  if (bytes.size() < 1 + sizeof size) return {std::nullopt, "bad SVG result"};
  std::memcpy(size, bytes.data() + 1, sizeof size);
  const size_t header = 1 + sizeof size;
  if (size[0] == 0 || size[1] == 0 || size[0] > max_side || size[1] > max_side ||
      bytes.size() - header != size_t{size[0]} * size[1] * 4)
    return {std::nullopt, "bad SVG result"};
  Image im;
  im.width = size[0];
  im.height = size[1];
  im.rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
  return {std::move(im), {}};
}

// Runs the helper with the drawing's own arguments and reads its answer:
// the length (8 bytes) and at most `most` bytes of result.
ImageResult run_helper(std::string_view svg, std::vector<std::string> drawing, const SvgBounds& bounds,
                       size_t most, uint32_t max_side) {
  const SvgHelper& h = svg_helper();
  if (h.path.empty()) return {std::nullopt, "no SVG renderer: " + h.error};
  std::vector<std::string> argv = {h.path, number_text(bounds.cpu_seconds), std::to_string(bounds.memory_bytes)};
  argv.insert(argv.end(), drawing.begin(), drawing.end());
  {
    std::lock_guard<std::mutex> lock(fonts_mutex());
    argv.insert(argv.end(), lent_fonts().begin(), lent_fonts().end());
  }
  // The helper is this system's own program, found beside it and never on
  // PATH, and bounded: it is how a picture is drawn safely, not a program
  // the caller chooses, so a worker not granted "proc" still draws SVG.
  platform::ProcessGateScope own_helper(true);
  const platform::ProcessResult r =
      platform::run_process_bounded(argv, std::string(svg), most + sizeof(uint64_t), bounds.wall_seconds);
  std::string why;
  if (!r.started) why = "could not start: " + r.error;
  else if (r.timed_out) why = "stopped after " + number_text(bounds.wall_seconds) + " s";
  else if (r.cut) why = "result too large";
  else if (r.signal == SIGXCPU) why = "stopped after " + number_text(bounds.cpu_seconds) + " s of CPU time";
  else if (r.signal != 0) why = std::string("ended by signal: ") + ::strsignal(r.signal);
  else if (r.exit_code != 0) why = "ended with status " + std::to_string(r.exit_code);
  if (!why.empty()) return {std::nullopt, "SVG rendering " + why};
  uint64_t n = 0;
  if (r.out.size() < sizeof n) return {std::nullopt, "SVG rendering gave no result"};
  std::memcpy(&n, r.out.data(), sizeof n);
  if (r.out.size() - sizeof n != n) return {std::nullopt, "SVG rendering gave an incomplete result"};
  return unpack(r.out.substr(sizeof n), max_side);
}

}  // namespace

void lend_svg_fonts(std::vector<std::string> font_files) {
  std::lock_guard<std::mutex> lock(fonts_mutex());
  lent_fonts() = std::move(font_files);
}

ImageResult svg_rasterize(std::string_view svg, uint64_t width, uint64_t height, const SvgBounds& bounds) {
  const size_t most = 1 + 8 + size_t{kMaxResizeSide} * kMaxResizeSide * 4;
  return run_helper(svg, {"picture", std::to_string(width), std::to_string(height)}, bounds, most, kMaxResizeSide);
}

ImageResult svg_rasterize_page(std::string_view svg, uint64_t width, uint32_t max_side, uint64_t max_pixels,
                               const SvgBounds& bounds) {
  max_pixels = std::min(max_pixels, kMaxImagePixels);
  const size_t most = 1 + 8 + static_cast<size_t>(max_pixels) * 4;
  return run_helper(svg, {"page", std::to_string(width), std::to_string(max_side), std::to_string(max_pixels)},
                    bounds, most, max_side);
}

}  // namespace tovu::gfx
