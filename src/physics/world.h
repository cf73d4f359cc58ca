// Plain records describing a game world as data: objects with an id, a
// transform and text properties, regions that group objects around a
// position, and the world that holds them with its environment preset.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

struct WorldObject {
    Quat rotation;
    std::map<std::string, std::string> properties;
    std::uint64_t id = 0;
    std::string name;
    Vec3 translation;
    Vec3 scale{1, 1, 1};
    std::uint32_t flags = 0;  // free for the caller; nothing here reads it
};

// A region's outline: a list of (x, z) points, or one of the kinds without
// data (none, a circle around the position, the whole world).
struct OutlineNone {};
struct OutlineCircle {};
struct OutlineWorld {};
using RegionOutline = std::variant<OutlineNone, std::vector<std::array<float, 2>>, OutlineCircle, OutlineWorld>;

struct WorldRegion {
    std::string name;
    std::vector<WorldObject> objects;
    RegionOutline outline;
    std::uint64_t id = 0;
    Vec3 position;
    std::uint64_t owner = 0;   // free for the caller
    std::uint32_t flags = 0;   // free for the caller
};

struct World {
    std::string name = "New World";
    std::vector<WorldObject> objects;
    std::string environment = "cell_day";
    // Settings for the caller: spawn point (x, z), bounds minimum and the
    // optional bounds maximum, time scale and weather.
    std::array<float, 2> spawn{0, 0}, bounds_min{0, 0};
    std::optional<std::array<float, 2>> bounds_max;
    float time_scale = 0, weather = 0;
    bool enabled = true;
};

struct RegionSet {
    std::vector<WorldRegion> regions;
    std::string name;
};

World world_new();
void world_add_object(World& world, WorldObject object);
const WorldObject* world_find_object(const World& world, std::uint64_t id);
void world_remove_objects(World& world, std::uint64_t id);
Mat4 object_matrix(const WorldObject& object);
void regions_add(RegionSet& set, WorldRegion region);
std::optional<std::uint64_t> regions_find_near(const RegionSet& set, Vec3 point, float radius);

}  // namespace tovu::physics
