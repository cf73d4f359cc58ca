/*
 * Reduces the parsed modules to one render context, then hands it to the view the style picks, so
 * all views draw from the same summary.
 */
#include "viz/astviz.h"

#include "viz/galaxy_view.h"
#include "viz/technical_view.h"
#include "viz/tile_view.h"

namespace tovu::viz {

std::string astviz_render(std::uint8_t style, std::string title, const std::vector<SourceModule>& modules) {
    const RenderContext ctx = summarize_modules(std::move(title), modules);
    if (style == 0) return technical_view(ctx);
    if (style == 1) return galaxy_view(ctx);
    return tile_view(ctx);
}

}  // namespace tovu::viz
