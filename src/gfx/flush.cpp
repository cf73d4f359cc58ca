/*
 * Turns the queued draw commands into pixels and runs the canvas steps of a present. A flush sorts
 * the commands by depth, estimates how much they overdraw, prepares the depth buffer, then draws
 * either in one pass or in horizontal bands on the worker pool. Each band goes through the whole
 * sorted order, so overlapping commands land in the same sequence as in a single pass. The context
 * functions wrap this: they empty the draw list, restore the user's blend and opacity, and apply
 * the post pass and frame blur to the finished pixels.
 */
#include "gfx/flush.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/show_phases.h"
#include "gfx/span.h"
#include "gfx/textured.h"
#include "gfx/toon_pass.h"
#include "platform/clock.h"

namespace tovu::gfx {
namespace {

// Lists up to this length use the insertion sort, longer ones the merge sort. Both are stable, so
// without NaN depths the order is the same on either side of the limit.
constexpr size_t kInsertionSortLimit = 20;

// Bottom-up merge sort: sorted runs of 1, 2, 4 and so on are merged in pairs until one run covers
// the list. The right run's head is taken only when it is strictly deeper, so equal depths keep
// their queue order.
void merge_sort(std::vector<uint32_t>& idx, const std::vector<DrawCmd>& cmds) {
  auto before = [&](uint32_t a, uint32_t b) { return cmds[a].sort_depth > cmds[b].sort_depth; };
  std::vector<uint32_t> tmp(idx.size());
  for (size_t width = 1; width < idx.size(); width *= 2) {
    for (size_t lo = 0; lo < idx.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, idx.size()), hi = std::min(lo + 2 * width, idx.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = before(idx[j], idx[i]) ? idx[j++] : idx[i++];
      while (i < mid) tmp[k++] = idx[i++];
      while (j < hi) tmp[k++] = idx[j++];
    }
    // Every pass has written all of tmp, including a last run without a partner, so the buffers
    // can simply trade places.
    idx.swap(tmp);
  }
}

// Charges the rasterising time when the flush leaves, also when it leaves
// early because an allocation failed.
class FlushTimer {
 public:
  // Without phases the clock is not read at all, here or in the destructor.
  explicit FlushTimer(ShowPhases* phases) : phases_(phases), start_(phases ? platform::system_clock().monotonic_ns() : 0) {}
  ~FlushTimer() {
    if (phases_) phases_->add_flush(platform::system_clock().elapsed_ns(start_));
  }
  // A copy would charge the same flush a second time when destroyed.
  FlushTimer(const FlushTimer&) = delete;
  FlushTimer& operator=(const FlushTimer&) = delete;

 private:
  ShowPhases* phases_;
  int64_t start_;
};

}  // namespace

std::vector<uint32_t> back_to_front_order(const std::vector<DrawCmd>& cmds) {
  std::vector<uint32_t> idx(cmds.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(i);
  if (idx.size() < 2) return idx;
  if (idx.size() <= kInsertionSortLimit) {
    for (size_t i = 1; i < idx.size(); ++i) {
      const uint32_t v = idx[i];
      size_t j = i;
      // Strictly greater: equal depths stop the shift and stay in queue order, and a NaN depth
      // compares false and stops it too.
      while (j > 0 && cmds[v].sort_depth > cmds[idx[j - 1]].sort_depth) {
        idx[j] = idx[j - 1];
        --j;
      }
      idx[j] = v;
    }
  } else {
    merge_sort(idx, cmds);
  }
  return idx;
}

uint64_t coverage_estimate(const std::vector<DrawCmd>& cmds, const std::vector<uint32_t>& order) {
  float sum = 0.0f;
  for (uint32_t i : order) {
    const DrawCmd& c = cmds[i];
    if (c.kind != kFlatTriangle && c.kind != kColourTriangle && c.kind != kImageTriangle) continue;
    const float minx = std::fmin(std::fmin(c.x[0], c.x[1]), c.x[2]);
    const float maxx = std::fmax(std::fmax(c.x[0], c.x[1]), c.x[2]);
    const float miny = std::fmin(std::fmin(c.y[0], c.y[1]), c.y[2]);
    const float maxy = std::fmax(std::fmax(c.y[0], c.y[1]), c.y[2]);
    sum += (maxx - minx) * (maxy - miny) * 0.5f;
  }
  if (sum < 0) sum = 0;
  return sat_usize(sum);
}

uint64_t coverage_estimate(const std::vector<DrawCmd>& cmds) {
  return coverage_estimate(cmds, back_to_front_order(cmds));
}

// One band more than the number of whole times the estimate covers the canvas, limited by 96 rows
// per band and by the workers. At 1920 x 1080 an estimate of 5,000,000 over 2,073,600 pixels gives
// 2, so 3 bands if there are that many workers.
size_t flush_band_count(uint64_t estimate, size_t width, size_t height, size_t workers) {
  // The width test also keeps the area below from being a zero divisor.
  if (height < 256 || width == 0) return 1;
  const uint64_t area = static_cast<uint64_t>(width) * height;
  if (estimate < area) return 1;
  const uint64_t overdraw = estimate / area;
  const uint64_t bands = std::min<uint64_t>({overdraw + 1, height / 96, workers});
  // A pool that reports no workers would make this 0; one band is the least.
  return bands < 1 ? 1 : static_cast<size_t>(bands);
}

void raster_draw_shape(const DrawCmd& c, const PixelWindow& band, const DepthWindow* depth, float y_off,
                       bool anti_alias, size_t canvas_rows) {
  // Triangles are walked in canvas coordinates on a window that knows its
  // first row, so a banded flush draws the very pixels a whole one does.
  PixelWindow px = band;
  px.row0 = sat_usize(y_off);
  px.canvas_rows = canvas_rows;
  // Image triangles leave first: their routine takes the whole command and the optional depth
  // window, so the opacity and depth choices below do not concern them.
  if (c.kind == kImageTriangle) {
    fill_triangle_textured(px, depth, c);
    return;
  }
  const float y0 = c.y[0], y1 = c.y[1], y2 = c.y[2];
  const bool translucent = is_translucent(c);
  if (c.kind == kFlatTriangle) {
    if (depth) {
      if (translucent)
        fill_triangle_depth_blend(px, *depth, c.colour, c.blend, c.opacity, c.x[0], y0, c.z[0], c.x[1], y1, c.z[1],
                                  c.x[2], y2, c.z[2]);
      else
        fill_triangle_depth(px, *depth, c.colour, c.x[0], y0, c.z[0], c.x[1], y1, c.z[1], c.x[2], y2, c.z[2]);
    } else {
      if (translucent)
        fill_triangle_blend(px, c.colour, c.blend, c.opacity, c.x[0], y0, c.x[1], y1, c.x[2], y2);
      else
        fill_triangle(px, c.colour, c.x[0], y0, c.x[1], y1, c.x[2], y2);
    }
    return;
  }
  if (c.kind == kColourTriangle) {
    const ColourVertex a{c.x[0], y0, c.z[0], c.vertex_colour[0]};
    const ColourVertex b{c.x[1], y1, c.z[1], c.vertex_colour[1]};
    const ColourVertex d{c.x[2], y2, c.z[2], c.vertex_colour[2]};
    const GouraudStyle st{c.bands, c.band_softness, c.opacity, c.blend, c.mark};
    if (depth)
      fill_triangle_gouraud_depth(px, *depth, a, b, d, st);
    else
      fill_triangle_gouraud(px, a, b, d, st);
    return;
  }
  // Segments (and unknown kinds) neither test nor write depth.
  if (anti_alias)
    draw_line_wu(px, c.colour, c.blend == kBlendAdd, c.x[0], y0, c.x[1], y1);
  else if (translucent)
    draw_line_blend(px, c.colour, c.blend, c.opacity, c.x[0], y0, c.x[1], y1);
  else
    draw_line_clipped(px, c.colour, c.x[0], y0, c.x[1], y1);
}

void flush_draw_list(std::vector<DrawCmd> cmds, std::vector<uint32_t>& pixels, std::vector<float>* depth,
                     bool clear_depth, size_t width, size_t height, bool anti_alias, WorkerPool& pool,
                     ShowPhases* phases) {
  // Dropping the pointer here switches off every clock read below when timing is off.
  if (phases && !phases->timing()) phases = nullptr;
  platform::Clock& clock = platform::system_clock();
  const int64_t sort_start = phases ? clock.monotonic_ns() : 0;
  const std::vector<uint32_t> order = back_to_front_order(cmds);
  if (phases) phases->add_sort(clock.elapsed_ns(sort_start));
  // Created after the sort has been charged, so sort time is not counted twice; it covers the
  // estimate, the depth reset and the drawing.
  const FlushTimer timer(phases);
  const size_t bands = flush_band_count(coverage_estimate(cmds, order), width, height, pool.worker_count());
  if (depth) {
    const size_t n = width * height;
    // A buffer of the wrong size is refilled with infinity even if no clear was asked for, since
    // its old values belong to another layout.
    if (depth->size() != n)
      depth->assign(n, std::numeric_limits<float>::infinity());
    else if (clear_depth)
      std::fill(depth->begin(), depth->end(), std::numeric_limits<float>::infinity());
  }
  if (bands <= 1) {
    const PixelWindow px{pixels.data(), pixels.size(), width, height};
    DepthWindow dw;
    if (depth) dw = DepthWindow{depth->data(), depth->size()};
    for (uint32_t i : order) raster_draw_shape(cmds[i], px, depth ? &dw : nullptr, 0.0f, anti_alias, height);
    return;
  }
  // Rounded up so the bands cover every row: 1000 rows in 3 bands make 334, 334 and 332.
  const size_t rows = (height + bands - 1) / bands;
  const size_t chunk = rows * width;
  // The band count follows the real size of the pixel buffer, and of the depth buffer if there is
  // one, so k * chunk below lies inside both.
  size_t count = (pixels.size() + chunk - 1) / chunk;
  if (depth) count = std::min(count, (depth->size() + chunk - 1) / chunk);
  // The rows each command can touch (two rows of margin for rounding and the
  // anti-aliased line's second pixel), so a band passes over the commands
  // that miss it without reading them again. Non-finite ones draw nothing.
  struct RowSpan {
    float lo, hi;
  };
  std::vector<RowSpan> spans(order.size());
  for (size_t n = 0; n < order.size(); ++n) {
    const DrawCmd& c = cmds[order[n]];
    const int vertices = (c.kind == kFlatTriangle || c.kind == kColourTriangle || c.kind == kImageTriangle) ? 3 : 2;
    float lo = c.y[0], hi = c.y[0];
    bool finite = std::isfinite(c.y[0]);
    for (int v = 1; v < vertices; ++v) {
      finite = finite && std::isfinite(c.y[v]);
      lo = std::min(lo, c.y[v]);
      hi = std::max(hi, c.y[v]);
    }
    // Rows 100.7 to 140.2 become the span 98 to 142. The inverted infinite span fails the overlap
    // test in every band.
    spans[n] = finite ? RowSpan{std::floor(lo) - 2.0f, std::floor(hi) + 2.0f} : RowSpan{INFINITY, -INFINITY};
  }
  // Each job writes only its own slice of pixels and depth, and the commands, order and spans are
  // just read, so the jobs need no locks. They capture locals by reference, so run must not return
  // before the last job ends.
  pool.run(count, [&](size_t k) {
    const size_t start = k * chunk;
    const size_t len = std::min(chunk, pixels.size() - start);
    const PixelWindow px{pixels.data() + start, len, width, len / width};
    DepthWindow dw;
    if (depth) dw = DepthWindow{depth->data() + start, std::min(chunk, depth->size() - start)};
    const float y_off = static_cast<float>(rows * k);
    const float y_end = y_off + static_cast<float>(px.height);
    for (size_t n = 0; n < order.size(); ++n) {
      if (spans[n].hi < y_off || spans[n].lo >= y_end) continue;
      raster_draw_shape(cmds[order[n]], px, depth ? &dw : nullptr, y_off, anti_alias, height);
    }
  });
}

// Takes the commands out of the context and draws them, then puts the user's blend and opacity
// back on the list. With an empty list it returns at once, so a pending depth clear waits for the
// next flush that has commands.
void flush_sequence(GfxContext& ctx) {
  if (ctx.draw_list.commands.empty()) return;
  std::vector<DrawCmd> cmds = std::move(ctx.draw_list.commands);
  // A moved-from vector has no guaranteed contents; the clear makes the list certainly empty.
  ctx.draw_list.commands.clear();
  ctx.draw_list.opacity = 1.0f;
  ctx.draw_list.blend = 0;
  set_perspective_depth_offset(ctx.camera.depth_offset);
  flush_draw_list(std::move(cmds), ctx.canvas.pixels, ctx.depth_test ? &ctx.depth : nullptr,
                  ctx.clear_depth_pending, ctx.canvas.width, ctx.canvas.height, ctx.anti_alias, shared_pool(),
                  ctx.phases);
  ctx.clear_depth_pending = false;
  ctx.draw_list.blend = ctx.user_blend;
  set_draw_opacity(ctx.draw_list, ctx.user_blend, ctx.user_opacity);
}

void apply_post_pass(GfxContext& ctx) {
  if (!ctx.canvas.consistent()) return;
  const Canvas& c = ctx.canvas;
  toon_post_pass(ctx.post, ctx.canvas.pixels, ctx.depth, c.width, c.height);
}

// Commands queued after this call are still flushed by the next prepare_present, but do not get
// the post pass, because the done mark makes it skip.
void post_now(GfxContext& ctx) {
  flush_sequence(ctx);
  apply_post_pass(ctx);
  ctx.post_done = true;
}

void apply_frame_blur(GfxContext& ctx) {
  // Written as a negation so that a NaN strength also turns the blur off.
  if (!(ctx.frame_blur > 0.0f)) return;
  // Strength in 256ths: 0.5 gives 128, and the 0.995 cap gives 254. Staying below 256 makes each
  // non-zero kept channel lose at least 1 per frame, so trails fade out fully: 200 becomes 198,
  // and 1 becomes 0.
  const uint32_t w = static_cast<uint32_t>(std::min(ctx.frame_blur, 0.995f) * 256.0f);
  std::vector<uint32_t>& px = ctx.canvas.pixels;
  std::vector<uint32_t>& kept = ctx.frame_blur_pixels;
  // On first use or after a size change the current frame becomes the history, and the maximum
  // then leaves that frame as it is.
  if (kept.size() != px.size()) kept = px;
  const size_t n = std::min(kept.size(), px.size());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = px[i], k = kept[i];
    const uint32_t r = std::max((c >> 16) & 0xFF, (((k >> 16) & 0xFF) * w) >> 8);
    const uint32_t g = std::max((c >> 8) & 0xFF, (((k >> 8) & 0xFF) * w) >> 8);
    const uint32_t b = std::max(c & 0xFF, ((k & 0xFF) * w) >> 8);
    // The result is stored as the new history too, so a trail fades from what was last shown, not
    // from the last raw frame.
    px[i] = kept[i] = rgb(r, g, b);
  }
}

void finish_post_pass(GfxContext& ctx) {
  if (!ctx.post_done) apply_post_pass(ctx);
  ctx.post_done = false;
}

// The order matters: the post pass needs the queued commands already in the pixels, and the blur
// comes last so that its history holds post-processed frames.
void prepare_present(GfxContext& ctx) {
  flush_sequence(ctx);
  finish_post_pass(ctx);
  apply_frame_blur(ctx);
}

}  // namespace tovu::gfx
