// Per-sample generators of the formula-built tables of the Zori wavetable
// bank: each walks sample indices [first, end) of a 2048-sample frame (phase
// t = i / 2048) and appends one sample per index to `out`. Shape parameters
// are read by reference on every sample. The bank builds its frames with
// these over 0..2048.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::seqhelp {

using FrameIndex = std::uint32_t;
using FrameOut = std::vector<float>;

// The shapes the formulas share: u - trunc(u); a saw through 0 at u = 0;
// a triangle fold of any value back into -1..1.
float frame_frac(float u);
float frame_saw(float u);
float frame_fold(float v);

void nova_frame_pulse_width(const float& width, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_mirror_saw(const float& peak, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_saw_octaves(const float& amount, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_hollow_saw(const float& offset, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_sync_saw(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_tanh_drive(const float& drive, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_asym_drive(const float& drive, const float& bias, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_dirty_square(const float& grit, const float& drive, const float& levels, FrameIndex first,
                             FrameIndex end, FrameOut& out);
void nova_frame_phase_distort(const float& knee, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_reso_saw(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_sync_sine(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_sync_square(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_neuro_grind(const float& depth, const float& multiple, const float& bias, FrameIndex first,
                            FrameIndex end, FrameOut& out);
void nova_frame_fm_one_one(const float& index, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_fm_two_one(const float& index, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_fm_three_two(const float& index, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_fm_feedback(const float& feedback, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_fm_bass(const float& index_a, const float& index_b, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_four_bit_ramp(const float& levels, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_bitcrush_saw(const float& levels, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_digital_steps(const float& steps, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_fold_sine(const float& gain, FrameIndex first, FrameIndex end, FrameOut& out);
void nova_frame_fold_saw(const float& gain, const float& bias, FrameIndex first, FrameIndex end, FrameOut& out);

}  // namespace tovu::seqhelp
