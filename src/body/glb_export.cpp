// The GLB writer of body meshes: one buffer, one mesh node, and with a
// skeleton one node per joint, inverse bind matrices and a skin.
#include <cmath>
#include <limits>
#include <optional>

#include "body/mesh_export.h"
#include "body/params.h"
#include "json/value.h"

namespace tovu::body {

namespace {

using json::Value;

// Widening a float to double is exact, so bounds and translations reach the JSON values unrounded.
Value vec3_value(const float v[3]) {
    Value a = Value::array();
    for (int i = 0; i < 3; ++i) a.push_back(Value::number(static_cast<double>(v[i])));
    return a;
}

}  // namespace

// Appends data to the buffer, then a buffer view for it and an accessor on that view, and returns
// the accessor's index for the attributes, the indices or the skin. count is in elements, not
// bytes or floats: nv VEC3 floats take 12 * nv bytes of data.
std::int64_t gltf_add_accessor(json::Value& views, json::Value& accessors, Bytes& buffer, const Bytes& data,
                               std::optional<int> target, int component, std::size_t count, const char* type,
                               const json::Value* min, const json::Value* max) {
    while (buffer.size() % 4) buffer.push_back(0);
    // Read after the padding, because glTF wants accessor data aligned to its component size, at
    // most 4 bytes here: a 10-byte buffer gets two zeros and the new block starts at 12.
    std::size_t offset = buffer.size();
    buffer.insert(buffer.end(), data.begin(), data.end());
    Value view = Value::object();
    view.set("buffer", Value::integer(0));
    view.set("byteOffset", Value::integer(static_cast<std::int64_t>(offset)));
    view.set("byteLength", Value::integer(static_cast<std::int64_t>(data.size())));
    if (target) view.set("target", Value::integer(*target));
    views.push_back(std::move(view));
    Value acc = Value::object();
    // The view was pushed just above, so its index is the list's size less one.
    acc.set("bufferView", Value::integer(static_cast<std::int64_t>(views.items().size() - 1)));
    acc.set("componentType", Value::integer(component));
    acc.set("count", Value::integer(static_cast<std::int64_t>(count)));
    acc.set("type", Value::string(type));
    if (min) acc.set("min", *min);
    if (max) acc.set("max", *max);
    accessors.push_back(std::move(acc));
    return static_cast<std::int64_t>(accessors.items().size() - 1);
}

// Fills the binary buffer first and collects accessor numbers, then builds the JSON that refers to
// them, and last packs both as chunks. The body is node 0 and joint j is node 1 + j; the skin's
// joint list and its skeleton root count on that order. A null sk gives a mesh without a skin.
Bytes body_gltf_write(const BodyMesh& m, const BodySkeleton* sk) {
    // Joint numbers are stored as unsigned bytes, so 256 joints (0 to 255) are the most they can
    // address.
    if (sk && (sk->joints.empty() || sk->joints.size() > 256)) sk = nullptr;  // no skin without joints
    std::size_t nv = m.vertex_count();
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (nv > 0) {
        Vec3 l, h;
        points_bounds(m.positions, l, h);
        for (int a = 0; a < 3; ++a) {
            // JSON has no NaN or infinity, so a bound that is not finite is written as 0.
            lo[a] = std::isfinite(l[a]) ? l[a] : 0;
            hi[a] = std::isfinite(h[a]) ? h[a] : 0;
        }
    }
    // Ties the buffer and the two lists together, so that every add call below appends to the same
    // three.
    struct {
        Bytes buffer;
        Value views = Value::array();
        Value accessors = Value::array();
        std::int64_t add(const Bytes& data, std::optional<int> target, int component, std::size_t count,
                         const char* type, const Value* min = nullptr, const Value* max = nullptr) {
            return gltf_add_accessor(views, accessors, buffer, data, target, component, count, type, min, max);
        }
    } g;
    Value attributes = Value::object();
    Bytes block;
    for (std::size_t i = 0; i < nv * 3; ++i) put_f32(block, m.positions[i]);
    Value vmin = vec3_value(lo), vmax = vec3_value(hi);
    // glTF demands min and max for POSITION, so this is the one accessor here that carries them.
    // 34962 marks a vertex buffer and 5126 a float component.
    attributes.set("POSITION", Value::integer(g.add(block, 34962, 5126, nv, "VEC3", &vmin, &vmax)));
    // The attributes of one primitive must have equal counts, so normals are left out unless there
    // is one for each position.
    if (m.normals.size() == m.positions.size()) {
        block.clear();
        for (std::size_t i = 0; i < nv * 3; ++i) put_f32(block, m.normals[i]);
        attributes.set("NORMAL", Value::integer(g.add(block, 34962, 5126, nv, "VEC3")));
    }
    if (m.uvs.size() / 2 == nv) {
        block.clear();
        for (std::size_t i = 0; i < nv * 2; ++i) put_f32(block, m.uvs[i]);
        attributes.set("TEXCOORD_0", Value::integer(g.add(block, 34962, 5126, nv, "VEC2")));
    }
    if (sk) {
        SkinWeights w = mesh_skin_weights(*sk, m.positions);
        block.clear();
        for (std::uint32_t j : w.joints) put_u32(block, j);
        // 5121 is the unsigned byte type: each u32 carries the four joint numbers of one vertex,
        // so a VEC4 takes 4 bytes.
        attributes.set("JOINTS_0", Value::integer(g.add(block, 34962, 5121, nv, "VEC4")));
        block.clear();
        for (const auto& q : w.weights)
            for (float f : q) put_f32(block, f);
        attributes.set("WEIGHTS_0", Value::integer(g.add(block, 34962, 5126, nv, "VEC4")));
    }
    block.clear();
    for (std::uint32_t i : m.indices) put_u32(block, i);
    // 34963 marks an index buffer and 5125 an unsigned 32-bit component; the count is of indices,
    // not triangles.
    std::int64_t indices = g.add(block, 34963, 5125, m.indices.size(), "SCALAR");
    std::int64_t ibm = -1;
    if (sk) {
        block.clear();
        for (const BodyJoint& j : sk->joints) {
            // Column-major, so the translation fills the last four values. The joint nodes have no
            // rotation or scale, and undoing a joint's placement is a shift by minus its position:
            // a joint at (0, 1.5, 0) ends with 0, -1.5, 0, 1.
            const float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -j.position[0], -j.position[1], -j.position[2], 1};
            for (float f : mat) put_f32(block, f);
        }
        // No target, since matrices are neither vertex nor index data.
        ibm = g.add(block, std::nullopt, 5126, sk->joints.size(), "MAT4");
    }

    Value nodes = Value::array();
    Value body = Value::object();
    body.set("name", Value::string("body"));
    body.set("mesh", Value::integer(0));
    Value roots = Value::array();
    roots.push_back(Value::integer(0));
    Value skins = Value::array();
    if (sk) {
        body.set("skin", Value::integer(0));
        // Pushed before any joint, which gives the body node number 0.
        nodes.push_back(std::move(body));
        for (std::size_t j = 0; j < sk->joints.size(); ++j) {
            const BodyJoint& jt = sk->joints[j];
            Value n = Value::object();
            n.set("name", Value::string(jt.name));
            // glTF translations are relative to the parent node, hence the offset between the two
            // joints; a joint with no parent, or one out of range, uses its own position.
            Vec3 t = jt.parent && *jt.parent < sk->joints.size() ? joint_offset(jt, sk->joints[*jt.parent]) : jt.position;
            n.set("translation", vec3_value(t.data()));
            Value kids = Value::array();
            for (std::uint64_t c : child_joint_indices(sk->joints, j, 1)) kids.push_back(Value::integer(static_cast<std::int64_t>(c)));
            // glTF does not allow an empty children array, so a leaf joint gets no such key.
            if (!kids.items().empty()) n.set("children", std::move(kids));
            nodes.push_back(std::move(n));
        }
        Value skin = Value::object();
        skin.set("name", Value::string("t_pose"));
        skin.set("inverseBindMatrices", Value::integer(ibm));
        skin.set("skeleton", Value::integer(1));
        Value joints = Value::array();
        for (std::size_t j = 0; j < sk->joints.size(); ++j) joints.push_back(Value::integer(static_cast<std::int64_t>(1 + j)));
        skin.set("joints", std::move(joints));
        skins.push_back(std::move(skin));
        // The first joint becomes a scene root beside the body; the joints below it are reached
        // through children.
        roots.push_back(Value::integer(1));
    } else {
        nodes.push_back(std::move(body));
    }

    Value doc = Value::object();
    // No accessor may be added from here on, because the lists move into the document. The buffer
    // stays in g until the chunks are written.
    doc.set("accessors", std::move(g.accessors));
    Value asset = Value::object();
    asset.set("generator", Value::string("tovu-body"));
    asset.set("version", Value::string("2.0"));
    doc.set("asset", std::move(asset));
    doc.set("bufferViews", std::move(g.views));
    Value buffers = Value::array();
    Value buf = Value::object();
    // The length before padding; GLB lets the binary chunk be up to 3 bytes longer than this.
    buf.set("byteLength", Value::integer(static_cast<std::int64_t>(g.buffer.size())));
    buffers.push_back(std::move(buf));
    doc.set("buffers", std::move(buffers));
    Value mat = Value::object();
    mat.set("name", Value::string("skin"));
    Value pbr = Value::object();
    Value color = Value::array();
    for (double c : {0.93, 0.76, 0.66, 1.0}) color.push_back(Value::number(c));
    pbr.set("baseColorFactor", std::move(color));
    pbr.set("metallicFactor", Value::number(0.0));
    pbr.set("roughnessFactor", Value::number(0.65));
    mat.set("pbrMetallicRoughness", std::move(pbr));
    Value materials = Value::array();
    materials.push_back(std::move(mat));
    doc.set("materials", std::move(materials));
    Value prim = Value::object();
    prim.set("attributes", std::move(attributes));
    prim.set("indices", Value::integer(indices));
    prim.set("material", Value::integer(0));
    Value prims = Value::array();
    prims.push_back(std::move(prim));
    Value mesh = Value::object();
    mesh.set("name", Value::string("body"));
    mesh.set("primitives", std::move(prims));
    Value meshes = Value::array();
    meshes.push_back(std::move(mesh));
    doc.set("meshes", std::move(meshes));
    doc.set("nodes", std::move(nodes));
    doc.set("scene", Value::integer(0));
    Value scene = Value::object();
    scene.set("nodes", std::move(roots));
    Value scenes = Value::array();
    scenes.push_back(std::move(scene));
    doc.set("scenes", std::move(scenes));
    if (sk) doc.set("skins", std::move(skins));

    // GLB chunks must end on a 4-byte boundary: the JSON is filled up with spaces, which a parser
    // skips, and the binary data with zeros.
    std::string text = json_sorted_text(doc, json::Layout::Compact);
    while (text.size() % 4) text += ' ';
    Bytes bin = g.buffer;
    while (bin.size() % 4) bin.push_back(0);
    Bytes out;
    // 28 is the 12-byte file header plus two 8-byte chunk headers. With 100 bytes of JSON and 48
    // of binary data the total length field holds 176.
    out.reserve(28 + text.size() + bin.size());
    put_u32(out, 0x46546C67);
    put_u32(out, 2);
    put_u32(out, static_cast<std::uint32_t>(28 + text.size() + bin.size()));
    // A chunk is its padded length, its type and its bytes. GLB requires the JSON chunk to come
    // first.
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    put_u32(out, 0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    put_u32(out, static_cast<std::uint32_t>(bin.size()));
    put_u32(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

}  // namespace tovu::body
