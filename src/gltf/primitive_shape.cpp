#include "gltf/primitive_shape.h"

#include "gltf/document.h"

namespace tovu::gltf {

bool mode_is_triangles(std::optional<std::uint64_t> mode) {
    return !mode || *mode == kModeTriangles || *mode == kModeTriangleStrip || *mode == kModeTriangleFan;
}

std::optional<std::vector<std::uint32_t>> triangle_list(std::optional<std::uint64_t> mode,
                                                        std::vector<std::uint32_t> order) {
    if (!mode || *mode == kModeTriangles) {
        // A list's last corners that make no whole triangle are left out,
        // so they never join the next primitive's corners in a mesh.
        order.resize(order.size() - order.size() % 3);
        return order;
    }
    if (!mode_is_triangles(mode)) return std::nullopt;
    std::vector<std::uint32_t> out;
    if (order.size() < 3) return out;
    out.reserve(3 * (order.size() - 2));
    for (std::size_t i = 0; i + 2 < order.size(); ++i) {
        if (*mode == kModeTriangleStrip) {
            // Every other triangle of a strip turns the other way round; its
            // second and third corners swap so all keep one winding.
            const bool odd = i % 2 == 1;
            out.insert(out.end(), {order[i], order[i + (odd ? 2 : 1)], order[i + (odd ? 1 : 2)]});
        } else {
            out.insert(out.end(), {order[i + 1], order[i + 2], order[0]});
        }
    }
    return out;
}

std::optional<std::string> unreadable_document(const json::Value& doc, std::string_view worded_elsewhere) {
    const Value* asset = member(&doc, "asset");
    if (const std::string* version = string_of(member(asset, "version")); version && !version->starts_with("2."))
        return "not a glTF 2.0 file (version " + *version + ")";
    const Value* required = member(&doc, "extensionsRequired");
    for (std::uint64_t i = 0; i < array_size(required); ++i)
        if (const std::string* name = string_of(element(required, i)); name && (worded_elsewhere.empty() || *name != worded_elsewhere))
            return "the file needs the glTF extension " + *name + ", which this reader does not support";
    return std::nullopt;
}

}  // namespace tovu::gltf
