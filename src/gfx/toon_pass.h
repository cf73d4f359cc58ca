#pragma once
// The toon post pass over a finished frame: ambient occlusion from the
// depth buffer, depth-edge outlines, tone banding through the tone ramp,
// bloom and edge smoothing, each on or off by its own setting.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/context.h"
#include "gfx/worker_pool.h"

namespace tovu::gfx {

// The tone ramp at x (clamped to 0..1): the optional cubic curve, then the
// band levels, stepped with soft edges or interpolated.
float tone_ramp_eval(const PostPassSettings& s, float x);

// Runs the enabled steps; nothing when a size is 0 or the canvas holds
// fewer than width x height pixels. Occlusion and outlines also need a
// depth buffer of at least width x height values and are skipped without.
void toon_post_pass(const PostPassSettings& s, std::vector<uint32_t>& pixels, const std::vector<float>& depth,
                    size_t width, size_t height, WorkerPool& pool = shared_pool());

// The tone step alone (keep markers cleared, every other pixel banded);
// nothing when a size is 0 or the canvas is shorter than width x height.
void tone_pass_only(std::vector<uint32_t>& pixels, size_t width, size_t height, const PostPassSettings& ramp,
                    WorkerPool& pool = shared_pool());

// Appends a band (both values clamped to 0..1, NaN 0), keeping the list
// sorted by threshold (stable); and the ramp's defaults.
void tone_ramp_add(PostPassSettings& s, float threshold, float level);
void tone_ramp_reset(PostPassSettings& s);

}  // namespace tovu::gfx
