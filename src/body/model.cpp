/*
 * Turns mesh files into named triangle-soup parts, then sums up, flattens and places those parts.
 * Loading picks a parser by file extension; each parser returns either a model or an error string,
 * and a model without a single triangle counts as an error. The OBJ path goes line by line through
 * small token helpers, while the TMSH path checks the byte length once and then reads fixed-size
 * records. The fitting step works on a flat point list and the joints together, so both stay in
 * one coordinate space.
 */
#include "body/model.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "body/bytes_le.h"
#include "body/files.h"
#include "body/mesh.h"
#include "body/skeleton.h"
#include "text/text_case.h"

namespace tovu::body {

namespace {

// The returned views point into the line, so its text must outlive them. Carriage return counts as
// a space, so lines ending in CRLF leave no stray character on their last word.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < line.size()) {
        while (i < line.size() && space(line[i])) ++i;
        std::size_t s = i;
        while (i < line.size() && !space(line[i])) ++i;
        if (i > s) out.push_back(line.substr(s, i - s));
    }
    return out;
}

// The parsers add their part even when it stayed empty, so the positions have to be tested; an
// empty parts list would not show the failure.
bool no_triangles(const BodyModel& m) {
    for (const BodyModelPart& p : m.parts)
        if (!p.positions.empty()) return false;
    return true;
}

}  // namespace

// A match anywhere in the lowercased name is enough: "Highlight_01" is a prop because it holds
// "light". The glTF loader uses the result to clear is_body.
bool model_is_prop_name(std::string_view name) {
    static constexpr const char* kWords[] = {"cube",  "rose",   "flower", "circle", "star",  "wing",  "ribbon",
                                             "plane", "ground", "shadow", "arena",  "light", "camera"};
    std::string lower = text::utf8_to_lower(name);
    for (const char* w : kWords)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}

bool obj_face_token_index(std::string_view token, long long& out) {
    std::size_t slash = token.find('/');
    std::string_view t = token.substr(0, slash);
    // from_chars does not accept a leading plus sign, so it is dropped first.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole piece before the slash must be used up: "7/2/5" gives 7, while "7x" is refused.
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// A skipped word closes the gap, so later numbers move up: "a 1 2 3" yields 1, 2, 3.
std::vector<float> text_floats_collect(std::span<const std::string_view> words) {
    std::vector<float> out;
    for (std::string_view w : words) {
        float f;
        auto r = std::from_chars(w.data(), w.data() + w.size(), f);
        if (r.ec == std::errc() && r.ptr == w.data() + w.size()) out.push_back(f);
    }
    return out;
}

std::vector<std::uint64_t> obj_face_indices(std::span<const std::string_view> words, std::uint64_t count) {
    std::vector<std::uint64_t> out;
    for (std::string_view w : words) {
        long long k;
        if (!obj_face_token_index(w, k)) continue;
        // With count 8, 1 gives 0 and -1 gives 7, while -9 wraps to the largest value, which the
        // caller's range test rejects.
        out.push_back(k > 0 ? static_cast<std::uint64_t>(k) - 1 : k < 0 ? count + static_cast<std::uint64_t>(k) : UINT64_MAX);
    }
    return out;
}

// Three little-endian floats take 12 bytes a corner. Nothing is bounds-checked here, so the caller
// must have checked that the record lies within the bytes.
std::array<float, 3> tmesh_read_corner(std::string_view bytes, std::size_t offset, int corner) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset + 12 * corner;
    return {get_f32(p), -get_f32(p + 4), get_f32(p + 8)};
}

std::variant<BodyModel, std::string> body_model_from_obj(std::string_view text, const std::string& path) {
    BodyModel m;
    m.source = path;
    BodyModelPart part;
    part.name = "obj";
    std::vector<float> verts;
    std::size_t pos = 0;
    // The test is <= because a last line without a newline sets pos to size + 1, which is what
    // ends the loop.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        auto w = words(line);
        if (w.empty()) continue;
        std::span<const std::string_view> rest = std::span(w).subspan(1);
        if (w[0] == "v") {
            std::vector<float> xyz = text_floats_collect(rest);
            if (xyz.size() >= 3) verts.insert(verts.end(), xyz.begin(), xyz.begin() + 3);
        } else if (w[0] == "f") {
            // Only vertices read so far count, so negative indices are relative to this point in
            // the file and a face naming a later vertex is dropped.
            std::uint64_t count = verts.size() / 3;
            std::vector<std::uint64_t> idx = obj_face_indices(rest, count);
            // Polygons are cut as a fan around their first corner: indices 0 1 2 3 give triangles
            // 0 1 2 and 0 2 3. An index out of range costs just the triangles that use it.
            for (std::size_t j = 2; j < idx.size(); ++j) {
                std::uint64_t a = idx[0], b = idx[j - 1], c = idx[j];
                if (a >= count || b >= count || c >= count) continue;
                push_triangle_vertices(part.positions, &verts[3 * a], &verts[3 * b], &verts[3 * c]);
            }
        }
    }
    m.parts.push_back(std::move(part));
    if (no_triangles(m)) return path + ": no triangles";
    return m;
}

std::variant<BodyModel, std::string> body_model_from_tmsh(std::string_view b, const std::string& path) {
    if (b.size() < 16 || b.substr(0, 4) != "TMSH") return path + ": not an TMSH file";
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
    // The count is widened to 64 bits so that 39 * n below cannot overflow, even for the largest
    // 32-bit count.
    std::uint64_t n = get_u32(p + 12);
    if (b.size() < 16 + 39 * n) return path + ": truncated";
    BodyModel m;
    m.source = path;
    BodyModelPart part;
    part.name = "body";
    part.positions.reserve(9 * n);
    for (std::uint64_t t = 0; t < n; ++t) {
        for (int c = 0; c < 3; ++c) {
            // A record is 39 bytes long, of which the three corners take the first 36; the last
            // three are not read.
            std::array<float, 3> xyz = tmesh_read_corner(b, 16 + 39 * t, c);
            part.positions.insert(part.positions.end(), xyz.begin(), xyz.end());
        }
    }
    m.parts.push_back(std::move(part));
    if (no_triangles(m)) return path + ": no triangles";
    return m;
}

std::vector<float> body_model_body_soup(const BodyModel& m) {
    std::vector<float> out;
    for (const BodyModelPart& p : m.parts)
        if (p.is_body) out.insert(out.end(), p.positions.begin(), p.positions.end());
    return out;
}

// Division happens per part, so leftover floats of two parts never add up to an extra triangle.
std::size_t body_model_body_triangles(const BodyModel& m) {
    std::size_t n = 0;
    for (const BodyModelPart& p : m.parts)
        if (p.is_body) n += p.positions.size() / 9;
    return n;
}

float body_model_fit(std::vector<float>& positions, std::vector<BodyModelJoint>& joints, bool to_height, float height) {
    Vec3 lo, hi;
    // Without usable bounds neither points nor joints are touched, and the scale is reported as 1.
    if (positions.empty() || !points_bounds(positions, lo, hi)) return 1;
    // The lower limit keeps a flat model from dividing by zero. For y from 2 to 4 and height 1.7,
    // s is 0.85 and the y offset -1.7, so the top lands at 3.4 - 1.7 = 1.7.
    float s = to_height ? height / std::max(hi[1] - lo[1], 1e-6f) : 1.0f;
    const float offset[3] = {-s * (lo[0] + hi[0]) / 2, -s * lo[1], -s * (lo[2] + hi[2]) / 2};
    mesh_transform(positions, s, offset);
    for (BodyModelJoint& j : joints)
        for (int a = 0; a < 3; ++a) j.position[a] = j.position[a] * s + offset[a];
    return s;
}

BodyPartSummary body_part_summary(const BodyModelPart& p) { return {p.name, p.positions.size() / 9, p.is_body}; }

std::vector<BodyPartSummary> body_part_summaries(const std::vector<BodyModelPart>& parts) {
    std::vector<BodyPartSummary> out;
    out.reserve(parts.size());
    for (const BodyModelPart& p : parts) out.push_back(body_part_summary(p));
    return out;
}

std::vector<bool> body_part_flags(const std::vector<BodyModelPart>& parts) {
    std::vector<bool> out;
    out.reserve(parts.size());
    for (const BodyModelPart& p : parts) out.push_back(p.is_body);
    return out;
}

// Defined in model_gltf.cpp and absent from the header, hence declared here for the loader.
std::variant<BodyModel, std::string> body_model_gltf(const std::string& path);

std::variant<BodyModel, std::string> body_model_load_file(const std::string& path) {
    // The lowercased copy serves the extension tests alone; files are opened by the path as given,
    // since file names can be case-sensitive.
    std::string lower = text::utf8_to_lower(path);
    auto ends = [&](std::string_view e) { return lower.size() >= e.size() && lower.ends_with(e); };
    if (path.size() < 4 || !(ends(".glb") || ends(".gltf") || ends(".tmesh") || ends(".obj")))
        return "unsupported mesh format: " + path;
    if (ends(".glb") || ends(".gltf")) return body_model_gltf(path);
    std::string bytes;
    if (auto err = read_whole_file(path, bytes)) return *err;
    if (ends(".tmesh")) return body_model_from_tmsh(bytes, path);
    return body_model_from_obj(bytes, path);
}

}  // namespace tovu::body
