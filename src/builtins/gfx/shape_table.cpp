// The rasteriser's shape table behind the dispatcher's shape-name fallback:
// the 128 shape names, and the shape call that places the cached mesh and
// queues it on the draw list.
#include "builtins/gfx/shape_table.h"

#include "builtins/gfx/graphics_state.h"
#include "gfx/shape_draw.h"
#include "gfx/shape_mesh.h"

namespace tovu::runtime {

std::optional<std::string_view> shape_table_kind(std::string_view name) { return gfx::shape_kind_from_name(name); }

void shape_table_draw(Interpreter& interp, std::string_view kind, const std::array<float, 9>& t, std::int32_t mode,
                      const std::array<float, 3>& params) {
    const gfx::ShapePlacement place{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]};
    std::optional<gfx::ShapeMesh> mesh = gfx::shape_mesh_from_name(kind, place, params[0], params[1], params[2]);
    if (!mesh) return;
    gfx::draw_shape_mesh(graphics(interp).ctx, *mesh, mode);
}

}  // namespace tovu::runtime
