#pragma once
// Inside the font area only: the calling thread's FreeType library (null
// when it failed to start), shared by the outline and bitmap readers, and
// FreeType's functions. FreeType and fontconfig are opened on first use
// instead of at start-up (with their own libraries: libpng, zlib, brotli,
// expat), since most programs never draw text.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

namespace tovu::font {

#define TOVU_FREETYPE_FUNCTIONS(X)                                                                                 \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Memory_Face) X(FT_Done_Face) X(FT_Get_Char_Index)              \
  X(FT_Get_Advance) X(FT_Load_Glyph) X(FT_Render_Glyph) X(FT_Set_Char_Size) X(FT_Error_String) X(FT_Get_MM_Var)    \
  X(FT_Set_Var_Design_Coordinates) X(FT_Done_MM_Var) X(FT_Outline_Decompose) X(FT_Outline_Get_CBox)

struct FreeTypeApi {
#define TOVU_FREETYPE_MEMBER(name) decltype(&::name) name = nullptr;
  TOVU_FREETYPE_FUNCTIONS(TOVU_FREETYPE_MEMBER)
#undef TOVU_FREETYPE_MEMBER
};

// FreeType's functions, or null when libfreetype cannot be opened.
const FreeTypeApi* freetype_api();

// The functions of the library freetype_library() returned: only to be
// called once that gave a library.
inline const FreeTypeApi& ft() { return *freetype_api(); }

FT_Library freetype_library();

}  // namespace tovu::font
