/*
 * Keeps a scene's nodes in one flat vector, linked by index, and turns them into world matrices.
 * Nodes are only ever appended here, so the index from scene_add_node stays good for roots,
 * parents and children. Matrices are worked out in two directions: scene_world_matrix climbs the
 * parent links, while scene_draw_list goes down the children lists and carries the matrix along.
 * scene_add_child writes both kinds of link.
 */
#include "gfx/scene_graph.h"

namespace tovu::gfx {

SceneNode node_with_mesh(SceneNode node, std::shared_ptr<const GeometryMesh> mesh) {
  node.mesh = std::move(mesh);
  return node;
}

SceneNode node_with_material(SceneNode node, std::shared_ptr<const Material> material) {
  node.material = std::move(material);
  return node;
}

size_t scene_add_node(Scene& scene, SceneNode node) {
  scene.nodes.push_back(std::move(node));
  return scene.nodes.size() - 1;
}

void scene_add_root(Scene& scene, size_t index) {
  if (index < scene.nodes.size()) scene.roots.push_back(index);
}

void scene_add_child(Scene& scene, size_t parent, size_t child) {
  const size_t n = scene.nodes.size();
  if (parent >= n || child >= n) return;
  // Walking up from the parent must not reach the child, or the parent
  // links would form a loop (at most n steps: the links are loop-free).
  size_t at = parent;
  for (size_t steps = 0; steps <= n; ++steps) {
    if (at == child) return;
    const auto& up = scene.nodes[at].parent;
    if (!up || *up >= n) break;
    at = *up;
  }
  scene.nodes[child].parent = parent;
  scene.nodes[parent].children.push_back(child);
}

Mat4 scene_world_matrix(const Scene& scene, size_t index) {
  if (index >= scene.nodes.size()) return Mat4{};
  // Collect the chain of ancestors, then multiply from the top down.
  std::vector<size_t> chain{index};
  // The size test bounds the climb at n + 1 entries, even if parent fields set directly form a
  // loop.
  for (size_t at = index; chain.size() <= scene.nodes.size();) {
    const auto& up = scene.nodes[at].parent;
    if (!up || *up >= scene.nodes.size()) break;
    at = *up;
    chain.push_back(at);
  }
  Mat4 m = transform_matrix(scene.nodes[chain.back()].transform);
  // For a chain {leaf, middle, top}, m starts as top and k runs 1, 0, giving top x middle x leaf.
  for (size_t k = chain.size() - 1; k-- > 0;) m = mat4_mul(m, transform_matrix(scene.nodes[chain[k]].transform));
  return m;
}

std::vector<std::pair<size_t, Mat4>> scene_draw_list(const Scene& scene) {
  std::vector<std::pair<size_t, Mat4>> out;
  struct Frame {
    size_t node;
    Mat4 world;
    size_t next_child;
  };
  // An explicit stack: deep chains of nodes must not exhaust the thread's.
  std::vector<Frame> stack;
  // Marks only the nodes now on the stack: a loop in the children lists is cut, yet a node reached
  // along two branches is listed twice.
  std::vector<char> on_path(scene.nodes.size(), 0);
  auto enter = [&](size_t i, const Mat4& parent) {
    if (i >= scene.nodes.size() || on_path[i]) return;
    const SceneNode& node = scene.nodes[i];
    if (!node.visible) return;
    Mat4 w = mat4_mul(parent, transform_matrix(node.transform));
    if (node.mesh) out.emplace_back(i, w);
    on_path[i] = 1;
    stack.push_back({i, w, 0});
  };
  for (size_t root : scene.roots) {
    enter(root, Mat4{});
    while (!stack.empty()) {
      Frame& top = stack.back();
      const auto& kids = scene.nodes[top.node].children;
      if (top.next_child < kids.size()) {
        const size_t child = kids[top.next_child++];
        // Copied because enter pushes onto the stack, which may reallocate and leave top dangling.
        const Mat4 w = top.world;
        enter(child, w);
      } else {
        on_path[top.node] = 0;
        stack.pop_back();
      }
    }
  }
  return out;
}

}  // namespace tovu::gfx
