#pragma once
// Raster images held by handle: 8-bit RGBA records, their table, decoding
// (PNG, JPEG, GIF, WebP, BMP and Targa), encoding by
// file extension, tinting, resampling, SVG rasterising and drawing into the
// canvas. Every size is checked before a buffer is made.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

// Largest image, in pixels, that is made or decoded (256 MiB of RGBA);
// bigger requests fail like an undecodable file.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;
// Largest side of a resized or rasterised picture.
inline constexpr uint32_t kMaxResizeSide = 2048;

struct Image {
  std::vector<uint8_t> rgba;  // row-major, 4 bytes per pixel
  uint32_t width = 0, height = 0;
  bool empty() const { return width == 0 || height == 0; }
};

// width * height * 4 bytes when the image may exist (both sides at least 1,
// at most kMaxImagePixels pixels), else nothing.
std::optional<size_t> image_byte_size(uint64_t width, uint64_t height);
// A transparent black image, or nothing when the size is refused.
std::optional<Image> image_blank(uint64_t width, uint64_t height);

// The images of one interpreter. Handles are indices; the table only grows
// and a freed image stays as an empty record.
class ImageTable {
 public:
  int64_t push(Image image);
  Image* get(int64_t handle);
  size_t size() const { return images_.size(); }

 private:
  std::vector<Image> images_;
};

// Decoded image, or the decoder's error text.
struct ImageResult {
  std::optional<Image> image;
  std::string error;
};
// The format is recognised from the first bytes: PNG, JPEG, GIF (its first
// picture), WebP, BMP and Targa; anything else fails with "unsupported
// format". Pictures above `max_pixels` fail before any buffer is made.
ImageResult decode_image(std::string_view bytes, uint64_t max_pixels = kMaxImagePixels);
ImageResult load_image_file(const std::string& path);

// The file bytes for the path's extension (png, jpg/jpeg, bmp, tga, webp;
// case-insensitive); empty for another extension or an empty image.
std::vector<uint8_t> encode_image_for_path(const Image& image, const std::string& path);
// Creates the parent folders, encodes and replaces the file atomically.
bool save_image(const Image& image, const std::string& path);

// A copy with every pixel's colour replaced by 0xRRGGBB, alpha kept.
Image image_tinted(const Image& image, uint32_t colour);
// A resampled copy; each side 0 -> 1, above kMaxResizeSide -> kMaxResizeSide.
// Triangle filter when shrinking to less than half the width, else
// Catmull-Rom; the same size gives a copy.
Image image_resized(const Image& image, uint32_t width, uint32_t height);

// Renders SVG bytes at width x height (0 for the natural size, or keeping the
// aspect ratio when the other side is given); each side limited to
// 1..kMaxResizeSide. External files are never loaded. The render runs in a
// helper process of its own within these bounds and fails when it passes
// one.
struct SvgBounds {
  double cpu_seconds = 4;
  double wall_seconds = 10;
  uint64_t memory_bytes = uint64_t{1} << 30;
};
ImageResult svg_rasterize(std::string_view svg, uint64_t width, uint64_t height, const SvgBounds& bounds = {});

// Font files the SVG renderer lends to fontconfig, beside the installed
// fonts, for every picture from now on (each call replaces the last list).
void lend_svg_fonts(std::vector<std::string> font_files);

// A document page drawn `width` pixels wide, its height following the
// aspect ratio. Unlike svg_rasterize it never squeezes a side: a width of 0,
// a side above `max_side` or more than `max_pixels` pixels fails with
// kSvgTooLarge, so a print preview can be wider than kMaxResizeSide.
inline constexpr std::string_view kSvgTooLarge = "the picture is too large to draw";
ImageResult svg_rasterize_page(std::string_view svg, uint64_t width, uint32_t max_side, uint64_t max_pixels,
                               const SvgBounds& bounds = {});

// Nearest-neighbour drawing of the image scaled to w x h with its corner at
// (x, y), limited to the canvas and the clip rectangle [x0, x1) x [y0, y1).
// Source alpha times `alpha` (0..255) blends into the canvas; drawn pixels
// get the keep marker.
struct ImageClip {
  int64_t x0, y0, x1, y1;
};
void draw_image(const PixelWindow& w, const Image& image, int32_t x, int32_t y, int32_t dw, int32_t dh,
                const std::optional<ImageClip>& clip, uint32_t alpha);

}  // namespace tovu::gfx
