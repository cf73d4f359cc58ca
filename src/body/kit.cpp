/*
 * Holds one editing session and runs its chain of work: parameters, sources and an optional model
 * give a rest shape, that gives a simulation, its field gives a mesh, and creases and detail build
 * on the mesh. The rest shape and the simulation are kept until a setter changes something they
 * depend on. Simulating and listening are started by a begin call and moved on by repeated step
 * calls, so a caller can do other work in between. Failures are returned as text, mostly inside an
 * Outcome.
 */
#include "body/kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "body/audio_estimate.h"
#include "body/crease_export.h"
#include "body/detail.h"
#include "body/files.h"
#include "body/fixed_text.h"
#include "body/mesh_export.h"
#include "body/vertex_sampling.h"
#include "body/wav_file.h"
#include "json/error.h"
#include "json/value.h"

namespace tovu::body {

// Stores the value first, then drops what was computed from the old one. The medium, mic and
// membrane groups cost only the simulation; the body and sim groups and the two c_ parameters also
// cost the rest shape. Other parameters leave both in place.
bool BodyKit::param_set(std::string_view name, double value) {
    if (!body_param_set_value(params, name, value)) return false;
    // The pointer is used unchecked: a name that body_param_set_value accepted must also be known
    // to body_param_info.
    std::string_view g = body_param_info(name)->group;
    if (g == "body" || g == "sim" || name == "c_air" || name == "c_body") body_kit_invalidate(*this);
    else if (g == "medium" || g == "mic" || g == "membrane") sim.reset();
    return true;
}

void BodyKit::param_reset() {
    params = param_defaults();
    sources.clear();
    body_kit_invalidate(*this);
}

// Returns the new source's index, which is also the number in its name: the first one is src0. A
// kind other than 1 or 2 becomes 0.
std::size_t BodyKit::src_add(float x, float y, float z, long long kind, float freq) {
    const float pos[3] = {x, y, z};
    // NaN is tested apart because std::max(NaN, 1.0f) would return the NaN.
    sources.push_back(body_source_new("src" + std::to_string(sources.size()), pos,
                                      std::isnan(freq) ? 1.0f : std::max(freq, 1.0f),
                                      kind == 1 ? 1 : kind == 2 ? 2 : 0));
    sim.reset();
    return sources.size() - 1;
}

// Returns false, with the source and the simulation untouched, for an index out of range or an
// unknown field. Values that are not finite count as 0, which the frequency limits then raise to
// 1.
bool BodyKit::src_set(std::uint64_t index, std::string_view field, double v) {
    if (index >= sources.size()) return false;
    if (!std::isfinite(v)) v = 0;
    auto f = static_cast<float>(v);
    BodySource& s = sources[index];
    if (field == "x") s.pos[0] = f;
    else if (field == "y") s.pos[1] = f;
    else if (field == "z") s.pos[2] = f;
    else if (field == "amp") s.amp = f;
    else if (field == "phase") s.phase = f;
    else if (field == "dur") s.dur = std::max(f, 0.0f);
    else if (field == "start") s.start = std::max(f, 0.0f);
    else if (field == "freq") s.freq = std::clamp(f, 1.0f, 40000.0f);
    else if (field == "wave") {
        // The fraction is cut off before matching: 2.9 selects waveform 2, and 3 or -1 selects 0.
        double t = std::trunc(v);
        s.waveform = t == 1 ? 1 : t == 2 ? 2 : 0;
    } else
        return false;
    sim.reset();
    return true;
}

// An index out of range and an unknown field both read as 0, so the result alone does not tell
// them from a stored 0.
double BodyKit::src_get(std::uint64_t index, std::string_view field) const {
    if (index >= sources.size()) return 0;
    const BodySource& s = sources[index];
    if (field == "x") return s.pos[0];
    if (field == "y") return s.pos[1];
    if (field == "z") return s.pos[2];
    if (field == "amp") return s.amp;
    if (field == "dur") return s.dur;
    if (field == "wave") return s.waveform;
    if (field == "freq") return s.freq;
    if (field == "phase") return s.phase;
    if (field == "start") return s.start;
    return 0;
}

// Later sources move down by one, so indices above the deleted one that a caller still holds must
// be lowered.
void BodyKit::src_del(std::uint64_t index) {
    if (index >= sources.size()) return;
    sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(index));
    sim.reset();
}

void BodyKit::src_clear() {
    sources.clear();
    sim.reset();
}

// The simulation is set up from the rest shape, so both go together. The mesh, the creases and the
// recording stay.
void body_kit_invalidate(BodyKit& kit) {
    kit.rest.reset();
    kit.sim.reset();
}

// Takes the joints from the best source at hand: the rest shape if it is built, else a skeleton
// fitted to the bounds of the model in use, else a figure from the body parameters. It builds no
// rest shape itself.
std::vector<BodyJoint> body_humanoid_build(const BodyKit& kit) {
    const ParamMap& params = kit.params;
    if (kit.rest) return kit.rest->skeleton.joints;
    if (auto pts = body_model_points(kit); pts && !pts->empty()) {
        Vec3 lo, hi;
        points_bounds(*pts, lo, hi);
        return body_humanoid_fit(lo, hi).joints;
    }
    return body_humanoid_figure(body_param_f32(params, "height"), body_param_f32(params, "build"),
                                body_param_f32(params, "arm_span"), body_param_f32(params, "head_scale"))
        .joints;
}

// Places a source on the first joint with this name and returns its index, or -1 if no joint
// matches. The loop walks a returned list, so it does not depend on what src_add changes in the
// kit.
long long BodyKit::src_at_joint(std::string_view name, long long kind, float freq) {
    for (const BodyJoint& j : body_humanoid_build(*this))
        if (j.name == name) {
            std::size_t i = src_add(j.position[0], j.position[1], j.position[2], kind, freq);
            // Replaces the numbered name that src_add gave it.
            sources[i].name = j.name;
            return static_cast<long long>(i);
        }
    return -1;
}

// Appends the model and returns its index without putting it in use; model_use does that. On
// failure the list is unchanged.
std::variant<std::size_t, std::string> BodyKit::model_load(const std::string& path) {
    auto m = body_model_load_file(path);
    if (auto* e = std::get_if<std::string>(&m)) return *e;
    models.push_back(std::move(std::get<BodyModel>(m)));
    return models.size() - 1;
}

// No index, or one out of range, means working without a model. Creases go too, since they were
// found on a surface of the former body.
void BodyKit::model_use(std::optional<std::uint64_t> index) {
    if (index && *index < models.size()) model_in_use = static_cast<std::size_t>(*index);
    else model_in_use.reset();
    body_kit_invalidate(*this);
    creases.clear();
    crease_state.reset();
    mesh_from_file = false;
}

void BodyKit::model_part_set(std::uint64_t model, std::uint64_t part, bool enabled) {
    if (model >= models.size() || part >= models[model].parts.size()) return;
    models[model].parts[part].is_body = enabled;
    // A model that is not in use has no part in the cached shapes, so they are kept.
    if (model_in_use && *model_in_use == model) body_kit_invalidate(*this);
}

std::vector<BodyPartSummary> body_part_indices_copy(const BodyKit& kit, std::uint64_t model) {
    if (model >= kit.models.size()) return {};
    return body_part_summaries(kit.models[model].parts);
}

// Gathers the body points afresh at each call and fits them with the current height; the stored
// model is not changed. nullopt means that no model is in use.
std::optional<BodyModelPoints> body_model_points(const BodyKit& kit) {
    if (!kit.model_in_use || *kit.model_in_use >= kit.models.size()) return std::nullopt;
    BodyModelPoints pts = body_model_body_soup(kit.models[*kit.model_in_use]);
    std::vector<BodyModelJoint> no_joints;
    body_model_fit(pts, no_joints, true, body_param_f32(kit.params, "height"));
    return pts;
}

// Builds the rest shape only if it is absent, from the model's points or, without a model, from
// the parameters alone. An error text leaves rest empty, so the next call tries again.
std::optional<std::string> BodyKit::ensure_rest() {
    if (rest) return std::nullopt;
    std::optional<BodyModelPoints> pts = body_model_points(*this);
    auto r = body_rest_shape_build(params, pts ? &*pts : nullptr);
    if (auto* e = std::get_if<std::string>(&r)) return *e;
    rest = std::move(std::get<BodyRestShape>(r));
    return std::nullopt;
}

// Creases and their saved state describe the former mesh and must not outlive it.
// vertex_displacement is left alone, so each caller has to clear it or set it to match the new
// vertices.
void BodyKit::replace_mesh(BodyMesh m) {
    mesh = std::move(m);
    creases.clear();
    crease_state.reset();
    mesh_from_file = false;
}

// Meshes the undeformed rest body, without a simulation. No displacement values belong to this
// mesh, so the old list is cleared.
Outcome BodyKit::preview() {
    if (auto e = ensure_rest()) return Outcome::failure(*e);
    if (!rest) return Outcome::failure("rest body missing");
    replace_mesh(body_mesh_from_field(rest->sdf, rest->geometry, body_param_f32(params, "iso"),
                                      trunc_count(body_param_get(params, "smooth")), body_param_f32(params, "decimate")));
    vertex_displacement.clear();
    return Outcome::success(msg_rest_shape_ready());
}

// Sets up a new run and returns its number of steps. An earlier simulation and recording are
// dropped only once the setup has succeeded.
std::variant<std::uint64_t, std::string> BodyKit::sim_begin() {
    if (auto e = ensure_rest()) return *e;
    if (!rest) return std::string("rest body missing");
    auto s = body_wave_grid_setup(params, sources, *rest);
    if (auto* e = std::get_if<std::string>(&s)) return *e;
    sim = std::move(std::get<BodySim>(s));
    recording.reset();
    mesh_from_file = false;
    return sim->total_steps;
}

// Advances the run by one slice and reports the steps done and the total; the caller repeats this
// until the two are equal. {0, 0} means that no simulation exists.
std::pair<std::uint64_t, std::uint64_t> BodyKit::sim_step(float budget_ms) {
    if (!sim) return {0, 0};
    body_sim_advance(*sim, budget_ms);
    return {sim->grid.step, sim->total_steps};
}

// Meshes the membrane as it stands, so it can be called during a run to show progress. It must
// also be called after the last step, because that is when the recording is taken over.
Outcome BodyKit::mesh_update() {
    if (!sim) return Outcome::failure("no simulation running");
    const MembraneState& mem = sim->membrane;
    BodyMesh m = body_mesh_from_field(mem.field, mem.geometry, body_param_f32(params, "iso"),
                                      trunc_count(body_param_get(params, "smooth")), body_param_f32(params, "decimate"));
    // Has to come before m is moved away, and is stored after replace_mesh so that the values
    // match the new vertices.
    std::vector<float> disp = vertex_displacement_mm(m.positions, mem.geometry, mem.aux, mem.field);
    replace_mesh(std::move(m));
    vertex_displacement = std::move(disp);
    // Only a finished run with two recorded channels becomes a recording, left channel first.
    if (sim->grid.step >= sim->total_steps && sim->grid.recordings.size() == 2)
        recording = BodyRecording{sim->grid.recordings[0], sim->grid.recordings[1], round_u32(body_param_get(params, "sr"))};
    return Outcome::success(msg_mesh_updated());
}

// A grid of 120 by 80 by 200 points with a cell of 0.0125 reads "120x80x200 @ 12.5 mm"; the text
// is empty before a rest shape exists.
std::string BodyKit::grid_info() const {
    if (!rest) return {};
    return std::to_string(rest->geometry.nx) + "x" + std::to_string(rest->geometry.ny) + "x" +
           std::to_string(rest->geometry.nz) + " @ " + fixed_text(static_cast<double>(rest->geometry.cell) * 1000, 1) + " mm";
}

std::pair<float, float> BodyKit::displacement() const {
    if (!sim) return {0, 0};
    auto [lo, hi] = membrane_displacement_range(sim->membrane);
    return {lo * 1000, hi * 1000};
}

std::variant<std::uint64_t, std::string> BodyKit::listen_begin() {
    if (!mesh) return std::string("no mesh to listen to; preview a body or simulate first");
    auto l = body_signature(*mesh, params);
    if (auto* e = std::get_if<std::string>(&l)) return *e;
    listen = std::move(std::get<BodyListen>(l));
    return listen->total_steps;
}

std::pair<std::uint64_t, std::uint64_t> BodyKit::listen_step(float budget_ms) {
    if (!listen) return {0, 0};
    listen_advance(*listen, budget_ms);
    return {listen->grid.step, listen->total_steps};
}

// Stores the bands and text lines of the result in the kit as spectrum and notes, replacing the
// earlier ones. On failure both stay as they were.
Outcome BodyKit::listen_finish(const std::string& path) {
    if (!listen) return Outcome::failure("start listening first");
    auto r = body_signature_finish(*listen, path);
    if (auto* e = std::get_if<std::string>(&r)) return Outcome::failure(*e);
    SignatureResult& s = std::get<SignatureResult>(r);
    spectrum = s.bands;
    notes = s.lines;
    // The rate is raised to at least 1 to avoid dividing by zero; 96000 samples at 48000 give
    // "2.00 s".
    double secs = static_cast<double>(s.left.size()) / std::max<std::uint32_t>(s.sample_rate, 1);
    return Outcome::success(fixed_text(secs, 2) + " s signature \u2192 " + path);
}

// Finds crease curves from the simulation's field on the mesh and saves in crease_state all that
// crease_apply needs.
Outcome BodyKit::crease_detect() {
    if (!sim) return Outcome::failure("simulate first: creases come from the pressure field");
    if (!crease_state && !mesh) return Outcome::failure("no mesh; simulate first");
    // A repeated search starts from the saved base mesh and not from the current one, which may
    // already carry detail.
    BodyMesh base = crease_state ? crease_state->base_mesh : *mesh;
    bool single = body_param_get(params, "crease_mode") >= 0.5;
    std::vector<float> field = body_sim_surface_field(*sim, base.positions, !single);
    vertex_field_smooth(field, vertex_neighbours(base.vertex_count(), base.indices), 4);
    creases = crease_curves_detect(base.positions, base.indices, field, round_count(body_param_get(params, "crease_levels")),
                                   body_param_f32(params, "crease_tol") / 1000, body_param_f32(params, "crease_min") / 1000,
                                   single);
    // The field and its geometry are copied out of the simulation, so detail can still be applied
    // after a parameter change has dropped it. base and field are moved only now because the
    // detection above reads them.
    crease_state = CreaseState{std::move(base), std::move(field), sim->membrane.field, sim->membrane.geometry};
    std::size_t segs = 0;
    for (const CreaseCurve& c : creases) segs += c.segments.size();
    return Outcome::success(std::to_string(creases.size()) + " crease curves, " + std::to_string(segs) + " Bezier segments");
}

// Rebuilds the detailed mesh from the saved base each time, so repeated calls with new settings
// replace the detail instead of piling it up.
Outcome BodyKit::crease_apply() {
    if (!crease_state) return Outcome::failure("find creases first");
    DetailSettings s;
    s.subdivisions = round_count(body_param_get(params, "detail_level"));
    s.depth = body_param_f32(params, "crease_depth") / 1000;
    s.width = body_param_f32(params, "crease_width") / 1000;
    s.noise_amp = body_param_f32(params, "noise_amp") / 1000;
    s.noise_freq = body_param_f32(params, "noise_freq");
    const CreaseState& c = *crease_state;
    mesh = mesh_detail_apply(c.base_mesh, c.vertex_field, c.level_set, c.geometry, creases, s);
    // The old values belong to the former vertices, and subdivision can change their number.
    vertex_displacement.clear();
    mesh_from_file = false;
    return Outcome::success("detail added: " + std::to_string(mesh->triangle_count()) + " triangles");
}

// Keeps the creases and crease_state, so crease_apply can be called again afterwards.
Outcome BodyKit::detail_reset() {
    if (!crease_state) return Outcome::failure("no detail to remove");
    mesh = crease_state->base_mesh;
    vertex_displacement.clear();
    return Outcome::success("smooth mesh restored");
}

void BodyKit::crease_clear() {
    // Must run before crease_state is dropped, as that holds the only smooth copy. Without a state
    // the mesh stays as it is.
    if (crease_state) detail_reset();
    creases.clear();
    crease_state.reset();
}

// The path's ending picks the format, and nothing is written for an unknown one.
Outcome BodyKit::crease_export(const std::string& path) {
    if (creases.empty()) return Outcome::failure("no creases to export; find creases first");
    std::string text;
    if (path_ends_with(path, ".py")) text = body_crease_script_export(creases);
    else if (path_ends_with(path, ".json")) text = crease_json_export(creases);
    else return Outcome::failure("crease export must be .json or .py");
    if (auto err = write_file_with_dirs(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
        return Outcome::failure(*err);
    return Outcome::success(std::to_string(creases.size()) + " curves \u2192 " + path);
}

// Writes the recording wav_repeat times, at least once, with a silent gap after every pass
// including the last. The parameters, sources and current mesh are handed to the encoder too, and
// import_wav can restore them from such a file.
Outcome BodyKit::export_wav(const std::string& path) {
    if (!recording) return Outcome::failure("run the simulation to completion first");
    std::uint64_t repeat = std::max<std::uint64_t>(round_count(body_param_get(params, "wav_repeat")), 1);
    std::uint64_t gap = round_count(static_cast<double>(recording->sample_rate) * body_param_get(params, "wav_gap"));
    // With 48000 samples at 48000 Hz and a gap of 0.5 s the period is 72000 samples, so three
    // passes make 216000 samples or 4.5 s.
    std::uint64_t period = gap + recording->left.size();
    auto tile = [&](const std::vector<float>& ch) {
        std::vector<float> out(repeat * period, 0.0f);
        // The period comes from the left channel; a longer right channel is cut there and a
        // shorter one is followed by zeros.
        std::size_t take = std::min<std::size_t>(ch.size(), period);
        for (std::uint64_t r = 0; r < repeat; ++r) std::copy(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(take), out.begin() + static_cast<std::ptrdiff_t>(r * period));
        return out;
    };
    std::vector<float> left = tile(recording->left), right = tile(recording->right);
    double secs = static_cast<double>(left.size()) / std::max<std::uint32_t>(recording->sample_rate, 1);
    Bytes bytes = body_wav_encode(params, sources, mesh ? &*mesh : nullptr, std::move(left), std::move(right),
                                  recording->sample_rate, round_u32(body_param_get(params, "wav_bits")),
                                  body_param_f32(params, "wav_gain"));
    if (auto err = write_file_with_dirs(path, bytes)) return Outcome::failure(*err);
    return Outcome::success(fixed_text(secs, 2) + " s, " + std::to_string(bytes.size() / 1024) + " KB \u2192 " + path);
}

// Reads a recording and sets the session from the parameters stored in the file, or from an
// estimate of the sound if analyse is set or none are stored. A file that cannot be read or
// decoded leaves the session unchanged, because nothing is reset before both steps succeed.
Outcome BodyKit::import_wav(const std::string& path, bool analyse) {
    std::string bytes;
    if (auto err = read_whole_file(path, bytes)) return Outcome::failure(*err);
    auto d = body_wav_decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (auto* e = std::get_if<std::string>(&d)) return Outcome::failure(*e);
    BodyWavContents& c = std::get<BodyWavContents>(d);
    notes.clear();
    body_kit_invalidate(*this);
    double secs = static_cast<double>(c.left.size()) / std::max<std::uint32_t>(c.sample_rate, 1);
    // The channels are copied, since the estimate below still reads them.
    recording = BodyRecording{c.left, c.right, c.sample_rate};
    creases.clear();
    crease_state.reset();
    if (analyse || !c.params) {
        auto e = body_params_from_audio(c.left, c.right, c.sample_rate, params);
        if (auto* err = std::get_if<std::string>(&e)) return Outcome::failure(*err);
        AudioBodyEstimate& est = std::get<AudioBodyEstimate>(e);
        params = std::move(est.params);
        sources = std::move(est.sources);
        notes = std::move(est.notes);
        // The estimate describes another body than the old mesh does, so that mesh is dropped.
        mesh.reset();
        mesh_from_file = false;
        return Outcome::success("estimated from audio, " + std::to_string(sources.size()) + " sources, " + fixed_text(secs, 2) + " s");
    }
    params = std::move(c.params->values);
    sources = std::move(c.params->sources);
    // May be empty if the file holds no mesh, in which case the old one is still removed.
    mesh = std::move(c.mesh);
    mesh_from_file = mesh.has_value();
    notes.push_back("parameters read from the file's TBDY chunk");
    if (mesh) notes.push_back("mesh restored from the TBMS chunk");
    return Outcome::success("exact recipe, " + std::to_string(sources.size()) + " sources, " + fixed_text(secs, 2) + " s");
}

Outcome BodyKit::export_mesh(const std::string& path) {
    if (!mesh) return Outcome::failure("no mesh to export; simulate or preview first");
    Bytes bytes;
    if (path_ends_with(path, ".obj")) {
        bytes = mesh_obj_write(*mesh);
    } else if (path_ends_with(path, ".stl")) {
        bytes = mesh_stl_write(*mesh);
    } else if (path_ends_with(path, ".glb")) {
        Vec3 lo, hi;
        // The GLB skeleton is fitted to the bounds of the exported mesh. A mesh without usable
        // bounds gets a standard figure of height 1.7.
        BodySkeleton sk = mesh->vertex_count() > 0 && points_bounds(mesh->positions, lo, hi)
                              ? body_humanoid_fit(lo, hi)
                              : body_humanoid_figure(1.7f, 1, 1, 1);
        bytes = body_gltf_write(*mesh, &sk);
    } else {
        return Outcome::failure("export format must be .obj, .stl or .glb");
    }
    if (auto err = write_file_with_dirs(path, bytes)) return Outcome::failure(*err);
    return Outcome::success(std::to_string(mesh->triangle_count()) + " triangles \u2192 " + path);
}

// Saves the model by its source text and one flag per part, not its geometry, so loading has to
// read the model again. Both keys are null when no model is in use.
std::string BodyKit::project_save() const {
    json::Value v = body_params_to_json(params, sources);
    if (model_in_use && *model_in_use < models.size()) {
        const BodyModel& m = models[*model_in_use];
        v.set("model", json::Value::string(m.source));
        json::Value parts = json::Value::array();
        for (bool flag : body_part_flags(m.parts)) parts.push_back(json::Value::boolean(flag));
        v.set("parts", std::move(parts));
    } else {
        v.set("model", json::Value());
        v.set("parts", json::Value());
    }
    return json_sorted_text(v, json::Layout::Pretty);
}

// Text that fails to parse or to yield parameters changes nothing. If only the model fails to
// load, the new parameters and sources are already in place and no model is in use.
Outcome BodyKit::project_load(const std::string& text) {
    json::Value v;
    try {
        v = json::parse(text);
    } catch (const json::ParseError& e) {
        return Outcome::failure(e.what());
    }
    auto r = body_params_from_json(v);
    if (auto* e = std::get_if<std::string>(&r)) return Outcome::failure(*e);
    BodyParams& pr = std::get<BodyParams>(r);
    sources = std::move(pr.sources);
    params = std::move(pr.values);
    body_kit_invalidate(*this);
    mesh.reset();
    model_in_use.reset();
    const json::Value* model = v.find("model");
    if (!model || !model->is_string()) return Outcome::success("");
    auto loaded = model_load(model->as_string());
    if (auto* e = std::get_if<std::string>(&loaded)) return Outcome::failure(*e);
    std::size_t i = std::get<std::size_t>(loaded);
    // Flags pair with parts by position: surplus flags are ignored, parts without a flag keep what
    // the loader set, and an entry that is not a boolean counts as true.
    if (const json::Value* parts = v.find("parts"); parts && parts->is_array())
        for (std::size_t j = 0; j < parts->items().size() && j < models[i].parts.size(); ++j) {
            const json::Value& e = parts->items()[j];
            models[i].parts[j].is_body = e.is_bool() ? e.as_bool() : true;
        }
    // Put in use after the flags are set, so that the model is first used with the saved selection
    // of parts.
    model_use(i);
    return Outcome::success("");
}

}  // namespace tovu::body
