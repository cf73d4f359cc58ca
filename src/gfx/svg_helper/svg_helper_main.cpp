// The SVG helper program: draws one picture from outside SVG text, a fresh
// process started by svg_rasterize for every picture. librsvg can take
// hours or unbounded memory over a few bytes of filter parameters, so the
// helper limits its own CPU time and address space before it reads
// anything, and the caller stops it at a wall-clock deadline.
//
//   tovu-svg CPU_SECONDS MEMORY_BYTES picture WIDTH HEIGHT [FONT_FILE...]
//   tovu-svg CPU_SECONDS MEMORY_BYTES page WIDTH MAX_SIDE MAX_PIXELS [FONT_FILE...]
//
// The SVG text comes on standard input. Standard output receives the length
// of the result (8 bytes, native order) and the result: a flag byte, then
// the error text, or the width and height (4 bytes each) and the RGBA
// pixels. The font files are lent to fontconfig first, so that text in the
// picture can use faces the workstation carries.
#include <fontconfig/fontconfig.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "gfx/svg_helper/svg_raster.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool number(std::string_view s, std::uint64_t& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool seconds(std::string_view s, double& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size() && out > 0 && std::isfinite(out);
}

// This process's address space in bytes (0 when it cannot be read).
std::uint64_t mapped_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long long pages = 0;
    const int n = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return n == 1 ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// CPU time and, outside sanitizer builds (whose shadow memory defeats such
// a limit), the address space the drawing may add to what the loaded
// libraries already take; no core file either way.
void limit_self(double cpu_seconds, std::uint64_t memory_bytes) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const auto cpu = static_cast<rlim_t>(std::max(1.0, std::ceil(cpu_seconds)));
    const rlimit cpu_limit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpu_limit);
    const std::uint64_t mapped = mapped_bytes();
    if (!kSanitized && mapped) {
        const auto most = static_cast<rlim_t>(mapped + memory_bytes);
        const rlimit as{most, most};
        ::setrlimit(RLIMIT_AS, &as);
    }
}

std::string read_all_input() {
    std::string svg;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        svg.append(buf, static_cast<std::size_t>(n));
    }
    return svg;
}

std::string pack(const tovu::gfx::ImageResult& r) {
    std::string out(1, r.image ? '\1' : '\0');
    if (!r.image) return out + r.error;
    const std::uint32_t size[2] = {r.image->width, r.image->height};
    out.append(reinterpret_cast<const char*>(size), sizeof size);
    out.append(reinterpret_cast<const char*>(r.image->rgba.data()), r.image->rgba.size());
    return out;
}

bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(1, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double cpu = 0;
    std::uint64_t memory = 0, a = 0, b = 0, c = 0;
    if (argc < 6 || !seconds(argv[1], cpu) || !number(argv[2], memory)) return 2;
    const std::string_view mode = argv[3];
    const bool page = mode == "page";
    if (!page && mode != "picture") return 2;
    if (!number(argv[4], a) || !number(argv[5], b)) return 2;
    int first_font = 6;
    if (page) {
        if (argc < 7 || !number(argv[6], c) || b > UINT32_MAX) return 2;
        first_font = 7;
    }
    limit_self(cpu, memory);
    if (first_font < argc) {
        FcConfig* config = FcConfigGetCurrent();
        for (int i = first_font; config && i < argc; ++i)
            (void)FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(argv[i]));
    }
    const std::string svg = read_all_input();
    tovu::gfx::ImageResult r;
    if (page) tovu_svg_rasterize_page(svg.data(), svg.size(), a, static_cast<std::uint32_t>(b), c, &r);
    else tovu_svg_rasterize(svg.data(), svg.size(), a, b, &r);
    const std::string out = pack(r);
    const std::uint64_t n = out.size();
    const bool sent = write_all(std::string_view(reinterpret_cast<const char*>(&n), sizeof n)) && write_all(out);
    // Straight out: librsvg, glib and fontconfig keep caches to the end, and
    // the leak checker of a sanitizer build would count them.
    ::_exit(sent ? 0 : 1);
}
