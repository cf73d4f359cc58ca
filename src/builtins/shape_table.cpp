// The software rasteriser is not part of this build yet: no name is a shape.
// The rasteriser's shape table replaces this file.
#include "builtins/shape_table.h"

namespace tovu::runtime {

std::optional<std::string_view> shape_table_kind(std::string_view) { return std::nullopt; }

void shape_table_draw(Interpreter&, std::string_view, const std::array<float, 9>&, std::int32_t,
                      const std::array<float, 3>&) {}

}  // namespace tovu::runtime
