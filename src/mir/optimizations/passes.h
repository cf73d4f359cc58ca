// The optimisation passes, one file each. Every rewrite keeps the program's
// output exactly: values are dynamic (a number runs as an f64, texts and
// lists flow through the same operators), so a pass only rewrites what it
// has proven to mean the same for every value that can reach it.
#pragma once

#include <cstddef>

#include "mir/pass.h"

namespace tovu::mir {

const MirPass& copy_prop_pass();
const MirPass& const_prop_pass();
const MirPass& const_fold_pass();
const MirPass& algebraic_pass();
const MirPass& strength_reduce_pass();
const MirPass& local_cse_pass();
const MirPass& identity_fold_pass();
const MirPass& gvn_pass();
const MirPass& simplify_cfg_pass();
const MirPass& dead_assign_pass();
const MirPass& move_elision_pass();
const MirPass& sink_store_pass();
const MirPass& uniform_switch_pass();
const MirPass& tail_call_pass();
const MirPass& licm_pass();

}  // namespace tovu::mir
