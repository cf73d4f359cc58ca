/*
 * Converts a glTF document into coloured triangle parts in world space, one for each drawable
 * primitive of each node that names a mesh. read_glb loads the file, read_glb_bytes parses it and
 * gathers the buffers, and ModelReader::run links parents, reads materials and then calls
 * primitive for the geometry. World matrices and decoded textures are cached in the reader, and
 * the triangle count runs across the whole model. Unreadable positions or indices end the read
 * with a message, while unreadable texture coordinates, colours or images only cost the part that
 * detail.
 */
#include "gltf/model.h"

#include "gltf/primitive_shape.h"
#include <array>
#include <cmath>
#include <unordered_map>

#include "gltf/accessor.h"
#include "gltf/document.h"
#include "platform/file_read.h"

namespace tovu::gltf {

namespace {

using Mat4 = std::array<double, 16>;  // column-major, as glTF stores it

constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Bounds the recursion in ModelReader::world, which also ends it when nodes form a cycle of
// parents.
constexpr int kMaxParentSteps = 256;
// Nodes may name one mesh many times over: the whole model is bounded so a
// small file cannot multiply a large mesh into unbounded memory.
constexpr std::uint64_t kMaxTriangles = std::uint64_t{1} << 24;

// Computes a * b for column vectors, so b acts first; a parent's matrix therefore goes on the
// left.
Mat4 mat_mul(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

// An array member of exactly n elements, non-numbers read as 0.
template <std::size_t N>
bool fixed_numbers(const Value* v, std::array<double, N>& out) {
    // On false `out` is untouched, which lets local_matrix preset its defaults and ignore the
    // result.
    if (v == nullptr || !v->is_array() || v->items().size() != N) return false;
    for (std::size_t i = 0; i < N; ++i) out[i] = number_of(&v->items()[i]).value_or(0.0);
    return true;
}

Mat4 local_matrix(const Value* node) {
    Mat4 m;
    // A full 16-element matrix wins, and translation, rotation and scale are then not looked at.
    if (fixed_numbers(member(node, "matrix"), m)) return m;
    std::array<double, 3> t{0, 0, 0}, s{1, 1, 1};
    std::array<double, 4> q{0, 0, 0, 1};
    fixed_numbers(member(node, "translation"), t);
    fixed_numbers(member(node, "rotation"), q);
    fixed_numbers(member(node, "scale"), s);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Rotation columns from the quaternion as given (not normalised).
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    Mat4 out{};
    // Scale multiplies whole columns, so it acts before the rotation, and the translation comes
    // last.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) out[c * 4 + row] = r[c * 3 + row] * s[c];
    out[12] = t[0];
    out[13] = t[1];
    out[14] = t[2];
    out[15] = 1;
    return out;
}

// The defaults hold for a primitive without a usable material: white, opaque and untextured.
struct Material {
    std::array<double, 4> base{1, 1, 1, 1};
    std::optional<std::uint64_t> texture;
    std::uint64_t tex_coord = 0;
    std::string name = "material";
    bool opaque = true;
};

Material read_material(const Value* m) {
    Material out;
    const Value* pbr = member(m, "pbrMetallicRoughness");
    // Components that are missing or not numbers count as 1, so [0.5, 0.5] gives (0.5, 0.5, 1, 1).
    if (const Value* f = member(pbr, "baseColorFactor"); f != nullptr && f->is_array())
        for (std::uint64_t k = 0; k < 4; ++k) out.base[k] = number_of(element(f, k)).value_or(1.0);
    const Value* tex = member(pbr, "baseColorTexture");
    out.texture = index_of(member(tex, "index"));
    out.tex_coord = index_of(member(tex, "texCoord")).value_or(0);
    if (const std::string* name = string_of(member(m, "name"))) {
        out.name = *name;
        constexpr std::string_view kInstance = " (Instance)";
        // Repeats until no marker is left: "Red (Instance) (Instance)" becomes "Red". Each pass
        // shortens the name, so the loop ends.
        for (std::size_t at; (at = out.name.find(kInstance)) != std::string::npos;) out.name.erase(at, kInstance.size());
    }
    if (const std::string* mode = string_of(member(m, "alphaMode"))) out.opaque = *mode == "OPAQUE";
    return out;
}

// Converting a double outside the target's range is undefined in C++, so the ends are pinned
// first: -2 gives 0 and 5e9 gives 4294967295. The negated test also sends NaN to 0.
std::uint32_t to_index(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(v);
}

// Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 1.0 becomes 255.
std::uint32_t channel_byte(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return static_cast<std::uint32_t>(c * 255.0 + 0.5);
}

// Wraps a repeating texture coordinate into one tile, below zero as well: 1.25 gives 0.25 and
// -0.25 gives 0.75.
double fract(double s) { return s - std::floor(s); }

// Serves a single run. It holds references to the document and the options, so both must outlive
// it.
class ModelReader {
public:
    ModelReader(const Value& doc, std::vector<Bytes> buffers, std::string base, const ReadOptions& options)
        : doc_(doc), buffers_(std::move(buffers)), base_(std::move(base)), options_(options) {}

    ReadResult run();

private:
    const Mat4& world(std::uint64_t node, int depth);
    const Texture* texture(std::uint64_t index);
    std::optional<std::string> primitive(const Value* node, const Value* mesh, const Value* prim, const Mat4& m,
                                         double det, std::vector<Part>& parts);

    const Value& doc_;
    std::vector<Bytes> buffers_;
    std::string base_;
    const ReadOptions& options_;
    // The parent of each node, by node index; empty for a node that no other lists as a child.
    std::vector<std::optional<std::uint64_t>> parent_;
    std::vector<std::optional<Mat4>> world_;
    std::vector<Material> materials_;
    // An empty optional records a texture that failed, so it is not decoded again.
    std::unordered_map<std::uint64_t, std::optional<Texture>> textures_;
    std::uint64_t triangles_ = 0;
};

// Needs parent_ complete and world_ at its full size. The returned reference points into world_,
// which is not resized during the walk, so it survives the recursive calls.
const Mat4& ModelReader::world(std::uint64_t node, int depth) {
    if (world_[node]) return *world_[node];
    Mat4 local = local_matrix(element(member(&doc_, "nodes"), node));
    Mat4 result = local;
    // The node reached after the last allowed step takes its local matrix as its world matrix.
    if (depth < kMaxParentSteps && parent_[node]) result = mat_mul(world(*parent_[node], depth + 1), local);
    world_[node] = result;
    return *world_[node];
}

const Texture* ModelReader::texture(std::uint64_t t) {
    auto found = textures_.find(t);
    // Elements of an unordered_map keep their address when it grows, so pointers handed out
    // earlier stay valid as more textures are added.
    if (found != textures_.end()) return found->second ? &*found->second : nullptr;
    std::optional<Texture> decoded;
    const Value* tex = element(member(&doc_, "textures"), t);
    if (const std::optional<std::uint64_t> source = index_of(member(tex, "source"))) {
        const Value* image = element(member(&doc_, "images"), *source);
        Bytes bytes;
        if (const std::optional<std::uint64_t> vi = index_of(member(image, "bufferView"))) {
            const Value* view = element(member(&doc_, "bufferViews"), *vi);
            const std::uint64_t b = index_of(member(view, "buffer")).value_or(0);
            const std::uint64_t off = index_of(member(view, "byteOffset")).value_or(0);
            const std::uint64_t len = index_of(member(view, "byteLength")).value_or(0);
            // Comparing the length with what remains after the offset avoids the sum off + len,
            // which could wrap for huge values.
            if (b < buffers_.size() && off <= buffers_[b].size() && len <= buffers_[b].size() - off)
                bytes.assign(buffers_[b].begin() + static_cast<std::ptrdiff_t>(off),
                             buffers_[b].begin() + static_cast<std::ptrdiff_t>(off + len));
        } else if (const std::string* uri = string_of(member(image, "uri"))) {
            bytes = resolve_uri(*uri, base_, options_.read_file);
        }
        if (options_.decode_image && !bytes.empty()) {
            decoded = options_.decode_image(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            // Texel lookups index rgba without further checks, so an empty image or one with fewer
            // than four bytes per pixel is discarded here. Widening the width first makes the
            // product a size_t.
            if (decoded && (decoded->width == 0 || decoded->height == 0 ||
                            decoded->rgba.size() < std::size_t{decoded->width} * decoded->height * 4))
                decoded.reset();
        }
    }
    auto& slot = textures_[t] = std::move(decoded);
    return slot ? &*slot : nullptr;
}

// Adds at most one part to `parts`. An empty return covers both success and a primitive with
// nothing to draw; a string is an error that ends the whole read.
std::optional<std::string> ModelReader::primitive(const Value* node, const Value* mesh, const Value* prim,
                                                  const Mat4& m, double det, std::vector<Part>& parts) {
    // Points and lines have no faces to draw; strips and fans are triangles.
    const std::optional<std::uint64_t> mode = index_of(member(prim, "mode"));
    if (!mode_is_triangles(mode)) return std::nullopt;
    const Value* attrs = member(prim, "attributes");
    const std::optional<std::uint64_t> pos_index = index_of(member(attrs, "POSITION"));
    if (!pos_index) return std::nullopt;
    auto pos = read_accessor(doc_, buffers_, *pos_index);
    if (auto* err = std::get_if<std::string>(&pos)) return *err;
    const std::vector<double>& positions = std::get<AccessorData>(pos).values;
    const std::size_t n = positions.size() / 3;

    std::vector<std::uint32_t> indices;
    if (const std::optional<std::uint64_t> ii = index_of(member(prim, "indices"))) {
        auto got = read_accessor(doc_, buffers_, *ii);
        if (auto* err = std::get_if<std::string>(&got)) return *err;
        const std::vector<double>& values = std::get<AccessorData>(got).values;
        indices.reserve(values.size());
        // The accessor delivers doubles, so indices are converted back; whether they fit the
        // positions is tested per triangle below.
        for (double v : values) indices.push_back(to_index(v));
    } else if (positions.size() >= 3) {
        indices.resize(n);
        // Without an index accessor the vertices are used in stored order.
        for (std::size_t i = 0; i < n; ++i) indices[i] = static_cast<std::uint32_t>(std::min<std::size_t>(i, UINT32_MAX));
    }
    indices = *triangle_list(mode, std::move(indices));

    const Material* material = nullptr;
    if (const std::optional<std::uint64_t> mi = index_of(member(prim, "material")); mi && *mi < materials_.size())
        material = &materials_[*mi];
    // `material` stays null for a missing or out-of-range index, because the naming below must
    // tell that case from a real material.
    static const Material kPlain;
    const Material& mat = material != nullptr ? *material : kPlain;

    std::vector<double> uvs;
    {
        // The texture's own coordinate set is preferred, with set 0 as the fallback when the
        // primitive lacks it.
        const std::uint64_t k = mat.texture ? mat.tex_coord : 0;
        std::optional<std::uint64_t> ui = index_of(member(attrs, "TEXCOORD_" + std::to_string(k)));
        if (!ui) ui = index_of(member(attrs, "TEXCOORD_0"));
        if (ui) {
            auto got = read_accessor(doc_, buffers_, *ui);
            if (auto* data = std::get_if<AccessorData>(&got)) uvs = std::move(data->values);
        }
    }
    std::vector<double> colors;
    unsigned color_components = 0;
    if (const std::optional<std::uint64_t> ci = index_of(member(attrs, "COLOR_0"))) {
        auto got = read_accessor(doc_, buffers_, *ci);
        if (auto* data = std::get_if<AccessorData>(&got)) {
            colors = std::move(data->values);
            color_components = data->components;
        }
    }
    const Texture* tex = mat.texture ? texture(*mat.texture) : nullptr;
    // Both tests ensure a value for each of the n vertices, so a corner below n can be looked up
    // unchecked.
    const bool have_uvs = uvs.size() >= 2 * n;
    const bool have_colors = color_components >= 3 && colors.size() >= n * color_components;

    if (indices.size() < 3) return std::nullopt;
    Part part;
    std::unordered_map<std::uint32_t, std::uint32_t> vertex_map;
    // One or two leftover indices are ignored: seven indices give two triangles.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // A bad corner drops its triangle, not the part.
        if (a >= n || b >= n || c >= n) continue;
        std::array<double, 4> rgba = mat.base;
        if (tex != nullptr && have_uvs) {
            // The face takes the single texel at the average of its corner coordinates, not an
            // average over the covered area.
            const double u = (uvs[2 * a] + uvs[2 * b] + uvs[2 * c]) / 3.0;
            const double v = (uvs[2 * a + 1] + uvs[2 * b + 1] + uvs[2 * c + 1]) / 3.0;
            const auto texel_at = [](double f, std::uint32_t size) {
                // Scales to the last texel, not the width: with size 4, f = 1.25 gives 0.25 * 3 =
                // 0.75, which rounds to texel 1. Exactly 1.0 wraps to texel 0.
                const double p = std::round(fract(f) * (size - 1));
                return static_cast<std::uint32_t>(std::clamp(p, 0.0, static_cast<double>(size - 1)));
            };
            const std::size_t x = texel_at(u, tex->width), y = texel_at(v, tex->height);
            const std::uint8_t* px = &tex->rgba[(y * tex->width + x) * 4];
            for (int k = 0; k < 4; ++k) rgba[k] = px[k] / 255.0 * mat.base[k];
        } else if (have_colors) {
            // Only red, green and blue come from vertex colours; alpha stays that of the material.
            for (unsigned k = 0; k < 3; ++k)
                rgba[k] = (colors[a * color_components + k] + colors[b * color_components + k] +
                           colors[c * color_components + k]) / 3.0 * mat.base[k];
        }
        // Tests the face's final alpha: a texel of 100 under a factor of 0.8 gives about 0.31 and
        // is dropped. Opaque materials are exempt whatever their alpha.
        if (options_.drop_see_through && !mat.opaque && rgba[3] < 0.35) continue;
        // Dropped triangles are not counted, and the count carries on across primitives and nodes.
        if (++triangles_ > kMaxTriangles)
            return "the model has more than " + std::to_string(kMaxTriangles) + " triangles";
        // A mirroring matrix reverses the winding, so swapping two corners keeps the face pointing
        // the same way relative to its surface.
        const std::array<std::uint32_t, 3> corners = det < 0 ? std::array{a, c, b} : std::array{a, b, c};
        for (std::uint32_t corner : corners) {
            // Gives a vertex the next free position on first use and its old one afterwards, so
            // vertices that no kept triangle uses are left out. Corners 7, 9, 7 become 0, 1, 0.
            auto [slot, fresh] = vertex_map.try_emplace(corner, static_cast<std::uint32_t>(part.xs.size()));
            if (fresh) {
                const double x = positions[3 * corner], y = positions[3 * corner + 1], z = positions[3 * corner + 2];
                part.xs.push_back(static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]));
                part.ys.push_back(static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]));
                part.zs.push_back(static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]));
            }
            part.indices.push_back(slot->second);
            // Coordinates are stored for each corner, not each shared vertex, and v is flipped:
            // 0.25 becomes 0.75. Zeros fill in when there are none, keeping two values per index.
            if (have_uvs) {
                part.corner_uvs.push_back(static_cast<float>(uvs[2 * corner]));
                part.corner_uvs.push_back(static_cast<float>(1.0 - uvs[2 * corner + 1]));
            } else {
                part.corner_uvs.push_back(0);
                part.corner_uvs.push_back(0);
            }
        }
        // One 0xRRGGBB value per kept triangle: (1, 0.5, 0) gives 0xFF8000.
        part.face_colors.push_back(channel_byte(rgba[0]) << 16 | channel_byte(rgba[1]) << 8 | channel_byte(rgba[2]));
    }
    if (part.indices.empty()) return std::nullopt;
    if (const std::string* mesh_name = string_of(member(mesh, "name"))) part.mesh_name = *mesh_name;
    // Primitives of one mesh share its node and mesh names, so with two or more of them the
    // material name is used where there is one.
    const bool by_material = array_size(member(mesh, "primitives")) >= 2 && material != nullptr;
    if (by_material) {
        part.name = material->name;
    } else if (const std::string* name = string_of(member(node, "name"))) {
        part.name = *name;
    } else if (const std::string* mesh_name = string_of(member(mesh, "name"))) {
        part.name = *mesh_name;
    } else {
        part.name = "Mesh";
    }
    parts.push_back(std::move(part));
    return std::nullopt;
}

// The order matters: world needs all parent links, and primitive points into materials_, which
// must not grow once geometry is being read.
ReadResult ModelReader::run() {
    const Value* nodes = member(&doc_, "nodes");
    const std::uint64_t node_count = array_size(nodes);
    parent_.assign(node_count, std::nullopt);
    world_.assign(node_count, std::nullopt);
    for (std::uint64_t i = 0; i < node_count; ++i) {
        const Value* children = member(element(nodes, i), "children");
        // Child indices outside the node list are ignored. If several nodes list the same child,
        // the last one becomes its parent.
        for (std::uint64_t k = 0; k < array_size(children); ++k)
            if (const std::optional<std::uint64_t> c = index_of(element(children, k)); c && *c < node_count)
                parent_[*c] = i;
    }
    // Filled before any geometry is read, so the origins are there even when the read then fails.
    // There is one entry per node, meshless ones included.
    if (options_.node_origins) {
        options_.node_origins->clear();
        for (std::uint64_t i = 0; i < node_count; ++i) {
            NodeOrigin o;
            if (const std::string* name = string_of(member(element(nodes, i), "name"))) o.name = *name;
            const Mat4& w = world(i, 0);
            for (int a = 0; a < 3; ++a) o.origin[a] = static_cast<float>(w[12 + a]);
            options_.node_origins->push_back(std::move(o));
        }
    }
    const Value* mats = member(&doc_, "materials");
    for (std::uint64_t i = 0; i < array_size(mats); ++i) materials_.push_back(read_material(element(mats, i)));
    const std::string kNoMeshes(kNoTriangleMeshes);
    if (node_count == 0) return kNoMeshes;
    const Value* meshes = member(&doc_, "meshes");
    std::vector<Part> parts;
    // Takes all nodes in document order, whether or not a scene lists them. Two nodes naming one
    // mesh give separate parts, each with its own matrix.
    for (std::uint64_t i = 0; i < node_count; ++i) {
        const Value* node = element(nodes, i);
        const std::optional<std::uint64_t> mi = index_of(member(node, "mesh"));
        if (!mi || *mi >= array_size(meshes)) continue;
        const Value* skin = member(node, "skin");
        // In glTF the joints place a skinned mesh, not its node's transform, so its vertices stay
        // as stored.
        const Mat4 m = skin != nullptr && !skin->is_null() ? kIdentity : world(i, 0);
        // Determinant of the upper 3x3 part, where only the sign is used: a scale of (-1, 1, 1)
        // gives -1 and reverses the winding in primitive.
        const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                           m[8] * (m[1] * m[6] - m[5] * m[2]);
        const Value* mesh = element(meshes, *mi);
        const Value* prims = member(mesh, "primitives");
        for (std::uint64_t p = 0; p < array_size(prims); ++p)
            if (std::optional<std::string> err = primitive(node, mesh, element(prims, p), m, det, parts)) return *err;
    }
    if (parts.empty()) return kNoMeshes;
    return parts;
}

}  // namespace

// `base` is the folder for files named by uris. The document is checked before any buffer is
// loaded, and it stays alive here while the reader refers to it.
ReadResult read_glb_bytes(std::string_view bytes, const std::string& base, const ReadOptions& options) {
    Source source = split_container(bytes);
    json::Value doc;
    try {
        doc = json::parse(source.json_text);
    } catch (const json::ParseError& e) {
        return std::string("not a glTF file: ") + e.what();
    }
    if (std::optional<std::string> why = unreadable_document(doc)) return *why;
    std::vector<Bytes> buffers = load_buffers(doc, std::move(source.bin), base, options.read_file);
    return ModelReader(doc, std::move(buffers), base, options).run();
}

ReadResult read_glb(const std::string& path, const ReadOptions& options) {
    platform::FileReadResult file = platform::read_file(path, kMaxFileBytes);
    if (!file.ok()) return "cannot read " + path + ": " + *file.error;
    return read_glb_bytes(file.bytes, base_folder(path), options);
}

}  // namespace tovu::gltf
