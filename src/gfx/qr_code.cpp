#include "gfx/qr_code.h"

#include <qrencode.h>

#include <memory>
#include <string>

#include "platform/loadable_module.h"

namespace tovu::gfx {

namespace {

constexpr std::size_t kMaxLevelMChars = 5596;

// libqrencode is opened on the first code made instead of at every start.
struct QrApi {
  decltype(&::QRcode_free) QRcode_free = nullptr;
  decltype(&::QRinput_free) QRinput_free = nullptr;
  decltype(&::QRinput_new2) QRinput_new2 = nullptr;
  decltype(&::QRcode_encodeInput) QRcode_encodeInput = nullptr;
  decltype(&::QRcode_encodeString) QRcode_encodeString = nullptr;
  decltype(&::QRcode_encodeData) QRcode_encodeData = nullptr;
};

const QrApi* qr_api() {
  static constexpr const char* kNames[] = {"QRcode_free",        "QRinput_free",        "QRinput_new2",
                                           "QRcode_encodeInput", "QRcode_encodeString", "QRcode_encodeData"};
  return platform::cached_api<QrApi>("libqrencode.so.4", kNames);
}

struct QrFree {
  void operator()(QRcode* c) const { qr_api()->QRcode_free(c); }
};
struct QrInputFree {
  void operator()(QRinput* c) const { qr_api()->QRinput_free(c); }
};

std::unique_ptr<QRcode, QrFree> encode(std::string_view text) {
  const QrApi* qr = qr_api();
  if (!qr) return nullptr;
  if (text.empty()) {
    // libqrencode refuses empty data; an input with no segments encodes the
    // terminator and padding alone.
    std::unique_ptr<QRinput, QrInputFree> in(qr->QRinput_new2(0, QR_ECLEVEL_M));
    if (!in) return nullptr;
    return std::unique_ptr<QRcode, QrFree>(qr->QRcode_encodeInput(in.get()));
  }
  // No symbol holds more than 5,596 characters at level M (all digits,
  // version 40): longer texts are refused before the encoder sees them.
  if (text.size() > kMaxLevelMChars) return nullptr;
  if (text.find('\0') == std::string_view::npos) {
    const std::string s(text);
    return std::unique_ptr<QRcode, QrFree>(qr->QRcode_encodeString(s.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
  }
  // A NUL byte would end the text for the mode splitter: the whole text as
  // one 8-bit segment.
  return std::unique_ptr<QRcode, QrFree>(qr->QRcode_encodeData(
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
