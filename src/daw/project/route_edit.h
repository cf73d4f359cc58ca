// Adding a route between two tracks: never a duplicate of an existing
// route, never one that closes a loop.
#pragma once

#include <cstddef>
#include <optional>

#include "daw/project/model.h"

namespace tovu::daw {

struct RouteAdd {
    std::optional<std::size_t> index;  // nothing: refused
    bool added = false;                // false also when an equal route was found
};

// Refuses tracks out of range and routes that would lead a track back to
// itself; answers an equal route's index without adding. A new route gets
// amount 0.5 for a send, 1 for the other kinds, and no keys.
RouteAdd project_add_route(Project& p, RouteKind kind, std::size_t from, std::size_t to);

}  // namespace tovu::daw
