#pragma once
// Draw-list flush: the back-to-front sort, the split of large frames into
// bands on the worker pool, the per-command dispatch to the span routines,
// and the canvas work of a present.
#include <cstdint>
#include <vector>

#include "gfx/context.h"
#include "gfx/draw_list.h"
#include "gfx/worker_pool.h"

namespace tovu::gfx {

// Stable back-to-front order of `cmds` (largest sort depth first; a NaN
// depth never moves ahead of another command).
std::vector<uint32_t> back_to_front_order(const std::vector<DrawCmd>& cmds);

// Half the bounding-box area of every triangle, summed in back-to-front
// order (the f32 sum depends on the order): the overdraw guess that decides
// banding.
uint64_t coverage_estimate(const std::vector<DrawCmd>& cmds, const std::vector<uint32_t>& order);
uint64_t coverage_estimate(const std::vector<DrawCmd>& cmds);
size_t flush_band_count(uint64_t estimate, size_t width, size_t height, size_t workers);

// Draws one command into a band of the canvas that starts at canvas row
// `y_offset`; commands keep canvas coordinates, so a band holds exactly the
// pixels the whole canvas would (`canvas_rows`: the canvas height).
void raster_draw_shape(const DrawCmd& cmd, const PixelWindow& pixels, const DepthWindow* depth, float y_offset,
                       bool anti_alias, size_t canvas_rows = 0);

void flush_draw_list(std::vector<DrawCmd> cmds, std::vector<uint32_t>& pixels, std::vector<float>* depth,
                     bool clear_depth, size_t width, size_t height, bool anti_alias,
                     WorkerPool& pool = shared_pool(), ShowPhases* phases = nullptr);

// The flush of the context's draw list (nothing when it is empty); its sort
// and rasterising times go to the context's phase hooks.
void flush_sequence(GfxContext& ctx);
// The toon post pass over the canvas, when it holds the whole frame.
void apply_post_pass(GfxContext& ctx);
// The post pass unless it already ran this frame; clears the done mark.
void finish_post_pass(GfxContext& ctx);
// Flush, post pass, and mark the post pass done for the next present.
void post_now(GfxContext& ctx);
// Keeps a fading copy of earlier frames: each channel becomes the larger of
// the new value and the kept value scaled by the strength.
void apply_frame_blur(GfxContext& ctx);
// The canvas work of a present: flush, post pass (unless done), frame blur.
void prepare_present(GfxContext& ctx);

}  // namespace tovu::gfx
