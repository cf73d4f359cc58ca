// Reading a glTF file into a GltfModel through the one glTF layer.
#include <algorithm>
#include <cmath>

#include "gltf/accessor.h"
#include "gltf/container.h"
#include "gltf/document.h"
#include "gltf/primitive_shape.h"
#include "json/error.h"
#include "physics/gltf_model.h"
#include "platform/file_read.h"

namespace tovu::physics {

namespace {

using gltf::array_size;
using gltf::element;
using gltf::index_of;
using gltf::member;
using gltf::number_of;
using gltf::string_of;

// Turns glTF primitives into GltfMesh data. One reader serves a whole import, so the vertex and
// index totals run across meshes and the limits hold for the model, not for each mesh. It keeps
// references, so the document and the buffers must outlive it.
struct ImportReader {
    const json::Value& doc;
    const std::vector<gltf::Bytes>& buffers;
    std::uint64_t vertices = 0, indices = 0;
    std::uint64_t skipped_modes = 0;  // primitives of points or lines, which have no faces

    // The attribute's accessor, or nothing when the primitive has none.
    std::variant<gltf::AccessorData, std::string, std::monostate> attribute(const json::Value* prim,
                                                                            const char* name) {
        // A primitive without the attribute gives monostate, which is not an error; an accessor
        // that cannot be read gives its error text, which ends the import.
        const std::optional<std::uint64_t> at = index_of(member(member(prim, "attributes"), name));
        if (!at) return std::monostate{};
        auto r = gltf::read_accessor(doc, buffers, *at);
        if (auto* err = std::get_if<std::string>(&r)) return std::move(*err);
        return std::move(std::get<gltf::AccessorData>(r));
    }

    // Appends one primitive to the mesh, or returns the error text. Each error return comes before
    // the first write to the mesh and the totals, so a refused primitive leaves both as they were;
    // nullopt means added or skipped.
    std::optional<std::string> primitive(const json::Value* prim, GltfMesh& mesh) {
        const std::optional<std::uint64_t> mode = index_of(member(prim, "mode"));
        if (!gltf::mode_is_triangles(mode)) {
            ++skipped_modes;
            return std::nullopt;
        }
        auto pos = attribute(prim, "POSITION");
        if (std::holds_alternative<std::monostate>(pos)) return std::nullopt;
        if (auto* err = std::get_if<std::string>(&pos)) return *err;
        const gltf::AccessorData& p = std::get<gltf::AccessorData>(pos);
        const std::uint64_t n = p.values.size() / p.components;
        // The running total never exceeds the limit, so this unsigned subtraction cannot wrap.
        if (n > kMaxModelVertices - vertices)
            return "the model has more than " + std::to_string(kMaxModelVertices) + " vertices";
        gltf::AccessorData normals, uvs;
        auto nr = attribute(prim, "NORMAL");
        if (auto* err = std::get_if<std::string>(&nr)) return *err;
        if (auto* d = std::get_if<gltf::AccessorData>(&nr)) normals = std::move(*d);
        auto tr = attribute(prim, "TEXCOORD_0");
        if (auto* err = std::get_if<std::string>(&tr)) return *err;
        if (auto* d = std::get_if<gltf::AccessorData>(&tr)) uvs = std::move(*d);
        std::vector<std::uint32_t> local;
        const std::optional<std::uint64_t> ia = index_of(member(prim, "indices"));
        if (ia) {
            auto r = gltf::read_accessor(doc, buffers, *ia);
            if (auto* err = std::get_if<std::string>(&r)) return *err;
            const std::vector<double>& xs = std::get<gltf::AccessorData>(r).values;
            if (xs.size() > kMaxModelIndices - indices)
                return "the model has more than " + std::to_string(kMaxModelIndices) + " indices";
            local.reserve(xs.size());
            // Accessor values come as doubles. Casting one outside the 32-bit range is undefined,
            // so they are clamped first: -1 becomes 0.
            for (double x : xs) local.push_back(static_cast<std::uint32_t>(std::clamp(x, 0.0, 4294967295.0)));
        } else if (n > kMaxModelIndices - indices) {
            return "the model has more than " + std::to_string(kMaxModelIndices) + " indices";
        } else {
            // Without indices the vertices are used in order, as if 0 to n - 1 had been listed.
            local.resize(static_cast<std::size_t>(n));
            for (std::uint64_t k = 0; k < n; ++k) local[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(k);
        }
        local = *gltf::triangle_list(mode, std::move(local));
        // Checked again because turning strips and fans into separate triangles can lengthen the
        // list: a strip of 5 indices describes 3 triangles, which take 9.
        if (local.size() > kMaxModelIndices - indices)
            return "the model has more than " + std::to_string(kMaxModelIndices) + " indices";
        // Indices count from the primitive's own first vertex, so the number of vertices already
        // in the mesh is added to them: index 2 of a primitive that follows 24 vertices becomes
        // 26.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        // Components the accessor lacks read as 0, so two-component positions lie at z = 0.
        const auto at = [](const gltf::AccessorData& a, std::uint64_t i, unsigned c) {
            return c < a.components ? static_cast<float>(a.values[i * a.components + c]) : 0.0f;
        };
        // Normals and uvs have their own counts because they may be fewer than the positions;
        // vertices beyond them keep the SkinVertex defaults, normal (0, 1, 0) and uv (0, 0).
        const std::uint64_t normal_count = normals.values.size() / normals.components;
        const std::uint64_t uv_count = uvs.values.size() / uvs.components;
        mesh.vertices.reserve(mesh.vertices.size() + n);
        for (std::uint64_t i = 0; i < n; ++i) {
            SkinVertex v;
            v.position = {at(p, i, 0), at(p, i, 1), at(p, i, 2)};
            if (i < normal_count) v.normal = {at(normals, i, 0), at(normals, i, 1), at(normals, i, 2)};
            if (i < uv_count) v.uv = {at(uvs, i, 0), at(uvs, i, 1)};
            mesh.vertices.push_back(v);
        }
        for (std::uint32_t k : local) mesh.indices.push_back(base + k);  // wraps as 32-bit
        vertices += n;
        indices += local.size();
        // A merged mesh has one material: the first primitive that names one sets it, and later
        // ones do not change it.
        if (!mesh.material)
            if (const std::optional<std::uint64_t> m = index_of(member(prim, "material"))) mesh.material = *m;
        return std::nullopt;
    }
};

// A 16-element matrix wins over translation, rotation and scale; entries that are not numbers
// become 0.
Mat4 node_matrix(const json::Value* node) {
    const json::Value* m = member(node, "matrix");
    if (array_size(m) == 16) {
        Mat4 out{};
        for (std::uint64_t i = 0; i < 16; ++i) out[i] = static_cast<float>(number_of(element(m, i)).value_or(0));
        return out;
    }
    // Uses the property only when it has exactly n elements, otherwise the whole default; a single
    // element that is not a number keeps its own default.
    const auto vec = [&](const char* key, std::array<float, 4> def, std::uint64_t n) {
        const json::Value* a = member(node, key);
        if (array_size(a) != n) return def;
        for (std::uint64_t i = 0; i < n; ++i) def[i] = static_cast<float>(number_of(element(a, i)).value_or(def[i]));
        return def;
    };
    // Rotation is x, y, z, w with the identity as default; the fourth slot of the other two is
    // padding that is not read.
    const auto t = vec("translation", {0, 0, 0, 0}, 3), r = vec("rotation", {0, 0, 0, 1}, 4),
               s = vec("scale", {1, 1, 1, 0}, 3);
    return mat4_compose({t[0], t[1], t[2]}, {r[0], r[1], r[2], r[3]}, {s[0], s[1], s[2]});
}

std::string text_or_empty(const json::Value* v) {
    const std::string* s = string_of(v);
    return s != nullptr ? *s : std::string();
}

}  // namespace

// Meshes and nodes keep the file's order and count, so the numbers by which nodes, children and
// roots refer to them need no translation. Failures come back as text in place of the model.
GltfImport gltf_import_bytes(std::string_view bytes, const std::string& base) {
    gltf::Source source = gltf::split_container(bytes);
    json::Value doc;
    try {
        doc = json::parse(source.json_text);
    } catch (const json::ParseError& e) {
        return std::string("not a glTF file: ") + e.what();
    }
    if (!doc.is_object()) return std::string("not a glTF file: the document is not an object");
    if (std::optional<std::string> why = gltf::unreadable_document(doc)) return *why;
    const std::vector<gltf::Bytes> buffers = gltf::load_buffers(doc, std::move(source.bin), base, &gltf::read_beside);
    const json::Value* declared = member(&doc, "buffers");
    // An empty buffer is an error only if the file declares a positive length for it.
    for (std::uint64_t i = 0; i < buffers.size(); ++i)
        if (buffers[i].empty() && index_of(member(element(declared, i), "byteLength")).value_or(0) > 0)
            return "buffer " + std::to_string(i) + " missing";
    GltfModel model;
    ImportReader reader{doc, buffers};
    const json::Value* meshes = member(&doc, "meshes");
    for (std::uint64_t m = 0; m < array_size(meshes); ++m) {
        const json::Value* mesh = element(meshes, m);
        GltfMesh out;
        out.name = text_or_empty(member(mesh, "name"));
        const json::Value* prims = member(mesh, "primitives");
        for (std::uint64_t p = 0; p < array_size(prims); ++p)
            if (std::optional<std::string> err = reader.primitive(element(prims, p), out)) return *err;
        // Pushed even when no primitive was usable, since dropping it would shift the mesh numbers
        // that nodes hold.
        model.meshes.push_back(std::move(out));
    }
    // Points or lines beside triangles are dropped without an error; the file is refused only if
    // no index came out at all. A file with no primitives passes.
    if (reader.indices == 0 && reader.skipped_modes > 0)
        return std::string("the file has no triangle meshes (its primitives are points or lines)");
    const json::Value* nodes = member(&doc, "nodes");
    for (std::uint64_t i = 0; i < array_size(nodes); ++i) {
        const json::Value* node = element(nodes, i);
        GltfNode out;
        out.mesh = index_of(member(node, "mesh"));
        out.matrix = node_matrix(node);
        out.name = text_or_empty(member(node, "name"));
        const json::Value* children = member(node, "children");
        for (std::uint64_t k = 0; k < array_size(children); ++k)
            if (const std::optional<std::uint64_t> c = index_of(element(children, k))) out.children.push_back(*c);
        model.nodes.push_back(std::move(out));
    }
    const json::Value* scenes = member(&doc, "scenes");
    // The scene the file names is used; with no usable number, or one that finds no scene, the
    // first scene takes its place.
    const json::Value* scene = element(scenes, index_of(member(&doc, "scene")).value_or(0));
    if (!index_of(member(&doc, "scene")) || scene == nullptr) scene = element(scenes, 0);
    const json::Value* roots = member(scene, "nodes");
    for (std::uint64_t k = 0; k < array_size(roots); ++k)
        if (const std::optional<std::uint64_t> r = index_of(element(roots, k))) model.roots.push_back(*r);
    return model;
}

GltfImport gltf_import_mesh(const std::string& path) {
    platform::FileReadResult file = platform::read_file(path, gltf::kMaxFileBytes);
    if (!file.ok()) return "cannot read " + path + ": " + *file.error;
    return gltf_import_bytes(file.bytes, gltf::base_folder(path));
}

}  // namespace tovu::physics
