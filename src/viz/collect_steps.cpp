/*
 * Builds lists of strings from declarations and polygon corners and leaves joining them to the
 * caller. Corners come as a half-open slice of the polygon, so one shape can be built in several
 * pieces.
 */
#include "viz/collect_steps.h"

#include <cmath>

#include "viz/svg_text.h"

namespace tovu::viz {

namespace {
std::vector<std::string> decl_lines(const std::vector<DeclSummary>& decls, const char* equals) {
    std::vector<std::string> out;
    out.reserve(decls.size());
    for (const DeclSummary& d : decls) out.push_back("\xE2\x97\x87 " + d.name + equals + d.text);
    return out;
}
}  // namespace

std::vector<std::string> astviz_collect_lines(const std::vector<DeclSummary>& decls) {
    return decl_lines(decls, " = ");
}

std::vector<std::string> astviz_collect_lines_2(const std::vector<DeclSummary>& decls) {
    return decl_lines(decls, "=");
}

std::vector<std::string> astviz_collect_points(float rotation, std::uint32_t n, float cx, float radius, float cy,
                                               std::uint32_t begin, std::uint32_t end) {
    std::vector<std::string> out;
    // Keeps the division by n below away from zero; no corners come back, whatever begin and end
    // say.
    if (n == 0) return out;
    for (std::uint32_t i = begin; i < end; ++i) {
        // The quarter turn back puts corner 0 at the top, since y grows downwards in SVG: n = 4
        // with rotation 0 gives top, right, bottom, left.
        const float a = (rotation - 3.1415927f / 2.0f) + (static_cast<float>(i) * 6.2831855f) / static_cast<float>(n);
        out.push_back(format_coord(cx + radius * std::cos(a)) + "," + format_coord(cy + radius * std::sin(a)));
    }
    return out;
}

}  // namespace tovu::viz
