// PNG through libpng, JPEG through libjpeg-turbo and GIF through giflib:
// decoders that are maintained and fuzzed, in place of the single-header
// image library's own readers for these formats.
#include "gfx/image_formats.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace tovu::gfx::formats {

namespace {

ImageResult fail(std::string text) { return {std::nullopt, std::move(text)}; }

// The picture's RGBA buffer, or nothing when its size is refused.
std::optional<Image> sized_image(uint64_t width, uint64_t height, uint64_t max_pixels) {
  if (width > INT64_MAX || height > INT64_MAX) return std::nullopt;
  if (!pixels_allowed(static_cast<int64_t>(width), static_cast<int64_t>(height), max_pixels)) return std::nullopt;
  return image_blank(width, height);
}

bool starts_with(std::string_view b, std::string_view magic) { return b.substr(0, magic.size()) == magic; }

}  // namespace

bool pixels_allowed(int64_t w, int64_t h, uint64_t max_pixels) {
  if (w <= 0 || h <= 0) return false;
  const auto uw = static_cast<uint64_t>(w), uh = static_cast<uint64_t>(h);
  return uw <= max_pixels && uh <= max_pixels / uw && image_byte_size(uw, uh);
}

Format sniff(std::string_view b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return Format::png;
  // Everything that starts with 0xFF goes to the JPEG decoder, which refuses
  // what is not one (the other reader takes fill bytes before the start).
  if (!b.empty() && static_cast<uint8_t>(b[0]) == 0xFF) return Format::jpeg;
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return Format::gif;
  if (b.size() >= 12 && starts_with(b, "RIFF") && b.substr(8, 4) == "WEBP") return Format::webp;
  if (starts_with(b, "BM")) return Format::bmp_tga;
  // Formats the single-header library would recognise but that are not
  // read here: Photoshop, Softimage PIC, binary PNM, Radiance HDR, and any
  // other GIF signature.
  if (starts_with(b, "8BPS") || starts_with(b, "\x53\x80\xF6\x34") || starts_with(b, "P5") ||
      starts_with(b, "P6") || starts_with(b, "#?") || starts_with(b, "GIF8"))
    return Format::unsupported;
  // Targa has no signature: whatever is left is tried as one.
  return Format::bmp_tga;
}

// ---------------------------------------------------------------- PNG

ImageResult decode_png(std::string_view bytes, uint64_t max_pixels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return fail(png.message);
  std::optional<Image> im = sized_image(png.width, png.height, max_pixels);
  if (!im) {
    png_image_free(&png);
    return fail("image too large");
  }
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png, nullptr, im->rgba.data(), 0, nullptr)) {
    std::string why = png.message;
    png_image_free(&png);
    return fail(why);
  }
  png_image_free(&png);
  return {std::move(im), {}};
}

// ---------------------------------------------------------------- JPEG

namespace {

// Progressive files may hold any number of scans, each a pass over every
// coefficient: a small hostile file could keep the decoder busy for minutes.
constexpr int kMaxJpegScans = 500;

struct JpegState {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr c) {
  auto* st = reinterpret_cast<JpegState*>(c->client_data);
  c->err->format_message(c, st->message);
  std::longjmp(st->jump, 1);
}

void jpeg_quiet(j_common_ptr) {}

void jpeg_count_scans(j_common_ptr c) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* st = reinterpret_cast<JpegState*>(c->client_data);
    std::snprintf(st->message, sizeof st->message, "too many progressive scans");
    std::longjmp(st->jump, 1);
  }
}

// The two steps that may jump back hold no object with a destructor.
bool jpeg_header(JpegState& st, const unsigned char* data, unsigned long size) {
  if (setjmp(st.jump)) return false;
  jpeg_mem_src(&st.info, data, size);
  jpeg_read_header(&st.info, TRUE);
  return true;
}

bool jpeg_pixels(JpegState& st, uint8_t* out, size_t stride, bool cmyk) {
  if (setjmp(st.jump)) return false;
  st.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&st.info);
  while (st.info.output_scanline < st.info.output_height) {
    JSAMPROW row = out + static_cast<size_t>(st.info.output_scanline) * stride;
    jpeg_read_scanlines(&st.info, &row, 1);
  }
  jpeg_finish_decompress(&st.info);
  return true;
}

}  // namespace

ImageResult decode_jpeg(std::string_view bytes, uint64_t max_pixels) {
  JpegState st;
  std::memset(&st, 0, sizeof st);
  st.info.err = jpeg_std_error(&st.err);
  st.err.error_exit = jpeg_fail;
  st.err.output_message = jpeg_quiet;
  st.progress.progress_monitor = jpeg_count_scans;
  st.info.client_data = &st;
  jpeg_create_decompress(&st.info);
  st.info.progress = &st.progress;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::optional<Image> im;
  bool ok = jpeg_header(st, data, static_cast<unsigned long>(bytes.size()));
  if (ok) {
    im = sized_image(st.info.image_width, st.info.image_height, max_pixels);
    if (!im) std::snprintf(st.message, sizeof st.message, "image too large");
  }
  const bool cmyk = st.info.jpeg_color_space == JCS_CMYK || st.info.jpeg_color_space == JCS_YCCK;
  const bool adobe = st.info.saw_Adobe_marker;
  if (ok && im) ok = jpeg_pixels(st, im->rgba.data(), size_t{im->width} * 4, cmyk);
  jpeg_destroy_decompress(&st.info);
  if (!ok || !im) return fail(st.message[0] ? st.message : "invalid JPEG data");
  if (cmyk) {
    // Ink amounts to light; Adobe's files store the inks inverted.
    for (size_t i = 0; i + 3 < im->rgba.size(); i += 4) {
      uint8_t* p = &im->rgba[i];
      const unsigned c = adobe ? p[0] : 255u - p[0], m = adobe ? p[1] : 255u - p[1];
      const unsigned y = adobe ? p[2] : 255u - p[2], k = adobe ? p[3] : 255u - p[3];
      p[0] = static_cast<uint8_t>((c * k + 127) / 255);
      p[1] = static_cast<uint8_t>((m * k + 127) / 255);
      p[2] = static_cast<uint8_t>((y * k + 127) / 255);
      p[3] = 255;
    }
  }
  return {std::move(im), {}};
}

// ---------------------------------------------------------------- GIF

namespace {

struct GifSource {
  const uint8_t* data;
  size_t size, pos;
};

int gif_read(GifFileType* g, GifByteType* buf, int len) {
  auto* s = static_cast<GifSource*>(g->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(len, 0)), s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* g;
  ~GifCloser() {
    int err = 0;
    if (g) DGifCloseFile(g, &err);
  }
};

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "invalid GIF data";
}

// The rows of the first picture in file order: interlaced pictures come in
// four passes.
std::vector<uint32_t> gif_row_order(uint32_t height, bool interlaced) {
  std::vector<uint32_t> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (uint32_t r = 0; r < height; ++r) rows.push_back(r);
    return rows;
  }
  constexpr uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (uint32_t r = start[pass]; r < height; r += step[pass]) rows.push_back(r);
  return rows;
}

}  // namespace

// The first picture, on a transparent canvas of the file's screen size.
ImageResult decode_gif(std::string_view bytes, uint64_t max_pixels) {
  GifSource src{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  int err = 0;
  GifCloser file{DGifOpen(&src, gif_read, &err)};
  GifFileType* g = file.g;
  if (!g) return fail(gif_error(err));
  std::optional<Image> im = sized_image(static_cast<uint64_t>(std::max(g->SWidth, 0)),
                                        static_cast<uint64_t>(std::max(g->SHeight, 0)), max_pixels);
  if (!im) return fail(g->SWidth > 0 && g->SHeight > 0 ? "image too large" : "invalid GIF screen size");
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(g, &type) == GIF_ERROR) return fail(gif_error(g->Error));
    if (type == TERMINATE_RECORD_TYPE) return fail("GIF without a picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &code, &ext) == GIF_ERROR) return fail(gif_error(g->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext)
        if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) return fail(gif_error(g->Error));
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g) == GIF_ERROR) return fail(gif_error(g->Error));
    const GifImageDesc& d = g->Image;
    if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 ||
        int64_t{d.Left} + d.Width > int64_t{im->width} || int64_t{d.Top} + d.Height > int64_t{im->height})
      return fail("GIF picture outside its screen");
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (!map || !map->Colors) return fail("GIF without a colour table");
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    for (uint32_t row : gif_row_order(static_cast<uint32_t>(d.Height), d.Interlace)) {
      if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR) return fail(gif_error(g->Error));
      uint8_t* out = &im->rgba[((static_cast<size_t>(d.Top) + row) * im->width + static_cast<size_t>(d.Left)) * 4];
      for (const GifPixelType index : line) {
        if (index != transparent && index < map->ColorCount) {
          const GifColorType& c = map->Colors[index];
          out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
        }
        out += 4;
      }
    }
    return {std::move(im), {}};
  }
}

}  // namespace tovu::gfx::formats
