// SVG pictures rendered into RGBA images with librsvg on a cairo surface,
// in the SVG helper program only (see svg_raster.h).
#include "gfx/svg_helper/svg_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

#include "gfx/image.h"

namespace tovu::gfx {
namespace {

// The negated test also sends NaN to 1, and the cap is tested before the cast, so only values the
// integer can hold reach it. Fractions are dropped: 99.9 gives 99.
uint32_t side_limit(double v) {
  if (!(v >= 1.0)) return 1;
  if (v >= static_cast<double>(kMaxResizeSide)) return kMaxResizeSide;
  return static_cast<uint32_t>(v);
}

// The picture's own size: its width and height in pixels, else its view box,
// else 100 x 100; each at least 1.
void natural_size(RsvgHandle* handle, double& sw, double& sh) {
  sw = 0, sh = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &sw, &sh)) {
    gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
    if (has_vb) sw = vb.width, sh = vb.height;
    else sw = 100, sh = 100;
  }
  // Written as a negation so that NaN fails it too. Both sides are later used as divisors, so they
  // must leave here finite and at least 1.
  if (!(sw >= 1.0) || !std::isfinite(sw)) sw = 1.0;
  if (!(sh >= 1.0) || !std::isfinite(sh)) sh = 1.0;
}

// How the output size is chosen: squeezed into kMaxResizeSide (pictures),
// or exactly as asked within a page's limits (print previews).
struct SizeRule {
  // The two limits below are read only when squeeze is false; a squeezed size is held to
  // kMaxResizeSide whatever they contain.
  bool squeeze = true;
  uint32_t max_side = kMaxResizeSide;
  uint64_t max_pixels = kMaxImagePixels;
};

ImageResult render(std::string_view svg, uint64_t width, uint64_t height, const SizeRule& rule = {}) {
  GError* err = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), static_cast<gsize>(svg.size()), &err);
  if (!handle) {
    // The message belongs to err, so it is copied before the error is freed.
    std::string text = err && err->message ? err->message : "invalid SVG";
    if (err) g_error_free(err);
    return {std::nullopt, text};
  }
  double sw = 1, sh = 1;
  natural_size(handle, sw, sh);
  double w = static_cast<double>(width), h = static_cast<double>(height);
  if (width == 0 && height == 0) {
    // A side given as 0 follows from the other by the picture's proportions: a 200 x 100 picture
    // asked for at height 50 gets width ceil(50 * 200 / 100) = 100. With both 0 the natural size
    // is used.
    w = std::ceil(sw), h = std::ceil(sh);
  } else if (width == 0) {
    w = std::ceil(h * sw / sh);
  } else if (height == 0) {
    h = std::ceil(w * sh / sw);
  }
  uint32_t W = 0, H = 0;
  if (rule.squeeze) {
    // Each side is limited on its own, so a very long picture can lose its proportions; the
    // separate x and y scales below then stretch it to fit.
    W = side_limit(w), H = side_limit(h);
  } else {
    // Checked in floating point before the casts, so neither a huge side nor the product can wrap,
    // and NaN is refused as well.
    if (!(w >= 1.0 && h >= 1.0 && w <= rule.max_side && h <= rule.max_side && w * h <= static_cast<double>(rule.max_pixels))) {
      g_object_unref(handle);
      return {std::nullopt, std::string(kSvgTooLarge)};
    }
    W = static_cast<uint32_t>(w), H = static_cast<uint32_t>(h);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(H));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return {std::nullopt, "pixmap"};
  }
  cairo_t* cr = cairo_create(surface);
  // Maps the sw x sh viewport onto the whole surface: a picture 200 wide drawn at W = 100 is
  // scaled by 0.5.
  cairo_scale(cr, static_cast<double>(W) / sw, static_cast<double>(H) / sh);
  const RsvgRectangle viewport{0, 0, sw, sh};
  const gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!ok) {
    std::string text = err && err->message ? err->message : "SVG rendering failed";
    if (err) g_error_free(err);
    cairo_surface_destroy(surface);
    return {std::nullopt, text};
  }
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(surface);
  Image im;
  im.width = W;
  im.height = H;
  im.rgba.assign(static_cast<size_t>(W) * H * 4, 0);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < H; ++y) {
    // Rows are stepped by cairo's stride, which may be larger than W * 4.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (uint32_t x = 0; x < W; ++x) {
      const uint32_t p = row[x];  // premultiplied ARGB in a native word
      const uint32_t a = p >> 24;
      uint8_t* o = &im.rgba[(static_cast<size_t>(y) * W + x) * 4];
      // Fully transparent pixels keep the zeros from assign, and the division by a below never
      // sees 0.
      if (a == 0) continue;
      // Undoes the alpha premultiplication with rounding: c = 64 at a = 128 gives (16320 + 64) /
      // 128 = 128.
      auto un = [&](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
      o[0] = un((p >> 16) & 0xFF);
      o[1] = un((p >> 8) & 0xFF);
      o[2] = un(p & 0xFF);
      o[3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_destroy(surface);
  return {std::move(im), {}};
}

}  // namespace
}  // namespace tovu::gfx

extern "C" void tovu_svg_rasterize(const char* svg, size_t size, uint64_t width, uint64_t height,
                                   tovu::gfx::ImageResult* out) {
  *out = tovu::gfx::render(std::string_view(svg, size), width, height);
}

extern "C" void tovu_svg_rasterize_page(const char* svg, size_t size, uint64_t width, uint32_t max_side,
                                        uint64_t max_pixels, tovu::gfx::ImageResult* out) {
  // Height is passed as 0 below, so a zero width would make render choose the natural size instead
  // of a page width.
  if (width == 0) {
    *out = {std::nullopt, std::string(tovu::gfx::kSvgTooLarge)};
    return;
  }
  *out = tovu::gfx::render(std::string_view(svg, size), width, 0, {false, max_side, max_pixels});
}
