// The terrain built-ins: a patch of the fixed landscape is computed on the
// interpreter's terrain workers while the program keeps drawing, and polled
// once a frame until it is ready; every poll of a finished patch answers it.
#include "game/game_state.h"
#include "game/terrain_jobs.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/display.h"
#include "runtime/handle_id.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

game::GameState& game_state_of(Interpreter& in);

namespace {

game::TerrainJobs& terrain_jobs_of(Interpreter& in) {
    game::GameState& g = game_state_of(in);
    if (!g.terrain) g.terrain = std::make_unique<game::TerrainJobs>();
    return *g.terrain;
}

Value terrain_numbers(const std::vector<double>& xs) {
    std::vector<Value> out;
    out.reserve(xs.size());
    for (double x : xs) out.push_back(Value::number(x));
    return Value::list(std::move(out));
}

}  // namespace

BuiltinResult builtin_terrain_grid_start(Interpreter& in, Args& args) {
    static constexpr double kDefaults[] = {0.0, 0.0, 1.35, 36.0};
    double v[4];
    for (std::size_t k = 0; k < 4; ++k) {
        auto n = arg_number(args, k, kDefaults[k]);
        if (!n) return n.take_flow();
        v[k] = n.value();
    }
    // A patch that cannot be computed is an error of the call, never an id
    // that no poll would ever answer (which reads as a job still running).
    std::string id = new_handle_id();
    switch (terrain_jobs_of(in).start(id, v[0], v[1], v[2], v[3])) {
    case game::TerrainJobs::Start::Queued: break;
    case game::TerrainJobs::Start::TooLarge:
        return BuiltinResult(Flow::runtime("terrain_grid_start: a patch of step " + number_display(v[2]) +
                                           " and radius " + number_display(v[3]) + " needs more than " +
                                           std::to_string(game::kTerrainMaxSide) + " samples a side"));
    case game::TerrainJobs::Start::NoWorker:
        return BuiltinResult(Flow::runtime("terrain_grid_start: no thread could be started to compute the patch"));
    }
    return Value::str(std::move(id));
}

BuiltinResult builtin_terrain_grid_poll(Interpreter& in, Args& args) {
    const std::string id = arg_text(args, 0);
    // Without jobs there is nothing to poll: no workers are started for it.
    const game::GameState& g = game_state_of(in);
    if (!g.terrain) return Value::list(std::vector<Value>{});
    std::optional<game::TerrainGrid> grid = g.terrain->poll(id);
    if (!grid) return Value::list(std::vector<Value>{});
    return Value::list(std::vector<Value>{Value::number(grid->center_x), Value::number(grid->center_z),
                                          terrain_numbers(grid->heights), terrain_numbers(grid->slope_x),
                                          terrain_numbers(grid->slope_y), terrain_numbers(grid->slope_z)});
}

}  // namespace tovu::runtime
