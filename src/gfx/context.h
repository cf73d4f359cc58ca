#pragma once
// The graphics context of one interpreter: the pixel canvas, its depth
// buffer, the deferred draw list, the view camera, drawing settings and the
// window with its input state. Used on the interpreter's thread only.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gfx/camera.h"
#include "gfx/draw_list.h"
#include "gfx/pixels.h"
#include "gfx/scene_records.h"
#include "platform/window.h"

namespace tovu::gfx {

class ShowPhases;

struct Canvas {
  std::vector<uint32_t> pixels;
  size_t width = 0;
  size_t height = 0;
  PixelWindow view() { return PixelWindow{pixels.data(), pixels.size(), width, height}; }
  // Consistent when the vector holds at least width * height pixels.
  bool consistent() const { return pixels.size() / (width ? width : 1) >= height; }
};

// A 3-D segment already queued this frame: both end points quantised to
// 1/64 unit, the smaller end first, so either direction gives one key.
struct SegmentKey {
  std::array<int32_t, 3> a{}, b{};
  bool operator==(const SegmentKey&) const = default;
};
struct SegmentKeyHash {
  size_t operator()(const SegmentKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int32_t v : k.a) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    for (int32_t v : k.b) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
SegmentKey segment_key(const std::array<float, 3>& p, const std::array<float, 3>& q);

struct ShadeSettings {
  uint32_t bands = 4;
  float base_weight = 0.22f;
  float shadow_r = 0.10f, shadow_g = 0.13f, shadow_b = 0.30f;
  float rim_strength = 0.60f;
  float rim_r = 0.45f, rim_g = 0.85f, rim_b = 1.0f;
  uint8_t sky_fill = 1;
};

// One step of the tone ramp: from `threshold` on, brightness maps to `level`.
struct ToneBand {
  float threshold = 0.0f;
  float level = 1.0f;
};

// Settings of the toon post pass (gfx/toon_pass.h), each step on or off by
// its own field.
struct PostPassSettings {
  std::vector<ToneBand> bands{{0.0f, 0.08f}, {0.25f, 0.5f}, {0.6f, 1.0f}, {1.0f, 1.0f}};  // by threshold
  uint32_t curve_on = 0;
  float curve_c1 = 0.0f, curve_c2 = 0.0f;  // meaningful once a curve was set
  float softness = 0.32f;
  float highlight_keep = 0.65f;
  uint8_t linear = 0;
  float outline_thickness = 0.0f;  // 0 or less: no outlines
  float outline_threshold = 0.05f;
  uint32_t outline_colour = 0;
  float occlusion_strength = 0.0f;  // 0 or less: no ambient occlusion
  float occlusion_radius = 6.0f;
  float occlusion_range = 12.0f;
  float bloom_strength = 0.0f;  // 0 or less: no bloom
  float bloom_threshold = 0.74f;
  uint8_t smoothing = 0;
};

struct ShadowSettings {
  float base_radius = 14.0f, radius_growth = 0.6f, base_opacity = 0.55f, opacity_fade = 0.012f, softness = 0.45f;
};

struct GfxContext {
  // Window.
  std::unique_ptr<platform::Window> window;
  // Canvas.
  Canvas canvas;
  std::vector<uint32_t> scratch_pixels;
  std::vector<uint32_t> distort_pixels;  // the frame copy of the screen distortion
  std::vector<uint32_t> frame_blur_pixels;  // the kept previous frame of the frame blur
  std::vector<float> depth;
  // Queue and camera.
  DrawList draw_list;
  ViewCamera camera;
  float lens_guard = 0.0f;
  // Lights and colour.
  std::vector<PointLight> lights;
  float ambient = 0.15f;
  uint32_t colour = 0xFFFFFF;
  float user_opacity = 1.0f;
  uint8_t user_blend = 0;
  // Meshes and shading.
  std::vector<std::vector<BakedTriangle>> mesh_slots;
  std::vector<uint32_t> free_slots;  // reused last in, first out
  std::optional<std::vector<BakedTriangle>> mesh_being_baked;
  std::unordered_map<uint64_t, uint32_t> mesh_cache;  // kept meshes by key
  bool has_fixed_normal = false;
  std::array<float, 3> fixed_normal{};
  float mesh_hue_angle = 0.0f, mesh_tint_gain = 1.0f;
  std::unordered_set<SegmentKey, SegmentKeyHash> drawn_segments = std::unordered_set<SegmentKey, SegmentKeyHash>(1024);
  // A program that draws 3-D lines but never clears would grow the set
  // without end; past this many keys it starts afresh, as after a clear.
  std::size_t drawn_segment_limit = std::size_t{1} << 20;
  uint8_t flat_shade = 0;
  uint8_t shade_mode = 2;
  ShadeSettings shading;
  std::optional<ShadingMaterial> material;
  // Fog and post.
  uint32_t fog_colour = 0;
  float fog_start = 0.0f, fog_end = 0.0f;
  PostPassSettings post;
  float frame_blur = 0.0f;
  ShadowSettings shadows;
  // Flags.
  bool anti_alias = false;
  bool depth_test = false;
  bool clear_depth_pending = true;
  bool post_done = false;
  bool linear_light = false;
  bool perceptual_gradients = true;
  bool font_anti_alias = false;
  // Input.
  bool mouse_capture = false;
  float mouse_dx = 0.0f, mouse_dy = 0.0f;
  float mouse_last_x = std::numeric_limits<float>::quiet_NaN();
  float mouse_last_y = std::numeric_limits<float>::quiet_NaN();
  std::array<uint8_t, 256> key_prev_down{};
  std::array<double, 256> key_first_down{};
  std::array<double, 256> key_last_repeat{};
  // Window state.
  bool vsync = true;
  bool quit = false;
  bool native_fullscreen = false;
  uint64_t fullscreen_handle = 0;
  bool auto_resize = false;
  bool window_active = true;
  uint8_t focus_settle = 0;
  // Hears where flushes and presents spend their time; none by default.
  ShowPhases* phases = nullptr;
};

// Fills the canvas with one colour, asks the next flush to clear the depth
// buffer and forgets the segments drawn so far.
void canvas_clear(GfxContext& ctx, uint32_t colour);
// Adds a 3-D segment to the drawn set; false when it was already there. A
// full set is emptied first: a segment seen before that is then queued again
// lands on the same pixels at the same depth.
bool note_drawn_segment(GfxContext& ctx, const std::array<float, 3>& p, const std::array<float, 3>& q);
// Queue a triangle / segment at one depth in the current colour.
void depth_triangle_current(GfxContext& ctx, float x0, float y0, float x1, float y1, float x2, float y2, float depth);
void depth_line_current(GfxContext& ctx, float x0, float y0, float x1, float y1, float depth);

// Keeps a finished mesh in a slot (a freed one first, the last freed first)
// and returns the slot number.
uint32_t mesh_store(GfxContext& ctx, std::vector<BakedTriangle> mesh);
// Remembers `slot` under `key`. The cache holds at most 256 meshes: the
// insertion that would pass that first releases every cached slot (emptied
// and pushed on the free stack) and starts the cache afresh.
void mesh_cache_insert(GfxContext& ctx, uint64_t key, uint32_t slot);
// Empties the cache, releasing each cached slot that exists once (its
// triangles dropped, its number pushed on the free stack).
void mesh_cache_flush(GfxContext& ctx);

// A context with every default (the canvas stays 0 x 0 until a window or
// canvas built-in sizes it).
inline GfxContext gfx_context_new() { return GfxContext{}; }

}  // namespace tovu::gfx
