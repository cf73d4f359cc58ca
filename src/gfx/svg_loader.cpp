// svg_rasterize through the SVG module, opened on the first picture: librsvg
// with cairo and glib cost every process tens of milliseconds of start-up,
// and most programs never render an SVG.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "gfx/image.h"
#include "platform/bounded_child.h"
#include "platform/loadable_module.h"

namespace tovu::gfx {

namespace {

using Rasterize = void (*)(const char*, size_t, uint64_t, uint64_t, ImageResult*);
using RasterizePage = void (*)(const char*, size_t, uint64_t, uint32_t, uint64_t, ImageResult*);

struct SvgModule {
  Rasterize rasterize = nullptr;
  RasterizePage rasterize_page = nullptr;
  std::string error;
};

const SvgModule& svg_module() {
  static SvgModule m;
  static std::once_flag once;
  std::call_once(once, [] {
    const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_SVG_MODULE_BUILD_FOLDER};
    void* f = platform::open_module_symbol(TOVU_SVG_MODULE_FILE, places, "tovu_svg_rasterize", m.error);
    m.rasterize = reinterpret_cast<Rasterize>(f);
    if (f) {
      std::string err;
      void* g = platform::open_module_symbol(TOVU_SVG_MODULE_FILE, places, "tovu_svg_rasterize_page", err);
      m.rasterize_page = reinterpret_cast<RasterizePage>(g);
    }
  });
  return m;
}

// The picture as the child sends it: a flag byte, then the error text or the
// width, the height and the pixels.
std::string pack(const ImageResult& r) {
  std::string out(1, r.image ? '\1' : '\0');
  if (!r.image) return out + r.error;
  const uint32_t size[2] = {r.image->width, r.image->height};
  out.append(reinterpret_cast<const char*>(size), sizeof size);
  out.append(reinterpret_cast<const char*>(r.image->rgba.data()), r.image->rgba.size());
  return out;
}

ImageResult unpack(const std::string& bytes, uint32_t max_side = kMaxResizeSide) {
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

}  // namespace

// SVG text comes from outside, and a few bytes of filter parameters can keep
// the renderer busy for hours or make it allocate without end: each picture
// is rendered in a bounded child process, so a hostile one fails like an
// unreadable one.
ImageResult svg_rasterize(std::string_view svg, uint64_t width, uint64_t height, const SvgBounds& bounds) {
  const SvgModule& m = svg_module();
  if (!m.rasterize) return {std::nullopt, "no SVG renderer: " + m.error};
  const platform::ChildBounds limits{bounds.cpu_seconds, bounds.wall_seconds, bounds.memory_bytes};
  const size_t most = 1 + 8 + size_t{kMaxResizeSide} * kMaxResizeSide * 4;
  const platform::ChildResult child = platform::run_bounded_child(
      [&] {
        ImageResult r;
        m.rasterize(svg.data(), svg.size(), width, height, &r);
        return pack(r);
      },
      limits, most);
  if (!child.ok) return {std::nullopt, "SVG rendering " + child.error};
  return unpack(child.out);
}

ImageResult svg_rasterize_page(std::string_view svg, uint64_t width, uint32_t max_side, uint64_t max_pixels,
                               const SvgBounds& bounds) {
  const SvgModule& m = svg_module();
  if (!m.rasterize_page) return {std::nullopt, "no SVG renderer: " + m.error};
  max_pixels = std::min(max_pixels, kMaxImagePixels);
  const platform::ChildBounds limits{bounds.cpu_seconds, bounds.wall_seconds, bounds.memory_bytes};
  const size_t most = 1 + 8 + static_cast<size_t>(max_pixels) * 4;
  const platform::ChildResult child = platform::run_bounded_child(
      [&] {
        ImageResult r;
        m.rasterize_page(svg.data(), svg.size(), width, max_side, max_pixels, &r);
        return pack(r);
      },
      limits, most);
  if (!child.ok) return {std::nullopt, "SVG rendering " + child.error};
  return unpack(child.out, max_side);
}

}  // namespace tovu::gfx
