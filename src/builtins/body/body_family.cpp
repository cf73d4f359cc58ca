// The body_ family: 65 built-ins over the interpreter's body session. They
// never raise errors; failures answer 0, -1 or empty values and leave their
// text in the session's last message (body_message).
#include <cmath>
#include <unordered_map>

#include "body/kit.h"
#include "body/files.h"
#include "body/skeleton.h"
#include "builtins/body/body_args.h"
#include "builtins/body/body_draw.h"
#include "builtins/families.h"
#include "runtime/interpreter.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

using body::BodyKit;
using BodyArgs = std::vector<Value>;

struct BodyCall {
    Interpreter& in;
    BodyKit& kit;
    const BodyArgs& a;
};

BuiltinResult body_ret(Value v) { return BuiltinResult(std::move(v)); }

BuiltinResult body_status(BodyCall& c, const body::Outcome& o) {
    c.in.body_last_message = o.text;
    return body_ret(Value::number(o.ok ? 1 : 0));
}

template <class T>
BuiltinResult body_counted(BodyCall& c, const std::variant<T, std::string>& r, const std::string& suffix) {
    if (auto* e = std::get_if<std::string>(&r)) {
        c.in.body_last_message = *e;
        return body_ret(Value::number(-1));
    }
    auto n = std::get<T>(r);
    c.in.body_last_message = std::to_string(n) + suffix;
    return body_ret(Value::number(static_cast<double>(n)));
}

// The five table queries take their argument as it is.
const body::ParamRow* body_row_arg(const BodyArgs& a) {
    if (a.empty()) return nullptr;
    const Value& v = a[0];
    if (v.is_str()) return body::body_param_info(v.as_str());
    double i;
    if (v.is_number()) i = v.as_number();
    else if (v.kind() == Value::Bool) i = v.as_bool() ? 1 : 0;
    else return nullptr;
    if (!(i >= 0) || i >= 47) return nullptr;
    return &body::param_row(static_cast<std::size_t>(i));
}

// Part queries: both arguments present, each a number whose non-numeric
// fallback is -1.
std::optional<body::BodyPartSummary> body_part_args(const BodyKit& kit, const BodyArgs& a) {
    if (a.size() < 2) return std::nullopt;
    double m = body_arg_num(a, 0, -1), p = body_arg_num(a, 1, -1);
    if (!(m >= 0) || !(p >= 0)) return std::nullopt;
    auto mi = static_cast<std::uint64_t>(std::min(m, 1.8e19)), pi = static_cast<std::uint64_t>(std::min(p, 1.8e19));
    return body_part_entry_at(kit, mi, pi);
}

Value body_pair(std::pair<std::uint64_t, std::uint64_t> p) {
    return body_num_list({static_cast<double>(p.first), static_cast<double>(p.second)});
}

using BodyFn = BuiltinResult (*)(BodyCall&);

const std::unordered_map<std::string_view, BodyFn>& body_table() {
    static const std::unordered_map<std::string_view, BodyFn> t = {
        // Parameters.
        {"body_param_count", [](BodyCall&) { return body_ret(Value::number(47)); }},
        {"body_param_name", [](BodyCall& c) { auto* r = body_row_arg(c.a); return body_ret(r ? Value::str(r->name) : Value::unit()); }},
        {"body_param_group", [](BodyCall& c) { auto* r = body_row_arg(c.a); return body_ret(r ? Value::str(r->group) : Value::unit()); }},
        {"body_param_default", [](BodyCall& c) { auto* r = body_row_arg(c.a); return body_ret(r ? Value::number(r->def) : Value::unit()); }},
        {"body_param_min", [](BodyCall& c) { auto* r = body_row_arg(c.a); return body_ret(r ? Value::number(r->min) : Value::unit()); }},
        {"body_param_max", [](BodyCall& c) { auto* r = body_row_arg(c.a); return body_ret(r ? Value::number(r->max) : Value::unit()); }},
        {"body_param_get", [](BodyCall& c) { return body_ret(Value::number(body::body_param_get(c.kit.params, body_arg_text(c.a, 0)))); }},
        {"body_param_set", [](BodyCall& c) {
             return body_ret(Value::number(c.kit.param_set(body_arg_text(c.a, 0), body_arg_num(c.a, 1, 0)) ? 1 : 0));
         }},
        {"body_param_reset", [](BodyCall& c) { c.kit.param_reset(); return body_ret(Value::unit()); }},
        // Sources.
        {"body_src_add", [](BodyCall& c) {
             auto i = c.kit.src_add(static_cast<float>(body_arg_num(c.a, 0, 0)), static_cast<float>(body_arg_num(c.a, 1, 1)),
                                    static_cast<float>(body_arg_num(c.a, 2, 0)), body_arg_int(c.a, 3, 0),
                                    static_cast<float>(body_arg_num(c.a, 4, 220)));
             return body_ret(Value::number(static_cast<double>(i)));
         }},
        {"body_src_set", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             if (!i) return body_ret(Value::number(0));
             return body_ret(Value::number(body_src_set_args(c.kit, c.a, *i) ? 1 : 0));
         }},
        {"body_src_get", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             return body_ret(Value::number(i ? c.kit.src_get(*i, body_arg_text(c.a, 1)) : 0.0));
         }},
        {"body_src_del", [](BodyCall& c) {
             if (auto i = body_arg_index(c.a, 0)) c.kit.src_del(*i);
             return body_ret(Value::unit());
         }},
        {"body_src_clear", [](BodyCall& c) { c.kit.src_clear(); return body_ret(Value::unit()); }},
        {"body_src_count", [](BodyCall& c) { return body_ret(Value::number(static_cast<double>(c.kit.sources.size()))); }},
        {"body_src_name", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             return body_ret(Value::str(i && *i < c.kit.sources.size() ? c.kit.sources[*i].name : std::string()));
         }},
        // Session.
        {"body_message", [](BodyCall& c) { return body_ret(Value::str(c.in.body_last_message)); }},
        {"body_notes", [](BodyCall& c) {
             std::vector<Value> items;
             for (const auto& n : c.kit.notes) items.push_back(Value::str(n));
             return body_ret(Value::list(std::move(items)));
         }},
        // Skeleton.
        {"body_joint_count", [](BodyCall& c) { return body_ret(Value::number(static_cast<double>(body::body_humanoid_build(c.kit).size()))); }},
        {"body_joint_name", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             auto name = i ? body_joint_name_at(c.kit, *i) : std::nullopt;
             return body_ret(Value::str(name ? *name : std::string()));
         }},
        {"body_joint_pos", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             auto p = i ? body_joint_pos_at(c.kit, *i) : std::nullopt;
             if (!p) return body_ret(body_num_list({0, 0, 0}));
             return body_ret(body_num_list(std::vector<float>{(*p)[0], (*p)[1], (*p)[2]}));
         }},
        {"body_joint_parent", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             long long p = i && *i < 1000 ? body::body_joint_parent(static_cast<long long>(*i)) : -1;
             return body_ret(Value::number(static_cast<double>(p)));
         }},
        {"body_src_at_joint", [](BodyCall& c) {
             long long i = c.kit.src_at_joint(body_arg_text(c.a, 0), body_arg_int(c.a, 1, 0),
                                              static_cast<float>(body_arg_num(c.a, 2, 220)));
             return body_ret(Value::number(static_cast<double>(i)));
         }},
        // Rest shape, simulation and recording.
        {"body_preview", [](BodyCall& c) { return body_status(c, c.kit.preview()); }},
        {"body_sim_begin", [](BodyCall& c) { return body_counted(c, c.kit.sim_begin(), " steps"); }},
        {"body_sim_step", [](BodyCall& c) { return body_ret(body_pair(c.kit.sim_step(static_cast<float>(body_arg_num(c.a, 0, 30))))); }},
        {"body_sim_done", [](BodyCall& c) {
             return body_ret(Value::number(c.kit.sim && c.kit.sim->grid.step >= c.kit.sim->total_steps ? 1 : 0));
         }},
        {"body_sim_active", [](BodyCall& c) { return body_ret(Value::number(c.kit.sim ? 1 : 0)); }},
        {"body_grid_info", [](BodyCall& c) { return body_ret(Value::str(c.kit.grid_info())); }},
        {"body_slice", [](BodyCall& c) {
             if (!c.kit.sim) return body_ret(body_num_list({0, 0}));
             auto s = body::body_sim_slice(*c.kit.sim, body_arg_count(c.a, 0, 2), static_cast<float>(body_arg_num(c.a, 1, 0.5)));
             float m = 1e-30f;
             for (float v : s.values)
                 if (!std::isnan(v)) m = std::max(m, std::fabs(v));
             std::vector<Value> items;
             items.reserve(s.values.size() + 2);
             items.push_back(Value::number(static_cast<double>(s.w)));
             items.push_back(Value::number(static_cast<double>(s.h)));
             for (float v : s.values) items.push_back(Value::number(v / m));
             return body_ret(Value::list(std::move(items)));
         }},
        {"body_displacement", [](BodyCall& c) {
             auto [lo, hi] = c.kit.displacement();
             return body_ret(body_num_list(std::vector<float>{lo, hi}));
         }},
        {"body_mic_tail", [](BodyCall& c) {
             std::uint64_t n = std::max<std::uint64_t>(body_arg_count(c.a, 0, 256), 1);
             if (!c.kit.sim || c.kit.sim->grid.recordings.empty()) return body_ret(body_num_list(std::vector<float>{}));
             const auto& r = c.kit.sim->grid.recordings[0];
             std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, r.size()));
             return body_ret(body_num_list(std::vector<float>(r.end() - static_cast<std::ptrdiff_t>(take), r.end())));
         }},
        // Mesh.
        {"body_mesh_update", [](BodyCall& c) { return body_status(c, c.kit.mesh_update()); }},
        {"body_mesh_counts", [](BodyCall& c) {
             double file = c.kit.mesh_from_file ? 1 : 0;
             if (!c.kit.mesh) return body_ret(body_num_list({0, 0, 0, file}));
             const auto& m = *c.kit.mesh;
             bool closed = body::mesh_is_watertight(m);
             return body_ret(body_num_list({static_cast<double>(m.vertex_count()), static_cast<double>(m.triangle_count()),
                                            closed ? 1.0 : 0.0, file}));
         }},
        {"body_mesh_bounds", [](BodyCall& c) {
             body::Vec3 lo, hi;
             if (!c.kit.mesh || c.kit.mesh->positions.size() < 3 || !body::points_bounds(c.kit.mesh->positions, lo, hi))
                 return body_ret(body_num_list({0, 0, 0, 0, 0, 0}));
             return body_ret(body_num_list(std::vector<float>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}));
         }},
        {"body_mesh_positions", [](BodyCall& c) {
             return body_ret(body_num_list(c.kit.mesh ? c.kit.mesh->positions : std::vector<float>{}));
         }},
        {"body_mesh_normals", [](BodyCall& c) {
             return body_ret(body_num_list(c.kit.mesh ? c.kit.mesh->normals : std::vector<float>{}));
         }},
        {"body_mesh_indices", [](BodyCall& c) {
             std::vector<Value> items;
             if (c.kit.mesh)
                 for (std::uint32_t i : c.kit.mesh->indices) items.push_back(Value::number(i));
             return body_ret(Value::list(std::move(items)));
         }},
        // Creases and detail.
        {"body_crease_detect", [](BodyCall& c) { return body_status(c, c.kit.crease_detect()); }},
        {"body_crease_apply", [](BodyCall& c) { return body_status(c, c.kit.crease_apply()); }},
        {"body_detail_reset", [](BodyCall& c) { return body_status(c, c.kit.detail_reset()); }},
        {"body_crease_clear", [](BodyCall& c) { c.kit.crease_clear(); return body_ret(Value::unit()); }},
        {"body_crease_count", [](BodyCall& c) { return body_ret(Value::number(static_cast<double>(c.kit.creases.size()))); }},
        {"body_crease_segments", [](BodyCall& c) {
             std::size_t n = 0;
             for (const auto& cv : c.kit.creases) n += cv.segments.size();
             return body_ret(Value::number(static_cast<double>(n)));
         }},
        {"body_crease_export", [](BodyCall& c) { return body_status(c, c.kit.crease_export(body_arg_text(c.a, 0))); }},
        // Listening.
        {"body_listen_begin", [](BodyCall& c) { return body_counted(c, c.kit.listen_begin(), " steps"); }},
        {"body_listen_step", [](BodyCall& c) {
             return body_ret(body_pair(c.kit.listen_step(static_cast<float>(body_arg_num(c.a, 0, 30)))));
         }},
        {"body_listen_done", [](BodyCall& c) {
             return body_ret(Value::number(c.kit.listen && c.kit.listen->grid.step >= c.kit.listen->total_steps ? 1 : 0));
         }},
        {"body_listen_finish", [](BodyCall& c) { return body_status(c, c.kit.listen_finish(body_arg_text(c.a, 0))); }},
        {"body_listen_spectrum", [](BodyCall& c) { return body_ret(body_num_list(c.kit.spectrum)); }},
        // Files.
        {"body_export_wav", [](BodyCall& c) { return body_status(c, c.kit.export_wav(body_arg_text(c.a, 0))); }},
        {"body_import_wav", [](BodyCall& c) {
             return body_status(c, c.kit.import_wav(body_arg_text(c.a, 0), body_arg_flag(c.a, 1, 0)));
         }},
        {"body_export_mesh", [](BodyCall& c) { return body_status(c, c.kit.export_mesh(body_arg_text(c.a, 0))); }},
        {"body_project_save", [](BodyCall& c) {
             std::string path = body_arg_text(c.a, 0);
             std::string text = c.kit.project_save();
             auto err = body::write_file_plain(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
             c.in.body_last_message = err ? *err : "saved " + path;
             return body_ret(Value::number(err ? 0 : 1));
         }},
        {"body_project_load", [](BodyCall& c) {
             std::string path = body_arg_text(c.a, 0);
             std::string text;
             if (auto err = body::read_whole_file(path, text)) {
                 c.in.body_last_message = *err;
                 return body_ret(Value::number(0));
             }
             if (!text::utf8_valid(text)) {
                 c.in.body_last_message = body::body_io_error_text(path, "stream did not contain valid UTF-8");
                 return body_ret(Value::number(0));
             }
             auto err = body_project_load_text(c.kit, std::move(text));
             c.in.body_last_message = err ? *err : "loaded " + path;
             return body_ret(Value::number(err ? 0 : 1));
         }},
        // Models.
        {"body_model_load", [](BodyCall& c) {
             auto r = c.kit.model_load(body_arg_text(c.a, 0));
             if (auto* e = std::get_if<std::string>(&r)) {
                 c.in.body_last_message = *e;
                 return body_ret(Value::number(-1));
             }
             std::size_t i = std::get<std::size_t>(r);
             c.in.body_last_message = std::to_string(c.kit.models[i].parts.size()) + " parts";
             return body_ret(Value::number(static_cast<double>(i)));
         }},
        {"body_model_use", [](BodyCall& c) { c.kit.model_use(body_arg_index(c.a, 0)); return body_ret(Value::unit()); }},
        {"body_model_active", [](BodyCall& c) {
             return body_ret(Value::number(c.kit.model_in_use ? static_cast<double>(*c.kit.model_in_use) : -1.0));
         }},
        {"body_model_part_count", [](BodyCall& c) {
             auto i = body_arg_index(c.a, 0);
             return body_ret(Value::number(i && *i < c.kit.models.size() ? static_cast<double>(c.kit.models[*i].parts.size()) : 0.0));
         }},
        {"body_model_part_name", [](BodyCall& c) {
             auto p = body_part_args(c.kit, c.a);
             return body_ret(Value::str(p ? p->name : std::string()));
         }},
        {"body_model_part_tris", [](BodyCall& c) {
             auto p = body_part_args(c.kit, c.a);
             return body_ret(Value::number(p ? static_cast<double>(p->triangles) : 0.0));
         }},
        {"body_model_part_enabled", [](BodyCall& c) {
             auto p = body_part_args(c.kit, c.a);
             return body_ret(Value::number(p && p->is_body ? 1 : 0));
         }},
        {"body_model_part_set", [](BodyCall& c) {
             auto m = body_arg_index(c.a, 0), p = body_arg_index(c.a, 1);
             if (m && p) c.kit.model_part_set(*m, *p, body_arg_flag(c.a, 2, 1));
             return body_ret(Value::unit());
         }},
        // Drawing.
        {"body_draw", [](BodyCall& c) { body_draw_mesh(c.in, c.kit, c.a); return body_ret(Value::unit()); }},
        {"body_draw_creases", [](BodyCall& c) { body_draw_crease_curves(c.in, c.kit, c.a); return body_ret(Value::unit()); }},
    };
    return t;
}

}  // namespace

std::size_t body_family_name_count() { return body_table().size(); }

std::vector<std::string_view> body_family_names() {
    std::vector<std::string_view> names;
    for (const auto& [name, fn] : body_table()) names.push_back(name);
    return names;
}

FamilyAnswer body_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    if (name.size() < 9 || name.size() > 23 || !name.starts_with("body_")) return std::nullopt;
    const auto& t = body_table();
    auto it = t.find(name);
    if (it == t.end()) return std::nullopt;
    if (!in.body) in.body = std::make_shared<BodyKit>();
    BodyCall call{in, *in.body, args};
    return it->second(call);
}

}  // namespace tovu::runtime
