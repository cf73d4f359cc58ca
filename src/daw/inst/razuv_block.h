// What one Razuv block derives once from the parameter vector before its
// frames: shared by the voice path and the block render.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "daw/inst/razuv.h"

namespace tovu::daw {

// Positions in the parameter vector.
namespace rzp {
enum : std::size_t {
    a_wave, a_warp, a_uni, a_det, a_sprd, a_oct, a_fine, a_lvl, b_wave, b_warp, b_uni, b_det,
    b_sprd, b_oct, b_semi, b_fine, b_lvl, mode, amt, sub, sub_w, noise, noise_c, hum, hum_d,
    ftype, cut, res, drive, keytr, fenv, comb, comb_t, comb_fb, amp_a, amp_d, amp_s, amp_r,
    flt_a, flt_d, flt_s, flt_r, l1_rate, l1_shp, l2_rate, l2_shp, glide, bend, whl, drift, vel,
    out, tempo, scale, root, stretch, t0, hz_mix = 68, hz_1, hz_2, ph_mix, ph_rate, ph_dep, ph_fb,
    ph_st, ch_mix, ch_rate, dl_mix, dl_time, dl_fb, rv_mix, rv_size, fmodel, lad_drv, vsat,
    vel_cut, blend, osc_rst, l1_sync, l2_sync, clip, warm, air, width, mono_lo, a_xuni, b_xuni,
    l1_div, l2_div, a_user, b_user,
};
}  // namespace rzp

// Matrix destinations.
namespace rzd {
enum : std::size_t {
    pit, awv, awp, alv, bwv, bwp, blv, amt, cut, res, drv, cmb, sub, nos, pan, det, bpt, amp,
    hum, spr, l1r, l2r, rvw, dlw,
};
}  // namespace rzd

struct TovuRazuv::Block {
    const float* p = nullptr;  // the parameter values the block renders with
    std::size_t frames = 0;
    int n_a = 1, n_b = 1;
    int mode = 0;
    int ftype = 0;
    bool ladder = false;
    float ratio_a = 1.0f;
    float glide = 0.0f;
    float amp_attack = 0.0f, amp_decay = 0.0f, amp_release = 0.0f;
    float flt_attack = 0.0f, flt_decay = 0.0f, flt_release = 0.0f;
    // Matrix entries per destination used by the global modulation.
    std::array<bool, 4> global_modulated{};  // l1r, l2r, rvw, dlw
    bool any_global = false;
    std::array<bool, 8> modulator_used{};
    const Wavetable* table_a = nullptr;
    const Wavetable* table_b = nullptr;
    std::uint64_t newest_serial = 0;
    bool has_newest = false;
    float spb = 0.5f, bps = 2.0f;
    // Each LFO's rate before the global modulation, and its shape.
    std::array<float, 2> lfo_base{};
    std::array<int, 2> lfo_shape{};
};

// One envelope frame: stage 0 idle, 1 attack, 2 decay, 3 sustain, 4 release.
inline void razuv_envelope(float& level, std::uint8_t& stage, float attack, float decay, float release,
                           float sustain) {
    switch (stage) {
        case 1:
            level += attack;
            if (level >= 1.0f) {
                level = 1.0f;
                stage = 2;
            }
            break;
        case 2:
            level += (sustain - level) * decay;
            if (std::fabs(level - sustain) < 0.0005f) {
                level = sustain;
                stage = 3;
            }
            break;
        case 3: level = sustain; break;
        case 4:
            level -= level * release;
            if (level < 0.0002f) {
                level = 0.0f;
                stage = 0;
            }
            break;
        default: break;
    }
}

}  // namespace tovu::daw

namespace tovu::daw {
static_assert(rzp::t0 == 56 && rzp::a_user == 100 && rzp::b_user == 101);
static_assert(rzd::dlw == 23);
}  // namespace tovu::daw
