/*
 * Turns image bytes into 8-bit RGBA buffers and back, and recolours, resamples and draws those
 * buffers. Loading runs from load_image_file through decode_image, which picks a decoder by the
 * first bytes; saving picks the encoder by the path's extension instead. Failures travel as
 * values: an error text in ImageResult, an empty byte vector, an empty image or false. An Image's
 * sides and its buffer can be changed separately, so encoding, resizing and drawing compare them
 * before reading pixels.
 */
#include "gfx/image.h"

#include <stb/stb_image_write.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "gfx/image_formats.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace tovu::gfx {

std::optional<size_t> image_byte_size(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  // Dividing instead of multiplying keeps huge sides from wrapping round: with a width of 2^26
  // only height 1 passes. What passes is at most 2^28 bytes, so the product below cannot overflow.
  if (width > kMaxImagePixels || height > kMaxImagePixels / width) return std::nullopt;
  return static_cast<size_t>(width * height * 4);
}

std::optional<Image> image_blank(uint64_t width, uint64_t height) {
  const auto bytes = image_byte_size(width, height);
  if (!bytes) return std::nullopt;
  Image im;
  im.rgba.assign(*bytes, 0);
  im.width = static_cast<uint32_t>(width);
  im.height = static_cast<uint32_t>(height);
  return im;
}

int64_t ImageTable::push(Image image) {
  // The handle is the new last index. Growth may move the records, so a pointer from get() must
  // not be kept across a push.
  images_.push_back(std::move(image));
  return static_cast<int64_t>(images_.size() - 1);
}

Image* ImageTable::get(int64_t handle) {
  if (handle < 0 || static_cast<uint64_t>(handle) >= images_.size()) return nullptr;
  return &images_[static_cast<size_t>(handle)];
}

namespace {

ImageResult fail(std::string text) { return {std::nullopt, std::move(text)}; }

ImageResult decode_webp(std::string_view bytes, uint64_t max_pixels) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int w = 0, h = 0;
  if (!WebPGetInfo(data, bytes.size(), &w, &h)) return fail("invalid WebP data");
  if (!formats::pixels_allowed(w, h, max_pixels)) return fail("image too large");
  // pixels_allowed has already applied image_byte_size to the same sides, so image_blank returns
  // an image here and im needs no check.
  std::optional<Image> im = image_blank(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
  if (!WebPDecodeRGBAInto(data, bytes.size(), im->rgba.data(), im->rgba.size(), w * 4))
    return fail("invalid WebP data");
  return {std::move(im), {}};
}

}  // namespace

ImageResult decode_image(std::string_view bytes, uint64_t max_pixels) {
  if (bytes.empty()) return fail("empty image data");
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image data too large");
  switch (formats::sniff(bytes)) {
    case formats::Format::png: return formats::decode_png(bytes, max_pixels);
    case formats::Format::jpeg: return formats::decode_jpeg(bytes, max_pixels);
    case formats::Format::gif: return formats::decode_gif(bytes, max_pixels);
    case formats::Format::webp: return decode_webp(bytes, max_pixels);
    case formats::Format::bmp_tga: return formats::decode_bmp_tga(bytes, max_pixels);
    case formats::Format::unsupported: break;
  }
  return fail("unsupported format");
}

ImageResult load_image_file(const std::string& path) {
  // A file far larger than the biggest accepted image cannot be one.
  platform::FileReadResult r = platform::read_file(path, kMaxImagePixels * 8 + (1u << 20));
  if (!r.ok()) return fail(*r.error);
  return decode_image(r.bytes);
}

namespace {

void append_bytes(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

std::string lower_extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

std::vector<uint8_t> encode_image_for_path(const Image& image, const std::string& path) {
  std::vector<uint8_t> out;
  if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return out;
  // The encoders take int sizes, and the row stride w * 4 must fit an int as well, hence the
  // tighter bound on the width.
  if (image.width > INT_MAX / 4 || image.height > INT_MAX) return out;
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  const std::string ext = lower_extension(path);
  int ok = 0;
  if (ext == ".png") {
    ok = stbi_write_png_to_func(append_bytes, &out, w, h, 4, image.rgba.data(), w * 4);
  } else if (ext == ".jpg" || ext == ".jpeg") {
    ok = stbi_write_jpg_to_func(append_bytes, &out, w, h, 4, image.rgba.data(), 90);
  } else if (ext == ".bmp") {
    ok = stbi_write_bmp_to_func(append_bytes, &out, w, h, 4, image.rgba.data());
  } else if (ext == ".tga") {
    ok = stbi_write_tga_to_func(append_bytes, &out, w, h, 4, image.rgba.data());
  } else if (ext == ".webp") {
    uint8_t* enc = nullptr;
    // The library allocates enc and returns 0 on failure. The bytes are copied out before WebPFree
    // releases them, and freeing a null enc does nothing.
    const size_t n = WebPEncodeLosslessRGBA(image.rgba.data(), w, h, w * 4, &enc);
    if (n && enc) out.assign(enc, enc + n), ok = 1;
    WebPFree(enc);
  }
  // A writer that fails midway may already have appended bytes; clearing them keeps an empty
  // result as the sign of failure that save_image tests.
  if (!ok) out.clear();
  return out;
}

bool save_image(const Image& image, const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  const std::vector<uint8_t> bytes = encode_image_for_path(image, path);
  if (bytes.empty()) return false;
  return platform::write_file_atomic(path, bytes) == 0;
}

Image image_tinted(const Image& image, uint32_t colour) {
  Image out = image;
  for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    out.rgba[i] = static_cast<uint8_t>(colour >> 16);
    out.rgba[i + 1] = static_cast<uint8_t>(colour >> 8);
    out.rgba[i + 2] = static_cast<uint8_t>(colour);
  }
  return out;
}

namespace {

float triangle_kernel(float x) {
  x = std::fabs(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

// Interpolating cubic: 1 at 0, and 0 at 1 and 2, so samples that line up come through unchanged.
// The outer lobe is negative, for example 0.5625 at 0.5 but -0.0625 at 1.5, so results can leave
// 0..255.
float catmull_rom_kernel(float x) {
  x = std::fabs(x);
  if (x < 1.0f) return (9.0f * x * x * x - 15.0f * x * x + 6.0f) / 6.0f;
  if (x < 2.0f) return (-3.0f * x * x * x + 15.0f * x * x - 24.0f * x + 12.0f) / 6.0f;
  return 0.0f;
}

// One separable pass: resamples `n_in` samples spaced `stride_in` apart into
// `n_out`, for each of `lines` lines, four channels each.
struct Pass {
  float (*kernel)(float);
  float support;
};
std::vector<float> resample(const std::vector<float>& in, size_t in_w, size_t in_h, size_t out_w, size_t out_h,
                            bool horizontal, const Pass& pass) {
  const size_t n_in = horizontal ? in_w : in_h, n_out = horizontal ? out_w : out_h;
  const size_t lines = horizontal ? in_h : in_w;
  std::vector<float> out(out_w * out_h * 4, 0.0f);
  const float ratio = static_cast<float>(n_in) / static_cast<float>(n_out);
  // When shrinking, the kernel is stretched by the ratio so that input samples between two outputs
  // still count; when enlarging it keeps its own width. Going from 8 to 2 samples with the
  // triangle gives ratio 4 and reach 4: output 0 has its centre at 2 and reads inputs 0 to 5.
  const float sratio = std::max(ratio, 1.0f);
  const float src_support = pass.support * sratio;
  std::vector<float> weights;
  for (size_t o = 0; o < n_out; ++o) {
    const float centre = (static_cast<float>(o) + 0.5f) * ratio;
    const int64_t left = std::clamp<int64_t>(static_cast<int64_t>(std::floor(centre - src_support)), 0,
                                             static_cast<int64_t>(n_in) - 1);
    const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(centre + src_support)), left + 1,
                                              static_cast<int64_t>(n_in));
    const float c = centre - 0.5f;
    weights.clear();
    float sum = 0.0f;
    for (int64_t i = left; i < right; ++i) {
      const float k = pass.kernel((static_cast<float>(i) - c) / sratio);
      weights.push_back(k);
      sum += k;
    }
    // Windows cut off at a border, or sampled unevenly, do not sum to 1; dividing by the sum keeps
    // a flat colour flat up to the edge. A zero sum is left alone to avoid dividing by it.
    if (sum != 0.0f)
      for (float& k : weights) k /= sum;
    for (size_t line = 0; line < lines; ++line) {
      float acc[4] = {0, 0, 0, 0};
      for (int64_t i = left; i < right; ++i) {
        const size_t src = horizontal ? (line * in_w + static_cast<size_t>(i)) : (static_cast<size_t>(i) * in_w + line);
        const float k = weights[static_cast<size_t>(i - left)];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += in[src * 4 + ch] * k;
      }
      const size_t dst = horizontal ? (line * out_w + o) : (o * out_w + line);
      for (int ch = 0; ch < 4; ++ch) out[dst * 4 + ch] = acc[ch];
    }
  }
  return out;
}

}  // namespace

Image image_resized(const Image& image, uint32_t width, uint32_t height) {
  width = std::clamp<uint32_t>(width, 1, kMaxResizeSide);
  height = std::clamp<uint32_t>(height, 1, kMaxResizeSide);
  if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return {};
  if (width == image.width && height == image.height) return image;
  // The width alone picks the filter for both passes, and the halving is whole-number: from a
  // width of 101, 49 takes the triangle and 50 takes Catmull-Rom.
  const Pass pass = width < image.width / 2 ? Pass{triangle_kernel, 1.0f} : Pass{catmull_rom_kernel, 2.0f};
  std::vector<float> src(image.rgba.begin(), image.rgba.end());
  // Rows first (to the new height), then columns (to the new width).
  std::vector<float> mid = resample(src, image.width, image.height, image.width, height, false, pass);
  std::vector<float> dst = resample(mid, image.width, height, width, height, true, pass);
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(dst.size());
  // Catmull-Rom can overshoot, and converting a float that is out of a byte's range is undefined,
  // so the clamp comes before the cast.
  for (size_t i = 0; i < dst.size(); ++i) out.rgba[i] = static_cast<uint8_t>(std::clamp(std::round(dst[i]), 0.0f, 255.0f));
  return out;
}

void draw_image(const PixelWindow& w, const Image& image, int32_t x, int32_t y, int32_t dw, int32_t dh,
                const std::optional<ImageClip>& clip, uint32_t alpha) {
  if (alpha == 0 || dw <= 0 || dh <= 0 || image.empty()) return;
  if (image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return;
  if (!w.pixels || w.width == 0 || w.height == 0 || w.count < w.width) return;
  alpha = std::min(alpha, 255u);
  // The buffer may hold fewer pixels than width * height, so only whole rows that it really
  // contains are drawn.
  const int64_t rows = static_cast<int64_t>(std::min<size_t>(w.height, w.count / w.width));
  const int64_t cols = static_cast<int64_t>(w.width);
  // Destination rows and columns that can be written, as offsets r and c.
  int64_t r0 = std::max<int64_t>(0, -int64_t{y}), r1 = std::min<int64_t>(dh, rows - y);
  int64_t c0 = std::max<int64_t>(0, -int64_t{x}), c1 = std::min<int64_t>(dw, cols - x);
  if (clip) {
    r0 = std::max(r0, clip->y0 - y), r1 = std::min(r1, clip->y1 - y);
    c0 = std::max(c0, clip->x0 - x), c1 = std::min(c1, clip->x1 - x);
  }
  if (r0 >= r1 || c0 >= c1) return;
  const uint64_t iw = image.width, ih = image.height;
  for (int64_t r = r0; r < r1; ++r) {
    // r counts from the unclipped top, so clipping does not shift or rescale the picture. A source
    // of 2 rows drawn 4 high reads rows 0, 0, 1, 1.
    const uint64_t sy = std::min<uint64_t>(ih * static_cast<uint64_t>(r) / static_cast<uint64_t>(dh), ih - 1);
    uint32_t* row = w.pixels + static_cast<size_t>(y + r) * w.width;
    const uint8_t* srow = image.rgba.data() + sy * iw * 4;
    for (int64_t c = c0; c < c1; ++c) {
      const uint64_t sx = std::min<uint64_t>(iw * static_cast<uint64_t>(c) / static_cast<uint64_t>(dw), iw - 1);
      const uint8_t* s = srow + sx * 4;
      const uint32_t sa = s[3] * alpha;
      // sa runs from 0 to 65025 (255 * 255); below 255 the weight k would be 0, so the pixel and
      // its top byte stay untouched.
      if (sa < 255) continue;
      uint32_t& d = row[x + c];
      if (sa > 65024) {
        d = kKeepMarker | rgb(s[0], s[1], s[2]);
        continue;
      }
      // Scales the weight back to 1..254. With s[3] = 255 and alpha = 128, k is 128, and source
      // 200 over canvas 100 gives (25600 + 12700) / 255 = 150.
      const uint32_t k = sa / 255;
      auto mix = [&](uint32_t sc, uint32_t dc) { return (sc * k + dc * (255 - k)) / 255; };
      d = kKeepMarker | rgb(mix(s[0], (d >> 16) & 0xFF), mix(s[1], (d >> 8) & 0xFF), mix(s[2], d & 0xFF));
    }
  }
}

}  // namespace tovu::gfx
