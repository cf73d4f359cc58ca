#pragma once
// Inside the font area only: the calling thread's FreeType library (null
// when it failed to start), shared by the outline and bitmap readers.
#include <ft2build.h>
#include FT_FREETYPE_H

namespace tovu::font {

FT_Library freetype_library();

}  // namespace tovu::font
