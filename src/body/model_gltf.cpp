// glTF and GLB models through the project's one glTF layer: its parts come
// in world space already; each becomes a soup of the part's triangles.
#include "body/model.h"
#include "gltf/model.h"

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
    gltf::ReadOptions opts;  // no image decoder: textures play no part in a body
    opts.drop_see_through = false;  // a see-through material is still body
    std::vector<gltf::NodeOrigin> nodes;
    opts.node_origins = &nodes;
    gltf::ReadResult r = gltf::read_glb(path, opts);
    // A scene whose meshes no node places has nothing to build a body from:
    // the loader's own words for that, as for OBJ and TMSH files.
    if (auto* e = std::get_if<std::string>(&r)) return *e == gltf::kNoTriangleMeshes ? path + ": no triangles" : *e;
    BodyModel m;
    m.source = path;
    for (const gltf::NodeOrigin& n : nodes)
        if (is_rig_joint_name(n.name)) m.joints.push_back({n.name, {n.origin[0], n.origin[1], n.origin[2]}});
    for (const gltf::Part& p : std::get<std::vector<gltf::Part>>(r)) {
        BodyModelPart part;
        part.name = p.name;
        // A prop by either name: a lamp node holding a mesh called "studio light".
        part.is_body = !model_is_prop_name(p.name) && !model_is_prop_name(p.mesh_name);
        part.positions.reserve(p.indices.size() * 3);
        for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3)
            for (int c = 0; c < 3; ++c) {
                std::uint32_t i = p.indices[t + c];
                if (i >= p.xs.size()) continue;
                part.positions.insert(part.positions.end(), {p.xs[i], p.ys[i], p.zs[i]});
            }
        m.parts.push_back(std::move(part));
    }
    for (const BodyModelPart& p : m.parts)
        if (!p.positions.empty()) return m;
    return path + ": no triangles";
}

}  // namespace tovu::body
