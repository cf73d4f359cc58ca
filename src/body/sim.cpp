/*
 * Couples an acoustic wave simulation around a body to a membrane that the sound deforms.
 * body_rest_shape_build makes the fine distance grid, body_wave_grid_setup samples it down to the
 * wave grid and fills a BodySim, and body_sim_advance is called until all steps are done. Each
 * round runs waves, turns pressure into a normalised drive and moves the membrane. The slice and
 * surface functions only read the current state for display or sampling.
 */
#include "body/sim.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "body/sdf.h"

namespace tovu::body {

// The clock's starting point is arbitrary, so only differences between two readings mean anything.
double monotonic_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A given soup supplies both the surface and the bounds a skeleton is fitted to; a null soup
// builds the figure from parameters and takes the bounds from its capsules.
std::variant<BodyRestShape, std::string> body_rest_shape_build(const ParamMap& p, const std::vector<float>* soup) {
    float sr = body_param_f32(p, "sr"), c_air = body_param_f32(p, "c_air"), c_body = body_param_f32(p, "c_body");
    std::uint64_t up = std::max<std::uint64_t>(body_param_count(p, "up"), 1);
    BodyRestShape rest;
    Vec3 lo, hi;
    if (soup) {
        if (soup->size() < 9) return std::string("body has no triangles");
        points_bounds(*soup, lo, hi);
        rest.skeleton = body_humanoid_fit(lo, hi);
    } else {
        rest.skeleton = body_humanoid_figure(body_param_f32(p, "height"), body_param_f32(p, "build"),
                                             body_param_f32(p, "arm_span"), body_param_f32(p, "head_scale"));
        lo = {INFINITY, INFINITY, INFINITY};
        hi = {-INFINITY, -INFINITY, -INFINITY};
        for (const BodyCapsule& c : rest.skeleton.prims) {
            float r = std::max(c.ra, c.rb);
            const float s[3] = {c.sx, c.sy, c.sz};
            for (int a = 0; a < 3; ++a) {
                // Scales below 1 don't shrink the box, so it may be larger than a flattened
                // capsule but doesn't cut into it.
                float e = r * std::max(s[a], 1.0f);
                lo[a] = std::min(lo[a], std::min(c.a[a], c.b[a]) - e);
                hi[a] = std::max(hi[a], std::max(c.a[a], c.b[a]) + e);
            }
        }
    }
    // A is the wave grid's spacing, set to 90% of the 3D stability limit for the faster of air and
    // body. The distance grid divides it by `up`: with 343 m/s, 16000 Hz, c_body at most 1 and up
    // = 2, A is about 0.041 and W about 0.021.
    float A = std::max(c_body, 1.0f) * c_air * std::sqrt(3.0f) / (0.9f * sr);
    float W = A / static_cast<float>(up);
    // The margin parameter counts wave-grid cells, hence the factor `up` for fine ones.
    std::uint64_t m = body_param_count(p, "margin") * up;
    float L = static_cast<float>(m) * W;
    GridGeometry g;
    g.cell = W;
    std::uint64_t n[3];
    for (int a = 0; a < 3; ++a) {
        g.origin[a] = lo[a] - L;
        float k = std::ceil((hi[a] + L - g.origin[a]) / W);
        std::uint64_t cells = k > 0 ? static_cast<std::uint64_t>(std::min(k, 1e12f)) : 0;
        // Rounds the cells up to a multiple of `up`, so the wave grid's last point falls exactly
        // on the last fine point. With 101 cells and up = 4 this gives 105 points, which
        // body_wave_grid_setup reduces to 104 / 4 + 1 = 27.
        n[a] = up * ((cells + up - 1) / up) + 1;
    }
    g.nx = n[0];
    g.ny = n[1];
    g.nz = n[2];
    bool too_large = n[0] > kRestGridLimit || n[1] > kRestGridLimit || n[2] > kRestGridLimit ||
                     n[0] * n[1] > kRestGridLimit || n[0] * n[1] * n[2] > kRestGridLimit;
    if (too_large)
        return "grid of " + std::to_string(n[0]) + "x" + std::to_string(n[1]) + "x" + std::to_string(n[2]) +
               " cells is too large; lower sr or margin";
    rest.geometry = g;
    if (soup) rest.sdf = mesh_to_sdf_grid(*soup, g, std::max<std::uint64_t>(body_param_count(p, "seal"), 1));
    else rest.sdf = skeleton_distance_grid(rest.skeleton, g);
    rest.up = up;
    rest.dt = 1.0f / sr;
    return rest;
}

// Takes every up-th distance sample instead of recomputing the shape, so both grids describe the
// same surface and share an origin.
std::variant<BodySim, std::string> body_wave_grid_setup(const ParamMap& p, const std::vector<BodySource>& sources,
                                                       const BodyRestShape& rest) {
    if (sources.empty()) return std::string("add at least one acoustic source");
    const GridGeometry& fine = rest.geometry;
    std::uint64_t s = std::max<std::uint64_t>(rest.up, 1);
    GridGeometry ag;
    ag.nx = (fine.nx - 1) / s + 1;
    ag.ny = (fine.ny - 1) / s + 1;
    ag.nz = (fine.nz - 1) / s + 1;
    for (int a = 0; a < 3; ++a) ag.origin[a] = fine.origin[a];
    ag.cell = static_cast<float>(s) * fine.cell;
    BodySim sim;
    std::vector<std::uint8_t> mask(ag.points(), 0);
    for (std::uint64_t z = 0; z < ag.nz; ++z)
        for (std::uint64_t y = 0; y < ag.ny; ++y)
            for (std::uint64_t x = 0; x < ag.nx; ++x) {
                std::uint64_t i = x + ag.nx * (y + ag.ny * z);
                // Coarse point (x, y, z) is fine point (s x, s y, s z), within bounds because each
                // fine size minus one is a multiple of s.
                float d = rest.sdf[s * x + fine.nx * (s * y + fine.ny * s * z)];
                mask[i] = d < 0;
                // Collects points on both sides of the surface within three coarse cells; their
                // loudness later normalises the drive.
                if (std::fabs(d) < 3 * ag.cell) sim.surface_cells.push_back(static_cast<std::uint32_t>(i));
            }
    if (sim.surface_cells.empty()) return std::string("body surface not found on the wave grid");
    Vec3 head{0, 0, 0};
    // Without a joint named "head" the first joint is used, and without joints the origin.
    if (auto j = skeleton_find_joint(rest.skeleton, "head")) head = rest.skeleton.joints[*j].position;
    else if (!rest.skeleton.joints.empty()) head = rest.skeleton.joints[0].position;
    float sep = body_param_f32(p, "mic_sep"), dist = body_param_f32(p, "mic_dist");
    float sponge = static_cast<float>(body_param_count(p, "sponge"));
    std::vector<std::array<float, 3>> mics = {{head[0] + sep / 2, head[1], head[2] + dist},
                                              {head[0] - sep / 2, head[1], head[2] + dist}};
    const std::uint64_t an[3] = {ag.nx, ag.ny, ag.nz};
    std::array<float, 3> box_lo, box_hi;
    for (int a = 0; a < 3; ++a) {
        // Keeps the microphones at least one cell further in than the sponge layer, however large
        // the requested distance.
        box_lo[a] = ag.origin[a] + (sponge + 1) * ag.cell;
        box_hi[a] = ag.origin[a] + static_cast<float>(an[a] - 1) * ag.cell - (sponge + 1) * ag.cell;
    }
    for (auto& mic : mics) mic = clamp_point_to_box(mic, box_lo, box_hi);
    WaveMedium med;
    med.sponge = body_param_count(p, "sponge");
    med.c_air = body_param_f32(p, "c_air");
    med.c_body = body_param_f32(p, "c_body");
    med.rho_body = body_param_f32(p, "rho_body");
    med.damping = body_param_f32(p, "damping");
    // The spacing was derived from this time step, so the stored value is used to keep the pair
    // matched.
    med.dt = rest.dt;
    med.drive_tau = body_param_f32(p, "drive_tau");
    sim.grid = wave_grid_new(ag, mask, med, sources, mics);
    sim.total_steps = std::max<std::uint64_t>(body_param_count(p, "steps"), 1);
    sim.mem_every = std::max<std::uint64_t>(body_param_count(p, "mem_every"), 1);
    // Rounds up because a shorter last round still updates the membrane: 1000 steps with an update
    // every 300 make 4 updates, which share mem_time equally.
    std::uint64_t updates = (sim.total_steps + sim.mem_every - 1) / sim.mem_every;
    sim.mem_dt = body_param_f32(p, "mem_time") / static_cast<float>(updates);
    // The membrane lives on the fine grid while the drive is sized for the wave grid, so
    // membrane_advance is also given the coarse geometry.
    sim.membrane = membrane_new(fine, rest.sdf);
    sim.drive.assign(ag.points(), 0.0f);
    sim.acoustic_geometry = ag;
    sim.mp = {body_param_f32(p, "tension"),   body_param_f32(p, "coupling"), body_param_f32(p, "threshold"),
              body_param_f32(p, "stiffness"), body_param_f32(p, "relief"),   body_param_f32(p, "band")};
    sim.reinit_every = std::max<std::uint64_t>(body_param_count(p, "reinit_every"), 1);
    sim.reinit_band = body_param_f32(p, "band");
    sim.drive_energy = body_param_get(p, "drive_mode") >= 0.5;
    return sim;
}

// Works in whole rounds and checks the clock after each, so a call makes progress even on a zero
// budget. Once all steps are done, further calls change nothing.
void body_sim_advance(BodySim& s, float budget_ms) {
    double start = monotonic_ms();
    for (;;) {
        // The inner minimum stops the unsigned subtraction from wrapping if the step count has
        // passed the total.
        std::uint64_t n = std::min(s.mem_every, s.total_steps - std::min(s.grid.step, s.total_steps));
        if (n == 0) return;
        wave_grid_step(s.grid, n);
        std::size_t np = std::min(s.drive.size(), s.grid.pressure.size());
        float cells = static_cast<float>(std::max<std::size_t>(s.surface_cells.size(), 1));
        // Energy mode drives only where the averaged squared pressure exceeds the surface mean E.
        // A cell at 3E gets 2 tanh(1), about 1.52; one at or below E gets 0, as does every cell
        // when the field is silent.
        if (s.drive_energy) {
            float E = 0;
            for (std::uint32_t c : s.surface_cells) E += s.grid.pressure_sq_avg[c];
            E /= cells;
            for (std::size_t i = 0; i < np; ++i)
                s.drive[i] = E > 1e-30f ? 2 * std::tanh(0.5f * std::max(s.grid.pressure_sq_avg[i] / E - 1, 0.0f)) : 0.0f;
        } else {
            float R = 0;
            for (std::uint32_t c : s.surface_cells) R += s.grid.pressure[c] * s.grid.pressure[c];
            R = std::sqrt(R / cells);
            float k = R > 1e-30f ? 1 / R : 0;
            for (std::size_t i = 0; i < np; ++i) s.drive[i] = 2 * std::tanh(0.5f * k * s.grid.pressure[i]);
        }
        membrane_advance(s.membrane, s.mp, s.mem_dt, s.acoustic_geometry, s.drive);
        ++s.membrane_updates;
        if (s.membrane_updates % s.reinit_every == 0) membrane_reinit(s.membrane, 3, s.reinit_band);
        // The last round adds a final reinitialisation, even if the periodic one has just run.
        if (s.grid.step >= s.total_steps) {
            membrane_reinit(s.membrane, 6, s.reinit_band);
            return;
        }
        if (monotonic_ms() - start >= budget_ms) return;
    }
}

GridSlice body_sim_slice(const BodySim& s, std::uint64_t axis, float t) {
    const GridGeometry& g = s.grid.geometry;
    // clamp would let NaN through, and converting that to an integer is undefined.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (axis > 2) axis = 2;
    const std::uint64_t n[3] = {g.nx, g.ny, g.nz};
    // Maps t to the nearest plane: 105 planes and t = 0.5 give plane 52.
    std::uint64_t plane = std::min<std::uint64_t>(n[axis] - 1, static_cast<std::uint64_t>(std::round(t * static_cast<float>(n[axis] - 1))));
    const auto& P = s.grid.pressure;
    if (axis == 0) return grid_slice_at_x(g.nx, g.ny, g.nz, P, plane);
    if (axis == 1) return grid_slice_at_y(g.nx, g.ny, g.nz, P, plane);
    return grid_slice_at_z(g.nx, g.ny, g.nz, P, plane);
}

// Divides the field by its own surface average, so a value of 1 means typical loudness near the
// body, whatever the source strength.
std::vector<float> body_sim_surface_field(const BodySim& s, const std::vector<float>& points, bool energy) {
    const std::vector<float>& f = energy ? s.grid.pressure_sq_avg : s.grid.pressure;
    float cells = static_cast<float>(std::max<std::size_t>(s.surface_cells.size(), 1));
    float norm = 0;
    // The energy field already holds squares, so it is averaged as it stands, while pressure is
    // squared here and rooted below.
    for (std::uint32_t c : s.surface_cells) norm += energy ? f[c] : f[c] * f[c];
    norm = energy ? norm / cells : std::sqrt(norm / cells);
    // A silent field gets scale 0 rather than a division by almost zero.
    float scale = norm > 1e-30f ? 1 / norm : 0;
    return grid_field_at_points(points, s.grid.geometry, f, scale);
}

}  // namespace tovu::body
