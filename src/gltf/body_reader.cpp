/*
 * Reads a glTF model, plain JSON or GLB, into meshes of loose triangles, nodes with local
 * matrices, and root node indices. body_gltf_read loads the file and hands it to
 * body_gltf_read_bytes, which unwraps the container, parses the JSON, loads the buffers and only
 * then reads the meshes, since these decode accessors out of the buffers. The first failure ends
 * the read and its text is passed up unchanged. World matrices are not part of the result:
 * body_gltf_world_matrices works them out from the nodes and roots.
 */
#include "gltf/body_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "gltf/accessor.h"
#include "gltf/document.h"
#include "gltf/primitive_shape.h"
#include "json/error.h"
#include "platform/document_path.h"
#include "platform/file_read.h"

namespace tovu::gltf {

namespace {

using Failure = std::string;

// Most values one accessor may hold: a count the file states freely must
// not decide how much memory the read takes.
constexpr std::uint64_t kMaxAccessorValues = std::uint64_t{1} << 26;

// Matrices are stored column by column: the entry for column c and row r is at c * 4 + r, which
// puts the translation at 12, 13 and 14.
constexpr BodyMatrix kBodyIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Little-endian 32-bit word; the caller makes sure that four bytes exist at this position.
std::uint32_t chunk_word_at(std::string_view b, std::uint64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A sum that would wrap sticks at the maximum. Offsets from the file therefore fail the later
// comparison with the buffer size instead of coming back as small, valid-looking positions.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

// The JSON text of the file and the GLB's binary chunk, if it has one.
struct Unwrapped {
    // A view into the text given to unwrap, so that text must outlive it; the binary chunk below
    // is a copy.
    std::string_view json;
    std::optional<Bytes> bin;
};

std::variant<Unwrapped, Failure> unwrap(std::string_view file) {
    // 21 bytes are the 12-byte header, one 8-byte chunk header and at least one byte of data.
    // Anything shorter, or without the magic word, is taken as JSON as a whole.
    if (file.size() < 21 || file.substr(0, 4) != "glTF") return Unwrapped{file, std::nullopt};
    constexpr std::uint32_t kJson = 0x4E4F534A, kBin = 0x004E4942;
    std::optional<std::string_view> json;
    Unwrapped out;
    std::uint64_t h = 12;
    // Walks the chunks from just behind the header. Fewer than 8 bytes left over cannot hold a
    // chunk header and are ignored.
    while (h + 8 <= file.size()) {
        const std::uint64_t len = chunk_word_at(file, h), type = chunk_word_at(file, h + 4);
        const std::uint64_t begin = h + 8;
        // The length has 32 bits and the sum is made in 64, so it cannot wrap.
        if (begin + len > file.size()) return Failure("truncated GLB chunk");
        const std::string_view data = file.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(len));
        // Chunks of other types are stepped over; if a type repeats, the later chunk replaces the
        // earlier one.
        if (type == kJson) json = data;
        else if (type == kBin) out.bin = Bytes(data.begin(), data.end());
        h = begin + len;
    }
    if (!json) return Failure("GLB without JSON chunk");
    out.json = *json;
    return out;
}

// Base64 of a data uri: both alphabets, "=" ends the payload, leftover
// bits are dropped.
std::optional<Bytes> decode_payload(std::string_view text) {
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+' || ch == '-') v = 62;
        else if (ch == '/' || ch == '_') v = 63;
        else if (ch == '=') break;
        else return std::nullopt;
        // The mask keeps 24 bits, more than the at most 13 still needed here, and the cast below
        // drops those already written out. "TWE=" runs 19, 22, 4: after two characters 12 bits
        // give byte 77 and leave 4, after the third 10 bits give byte 97 and leave 2, which are
        // dropped at "=".
        acc = (acc << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    return out;
}

// A bare file name has no parent path; "." then makes its buffers be looked up in the current
// folder.
std::string model_folder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Gives one entry per item of "buffers", in order, because the views refer to buffers by position.
// Bytes come from the GLB chunk, a data uri or a file beside the model, and one buffer that can't
// be loaded fails the whole list.
std::variant<std::vector<Bytes>, Failure> load_body_buffers(const Value& doc, std::optional<Bytes> bin,
                                                             const std::string& folder) {
    std::vector<Bytes> out;
    const Value* list = member(&doc, "buffers");
    for (std::uint64_t i = 0; i < array_size(list); ++i) {
        const std::string* uri = string_of(member(element(list, i), "uri"));
        if (uri == nullptr) {
            if (!bin) return Failure("buffer without data");
            out.push_back(std::move(*bin));
            // The chunk serves one buffer only. Moving from it leaves the optional engaged, so
            // without the reset a second buffer lacking a uri would get leftover contents instead
            // of the failure above.
            bin.reset();
            continue;
        }
        if (uri->starts_with("data:")) {
            const std::size_t comma = uri->find(',');
            if (comma == std::string::npos) return Failure("bad data URI");
            std::optional<Bytes> bytes = decode_payload(std::string_view(*uri).substr(comma + 1));
            if (!bytes) return Failure("invalid base64 in glTF buffer");
            out.push_back(std::move(*bytes));
            continue;
        }
        std::string name;
        for (std::size_t k = 0; k < uri->size(); ++k) {
            // Only "%20" is decoded; other escapes stay in the name as written. Near the end
            // compare sees a shorter remainder, which cannot match, so the skip never passes the
            // end.
            if (uri->compare(k, 3, "%20") == 0) {
                name += ' ';
                k += 2;
            } else {
                name += (*uri)[k];
            }
        }
        // Used for the wording of failures; the path that is read is the one document_member_path
        // returned.
        const std::string joined = (std::filesystem::path(folder) / name).string();
        // The model names the file, so it is read only from the model's own
        // folder: a uri climbing out of it is refused with the system's words.
        const auto inside = platform::document_member_path(folder, name);
        if (const auto* why = std::get_if<std::string>(&inside)) return joined + ": " + *why;
        platform::FileReadResult file = platform::read_file(std::get<std::filesystem::path>(inside), kMaxFileBytes);
        if (!file.ok()) return joined + ": " + *file.error;
        out.emplace_back(file.bytes.begin(), file.bytes.end());
    }
    return out;
}

// Unlike the accessor reader's size lookup, an unknown type has no size here, and read_positions
// turns that into a failure.
std::optional<unsigned> body_component_size(std::uint64_t type) {
    switch (type) {
        case 5120: case 5121: return 1;
        case 5122: case 5123: return 2;
        case 5125: case 5126: return 4;
        default: return std::nullopt;
    }
}

// The caller must have checked the type, since whatever is not listed is read as a 4-byte float.
// memcpy is used because offsets from the file need not be aligned.
float body_component_value(const std::uint8_t* p, std::uint64_t type, bool normalized) {
    switch (type) {
        case 5120: {
            const auto v = static_cast<std::int8_t>(p[0]);
            return normalized ? std::max(static_cast<float>(v) / 127.0f, -1.0f) : static_cast<float>(v);
        }
        case 5121: return normalized ? static_cast<float>(p[0]) / 255.0f : static_cast<float>(p[0]);
        case 5122: {
            const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
            return normalized ? std::max(static_cast<float>(v) / 32767.0f, -1.0f) : static_cast<float>(v);
        }
        case 5123: {
            const auto v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
            return normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
        }
        case 5125: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v);
        }
        default: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
    }
}

// Returns the components element after element. Where read_accessor would fill in zeros, this one
// fails: a stated range outside the buffer, an unknown type or a missing count stops the read.
std::variant<std::vector<float>, Failure> read_positions(const Value* acc, const Value& doc,
                                                         const std::vector<Bytes>& buffers) {
    const std::optional<std::uint64_t> count = index_of(member(acc, "count"));
    if (!count) return Failure("accessor count");
    unsigned components = 1;
    if (const std::string* type = string_of(member(acc, "type"))) {
        if (*type == "SCALAR") components = 1;
        else if (*type == "VEC2") components = 2;
        else if (*type == "VEC3") components = 3;
        else if (*type == "VEC4") components = 4;
        else return Failure("unsupported accessor type");
    }
    const std::optional<std::uint64_t> ctype = index_of(member(acc, "componentType"));
    if (!ctype) return Failure("componentType");
    const std::optional<unsigned> size = body_component_size(*ctype);
    if (!size) return Failure("unsupported component type");
    const Value* norm = member(acc, "normalized");
    const bool normalized = norm != nullptr && norm->is_bool() && norm->as_bool();
    // Checked by division before the product below is formed, so that product cannot overflow.
    // With three components the largest count accepted is 67108864 / 3 = 22369621.
    if (*count > kMaxAccessorValues / components) return Failure("accessor too large");
    const std::uint64_t values = *count * components;
    const Value* view_member = member(acc, "bufferView");
    // An accessor without a view has no bytes to decode and stands for zeros; the limit above is
    // what bounds this allocation.
    if (view_member == nullptr || view_member->is_null()) return std::vector<float>(static_cast<std::size_t>(values), 0.0f);
    auto got = body_gltf_accessor_view(acc, doc, buffers);
    if (auto* why = std::get_if<Failure>(&got)) return *why;
    const BodyGltfView& view = std::get<BodyGltfView>(got);
    const Bytes& bytes = *view.bytes;
    const std::uint64_t step = view.stride.value_or(std::uint64_t{components} * *size);
    // Not reserved from count: the list grows as components are found in the buffer, so an
    // overstated count fails at the first one outside it.
    std::vector<float> out;
    for (std::uint64_t i = 0; i < *count; ++i) {
        std::uint64_t at = 0;
        if (__builtin_mul_overflow(i, step, &at)) at = UINT64_MAX;
        at = saturating_add(view.offset, at);
        for (unsigned j = 0; j < components; ++j, at = saturating_add(at, *size)) {
            // With 30 bytes, offset 0, step 12 and 4-byte components, element 2 starts at 24: its
            // x ends at 28 and is read, its y would end at 32 and fails the accessor.
            if (saturating_add(at, *size) > bytes.size()) return Failure("accessor out of range");
            out.push_back(body_component_value(bytes.data() + at, *ctype, normalized));
        }
    }
    return out;
}

std::variant<std::vector<std::uint32_t>, Failure> read_indices(const Value* acc, const Value& doc,
                                                               const std::vector<Bytes>& buffers) {
    const std::optional<std::uint64_t> count = index_of(member(acc, "count"));
    if (!count) return Failure("accessor count");
    const std::optional<std::uint64_t> ctype = index_of(member(acc, "componentType"));
    if (!ctype) return Failure("componentType");
    // Just the unsigned types are let through. They all have a size, which is why the optional can
    // be dereferenced below without a test.
    if (*ctype != 5121 && *ctype != 5123 && *ctype != 5125) return Failure("unsupported index type");
    auto got = body_gltf_accessor_view(acc, doc, buffers);
    if (auto* why = std::get_if<Failure>(&got)) return *why;
    const BodyGltfView& view = std::get<BodyGltfView>(got);
    const Bytes& bytes = *view.bytes;
    const unsigned size = *body_component_size(*ctype);
    std::vector<std::uint32_t> out;
    std::uint64_t at = view.offset;
    // Indices are taken as tightly packed: the step is the component size, and the view's stride
    // is not consulted. Each index uses up bytes of its own, so the buffer's length bounds the
    // output without a separate limit on count.
    for (std::uint64_t i = 0; i < *count; ++i, at = saturating_add(at, size)) {
        if (saturating_add(at, size) > bytes.size()) return Failure("index accessor out of range");
        const std::uint8_t* p = bytes.data() + at;
        out.push_back(size == 1 ? p[0] : size == 2 ? static_cast<std::uint32_t>(p[0] | p[1] << 8)
                                                   : static_cast<std::uint32_t>(body_component_value(p, 5125, false)));
    }
    return out;
}

// Appends the triangles of all primitives to one list, nine floats per triangle, so nothing in the
// result tells the primitives apart. On failure out may already hold triangles;
// body_gltf_read_bytes then drops the whole model.
std::optional<Failure> read_mesh(const Value* mesh, const Value& doc, const std::vector<Bytes>& buffers,
                                 const std::string& path, BodyGltfMesh& out) {
    if (const std::string* name = string_of(member(mesh, "name"))) out.name = *name;
    const Value* prims = member(mesh, "primitives");
    const Value* accessors = member(&doc, "accessors");
    for (std::uint64_t p = 0; p < array_size(prims); ++p) {
        const Value* prim = element(prims, p);
        const Value* draco = member(member(prim, "extensions"), "KHR_draco_mesh_compression");
        if (draco != nullptr && draco->is_object()) return path + ": Draco-compressed meshes are not supported";
        const std::optional<std::uint64_t> pos = index_of(member(member(prim, "attributes"), "POSITION"));
        // A primitive without positions has nothing to add and is passed over, not refused.
        if (!pos) continue;
        auto positions = read_positions(element(accessors, *pos), doc, buffers);
        if (auto* why = std::get_if<Failure>(&positions)) return *why;
        const std::vector<float>& xyz = std::get<std::vector<float>>(positions);
        std::vector<std::uint32_t> idx;
        if (const std::optional<std::uint64_t> ii = index_of(member(prim, "indices"))) {
            auto got = read_indices(element(accessors, *ii), doc, buffers);
            if (auto* why = std::get_if<Failure>(&got)) return *why;
            idx = std::move(std::get<std::vector<std::uint32_t>>(got));
        } else {
            // Without an index list the vertices are used in stored order, 0, 1, 2 and so on, so
            // the mode handling below needs just one form.
            const std::size_t n = xyz.size() / 3;
            idx.resize(n);
            for (std::size_t i = 0; i < n; ++i) idx[i] = static_cast<std::uint32_t>(std::min<std::size_t>(i, UINT32_MAX));
        }
        const std::uint64_t mode = index_of(member(prim, "mode")).value_or(kModeTriangles);
        const std::size_t n = idx.size();
        const auto push = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            return body_gltf_push_triangle(xyz, a, b, c, out.positions);
        };
        bool ok = true;
        if (mode == kModeTriangleStrip) {
            // Each index after the second closes a triangle with the two before it. Odd steps swap
            // those two, which keeps the winding the same along the strip: 0 1 2 3 gives (0, 1, 2)
            // and (2, 1, 3).
            for (std::size_t k = 2; ok && k < n; ++k)
                ok = k % 2 == 0 ? push(idx[k - 2], idx[k - 1], idx[k]) : push(idx[k - 1], idx[k - 2], idx[k]);
        } else if (mode == kModeTriangleFan) {
            // The triangles share the first index: 0 1 2 3 gives (0, 1, 2) and (0, 2, 3).
            for (std::size_t k = 2; ok && k < n; ++k) ok = push(idx[0], idx[k - 1], idx[k]);
        } else if (mode == kModeTriangles) {
            // One or two indices left at the end make no triangle and are ignored: 7 indices give
            // 2. Modes other than these three add nothing and are no failure.
            for (std::size_t k = 0; ok && k + 3 <= n; k += 3) ok = push(idx[k], idx[k + 1], idx[k + 2]);
        }
        if (!ok) return Failure("index out of range");
    }
    return std::nullopt;
}

// The product a * b, which applied to a point performs b first and then a. Order matters: the
// world matrix of a child needs the parent's on the left.
BodyMatrix body_matrix_product(const BodyMatrix& a, const BodyMatrix& b) {
    BodyMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

// An array of exactly n entries, a non-number entry read as its default.
template <std::size_t N>
void exact_numbers(const Value* v, std::array<float, N>& out, const std::array<float, N>& fallback) {
    // Returns without touching out, so the caller must have set it to the default beforehand. A
    // list of the wrong length is ignored as a whole, while a bad entry in a list of the right
    // length costs that entry alone.
    if (v == nullptr || !v->is_array() || v->items().size() != N) return;
    for (std::size_t i = 0; i < N; ++i) {
        const std::optional<double> x = number_of(&v->items()[i]);
        out[i] = x ? static_cast<float>(*x) : fallback[i];
    }
}

}  // namespace

// A usable matrix wins over translation, rotation and scale. If it does not hold exactly 16
// numbers it is ignored and the separate parts, with their defaults, are used.
BodyMatrix body_gltf_node_local(const Value* node) {
    if (const Value* m = member(node, "matrix"); m != nullptr && m->is_array()) {
        BodyMatrix out{};
        std::size_t n = 0;
        for (const Value& e : m->items()) {
            const std::optional<double> x = number_of(&e);
            if (!x) continue;
            // Counting goes on past 16 while writing stops, so a list of 17 numbers is turned down
            // below without overrunning the array. Entries that are not numbers are not counted.
            if (n < 16) out[n] = static_cast<float>(*x);
            ++n;
        }
        if (n == 16) return out;
    }
    std::array<float, 3> t{0, 0, 0}, s{1, 1, 1};
    std::array<float, 4> q{0, 0, 0, 1};
    exact_numbers(member(node, "translation"), t, {0, 0, 0});
    exact_numbers(member(node, "scale"), s, {1, 1, 1});
    exact_numbers(member(node, "rotation"), q, {0, 0, 0, 1});
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A rotation of length zero has no direction: it is read as none.
    if (len > 0 && std::isfinite(len)) {
        for (float& c : q) c /= len;
    } else {
        q = {0, 0, 0, 1};
    }
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // Scale acts first, then rotation, then translation, so each rotated axis is multiplied by its
    // own factor. A quarter turn about z with x scale 2 has z = w = 0.7071: the first column is 2
    // * (1 - 2 * 0.5) = 0, then 2 * 2 * 0.5 = 2, then 0, which sends the x axis to (0, 2, 0).
    return {s[0] * (1 - 2 * (y * y + z * z)), s[0] * 2 * (x * y + z * w), s[0] * 2 * (x * z - y * w), 0,
            s[1] * 2 * (x * y - z * w), s[1] * (1 - 2 * (x * x + z * z)), s[1] * 2 * (y * z + x * w), 0,
            s[2] * 2 * (x * z + y * w), s[2] * 2 * (y * z - x * w), s[2] * (1 - 2 * (x * x + y * y)), 0,
            t[0], t[1], t[2], 1};
}

// Finds where an accessor's bytes start, without checking that they fit: callers compare their own
// ranges with the buffer size. The result points into buffers, which must stay alive and unchanged
// while it is used.
std::variant<BodyGltfView, std::string> body_gltf_accessor_view(const Value* accessor, const Value& doc,
                                                                const std::vector<Bytes>& buffers) {
    const std::optional<std::uint64_t> vi = index_of(member(accessor, "bufferView"));
    if (!vi) return Failure("accessor without bufferView");
    const Value* view = element(member(&doc, "bufferViews"), *vi);
    const std::uint64_t buffer = index_of(member(view, "buffer")).value_or(0);
    if (buffer >= buffers.size()) return Failure("buffer index");
    BodyGltfView out;
    out.bytes = &buffers[static_cast<std::size_t>(buffer)];
    out.offset = saturating_add(index_of(member(view, "byteOffset")).value_or(0),
                                index_of(member(accessor, "byteOffset")).value_or(0));
    // Stays empty when the file states no stride, because the packed step depends on the component
    // type, known to the caller.
    out.stride = index_of(member(view, "byteStride"));
    return out;
}

// Appends the three corners as nine floats, or nothing at all. soup must not be the same vector as
// positions, as insert may not copy from the vector it is growing.
bool body_gltf_push_triangle(const std::vector<float>& positions, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                             std::vector<float>& soup) {
    for (std::uint32_t i : {a, b, c})
        if (3 * std::uint64_t{i} + 3 > positions.size()) return false;
    for (std::uint32_t i : {a, b, c}) soup.insert(soup.end(), positions.begin() + 3 * i, positions.begin() + 3 * i + 3);
    return true;
}

// Multiplies local matrices down from the roots with an explicit stack, so a deep hierarchy does
// not use up the call stack. Nodes that no root reaches keep the identity.
std::vector<BodyMatrix> body_gltf_world_matrices(const std::vector<BodyGltfNode>& nodes,
                                                 const std::vector<std::uint64_t>& roots) {
    std::vector<BodyMatrix> world(nodes.size(), kBodyIdentity);
    std::vector<bool> seen(nodes.size(), false);
    std::vector<std::uint64_t> stack;
    for (std::uint64_t r : roots) {
        // Roots out of range or listed twice are skipped. All roots are placed before any child is
        // visited, so a node that is both root and child keeps its local matrix as its world
        // matrix.
        if (r >= nodes.size() || seen[r]) continue;
        world[r] = nodes[r].local;
        seen[r] = true;
        stack.push_back(r);
    }
    while (!stack.empty()) {
        const std::uint64_t p = stack.back();
        stack.pop_back();
        for (std::uint64_t c : nodes[p].children) {
            // Marking a node when it is placed ends cycles and lets the first parent to reach a
            // shared child decide its matrix.
            if (c >= nodes.size() || seen[c]) continue;
            world[c] = body_matrix_product(world[p], nodes[c].local);
            seen[c] = true;
            stack.push_back(c);
        }
    }
    return world;
}

std::variant<BodyGltf, std::string> body_gltf_read(const std::string& path) {
    platform::FileReadResult file = platform::read_file(path, kMaxFileBytes);
    if (!file.ok()) return path + ": " + *file.error;
    return body_gltf_read_bytes(file.bytes, path);
}

// path need not be opened here: it gives the folder for external buffers and the prefix of some
// failures. bytes must stay valid during the call, since the JSON text is a view into it.
std::variant<BodyGltf, std::string> body_gltf_read_bytes(std::string_view bytes, const std::string& path) {
    auto unwrapped = unwrap(bytes);
    if (auto* why = std::get_if<Failure>(&unwrapped)) return *why;
    Unwrapped& u = std::get<Unwrapped>(unwrapped);
    Value doc;
    try {
        doc = json::parse(u.json);
    } catch (const json::ParseError& e) {
        return path + ": " + e.what();
    }
    // Another major version would be read as something else; Draco is
    // worded at the primitive that uses it.
    if (std::optional<std::string> why = unreadable_document(doc, "KHR_draco_mesh_compression")) return *why;
    auto buffers = load_body_buffers(doc, std::move(u.bin), model_folder(path));
    if (auto* why = std::get_if<Failure>(&buffers)) return *why;
    const std::vector<Bytes>& bufs = std::get<std::vector<Bytes>>(buffers);
    BodyGltf out;
    const Value* meshes = member(&doc, "meshes");
    // Sized up front so that a mesh keeps its position from the file, which is what nodes refer
    // to; one without triangles stays as an empty entry.
    out.meshes.resize(static_cast<std::size_t>(array_size(meshes)));
    for (std::uint64_t i = 0; i < out.meshes.size(); ++i)
        if (std::optional<Failure> why = read_mesh(element(meshes, i), doc, bufs, path, out.meshes[i])) return *why;
    const Value* nodes = member(&doc, "nodes");
    out.nodes.resize(static_cast<std::size_t>(array_size(nodes)));
    for (std::uint64_t i = 0; i < out.nodes.size(); ++i) {
        const Value* node = element(nodes, i);
        BodyGltfNode& n = out.nodes[i];
        if (const std::string* name = string_of(member(node, "name"))) n.name = *name;
        // Kept as written and not compared with the number of meshes, so whoever uses it has to
        // check the range. The same goes for the children below.
        n.mesh = index_of(member(node, "mesh"));
        n.local = body_gltf_node_local(node);
        const Value* children = member(node, "children");
        for (std::uint64_t k = 0; k < array_size(children); ++k)
            if (const std::optional<std::uint64_t> c = index_of(element(children, k))) n.children.push_back(*c);
    }
    const std::uint64_t scene = index_of(member(&doc, "scene")).value_or(0);
    const Value* scene_nodes = member(element(member(&doc, "scenes"), scene), "nodes");
    for (std::uint64_t k = 0; k < array_size(scene_nodes); ++k)
        if (const std::optional<std::uint64_t> r = index_of(element(scene_nodes, k))) out.roots.push_back(*r);
    // With no usable root in the chosen scene, nodes that are nobody's child take that part. Of
    // three nodes where 0 has child 2, the roots are 0 and 1; if each node is some node's child,
    // the list stays empty.
    if (out.roots.empty()) {
        std::vector<bool> child(out.nodes.size(), false);
        for (const BodyGltfNode& n : out.nodes)
            for (std::uint64_t c : n.children)
                if (c < child.size()) child[c] = true;
        for (std::uint64_t i = 0; i < child.size(); ++i)
            if (!child[i]) out.roots.push_back(i);
    }
    return out;
}

}  // namespace tovu::gltf
