// Copying a callee's body into its caller at one call site, shared by the
// inliner of the optimisation levels and the inliner of known calls.
#pragma once

#include <cstdint>
#include <utility>

#include "mir/mir.h"

namespace tovu::mir {

// The callee's shape allows copying it: terminated blocks that never end in
// Unreachable, every local in range, and every local (the return slot
// included) assigned before it is read. Calls are allowed; the callers
// judge them.
bool inline_shape_ok(const MirFunction& callee);

// Copies `callee` in place of the call at statement `s` of block `b` of
// `f`: the statements after the call move to a continuation block appended
// at the end, then the callee's blocks, whose locals are renumbered past
// f's (the arguments first, each assigned its operand at the copy's entry)
// and whose returns assign the call's destination and jump to the
// continuation. Returns the first and one past the last block of the copy.
//
// With `frame`, the copy keeps the call's frame (MirFunction::frames): its
// statements name a new frame of the callee (written to `*frame`) or of
// the callee's own copies under it, and it binds its locals without
// storage marks.
std::pair<BlockId, BlockId> inline_site(MirFunction& f, BlockId b, std::size_t s, const MirFunction& callee,
                                        std::uint32_t* frame = nullptr);

}  // namespace tovu::mir
