#pragma once
// Hooks through which a present reports where its time went. The graphics
// code measures; whoever owns the timing statistics keeps them.
#include <cstdint>

namespace tovu::gfx {

class ShowPhases {
 public:
  virtual ~ShowPhases() = default;
  // Once per present, right after the frame-rate meter ticked.
  virtual void frame_start() = 0;
  // Nanoseconds of the post pass.
  virtual void add_toon(uint64_t ns) = 0;
  // Nanoseconds of presenting the canvas, frame-limiter wait included.
  virtual void add_blit(uint64_t ns) = 0;
};

}  // namespace tovu::gfx
