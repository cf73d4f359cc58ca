// The physics objects one interpreter holds: the glTF model, soft-body and
// liquid tables (a handle is an index; entries are never removed) and the
// one rigid world.
#pragma once

#include <vector>

#include "physics/gltf_model.h"
#include "physics/liquid.h"
#include "physics/rigid.h"
#include "physics/soft.h"

namespace tovu::physics {

struct PhysicsTables {
    std::vector<GltfModel> models;
    std::vector<SoftBody> soft_bodies;
    std::vector<LiquidGrid> liquids;
    RigidWorld rigid;
};

}  // namespace tovu::physics
