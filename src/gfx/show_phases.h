#pragma once
// Hooks through which the flush and the present report where a frame's time
// went. The graphics code measures; whoever owns the timing statistics keeps
// them, and says through `timing()` whether measuring is worth it at all.
#include <cstdint>

namespace tovu::gfx {

class ShowPhases {
 public:
  virtual ~ShowPhases() = default;
  // False while nobody keeps the times: the clocks are then not read.
  virtual bool timing() const = 0;
  // Once per present, right after the frame-rate meter ticked.
  virtual void frame_start() = 0;
  // Nanoseconds of sorting the draw list back to front.
  virtual void add_sort(uint64_t ns) = 0;
  // Nanoseconds of rasterising the sorted draw list.
  virtual void add_flush(uint64_t ns) = 0;
  // Nanoseconds of the post pass.
  virtual void add_toon(uint64_t ns) = 0;
  // Nanoseconds of presenting the canvas, frame-limiter wait included.
  virtual void add_blit(uint64_t ns) = 0;
};

}  // namespace tovu::gfx
