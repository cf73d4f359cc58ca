// The drawing arms of the game family (meshes, shapes, quads, billboards,
// sprites, particles, ripples and screen effects), routed by game_family.cpp.
#pragma once

#include <vector>

#include "game/collision.h"
#include "game/game_state.h"
#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

game::GameState& game_state_of(Interpreter& in);
// A list of nine numbers (others count as 0), else an angle about the
// vertical axis.
game::Mat3f game_arg_rotation(const std::vector<Value>& args, std::size_t i);

#define TOVU_GAME_DRAW_ARM(name) BuiltinResult name(Interpreter& in, const std::vector<Value>& args);
TOVU_GAME_DRAW_ARM(tm_draw)
TOVU_GAME_DRAW_ARM(tm_wire)
TOVU_GAME_DRAW_ARM(tm_solid)
TOVU_GAME_DRAW_ARM(tm_edges)
TOVU_GAME_DRAW_ARM(tm_fov)
TOVU_GAME_DRAW_ARM(tm_hole)
TOVU_GAME_DRAW_ARM(tm_quad)
TOVU_GAME_DRAW_ARM(tm_bounds)
TOVU_GAME_DRAW_ARM(tm_glyph)
TOVU_GAME_DRAW_ARM(tm_billboard)
TOVU_GAME_DRAW_ARM(tm_wave_grid)
TOVU_GAME_DRAW_ARM(tm_field_tex)
TOVU_GAME_DRAW_ARM(tm_sprite)
TOVU_GAME_DRAW_ARM(tm_ripple)
TOVU_GAME_DRAW_ARM(tm_ripple_use)
TOVU_GAME_DRAW_ARM(tm_ripple_clear)
TOVU_GAME_DRAW_ARM(tm_lens_guard)
TOVU_GAME_DRAW_ARM(tm_screen_lens)
TOVU_GAME_DRAW_ARM(tm_screen_trail)
TOVU_GAME_DRAW_ARM(pfx_draw)
#undef TOVU_GAME_DRAW_ARM

}  // namespace tovu::runtime
