/*
 * Keeps objects and regions in plain lists searched from the front; adding does not check for a
 * repeated id.
 */
#include "physics/world.h"

#include <algorithm>

namespace tovu::physics {

World world_new() { return World{}; }

void world_add_object(World& world, WorldObject object) { world.objects.push_back(std::move(object)); }

// The first match, or null. The pointer goes stale once the list grows or shrinks.
const WorldObject* world_find_object(const World& world, std::uint64_t id) {
    for (const WorldObject& o : world.objects)
        if (o.id == id) return &o;
    return nullptr;
}

// Removes every object with this id, duplicates included.
void world_remove_objects(World& world, std::uint64_t id) {
    std::erase_if(world.objects, [id](const WorldObject& o) { return o.id == id; });
}

Mat4 object_matrix(const WorldObject& o) { return mat4_compose(o.translation, o.rotation, o.scale); }

void regions_add(RegionSet& set, WorldRegion region) { set.regions.push_back(std::move(region)); }

// Answers the first region in list order, not the nearest; a distance equal to radius is outside.
std::optional<std::uint64_t> regions_find_near(const RegionSet& set, Vec3 point, float radius) {
    for (const WorldRegion& r : set.regions)
        if (length(r.position - point) < radius) return r.id;
    return std::nullopt;
}

}  // namespace tovu::physics
