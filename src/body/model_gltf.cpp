// glTF and GLB models through the one glTF layer's body read: every node
// that places a mesh becomes a part, its triangles moved into world space.
#include "body/model.h"
#include "gltf/body_reader.h"

namespace tovu::body {

bool is_rig_joint_name(std::string_view name) {
    // The two rig conventions: a case-sensitive prefix and a marker in any case.
    if (name.size() >= 5 && name.substr(0, 5) == "J_Bip") return true;
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("bip01") != std::string::npos;
}

std::variant<BodyModel, std::string> body_model_gltf(const std::string& path) {
    auto read = gltf::body_gltf_read(path);
    if (auto* e = std::get_if<std::string>(&read)) return *e;
    const gltf::BodyGltf& g = std::get<gltf::BodyGltf>(read);
    const std::vector<gltf::BodyMatrix> world = gltf::body_gltf_world_matrices(g.nodes, g.roots);
    // Nodes may place one mesh many times over: a small file must not
    // multiply a large mesh into unbounded memory.
    constexpr std::uint64_t kMaxTriangles = std::uint64_t{1} << 24;
    std::uint64_t triangles = 0;
    BodyModel m;
    m.source = path;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const gltf::BodyGltfNode& n = g.nodes[i];
        const gltf::BodyMatrix& w = world[i];
        if (is_rig_joint_name(n.name)) m.joints.push_back({n.name, {w[12], w[13], w[14]}});
        if (!n.mesh || *n.mesh >= g.meshes.size()) continue;
        const gltf::BodyGltfMesh& mesh = g.meshes[static_cast<std::size_t>(*n.mesh)];
        BodyModelPart part;
        part.name = n.name.empty() ? mesh.name : n.name;
        part.is_body = !model_is_prop_name(part.name) && !model_is_prop_name(mesh.name);
        if (mesh.positions.size() >= 3) {
            triangles += mesh.positions.size() / 9;
            if (triangles > kMaxTriangles) return "the model has more than " + std::to_string(kMaxTriangles) + " triangles";
            part.positions.reserve(mesh.positions.size() / 3 * 3);
            for (std::size_t k = 0; k + 3 <= mesh.positions.size(); k += 3) {
                const float x = mesh.positions[k], y = mesh.positions[k + 1], z = mesh.positions[k + 2];
                for (int r = 0; r < 3; ++r) part.positions.push_back(x * w[r] + y * w[4 + r] + z * w[8 + r] + w[12 + r]);
            }
        }
        m.parts.push_back(std::move(part));
    }
    for (const BodyModelPart& p : m.parts)
        if (!p.positions.empty()) return m;
    return path + ": no triangles";
}

}  // namespace tovu::body
