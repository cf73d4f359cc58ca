/*
 * Writes a mesh as Wavefront OBJ text or binary STL, and computes skinning weights that tie
 * vertices to a skeleton. OBJ keeps shared vertices and adds the attributes that match the vertex
 * count, while STL repeats the corners and derives one flat normal per triangle. For skinning,
 * each vertex is measured against the bone segments and the nearest distinct joints share its
 * weight.
 */
#include "body/mesh_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tovu::body {

namespace {

// NaN and infinity are spelled out here because the text printf gives for NaN varies between C
// libraries.
void obj_number(std::string& out, float v, int digits) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(v));
    // At six decimals the longest float needs 47 characters: sign, 39 digits, point and decimals.
    // The second, larger buffer serves only higher digit counts.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
    } else {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), "%.*f", digits, static_cast<double>(v));
        big.pop_back();
        out += big;
    }
}

}  // namespace

Bytes mesh_obj_write(const BodyMesh& m) {
    std::string out;
    out.reserve(std::max<std::size_t>(19, m.positions.size() * 24));
    out += "# tovu-body\no body\n";
    std::size_t nv = m.vertex_count();
    // Attributes are written only when there is one per vertex, because the faces below reuse the
    // position's index for them.
    bool uv = nv >= 1 && m.uvs.size() / 2 == nv;
    bool nrm = nv >= 1 && m.normals.size() == m.positions.size();
    for (std::size_t v = 0; v < nv; ++v) {
        out += "v";
        for (int a = 0; a < 3; ++a) out += ' ', obj_number(out, m.positions[3 * v + a], 6);
        out += '\n';
    }
    if (uv)
        for (std::size_t v = 0; v < nv; ++v) {
            out += "vt";
            for (int a = 0; a < 2; ++a) out += ' ', obj_number(out, m.uvs[2 * v + a], 6);
            out += '\n';
        }
    if (nrm)
        for (std::size_t v = 0; v < nv; ++v) {
            out += "vn";
            for (int a = 0; a < 3; ++a) out += ' ', obj_number(out, m.normals[3 * v + a], 5);
            out += '\n';
        }
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        out += 'f';
        for (int k = 0; k < 3; ++k) {
            // OBJ counts from 1. Widening before the addition keeps the largest 32-bit index from
            // wrapping to 0. Index 0 is written as 1/1/1, 1/1, 1//1 or 1, depending on the
            // attributes present.
            std::string i = std::to_string(std::uint64_t{m.indices[t + k]} + 1);
            out += ' ';
            out += i;
            if (uv && nrm) out += "/" + i + "/" + i;
            else if (uv) out += "/" + i;
            else if (nrm) out += "//" + i;
        }
        out += '\n';
    }
    return Bytes(out.begin(), out.end());
}

Bytes mesh_stl_write(const BodyMesh& m) {
    Bytes out;
    std::size_t nt = m.triangle_count();
    // An 80-byte header and a 4-byte count precede 50 bytes per triangle: 12 for the normal, 36
    // for the corners, 2 for the attribute field. Two triangles take 184 bytes.
    out.reserve(84 + nt * 50);
    const char head[] = "tovu-body";
    // Nine characters leave out the terminator; the resize then pads the header with zeros.
    out.insert(out.end(), head, head + 9);
    out.resize(80, 0);
    put_u32(out, static_cast<std::uint32_t>(nt));
    const float* P = m.positions.data();
    std::size_t nv = m.vertex_count();
    for (std::size_t t = 0; t < nt; ++t) {
        std::uint32_t a = m.indices[3 * t], b = m.indices[3 * t + 1], c = m.indices[3 * t + 2];
        if (a >= nv || b >= nv || c >= nv) a = b = c = 0;  // never in a kept mesh
        float ux = P[3 * b] - P[3 * a], uy = P[3 * b + 1] - P[3 * a + 1], uz = P[3 * b + 2] - P[3 * a + 2];
        float vx = P[3 * c] - P[3 * a], vy = P[3 * c + 1] - P[3 * a + 1], vz = P[3 * c + 2] - P[3 * a + 2];
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        // The floor on the length gives a zero-area triangle the normal 0, 0, 0 instead of NaN.
        float len = std::max(std::sqrt(nx * nx + ny * ny + nz * nz), 1e-20f);
        put_f32(out, nx / len);
        put_f32(out, ny / len);
        put_f32(out, nz / len);
        for (std::uint32_t k : {a, b, c})
            for (int ax = 0; ax < 3; ++ax) put_f32(out, P[3 * k + ax]);
        put_u16(out, 0);
    }
    return out;
}

// Projects p onto the line and clamps to the segment. With s = (0, 0, 0), e = (2, 0, 0) and p =
// (3, 1, 0), t is 6 / 4 = 1.5, clamped to 1, and the distance is sqrt(2). L is the squared length;
// when it is almost zero the distance is taken to s.
float segment_point_distance(const Vec3& p, const Vec3& s, const Vec3& e) {
    float d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    float L = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float t = 0;
    if (L > 1e-12f) t = std::clamp(((p[0] - s[0]) * d[0] + (p[1] - s[1]) * d[1] + (p[2] - s[2]) * d[2]) / L, 0.0f, 1.0f);
    float x = p[0] - (s[0] + t * d[0]), y = p[1] - (s[1] + t * d[1]), z = p[2] - (s[2] + t * d[2]);
    return std::sqrt(x * x + y * y + z * z);
}

SkinWeights mesh_skin_weights(const BodySkeleton& s, const std::vector<float>& pos) {
    const std::vector<BoneSegment> bones = bone_segments(s.joints);
    SkinWeights out;
    std::size_t nv = pos.size() / 3;
    out.joints.reserve(nv);
    out.weights.reserve(nv);
    std::vector<std::pair<float, std::size_t>> d(bones.size());
    for (std::size_t v = 0; v < nv; ++v) {
        Vec3 p{pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]};
        for (std::size_t b = 0; b < bones.size(); ++b) d[b] = {segment_point_distance(p, bones[b].a, bones[b].b), static_cast<std::size_t>(bones[b].parent)};
        // Stable sorting lets the earlier bone win a tie, so results repeat. Ranking NaN last
        // keeps the comparison a valid ordering, which the sort requires.
        std::stable_sort(d.begin(), d.end(), [](const auto& x, const auto& y) {
            // total order of floats: NaN last
            if (std::isnan(x.first)) return false;
            if (std::isnan(y.first)) return true;
            return x.first < y.first;
        });
        std::size_t chosen[4] = {0, 0, 0, 0};
        float raw[4] = {0, 0, 0, 0};
        int n = 0;
        for (const auto& [dist, joint] : d) {
            if (n == 4) break;
            bool dup = false;
            // Several bones can share a parent joint. Only the nearest of them counts, so one
            // joint cannot fill two of the four slots.
            for (int k = 0; k < n; ++k) dup |= chosen[k] == joint;
            if (dup) continue;
            chosen[n] = joint;
            float d2 = dist * dist;
            // The weight falls with the fourth power of distance: 0.1 and 0.2 give about 9901 and
            // 625, or 0.94 and 0.06 once normalised. The 1e-6 keeps a vertex lying on a bone
            // finite.
            raw[n] = 1.0f / (d2 * d2 + 1e-6f);
            ++n;
        }
        float sum = raw[0] + raw[1] + raw[2] + raw[3];
        std::array<float, 4> w{};
        // Without bones the sum is 0 and joint 0 takes the full weight. Unused slots name joint 0
        // with weight 0.
        for (int k = 0; k < 4; ++k) w[k] = sum > 0 ? raw[k] / sum : (k == 0 ? 1.0f : 0.0f);
        // Four joint numbers share one word, nearest in the lowest byte, so each must be below
        // 256. Joints 3 and 1 alone give 0x00000103.
        out.joints.push_back(static_cast<std::uint32_t>(chosen[0] & 0xFF) | static_cast<std::uint32_t>(chosen[1] & 0xFF) << 8 |
                             static_cast<std::uint32_t>(chosen[2] & 0xFF) << 16 |
                             static_cast<std::uint32_t>(chosen[3] & 0xFF) << 24);
        out.weights.push_back(w);
    }
    return out;
}

}  // namespace tovu::body
