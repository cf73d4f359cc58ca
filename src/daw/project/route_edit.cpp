/*
 * Checks a requested route against the project's list before appending it.
 */
#include "daw/project/route_edit.h"

namespace tovu::daw {

RouteAdd project_add_route(Project& p, RouteKind kind, std::size_t from, std::size_t to) {
    const std::size_t n = p.tracks.size();
    if (from >= n || to >= n || route_would_cycle(p, from, to)) return {};
    for (std::size_t i = 0; i < p.routes.size(); ++i) {
        const Route& r = p.routes[i];
        // Amount and keys are not compared, so repeating a send gives back the first one's index
        // and leaves its amount unchanged.
        if (r.kind == kind && r.from == from && r.to == to) return {i, false};
    }
    Route r;
    r.kind = kind;
    r.from = from;
    r.to = to;
    r.amount = kind == RouteKind::Send ? 0.5f : 1.0f;
    p.routes.push_back(std::move(r));
    return {p.routes.size() - 1, true};
}

}  // namespace tovu::daw
