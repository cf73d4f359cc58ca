/*
 * Makes font files available to this process through fontconfig and passes the accepted ones on
 * for SVG drawing. The library is reached through a table of function pointers, and without it the
 * caller gets only empty family names. Each file is read and checked before fontconfig is given
 * its path, and the answer keeps one entry per input path, in the same order.
 */
#include "font/app_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

#include "font/font_check.h"
#include "gfx/image.h"
#include "platform/file_read.h"
#include "platform/loadable_module.h"

namespace tovu::font {

namespace {

// Opened on the first font lent, not at start-up.
#define TOVU_FONTCONFIG_FUNCTIONS(X)                                                                               \
  X(FcFreeTypeQuery) X(FcPatternGetString) X(FcPatternDestroy) X(FcFini) X(FcConfigGetCurrent)                    \
  X(FcConfigAppFontClear) X(FcConfigAppFontAddFile)

// Members and the names in fontconfig_api are generated from one list, so they stay in the same
// order; a new function belongs in that list, not here.
struct FontconfigApi {
#define TOVU_FONTCONFIG_MEMBER(name) decltype(&::name) name = nullptr;
  TOVU_FONTCONFIG_FUNCTIONS(TOVU_FONTCONFIG_MEMBER)
#undef TOVU_FONTCONFIG_MEMBER
};

const FontconfigApi* fontconfig_api() {
  static constexpr const char* kNames[] = {
#define TOVU_FONTCONFIG_NAME(name) #name,
      TOVU_FONTCONFIG_FUNCTIONS(TOVU_FONTCONFIG_NAME)
#undef TOVU_FONTCONFIG_NAME
  };
  static const FontconfigApi* const api = platform::cached_api<FontconfigApi>("libfontconfig.so.1", kNames);
  return api;
}

// 64 MiB, the size limit passed when reading a font file.
constexpr std::size_t kMostFontBytes = std::size_t{64} << 20;

// Asks for face 0 only, so a collection is known by the family of its first face. The returned
// string belongs to the pattern and is copied before the pattern is destroyed.
std::string first_family(const FontconfigApi& fc, const std::string& path) {
    int count = 0;
    FcPattern* face = fc.FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (face == nullptr) return {};
    FcChar8* family = nullptr;
    std::string out;
    if (fc.FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
        out = reinterpret_cast<const char*>(family);
    fc.FcPatternDestroy(face);
    return out;
}

}  // namespace

std::vector<std::string> lend_font_files(const std::vector<std::string>& paths) {
    std::vector<std::string> families(paths.size());
    const FontconfigApi* api = fontconfig_api();
    if (api == nullptr) return families;
    const FontconfigApi& fc = *api;
    // Fontconfig keeps its configuration until FcFini; nothing else in this
    // process draws text through it, so it is released at exit.
    static std::once_flag release_at_exit;
    // Registered once however often fonts are lent, and only after the library was found, so the
    // exit handler can use the pointer unchecked.
    std::call_once(release_at_exit, [] { std::atexit([] { fontconfig_api()->FcFini(); }); });
    FcConfig* config = fc.FcConfigGetCurrent();
    if (config == nullptr) return families;
    // Each call replaces the application fonts of the previous one, so callers must pass the full
    // set they want.
    fc.FcConfigAppFontClear(config);
    std::vector<std::string> lent;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const platform::FileReadResult file = platform::read_file(paths[i], kMostFontBytes);
        // A rejected file leaves its family entry empty and is kept out of the list for the SVG
        // renderer.
        if (!file.ok() || check_font_bytes(file.bytes)) continue;
        if (!fc.FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(paths[i].c_str()))) continue;
        families[i] = first_family(fc, paths[i]);
        lent.push_back(paths[i]);
    }
    // The SVG renderer draws in a process of its own, which lends itself
    // the same files.
    gfx::lend_svg_fonts(std::move(lent));
    return families;
}

}  // namespace tovu::font
