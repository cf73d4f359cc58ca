#pragma once
// The TrueType/OpenType parser behind the vector fonts (FreeType, kept out
// of every header). Each call parses face 0 from the bytes afresh.
#include <cstdint>
#include <optional>
#include <string_view>

#include "font/outline.h"

namespace tovu::font {

struct FaceMetrics {
  float units_per_em = 0, ascender = 0, descender = 0;  // font units
};
// nullopt when the face does not parse.
std::optional<FaceMetrics> face_metrics(std::string_view data);

// Whether the character map gives a glyph for `code`; false when the face
// does not parse.
bool face_has_glyph(std::string_view data, uint32_t code);

struct FaceGlyph {
  bool parsed = false;                  // the face parsed
  bool found = false;                   // the character map had the code
  std::optional<uint32_t> advance;      // font units, when the face gives one
};
// Emits the glyph's outline (font units) into `rec`, with the "wght" axis
// set to `weight` when the face has that axis.
FaceGlyph face_glyph(std::string_view data, std::optional<float> weight, uint32_t code, OutlineRecorder& rec);

}  // namespace tovu::font
