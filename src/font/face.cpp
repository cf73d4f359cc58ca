/*
 * Answers questions about a font's first face by parsing it from memory, asking FreeType and
 * releasing it again before returning. The exported readers build a temporary Face on the thread's
 * FreeType library, which starts on first use; a null handle means the face cannot be used. For a
 * glyph, the weight is set first, then the advance is read, and the outline is replayed through
 * small callbacks into the caller's recorder.
 */
#include "font/face.h"

#include "font/freetype_library.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/loadable_module.h"

namespace tovu::font {

const FreeTypeApi* freetype_api() {
  // The names and the members of FreeTypeApi expand from one macro list, so both keep the same
  // order and a function added to that list reaches both.
  static constexpr const char* kNames[] = {
#define TOVU_FREETYPE_NAME(name) #name,
      TOVU_FREETYPE_FUNCTIONS(TOVU_FREETYPE_NAME)
#undef TOVU_FREETYPE_NAME
  };
  // Every FreeType call goes through this table: the pointer is kept here
  // rather than asked of the loader each time.
  static const FreeTypeApi* const api = platform::cached_api<FreeTypeApi>("libfreetype.so.6", kNames);
  return api;
}

// One FreeType library per thread: fonts are used on their interpreter's
// thread only, and FreeType libraries must not be shared unlocked.
FT_Library freetype_library() {
  struct Library {
    FT_Library lib = nullptr;
    Library() {
      // The table must be tested first, because ft() dereferences it. A null lib also tells the
      // destructor that there is nothing to release.
      if (!freetype_api() || ft().FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
      if (lib) ft().FT_Done_FreeType(lib);
    }
  };
  thread_local Library l;
  return l.lib;
}

namespace {

FT_Library library() { return freetype_library(); }

// Owns one FreeType face. FreeType reads the caller's bytes in place, so they must outlive this
// object; copying is off because two owners would release the face twice.
struct Face {
  FT_Face face = nullptr;
  explicit Face(std::string_view data) {
    FT_Library lib = library();
    if (!lib || data.empty()) return;
    if (ft().FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()), static_cast<FT_Long>(data.size()), 0,
                           &face) != 0)
      face = nullptr;
    else if (!FT_IS_SCALABLE(face)) {
      // A face with only bitmaps has no outlines to give, so it is released at once and treated as
      // one that did not parse.
      ft().FT_Done_Face(face);
      face = nullptr;
    }
  }
  ~Face() {
    if (face) ft().FT_Done_Face(face);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
};

// Gives every axis its default and only "wght" the wanted value, clamped to the axis range. With a
// range of 100 to 900, a weight of 950 becomes 900, stored in 16.16 fixed point as 58982400. A
// face without that axis is left as it is.
void set_weight(FT_Face face, float weight) {
  if (!FT_HAS_MULTIPLE_MASTERS(face)) return;
  FT_MM_Var* mm = nullptr;
  if (ft().FT_Get_MM_Var(face, &mm) != 0 || !mm) return;
  std::vector<FT_Fixed> coords(mm->num_axis);
  bool has = false;
  for (FT_UInt i = 0; i < mm->num_axis; ++i) {
    coords[i] = mm->axis[i].def;
    if (mm->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't')) {
      const double v = std::clamp(static_cast<double>(weight), mm->axis[i].minimum / 65536.0, mm->axis[i].maximum / 65536.0);
      coords[i] = static_cast<FT_Fixed>(std::lround(v * 65536.0));
      has = true;
    }
  }
  if (has) ft().FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
  ft().FT_Done_MM_Var(library(), mm);
}

// The four callbacks return 0 because any other value stops FreeType's walk. There is none for
// closing: a contour ends at the next move_to or in the recorder's finish().
int move_to(const FT_Vector* to, void* user) {
  static_cast<OutlineRecorder*>(user)->move_to(static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  static_cast<OutlineRecorder*>(user)->line_to(static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<OutlineRecorder*>(user)->quad_to(static_cast<float>(c->x), static_cast<float>(c->y),
                                               static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<OutlineRecorder*>(user)->curve_to(static_cast<float>(c1->x), static_cast<float>(c1->y),
                                                static_cast<float>(c2->x), static_cast<float>(c2->y),
                                                static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}

}  // namespace

std::optional<FaceMetrics> face_metrics(std::string_view data) {
  Face f(data);
  if (!f.face) return std::nullopt;
  return FaceMetrics{static_cast<float>(f.face->units_per_EM), static_cast<float>(f.face->ascender),
                     static_cast<float>(f.face->descender)};
}

bool face_has_glyph(std::string_view data, uint32_t code) {
  Face f(data);
  return f.face && ft().FT_Get_Char_Index(f.face, code) != 0;
}

FaceGlyph face_glyph(std::string_view data, std::optional<float> weight, uint32_t code, OutlineRecorder& rec) {
  FaceGlyph out;
  Face f(data);
  if (!f.face) return out;
  out.parsed = true;
  if (weight) set_weight(f.face, *weight);
  const FT_UInt index = ft().FT_Get_Char_Index(f.face, code);
  if (index == 0) return out;
  out.found = true;
  // Unscaled loading keeps coordinates and advance in font units, so no character size has to be
  // set on the face first.
  const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
  FT_Fixed adv = 0;
  if (ft().FT_Get_Advance(f.face, index, flags, &adv) == 0 && adv >= 0 && adv <= 0xFFFF)
    out.advance = static_cast<uint32_t>(adv);
  // From here on a failure still reports the glyph as found, with its advance if that was read,
  // and leaves the recorder untouched.
  if (ft().FT_Load_Glyph(f.face, index, flags) != 0) return out;
  if (f.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return out;
  const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  ft().FT_Outline_Decompose(&f.face->glyph->outline, &funcs, &rec);
  return out;
}

}  // namespace tovu::font
