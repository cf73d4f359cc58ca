#pragma once
// The scene library's node graph: nodes with a transform relative to their
// parent, an optional shared mesh and material, and a visibility flag that
// hides a whole subtree. A node's index in the list is its identity.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/geometry_mesh.h"
#include "gfx/material.h"
#include "gfx/transform3d.h"

namespace tovu::gfx {

struct SceneNode {
  std::optional<size_t> parent;
  Transform transform;
  std::string name;
  std::vector<size_t> children;  // in insertion order
  std::shared_ptr<const GeometryMesh> mesh;
  std::shared_ptr<const Material> material;
  bool visible = true;
};

struct Scene {
  std::vector<SceneNode> nodes;
  std::vector<size_t> roots;  // drawn as top-level nodes, in order
};

SceneNode node_with_mesh(SceneNode node, std::shared_ptr<const GeometryMesh> mesh);
SceneNode node_with_material(SceneNode node, std::shared_ptr<const Material> material);
// The new node's index.
size_t scene_add_node(Scene& scene, SceneNode node);
// Indices naming no node are refused (nothing changes).
void scene_add_root(Scene& scene, size_t index);
// Sets the child's parent and appends it to the parent's children; it stays
// in the roots and in a former parent's children. Indices naming no node,
// and a link that would close a loop of parents, are refused.
void scene_add_child(Scene& scene, size_t parent, size_t child);
// The parent's world matrix x the node's own; a missing index gives the
// identity.
Mat4 scene_world_matrix(const Scene& scene, size_t index);
// The drawable nodes (visible, with a mesh, under visible ancestors) with
// their world matrices, depth first from each root in order. A root listed
// twice is walked twice; missing indices are passed over.
std::vector<std::pair<size_t, Mat4>> scene_draw_list(const Scene& scene);

}  // namespace tovu::gfx
