// svg_rasterize through the SVG module, opened on the first picture: librsvg
// with cairo and glib cost every process tens of milliseconds of start-up,
// and most programs never render an SVG.
#include <mutex>
#include <string>

#include "gfx/image.h"
#include "platform/loadable_module.h"

namespace tovu::gfx {

namespace {

using Rasterize = void (*)(const char*, size_t, uint64_t, uint64_t, ImageResult*);

struct SvgModule {
  Rasterize rasterize = nullptr;
  std::string error;
};

const SvgModule& svg_module() {
  static SvgModule m;
  static std::once_flag once;
  std::call_once(once, [] {
    const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_SVG_MODULE_BUILD_FOLDER};
    void* f = platform::open_module_symbol(TOVU_SVG_MODULE_FILE, places, "tovu_svg_rasterize", m.error);
    m.rasterize = reinterpret_cast<Rasterize>(f);
  });
  return m;
}

}  // namespace

ImageResult svg_rasterize(std::string_view svg, uint64_t width, uint64_t height) {
  const SvgModule& m = svg_module();
  if (!m.rasterize) return {std::nullopt, "no SVG renderer: " + m.error};
  ImageResult r;
  m.rasterize(svg.data(), svg.size(), width, height, &r);
  return r;
}

}  // namespace tovu::gfx
