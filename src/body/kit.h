// The body session: parameters, sources and models as inputs, and the
// chain derived from them on request (rest shape, simulation, mesh,
// recording, creases, listening). Operations answer a message or a failure
// text; nothing is recomputed until asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "body/crease.h"
#include "body/mesh.h"
#include "body/model.h"
#include "body/params.h"
#include "body/signature.h"
#include "body/sim.h"

namespace tovu::body {

struct BodyRecording {
    std::vector<float> left, right;
    std::uint32_t sample_rate = 0;
};

// What crease detection worked on, so detail always starts from the
// smooth mesh.
struct CreaseState {
    BodyMesh base_mesh;
    std::vector<float> vertex_field;
    std::vector<float> level_set;
    GridGeometry geometry;
};

// Success with a message, or failure with a text.
struct Outcome {
    bool ok = false;
    std::string text;
    static Outcome success(std::string t) { return {true, std::move(t)}; }
    static Outcome failure(std::string t) { return {false, std::move(t)}; }
};

struct BodyKit {
    std::optional<std::size_t> model_in_use;
    std::vector<BodySource> sources;
    ParamMap params = param_defaults();
    std::vector<BodyModel> models;
    std::vector<float> vertex_displacement;
    std::vector<std::string> notes;
    std::vector<CreaseCurve> creases;
    std::vector<float> spectrum;
    std::optional<BodyRestShape> rest;
    std::optional<BodySim> sim;
    std::optional<BodyMesh> mesh;
    std::optional<BodyRecording> recording;
    std::optional<CreaseState> crease_state;
    std::optional<BodyListen> listen;
    bool mesh_from_file = false;

    // Parameters and sources.
    bool param_set(std::string_view name, double value);
    void param_reset();
    std::size_t src_add(float x, float y, float z, long long kind, float freq);
    bool src_set(std::uint64_t index, std::string_view field, double value);
    double src_get(std::uint64_t index, std::string_view field) const;
    void src_del(std::uint64_t index);
    void src_clear();

    // Skeleton.
    long long src_at_joint(std::string_view name, long long kind, float freq);

    // Models.
    std::variant<std::size_t, std::string> model_load(const std::string& path);
    void model_use(std::optional<std::uint64_t> index);
    void model_part_set(std::uint64_t model, std::uint64_t part, bool enabled);

    // Rest shape, simulation and mesh.
    Outcome preview();
    std::variant<std::uint64_t, std::string> sim_begin();
    std::pair<std::uint64_t, std::uint64_t> sim_step(float budget_ms);
    Outcome mesh_update();
    std::string grid_info() const;
    std::pair<float, float> displacement() const;

    // Listening.
    std::variant<std::uint64_t, std::string> listen_begin();
    std::pair<std::uint64_t, std::uint64_t> listen_step(float budget_ms);
    Outcome listen_finish(const std::string& path);

    // Creases.
    Outcome crease_detect();
    Outcome crease_apply();
    Outcome detail_reset();
    void crease_clear();
    Outcome crease_export(const std::string& path);

    // Files.
    Outcome export_wav(const std::string& path);
    Outcome import_wav(const std::string& path, bool analyse);
    Outcome export_mesh(const std::string& path);
    std::string project_save() const;
    Outcome project_load(const std::string& text);

private:
    std::optional<std::string> ensure_rest();
    void replace_mesh(BodyMesh m);
};

// The messages of a successful preview and mesh update.
inline const char* msg_rest_shape_ready() { return "rest shape ready"; }
inline const char* msg_mesh_updated() { return "mesh updated"; }

// The part summaries of model `model`; empty for an index out of range.
std::vector<BodyPartSummary> body_part_indices_copy(const BodyKit& kit, std::uint64_t model);

// Drops the rest shape and the simulation, nothing else.
void body_kit_invalidate(BodyKit& kit);
// The session's joints: the rest shape's figure, else one fitted to the
// model in use, else the parametric figure.
std::vector<BodyJoint> body_humanoid_build(const BodyKit& kit);
// The body parts of the model in use, standing on y = 0, centred on x and
// z and scaled to the height parameter; nothing without a model in use.
std::optional<BodyModelPoints> body_model_points(const BodyKit& kit);

}  // namespace tovu::body
