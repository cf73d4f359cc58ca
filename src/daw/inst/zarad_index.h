// Positions in the Zarad patch, shared by its patch, note and render code.
#pragma once

#include <cstddef>

#include "daw/inst/zarad.h"

namespace tovu::daw::gz {

enum : std::size_t {
    table, pos, detn, stack, b_wave, b_rat, b_fm, b_lvl, sub, nois, ftype, cut, res, vow, drv, shaper,
    amp_a, amp_d, amp_s, amp_r, env_a, env_d, env_s, env_r, glid, wide, dely, verb, out, tempo, bend,
    whl, hold,
    talk = 225, t_rate, t_glid, t_len, t_res, t_sh, sync, s_mod,
    comb = 249, c_tune, c_fb, c_damp, fold, crush, asym, fshift, penv, pdec, uni, sub_oct, mb_drv, mb_xo,
    formant, ott, s_width, mono_lo, sub_sat, tilt, air, poly, fm, fm_alg, fm_r1, fm_r2, fm_r3, fm_r4,
    fm_2, fm_3, fm_4, fm_idx, fm_fb, user, l1_div,
};

// Modulation targets, in letter order "pwfcqvdanrkosiey".
enum : std::size_t {
    tp, tw, tf, tc, tq, tv, td, ta, tn, tr, tk, to, ts, ti, te, ty,
};

// Header values of LFO k (0..3) and its points.
constexpr std::size_t lfo_len(std::size_t k) { return kGrowlLfoBase + 20 * k; }
constexpr std::size_t lfo_int(std::size_t k) { return kGrowlLfoBase + 20 * k + 1; }
constexpr std::size_t lfo_loop(std::size_t k) { return kGrowlLfoBase + 20 * k + 2; }
constexpr std::size_t lfo_trig(std::size_t k) { return kGrowlLfoBase + 20 * k + 3; }
constexpr std::size_t lfo_point(std::size_t k, std::size_t i) { return kGrowlLfoBase + 20 * k + 4 + i; }
// Depth of source s (l1, l2, l3, l4, env, vel, whl) on target t.
constexpr std::size_t depth(std::size_t s, std::size_t t) { return kGrowlDepthBase + 16 * s + t; }

static_assert(user == 282 && l1_div == 283 && s_mod == 232);

}  // namespace tovu::daw::gz
