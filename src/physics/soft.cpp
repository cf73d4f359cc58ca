/*
 * Moves spring balls by position Verlet: a node's motion is the gap between pos and prev, so
 * kicks, spins and bounces work by editing prev. Each substep integrates the free nodes, then
 * corrects the springs, then pulls the nodes towards the sphere. The vel field is a reading taken
 * at the end of soft_step; the integration does not use it, but the angular velocity does, so that
 * describes the last step and not edits made since.
 */
#include "physics/soft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::physics {

namespace {

// Mean of the finite values among xs(i); (0, 0, 0) when none is.
template <class Get>
Vec3 soft_finite_mean(const std::vector<SoftNode>& nodes, Get get) {
    double sx = 0, sy = 0, sz = 0;
    std::size_t n = 0;
    for (const SoftNode& node : nodes) {
        const Vec3 p = get(node);
        if (!finite(p)) continue;
        sx += p.x;
        sy += p.y;
        sz += p.z;
        ++n;
    }
    if (n == 0) return {};
    const double k = static_cast<double>(n);
    return {static_cast<float>(sx / k), static_cast<float>(sy / k), static_cast<float>(sz / k)};
}

void soft_add_spring(SoftBody& body, std::uint64_t a, std::uint64_t b) {
    const float rest = length(body.nodes[b].pos - body.nodes[a].pos);
    // Refuses springs without a length, such as the one a ring of a single segment would make from
    // a node to itself.
    if (rest > 0) body.springs.push_back({a, b, rest, 0.9f});
}

// Moves each free node part of the way to the point at body.radius from the centroid in its own
// direction. With radius 10 and strength 0.12, a node 12 away is drawn in by 0.24. Since prev is
// untouched, the correction also becomes motion in the next substep.
void soft_shape_pull(SoftBody& body) {
    if (!(body.radius > 0) || !(body.shape_strength > 0) || body.nodes.empty()) return;
    const Vec3 c = soft_centroid(body);
    std::vector<Vec3> k(body.nodes.size());
    double mx = 0, my = 0, mz = 0;
    for (std::size_t i = 0; i < body.nodes.size(); ++i) {
        const Vec3 w = body.nodes[i].pos - c;
        const float rho = length(w);
        // A node almost at the centroid has no usable direction and keeps a zero pull.
        if (rho > 1e-5f) k[i] = (c + w / rho * body.radius - body.nodes[i].pos) * body.shape_strength;
        mx += k[i].x;
        my += k[i].y;
        mz += k[i].z;
    }
    const double n = static_cast<double>(body.nodes.size());
    // Subtracting the mean pull keeps the correction from carrying the whole body along when no
    // node is pinned.
    const Vec3 m{static_cast<float>(mx / n), static_cast<float>(my / n), static_cast<float>(mz / n)};
    for (std::size_t i = 0; i < body.nodes.size(); ++i)
        if (!body.nodes[i].pinned) body.nodes[i].pos = body.nodes[i].pos + (k[i] - m);
}

void soft_substep(SoftBody& body, float h, Vec3 g) {
    const Vec3 accel = g * (h * h);
    for (SoftNode& n : body.nodes) {
        if (n.pinned) continue;
        // The step already taken, pos - prev, is repeated and gravity's share added. prev must be
        // overwritten only after next is computed.
        const Vec3 next = n.pos * 2.0f - n.prev + accel;
        n.prev = n.pos;
        n.pos = next;
    }
    // Springs are solved one after another, each seeing the positions the earlier ones left, so
    // their order affects the result.
    for (const SoftSpring& s : body.springs) {
        SoftNode& a = body.nodes[s.a];
        SoftNode& b = body.nodes[s.b];
        const Vec3 d = b.pos - a.pos;
        const float len = length(d);
        if (!(len >= 1e-6f)) continue;
        // Each end takes half of the correction: rest 1 and length 1.2 move both ends by 0.09,
        // leaving 1.02. If one end is pinned, the other still moves only its half.
        const Vec3 c = d / len * ((len - s.rest) * s.stiffness * 0.5f);
        if (!a.pinned) a.pos = a.pos + c;
        if (!b.pinned) b.pos = b.pos - c;
    }
    soft_shape_pull(body);
}

}  // namespace

Vec3 soft_centroid(const SoftBody& body) {
    return soft_finite_mean(body.nodes, [](const SoftNode& n) { return n.pos; });
}

SoftBody soft_ball(Vec3 c, float r, std::uint32_t rings, std::uint32_t segments) {
    rings = std::clamp<std::uint32_t>(rings, 1, kMaxSoftRings);
    segments = std::min(segments, kMaxSoftSegments);
    SoftBody body;
    body.radius = r;
    // One ring gives just the two poles and no springs.
    const std::uint64_t ring_count = rings - 1;
    body.nodes.reserve(2 + ring_count * segments);
    // Nodes 0 and 1 are the poles at +r and -r in y; the rings follow from index 2, the one
    // nearest node 0 first. ring_node and the pole springs rely on this order. Four rings and 8
    // segments make 2 + 3 * 8 = 26 nodes.
    body.nodes.push_back({c + Vec3{0, r, 0}, {}, {}});
    body.nodes.push_back({c - Vec3{0, r, 0}, {}, {}});
    const float pi = std::numbers::pi_v<float>;
    for (std::uint32_t i = 1; i < rings; ++i) {
        const float phi = static_cast<float>(i) * pi / static_cast<float>(rings);
        for (std::uint32_t k = 0; k < segments; ++k) {
            const float theta = static_cast<float>(k) * 2.0f * pi / static_cast<float>(segments);
            const Vec3 p{r * std::sin(phi) * std::cos(theta), r * std::cos(phi), r * std::sin(phi) * std::sin(theta)};
            body.nodes.push_back({c + p, {}, {}});
        }
    }
    // Equal pos and prev mean the ball starts at rest.
    for (SoftNode& n : body.nodes) n.prev = n.pos;
    const auto ring_node = [&](std::uint64_t ring, std::uint64_t k) { return 2 + ring * segments + k; };
    for (std::uint64_t ring = 0; ring < ring_count; ++ring)
        for (std::uint64_t k = 0; k < segments; ++k) {
            // The modulo closes the ring, joining the last segment to the first.
            soft_add_spring(body, ring_node(ring, k), ring_node(ring, (k + 1) % segments));
            if (ring + 1 < ring_count) soft_add_spring(body, ring_node(ring, k), ring_node(ring + 1, k));
        }
    if (ring_count > 0)
        for (std::uint64_t k = 0; k < segments; ++k) {
            soft_add_spring(body, 0, ring_node(0, k));
            soft_add_spring(body, 1, ring_node(ring_count - 1, k));
        }
    return body;
}

void soft_step(SoftBody& body, float dt, Vec3 gravity, std::uint32_t substeps) {
    substeps = std::max<std::uint32_t>(substeps, 1);
    const float h = dt / static_cast<float>(substeps);
    for (std::uint32_t s = 0; s < substeps; ++s) soft_substep(body, h, gravity);
    Vec3 c = soft_centroid(body);
    if (!finite(c)) c = {};
    for (SoftNode& n : body.nodes) {
        // A broken node returns at the centroid of the finite ones. pos is repaired before prev,
        // because prev may copy it and the node then stands still.
        if (!finite(n.pos)) n.pos = c;
        if (!finite(n.prev)) n.prev = n.pos;
    }
    for (SoftNode& n : body.nodes) {
        const Vec3 d = n.pos - n.prev;
        const float s = length(d);
        // Caps the motion at 1.5 by moving prev closer, so the position stays and only the speed
        // carried into the next step drops.
        if (s > 1.5f) n.prev = n.pos - d / s * 1.5f;
        n.vel = (n.pos - n.prev) * body.damping;
    }
}

void soft_bounce(SoftBody& body, float floor, float restitution) {
    const float e = std::min(std::max(restitution, 0.0f), 0.99f);
    for (SoftNode& n : body.nodes) {
        if (!(n.pos.y > floor)) continue;
        const float v = n.pos.y - n.prev.y;
        n.pos.y = floor;
        // A fall of 1 with e = 0.5 puts prev 0.5 below the floor, so the next move is 0.5 upwards.
        // Falls of 0.12 or less come to rest, which stops endless small bounces.
        n.prev.y = v > 0.12f ? floor + std::min(v, 1.5f) * e : floor;
        // Takes 4% off the sideways motion at each touch.
        n.prev.x += (n.pos.x - n.prev.x) * 0.04f;
        n.prev.z += (n.pos.z - n.prev.z) * 0.04f;
    }
}

void soft_contain(SoftBody& body, Vec3 min, Vec3 max, float bounce) {
    const auto clamp_axis = [bounce](float& pos, float& prev, float lo, float hi) {
        if (pos < lo) {
            const float v = std::fabs(pos - prev);
            pos = lo;
            prev = lo + v * bounce;
        }
        if (pos > hi) {
            const float v = std::fabs(pos - prev);
            pos = hi;
            prev = hi - v * bounce;
        }
    };
    for (SoftNode& n : body.nodes) {
        clamp_axis(n.pos.x, n.prev.x, min.x, max.x);
        clamp_axis(n.pos.y, n.prev.y, min.y, max.y);
        clamp_axis(n.pos.z, n.prev.z, min.z, max.z);
    }
}

// Divides the summed cross products of offset and relative velocity by the summed squared offsets;
// subtracting the mean velocity keeps plain travel from counting as spin. A node 2 from the centre
// moving at 1 across its offset contributes 2 and 4, hence 0.5 radians per step.
Vec3 soft_angular_velocity(const SoftBody& body) {
    if (body.nodes.empty()) return {};
    const Vec3 c = soft_centroid(body);
    const Vec3 v = soft_finite_mean(body.nodes, [](const SoftNode& n) { return n.vel; });
    Vec3 num;
    float den = 0;
    for (const SoftNode& n : body.nodes) {
        const Vec3 w = n.pos - c, u = n.vel - v;
        num = num + cross(w, u);
        den += dot(w, w);
    }
    if (!(den > 1e-6f)) return {};
    const Vec3 omega = num / den;
    return finite(omega) ? omega : Vec3{};
}

float soft_angular_speed(const SoftBody& body) { return length(soft_angular_velocity(body)); }

void soft_spin(SoftBody& body, Vec3 axis, float speed) {
    const float a2 = dot(axis, axis);
    if (a2 < 1e-12f || body.nodes.empty()) return;
    const Vec3 target = axis / std::sqrt(a2) * speed;
    // Closes half the gap to the target per call. The current spin comes from vel, so a second
    // call before the next soft_step adds the same change again.
    const Vec3 delta = (target - soft_angular_velocity(body)) * 0.5f;
    if (length(delta) < 1e-7f) return;
    const Vec3 c = soft_centroid(body);
    if (!finite(c)) return;
    std::vector<Vec3> d(body.nodes.size());
    double mx = 0, my = 0, mz = 0;
    for (std::size_t i = 0; i < body.nodes.size(); ++i) {
        d[i] = cross(delta, body.nodes[i].pos - c);
        mx += d[i].x;
        my += d[i].y;
        mz += d[i].z;
    }
    const double n = static_cast<double>(body.nodes.size());
    const Vec3 m{static_cast<float>(mx / n), static_cast<float>(my / n), static_cast<float>(mz / n)};
    // Shifting prev backwards adds the turning motion without moving the node. Removing the mean
    // keeps a body without pinned nodes from drifting.
    for (std::size_t i = 0; i < body.nodes.size(); ++i)
        if (!body.nodes[i].pinned) body.nodes[i].prev = body.nodes[i].prev - (d[i] - m);
}

void soft_kick(SoftBody& body, Vec3 direction, float strength) {
    const float s = dot(direction, direction);
    if (!(s > 1e-9f) || body.nodes.empty()) return;
    const Vec3 k = direction / std::sqrt(s) * strength;
    for (SoftNode& n : body.nodes)
        if (!n.pinned) n.prev = n.prev - k;
}

// Spread of the node distances from the centroid relative to their mean: 0 for a perfect sphere of
// any size, 1 at most. Distances 9 and 11 give 1 / 10 = 0.1, and a result that is not a number
// counts as fully deformed.
float soft_deform(const SoftBody& body) {
    if (body.nodes.empty()) return 0;
    const Vec3 c = soft_centroid(body);
    std::vector<float> d = soft_node_distances(body, c);
    double mean = 0;
    for (float x : d) mean += x;
    mean /= static_cast<double>(d.size());
    double var = 0;
    for (float x : d) var += (x - mean) * (x - mean);
    const double sigma = std::sqrt(var / static_cast<double>(d.size()));
    const double r = std::min(sigma / std::max(mean, 1e-6), 1.0);
    return std::isnan(r) ? 1.0f : static_cast<float>(r);
}

std::vector<float> soft_node_distances(const SoftBody& body, Vec3 point) {
    std::vector<float> out;
    out.reserve(body.nodes.size());
    for (const SoftNode& n : body.nodes) out.push_back(length(n.pos - point));
    return out;
}

}  // namespace tovu::physics
