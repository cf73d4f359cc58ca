#include "gfx/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace tovu::gfx {

namespace {

constexpr std::size_t kMaxLevelMChars = 5596;

struct QrFree {
  void operator()(QRcode* c) const { QRcode_free(c); }
};
struct QrInputFree {
  void operator()(QRinput* c) const { QRinput_free(c); }
};

std::unique_ptr<QRcode, QrFree> encode(std::string_view text) {
  if (text.empty()) {
    // libqrencode refuses empty data; an input with no segments encodes the
    // terminator and padding alone.
    std::unique_ptr<QRinput, QrInputFree> in(QRinput_new2(0, QR_ECLEVEL_M));
    if (!in) return nullptr;
    return std::unique_ptr<QRcode, QrFree>(QRcode_encodeInput(in.get()));
  }
  // No symbol holds more than 5,596 characters at level M (all digits,
  // version 40): longer texts are refused before the encoder sees them.
  if (text.size() > kMaxLevelMChars) return nullptr;
  if (text.find('\0') == std::string_view::npos) {
    const std::string s(text);
    return std::unique_ptr<QRcode, QrFree>(QRcode_encodeString(s.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
  }
  // A NUL byte would end the text for the mode splitter: the whole text as
  // one 8-bit segment.
  return std::unique_ptr<QRcode, QrFree>(QRcode_encodeData(
      static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
}

}  // namespace

std::optional<std::vector<std::string>> qr_module_rows(std::string_view text) {
  auto code = encode(text);
  if (!code) return std::nullopt;
  const int n = code->width;
  std::vector<std::string> rows(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(n), '0'));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code->data[y * n + x] & 1) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '1';
  return rows;
}

}  // namespace tovu::gfx
