// The gltf_ built-ins: glTF models loaded for simulation into the
// interpreter's table, counted, drawn unposed or posed by the biped rig.
#include <cmath>
#include <filesystem>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/physics/physics_args.h"
#include "builtins/core/std_output.h"
#include "gfx/face_light.h"
#include "physics/gltf_model.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

Result<const physics::GltfModel*> gltf_model_arg(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, -1);
    if (!h) return h.take_flow();
    const std::vector<physics::GltfModel>& t = physics_tables(in).models;
    const std::uint64_t i = physics_model_handle(h.value());
    return i < t.size() ? &t[i] : nullptr;
}

// Every mesh's triangles through the lit 3-D triangle pipeline, turned by
// `angle` about +y, scaled and moved to (x, y, z), each mesh in the colour
// its name picks.
void gltf_draw_meshes(gfx::GfxContext& c, const physics::GltfModel& model,
                      const std::vector<std::vector<physics::Vec3>>& positions, const std::array<float, 5>& place) {
    const float x = place[0], y = place[1], z = place[2], scale = place[3], angle = place[4];
    const float ca = std::cos(angle), sa = std::sin(angle);
    const std::uint32_t kept_colour = c.colour;
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const physics::GltfMesh& mesh = model.meshes[m];
        const std::vector<physics::Vec3>& ps = positions[m];
        c.colour = physics::gltf_mesh_colour(mesh.name);
        const auto world = [&](std::uint32_t k) {
            const physics::Vec3 p = ps[k] * scale;
            return gfx::Point3{x + p.x * ca + p.z * sa, y + p.y, z - p.x * sa + p.z * ca};
        };
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], d = mesh.indices[t + 2];
            if (a >= ps.size() || b >= ps.size() || d >= ps.size()) continue;
            const gfx::Point3 pa = world(a), pb = world(b), pd = world(d);
            if (c.mesh_being_baked)
                c.mesh_being_baked->push_back({pa[0], pa[1], pa[2], pb[0], pb[1], pb[2], pd[0], pd[1], pd[2], c.colour});
            else
                gfx::draw_triangle3d(c, pa, pb, pd);
        }
    }
    c.colour = kept_colour;
}

Result<std::array<float, 5>> gltf_place_args(Args& args) {
    auto v = read_floats<5>(args, {0, 0, 0, 1, 0}, 1);
    if (!v) return v.take_flow();
    return v.value();
}

}  // namespace

BuiltinResult builtin_gltf_load(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    std::filesystem::path path = text;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && in.base_dir && !text.empty())
        path = std::filesystem::path(*in.base_dir) / text;
    std::vector<physics::GltfModel>& t = physics_tables(in).models;
    physics::GltfImport r = physics::gltf_import_mesh(path.string());
    if (auto* err = std::get_if<std::string>(&r)) {
        stderr_write("mesh_load failed (" + text + "): " + *err + "\n");
        return Value::number(-1);
    }
    t.push_back(std::move(std::get<physics::GltfModel>(r)));
    return Value::number(static_cast<double>(t.size() - 1));
}

BuiltinResult builtin_gltf_tris(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    return Value::number(m.value() != nullptr ? static_cast<double>(physics::gltf_triangle_count(*m.value())) : 0.0);
}

BuiltinResult builtin_gltf_draw(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    auto place = gltf_place_args(args);
    if (!place) return place.take_flow();
    if (m.value() == nullptr) return Value::unit();
    gltf_draw_meshes(graphics(in).ctx, *m.value(), physics::gltf_rest_positions(*m.value()), place.value());
    return Value::unit();
}

BuiltinResult builtin_gltf_pose_draw(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    auto place = gltf_place_args(args);
    if (!place) return place.take_flow();
    if (m.value() == nullptr) return Value::unit();
    std::vector<float> pose;
    if (args.size() > 6 && args[6].is_list()) {
        const auto& items = args[6].as_list().items();
        pose.reserve(items.size());
        for (const Value& e : items) {
            auto x = value_as_number(e);
            pose.push_back(x ? f32(x.value()) : 0.0f);
        }
    }
    gltf_draw_meshes(graphics(in).ctx, *m.value(), physics::gltf_pose_apply(*m.value(), pose), place.value());
    return Value::unit();
}

BuiltinResult builtin_gltf_autorig(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, -1);
    if (!h) return h.take_flow();
    std::vector<physics::GltfModel>& t = physics_tables(in).models;
    const std::uint64_t i = physics_model_handle(h.value());
    return Value::number(i < t.size() ? physics::gltf_autorig(t[i]) : 0.0);
}

BuiltinResult builtin_gltf_joint_count(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    const physics::GltfModel* model = m.value();
    return Value::number(model != nullptr && !model->skins.empty()
                             ? static_cast<double>(model->skins[0].joints.size())
                             : 0.0);
}

BuiltinResult builtin_gltf_joint_name(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    auto j = arg_number(args, 1, 0);
    if (!j) return j.take_flow();
    const physics::GltfModel* model = m.value();
    const std::uint64_t k = physics_model_handle(j.value());
    if (model == nullptr || model->skins.empty() || k >= model->skins[0].joints.size()) return Value::str("");
    const std::uint64_t node = model->skins[0].joints[k].node;
    return Value::str(node < model->nodes.size() ? model->nodes[node].name : std::string());
}

BuiltinResult builtin_gltf_anim_count(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    return Value::number(m.value() != nullptr ? static_cast<double>(m.value()->animations.size()) : 0.0);
}

BuiltinResult builtin_gltf_anim_name(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    auto a = arg_number(args, 1, 0);
    if (!a) return a.take_flow();
    const std::uint64_t k = physics_model_handle(a.value());
    if (m.value() == nullptr || k >= m.value()->animations.size()) return Value::str("");
    return Value::str(m.value()->animations[k].name);
}

BuiltinResult builtin_gltf_anim_dur(Interpreter& in, Args& args) {
    auto m = gltf_model_arg(in, args);
    if (!m) return m.take_flow();
    auto a = arg_number(args, 1, 0);
    if (!a) return a.take_flow();
    const std::uint64_t k = physics_model_handle(a.value());
    if (m.value() == nullptr || k >= m.value()->animations.size()) return Value::number(0);
    return Value::number(static_cast<double>(m.value()->animations[k].duration));
}

}  // namespace tovu::runtime
