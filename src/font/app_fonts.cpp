#include "font/app_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

#include "font/font_check.h"
#include "platform/file_read.h"

namespace tovu::font {

namespace {

constexpr std::size_t kMostFontBytes = std::size_t{64} << 20;

std::string first_family(const std::string& path) {
    int count = 0;
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (face == nullptr) return {};
    FcChar8* family = nullptr;
    std::string out;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
        out = reinterpret_cast<const char*>(family);
    FcPatternDestroy(face);
    return out;
}

}  // namespace

std::vector<std::string> lend_font_files(const std::vector<std::string>& paths) {
    std::vector<std::string> families(paths.size());
    // Fontconfig keeps its configuration until FcFini; nothing else in this
    // process draws text through it, so it is released at exit.
    static std::once_flag release_at_exit;
    std::call_once(release_at_exit, [] { std::atexit([] { FcFini(); }); });
    FcConfig* config = FcConfigGetCurrent();
    if (config == nullptr) return families;
    FcConfigAppFontClear(config);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const platform::FileReadResult file = platform::read_file(paths[i], kMostFontBytes);
        if (!file.ok() || check_font_bytes(file.bytes)) continue;
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(paths[i].c_str()))) continue;
        families[i] = first_family(paths[i]);
    }
    return families;
}

}  // namespace tovu::font
