/*
 * Finds places on the walls of a mesh by taking at most one spot from each triangle.
 * find_wall_spots runs the chosen parts through walk_wall_part, which filters triangles by slope,
 * height and distance to earlier spots. The list of taken positions is shared by all parts, so
 * spacing also holds between parts and the result depends on triangle order.
 */
#include "game/wall_spots.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovu::game {
namespace {

using WallPoint = std::array<float, 3>;

WallPoint wall_normal(const WallPoint& a, const WallPoint& b, const WallPoint& c) {
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    WallPoint n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area gets a vertical normal, which the slope test in walk_wall_part then
    // rejects.
    if (!(len > 1e-9f)) return {0, -1, 0};
    return {n[0] / len, n[1] / len, n[2] / len};
}

void walk_wall_part(const MeshPart& part, float spacing, float drop, std::vector<WallPoint>& taken,
                    std::vector<float>& out) {
    for (const auto& tri : part.triangles) {
        const WallPoint& a = part.positions[tri[0]];
        const WallPoint& b = part.positions[tri[1]];
        const WallPoint& c = part.positions[tri[2]];
        WallPoint n = wall_normal(a, b, c);
        // Keeps faces within about 17 degrees of vertical; the negated form also drops NaN.
        if (!(std::fabs(n[1]) <= 0.3f)) continue;
        if (tri[0] < part.normals.size()) {
            const WallPoint& vn = part.normals[tri[0]];
            // Winding may point either way, so the first corner's vertex normal decides the side.
            if (n[0] * vn[0] + n[1] * vn[1] + n[2] * vn[2] < 0) n = {-n[0], -n[1], -n[2]};
        }
        const float top = std::max({a[1], b[1], c[1]}), bottom = std::min({a[1], b[1], c[1]});
        // With a drop of 2 the face must be 2.4 tall, leaving the spot 0.4 above its bottom edge.
        if (!(top - bottom >= 1.2f * drop)) continue;
        const WallPoint p{(a[0] + b[0] + c[0]) / 3, top - drop, (a[2] + b[2] + c[2]) / 3};
        const bool crowded = std::any_of(taken.begin(), taken.end(), [&](const WallPoint& q) {
            // Crowding needs both a short horizontal distance and a short height difference.
            return (q[2] - p[2]) * (q[2] - p[2]) + (q[0] - p[0]) * (q[0] - p[0]) < spacing * spacing &&
                   std::fabs(q[1] - p[1]) < spacing;
        });
        if (crowded) continue;
        taken.push_back(p);
        out.insert(out.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
    }
}

}  // namespace

std::vector<float> find_wall_spots(const GameMesh& mesh, std::int64_t part, float spacing, float drop) {
    // The negated test also turns a NaN spacing into 1.
    if (!(spacing >= 1)) spacing = 1;
    std::vector<WallPoint> taken;
    std::vector<float> out;
    for (std::size_t i = 0; i < mesh.parts.size(); ++i)
        if (part < 0 || static_cast<std::uint64_t>(part) == i) walk_wall_part(mesh.parts[i], spacing, drop, taken, out);
    return out;
}

}  // namespace tovu::game
