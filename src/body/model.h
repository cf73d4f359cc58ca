// Models a body can be shaped from: named triangle-soup parts in world
// space (body or prop) and rig joints, read from glTF/GLB, OBJ or TMSH.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::body {

struct BodyModelPart {
    std::string name;
    std::vector<float> positions;  // nine per triangle
    bool is_body = true;
};
struct BodyModelJoint {
    std::string name;
    std::array<float, 3> position{};
};
struct BodyModel {
    std::string source;
    std::vector<BodyModelPart> parts;
    std::vector<BodyModelJoint> joints;
};

// The body parts of a model prepared for the body: nine floats a triangle.
using BodyModelPoints = std::vector<float>;

std::variant<BodyModel, std::string> body_model_load_file(const std::string& path);
// Parsers of file bytes (the path only names the file in messages).
std::variant<BodyModel, std::string> body_model_from_obj(std::string_view text, const std::string& path);
std::variant<BodyModel, std::string> body_model_from_tmsh(std::string_view bytes, const std::string& path);
bool model_is_prop_name(std::string_view name);
// Rig joints: names beginning "J_Bip" (that case) or holding "bip01" (any case).
bool is_rig_joint_name(std::string_view name);
// The signed vertex number before the first slash, or nothing.
bool obj_face_token_index(std::string_view token, long long& out);
// The words that read as decimal f32, in order; others skipped.
std::vector<float> text_floats_collect(std::span<const std::string_view> words);
// Zero-based vertex numbers of a face line's words: k > 0 gives k - 1, k < 0
// gives count + k, both wrapped to unsigned (0 and indices before the first
// vertex wrap to numbers no vertex has); words that do not parse are skipped.
std::vector<std::uint64_t> obj_face_indices(std::span<const std::string_view> words, std::uint64_t count);
// Corner 0..2 of the TMSH triangle record at `offset`, as (x, -y, z).
std::array<float, 3> tmesh_read_corner(std::string_view bytes, std::size_t offset, int corner);
std::vector<float> body_model_body_soup(const BodyModel& m);
std::size_t body_model_body_triangles(const BodyModel& m);
// Centres the points on x and z with their lowest point at y = 0, scaled to
// `height` when asked, and moves the joints the same way; the scale applied.
float body_model_fit(std::vector<float>& positions, std::vector<BodyModelJoint>& joints, bool to_height, float height);

// What queries report of a part: a partial trailing triangle does not count.
struct BodyPartSummary {
    std::string name;
    std::size_t triangles = 0;
    bool is_body = true;
};
BodyPartSummary body_part_summary(const BodyModelPart& p);
std::vector<BodyPartSummary> body_part_summaries(const std::vector<BodyModelPart>& parts);
// The is_body flag of each part, in order.
std::vector<bool> body_part_flags(const std::vector<BodyModelPart>& parts);

}  // namespace tovu::body
