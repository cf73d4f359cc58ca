/*
 * Renders voices into an interleaved stereo mix, runs it through an effect chain and adds the
 * result to the caller's buffer. render takes a block's constants from make_block, then steps the
 * LFOs and global bend frame by frame while voices sum into mix_. finish_block has effects split
 * that mix into dry_, already at output gain, and send_, the reverb feed without it, then joins
 * them under a soft clip. idle_ counts silent frames, and past eight seconds render returns early;
 * advance_idle moves the LFOs and bend on without sound. LFO steps and control steps draw from one
 * random generator, so their order shapes the output.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "daw/dsp/tanh_poly.h"
#include "daw/fx/comb_reverb.h"
#include "seqhelp/voice_pick.h"
#include "daw/inst/razuv.h"
#include "daw/inst/razuv_block.h"
#include "daw/inst/synth_support.h"

namespace tovu::daw {
namespace {

constexpr float kRzrPi = 3.14159265358979f;
constexpr float kRzrTwoPi = 6.28318530717959f;

constexpr float kSyncMultiples[8] = {0.125f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
constexpr float kDelayBeats[8] = {0.25f, 0.375f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};

// Coefficient for state += (x - state) * c. The cap at 0.45 of the sample rate keeps a high cutoff
// below Nyquist at low rates.
inline float rzr_onepole(float f, float sr) {
    return 1.0f - std::exp(-kRzrTwoPi * std::min(f, 0.45f * sr) / sr);
}

// Linear read `distance` samples behind `write` in a circular line.
inline float rzr_tap(const std::vector<float>& line, std::size_t write, float distance) {
    // `write` is the next slot to be filled, so once a caller has stored and advanced, distance 1
    // is the newest sample. Below 1 the read would blend in the slot at `write`, which holds the
    // oldest one. With 100 samples, write 2 and distance 4.5, rp goes from -2.5 to 97.5 and the
    // result lies halfway between slots 97 and 98.
    const std::size_t len = line.size();
    float rp = static_cast<float>(write) - distance;
    while (rp < 0.0f) rp += static_cast<float>(len);
    // A tiny negative rp can round up to exactly len when len is added; the modulo brings that
    // back to slot 0.
    const auto i0 = static_cast<std::size_t>(rp) % len;
    const float fr = rp - std::floor(rp);
    return line[i0] + (line[(i0 + 1) % len] - line[i0]) * fr;
}

}  // namespace

// Works in place, four values at a time, with the scalar overload taking the last one to three.
// The memcpy calls allow a span that is not aligned for Floats4.
void razuv_tanh_block(std::span<float> values) {
    float* v = values.data();
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Floats4 x;
        std::memcpy(&x, v + i, sizeof x);
        x = tanh_poly(x);
        std::memcpy(v + i, &x, sizeof x);
    }
    for (; i < n; ++i) v[i] = tanh_poly(v[i]);
}

// Needs b.p and b.bps to be set first. A beat division wins over the sync knob, and the sync knob
// over the free rate.
void TovuRazuv::lfo_setup(Block& b) const {
    const float* p = b.p;
    for (int which = 0; which < 2; ++which) {
        const std::size_t rate_i = which == 0 ? rzp::l1_rate : rzp::l2_rate;
        const std::size_t sync_i = which == 0 ? rzp::l1_sync : rzp::l2_sync;
        const std::size_t div_i = which == 0 ? rzp::l1_div : rzp::l2_div;
        float rate;
        // Free running spans 0.05 Hz to 25.6 Hz over nine octaves. A sync value of 0.5 gives 0.47
        // / 0.97 * 8 = 3.88, so index 3 and one cycle per beat; a value of 1.0 would give index 8,
        // hence the limit of 7.
        if (const auto beats = division_beats(p[div_i]))
            rate = b.bps / *beats;
        else if (p[sync_i] < 0.03f)
            rate = 0.05f * std::exp2(9.0f * p[rate_i]);
        else
            rate = b.bps * kSyncMultiples[std::min(static_cast<int>(std::floor((p[sync_i] - 0.03f) / 0.97f * 8.0f)), 7)];
        const auto uw = static_cast<std::size_t>(which);
        b.lfo_base[uw] = rate;
        b.lfo_shape[uw] = std::min(static_cast<int>(std::lround(p[which == 0 ? rzp::l1_shp : rzp::l2_shp] * 4.0f)), 4);
    }
}

// global_smooth_ moves within a block, so the rate is worked out per step and not kept in the
// Block. The shift is four octaves per unit: a smoothed 0.5 makes the LFO four times as fast.
float TovuRazuv::lfo_rate(int which, const Block& b) const {
    const auto uw = static_cast<std::size_t>(which);
    float rate = b.lfo_base[uw];
    if (b.global_modulated[uw]) rate *= std::exp2(4.0f * global_smooth_[uw]);
    return rate;
}

// Expects the phase in 0 to 1. The triangle starts at -1 and peaks at half a cycle, the saw falls
// from 1, and shape 4 holds the random value drawn at the last wrap.
float TovuRazuv::lfo_shape_value(int which, const Block& b) const {
    const auto uw = static_cast<std::size_t>(which);
    const float ph = lfo_phase_[uw];
    switch (b.lfo_shape[uw]) {
        case 0: return std::sin(kRzrTwoPi * ph);
        case 1: return 1.0f - 4.0f * std::fabs(ph - 0.5f);
        case 2: return 1.0f - 2.0f * ph;
        case 3: return ph < 0.5f ? 1.0f : -1.0f;
        default: return lfo_random_[uw];
    }
}

void TovuRazuv::advance_lfos(const Block& b) {
    for (int w = 0; w < 2; ++w) {
        const auto uw = static_cast<std::size_t>(w);
        float& ph = lfo_phase_[uw];
        ph += lfo_rate(w, b) / sample_rate_;
        // A wrap draws a new random value whatever the shape is, so changing the shape does not
        // shift the draws that follow. The floor also copes with a step of more than one cycle.
        if (ph >= 1.0f) {
            ph -= std::floor(ph);
            lfo_random_[uw] = static_cast<float>(next_random()) / 4294967296.0f * 2.0f - 1.0f;
        }
        lfo_value_[uw] = lfo_shape_value(w, b);
    }
}

// Repeats the per-frame LFO and bend steps of render for a stretch that is not rendered. It does
// nothing while a voice is active or once idle_ is past eight seconds, the point where render
// stops moving this state too.
void TovuRazuv::advance_idle(std::uint64_t frames) {
    // The voices' state is their own again before it is read.
    if (split_taking()) split_give_up();
    bool any = false;
    for (const auto& v : voices_) any = any || v.active;
    if (any || idle_ > 8.0f * sample_rate_) return;
    rebuild_tables();
    // Filled just far enough for lfo_setup and advance_lfos; the other fields keep their defaults
    // and must not be relied on here.
    Block b;
    b.p = params_.data();
    b.spb = 60.0f / (60.0f + 140.0f * params_[rzp::tempo]);
    b.bps = 1.0f / b.spb;
    for (const auto& e : matrix_)
        if (e.dest >= rzd::l1r) b.global_modulated[e.dest - rzd::l1r] = true;
    lfo_setup(b);
    const float target_bend = (params_[rzp::bend] - 0.5f) * 4.0f;
    for (std::uint64_t i = 0; i < frames; ++i) {
        advance_lfos(b);
        global_bend_ += (target_bend - global_bend_) * 0.002f;
    }
    // Added in 64 bits and held at the 32-bit maximum: a counter that wrapped to a small number
    // would look like recent sound and restart rendering.
    const std::uint64_t sum = static_cast<std::uint64_t>(idle_) + frames;
    idle_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

// Changes no member. The Block holds bare pointers to the parameters and the table, so the caller
// must keep both alive for as long as it uses the Block.
TovuRazuv::Block TovuRazuv::make_block(std::size_t n, const float* p, const WavetablePtr& table) const {
    const float sr = sample_rate_;
    Block b;
    b.p = p;
    b.frames = n;
    // One plus up to 6 plus up to 9, so 1 to 16. A first knob at 0.5 with the second at 0 gives 3
    // + 0 + 1 = 4.
    b.n_a = std::min(static_cast<int>(std::lround(p[rzp::a_uni] * 6)), 6) +
            std::min(static_cast<int>(std::lround(p[rzp::a_xuni] * 9)), 9) + 1;
    b.n_b = std::min(static_cast<int>(std::lround(p[rzp::b_uni] * 6)), 6) +
            std::min(static_cast<int>(std::lround(p[rzp::b_xuni] * 9)), 9) + 1;
    b.mode = std::min(static_cast<int>(std::lround(p[rzp::mode] * 5)), 5);
    b.ftype = std::min(static_cast<int>(std::lround(p[rzp::ftype] * 4)), 4);
    b.ladder = p[rzp::fmodel] > 0.5f && b.ftype < 2;
    // Whole octaves from -2 to 2, plus a fine offset of up to one semitone either way.
    b.ratio_a = std::exp2(std::round(p[rzp::a_oct] * 4.0f) - 2.0f + (p[rzp::a_fine] - 0.5f) * 2.0f / 12.0f);
    // A factor kept per frame: multiplied over 0.8 * g * g + 0.002 seconds it falls to 1/e. At g =
    // 0.5 that is 0.202 s.
    b.glide = std::exp(-1.0f / (sr * (0.8f * p[rzp::glide] * p[rzp::glide] + 0.002f)));
    // A linear rise per frame that covers 0 to 1 in 3 * v * v + 0.002 seconds, so 0.752 s at v =
    // 0.5.
    auto attack = [&](float v) { return 1.0f / (sr * std::max(3.0f * v * v + 0.002f, 0.0001f)); };
    // The share of the remaining distance covered per frame. After scale * v * v + 0.01 seconds
    // about 2% (e to the -4) is left; v = 0.5 with scale 4 gives 1.01 s.
    auto decay = [&](float v, float scale) {
        return 1.0f - std::exp(-4.0f / (sr * std::max(scale * v * v + 0.01f, 0.001f)));
    };
    b.amp_attack = attack(p[rzp::amp_a]);
    b.flt_attack = attack(p[rzp::flt_a]);
    b.amp_decay = decay(p[rzp::amp_d], 4.0f);
    b.flt_decay = decay(p[rzp::flt_d], 4.0f);
    b.amp_release = decay(p[rzp::amp_r], 5.0f);
    b.flt_release = decay(p[rzp::flt_r], 5.0f);
    for (const auto& e : matrix_) {
        // Relies on l1r, l2r, rvw and dlw being the last four destinations in that order. One
        // added after dlw would index past the array.
        if (e.dest >= rzd::l1r) b.global_modulated[e.dest - rzd::l1r] = true;
        if (e.source < 8) b.modulator_used[e.source] = true;
    }
    b.any_global = b.global_modulated[0] || b.global_modulated[1] || b.global_modulated[2] ||
                   b.global_modulated[3];
    if (table && p[rzp::a_user] > 0.5f) b.table_a = table.get();
    if (table && p[rzp::b_user] > 0.5f) b.table_b = table.get();
    // The tempo knob spans 60 to 200 BPM; 0.5 is 130 BPM, or about 0.46 s per beat. lfo_setup
    // comes after this because it reads bps.
    b.spb = 60.0f / (60.0f + 140.0f * p[rzp::tempo]);
    b.bps = 1.0f / b.spb;
    lfo_setup(b);
    return b;
}

// Adds to the buffer and does not overwrite it, so the caller decides what it holds beforehand.
void TovuRazuv::render(std::span<float> buffer) {
    split_tables_check();
    rebuild_tables();
    if (splitting_) {
        // apart_ is tested afresh after split_note_piece, so if that call clears it, this same
        // buffer still goes through split_render_plain.
        if (apart_) split_note_piece(buffer.size());
        if (!apart_) split_render_plain(buffer);
        return;
    }
    const std::size_t n = buffer.size() / 2;
    if (n == 0) return;
    bool any_active = false;
    for (const auto& v : voices_) any_active = any_active || v.active;
    const float sr = sample_rate_;
    // Eight seconds outlasts the gap between echoes, at most 3 beats at 60 BPM or 3 s, so a quiet
    // stretch between two repeats does not cut the delay off.
    if (!any_active && idle_ > 8.0f * sr) return;
    const auto& p = params_;
    // The block keeps its own reference: a table replaced between blocks
    // stays alive until this block is done with it.
    const WavetablePtr table = user_table_;
    Block b = make_block(n, params_.data(), table);
    seqhelp::SerialPick<const RazuvVoice> newest;
    seqhelp::razuv_newest_voice(std::span<const RazuvVoice>(voices_), newest);
    b.has_newest = newest.voice != nullptr;
    b.newest_serial = newest.key;
    const float inv_n = 1.0f / static_cast<float>(n);
    for (auto& v : voices_) {
        v.bend_step = (v.bend_target - v.bend) * inv_n;
        v.pressure_step = v.pressure_target == v.pressure ? 0.0f : (v.pressure_target - v.pressure) * inv_n;
        v.timbre_step = v.timbre_target == v.timbre ? 0.0f : (v.timbre_target - v.timbre) * inv_n;
    }
    mix_.assign(2 * n, 0.0f);
    // effects reads this buffer under the same two flags, one entry per frame, so it must be sized
    // and filled whenever either is set.
    if (b.global_modulated[2] || b.global_modulated[3]) global_mod_buf_.resize(n);
    const float target_bend = (p[rzp::bend] - 0.5f) * 4.0f;
    // Two frames of each voice at a time where nothing ties one voice's
    // frame to another's beyond the sum: no noise (its draws come from the
    // one generator, voice after voice each frame) and no global
    // modulation (read from the newest voice). A pair starts on an even
    // frame, so its second frame is never a control step; the control
    // steps of its first frame and the LFOs' step into the second come in
    // the order frame by frame takes them, and the voices add to each
    // frame in voice order.
    bool noise_drawn = p[rzp::noise] > 0.001f;
    for (const auto& e : matrix_) noise_drawn = noise_drawn || e.dest == rzd::nos;
    const bool pairs = lanes_ && !noise_drawn && !b.any_global;
    for (std::size_t i = 0; i < n; ++i) {
        // With an odd frame count the last frame has no partner and falls through to the single
        // path: 5 frames run as 0-1, 2-3, then 4 alone.
        if (pairs && i + 1 < n) {
            advance_lfos(b);
            global_bend_ += (target_bend - global_bend_) * 0.002f;
            if (i % 8 == 0)
                for (auto& v : voices_)
                    if (v.active) control_step(v, b, lfo_value_[0], lfo_value_[1], global_bend_, next_random());
            // The second step below overwrites global_bend_, yet the first frame's voices have not
            // been rendered, so its value is kept for them.
            const float bend_first = global_bend_;
            advance_lfos(b);
            global_bend_ += (target_bend - global_bend_) * 0.002f;
            float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (auto& v : voices_)
                if (v.active) voice_frames_two(v, b, bend_first, global_bend_, out);
            std::copy(out, out + 4, mix_.begin() + static_cast<std::ptrdiff_t>(2 * i));
            ++i;
            continue;
        }
        if (b.any_global) {
            // Smoothed before the LFOs step, since lfo_rate reads the result in this same frame.
            // The 0.01 spreads a jump in target over a few hundred frames.
            for (std::size_t g = 0; g < 4; ++g)
                global_smooth_[g] += (global_target_[g] - global_smooth_[g]) * 0.01f;
            if (b.global_modulated[2] || b.global_modulated[3])
                global_mod_buf_[i] = {global_smooth_[2], global_smooth_[3]};
        }
        advance_lfos(b);
        global_bend_ += (target_bend - global_bend_) * 0.002f;
        const bool control = i % 8 == 0;
        if (control && b.any_global) {
            bool newest_active = false;
            for (const auto& v : voices_)
                newest_active = newest_active || (b.has_newest && v.active && v.serial == b.newest_serial);
            // With the newest voice gone, the targets come from sources that need no voice: 8 and
            // 9 are the LFOs and 12 the wheel, mapped to src 0, 1 and 2. Entries for one
            // destination add up, hence the clearing first. The index holds only while 12 is the
            // highest source number.
            if (!newest_active) {
                global_target_.fill(0.0f);
                const float src[3] = {lfo_value_[0], lfo_value_[1], p[rzp::whl]};
                for (const auto& e : matrix_)
                    if (e.dest >= rzd::l1r && e.source >= 8 && e.source != 10 && e.source != 11)
                        global_target_[e.dest - rzd::l1r] +=
                            e.amount * src[e.source == 12 ? 2 : e.source - 8];
            }
        }
        float l = 0.0f, r = 0.0f;
        for (auto& v : voices_) {
            if (!v.active) continue;
            if (control) control_step(v, b, lfo_value_[0], lfo_value_[1], global_bend_, next_random());
            voice_frame(v, b, global_bend_, l, r);
        }
        mix_[2 * i] = l;
        mix_[2 * i + 1] = r;
    }
    // Lands on the exact target, so rounding in the per-frame steps does not carry into the next
    // block.
    for (auto& v : voices_) {
        v.bend = v.bend_target;
        v.bend_step = 0.0f;
    }
    // Counted again because voices can end during the block, and idle_ may grow only when none is
    // left.
    any_active = false;
    for (const auto& v : voices_) any_active = any_active || v.active;
    finish_block(buffer, b, any_active);
}

void TovuRazuv::finish_block(std::span<float> buffer, const Block& b, bool any_active) {
    const float* p = b.p;
    const std::size_t n = b.frames;
    effects(mix_, b);
    double added = 0.0;
    const bool reverb_on = p[rzp::rv_mix] > 0.001f || b.global_modulated[2];
    const float out_gain = 2.2f * p[rzp::out] * p[rzp::out];
    // The output stage's soft clip: the dry path, with the reverb's own
    // part (what it added to its send) where it is on.
    if (reverb_on) {
        // process works in place, so the untouched send is needed to subtract it again. The
        // difference gets out_gain here because dry_ was already scaled in effects.
        std::vector<float> copy = send_;
        reverb_->set_param("size", p[rzp::rv_size]);
        reverb_->process(send_);
        for (std::size_t i = 0; i < 2 * n; ++i) dry_[i] = (send_[i] - copy[i]) * out_gain + dry_[i];
    }
    razuv_tanh_block(std::span<float>(dry_.data(), 2 * n));
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const float v = dry_[i];
        buffer[i] += v;
        added += std::fabs(v);
    }
    // The threshold is for the summed magnitude of the whole block, both channels. An active voice
    // resets the count even if it is silent.
    if (added < 0.00001 && !any_active) {
        const std::uint64_t sum = static_cast<std::uint64_t>(idle_) + n;
        idle_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
    } else {
        idle_ = 0;
    }
}

// Order matters: clip, pitch shift, phaser, chorus, delay, then tone, each fed by the one before.
// Filters, lines and LFO phases carry over between blocks.
void TovuRazuv::effects(std::span<float> mix, const Block& b) {
    const float* p = b.p;
    const float sr = sample_rate_;
    const std::size_t n = mix.size() / 2;
    send_.assign(2 * n, 0.0f);
    dry_.assign(2 * n, 0.0f);
    // The clip ceiling falls from about 1.6 to 0.3 as the knob rises; 0 means off and keeps the
    // division by clip from running.
    const float clip = p[rzp::clip] > 0.01f ? 1.6f - 1.3f * p[rzp::clip] : 0.0f;
    const float r1 = std::exp2((p[rzp::hz_1] - 0.5f) * 4.0f);
    const float r2 = std::exp2((p[rzp::hz_2] - 0.5f) * 4.0f);
    const float window = 0.04f * sr;
    constexpr int kStages[4] = {2, 4, 6, 8};
    const int stages = kStages[std::min(static_cast<int>(std::lround(p[rzp::ph_st] * 3.0f)), 3)];
    const float ph_rate = 0.05f * std::exp2(7.0f * p[rzp::ph_rate]);
    const float ph_fb = 0.85f * p[rzp::ph_fb];
    const float ch_rate = 3.0f * p[rzp::ch_rate] + 0.1f;
    // Both delay lines share this length, so they must be equally long and exceed 4 samples, as
    // dlen - 4 is unsigned.
    const std::size_t dlen = delay_lines_[0].size();
    const float beats = kDelayBeats[std::min(static_cast<int>(std::lround(p[rzp::dl_time] * 7.0f)), 7)];
    const float delay_time = std::max(1.0f, std::min(static_cast<float>(dlen - 4), b.spb * beats * sr));
    const float delay_fb = 0.9f * p[rzp::dl_fb];
    const float out_gain = 2.2f * p[rzp::out] * p[rzp::out];
    const bool dlw = b.global_modulated[3], rvw = b.global_modulated[2];
    const bool tone = p[rzp::mono_lo] > 0.02f || std::fabs(p[rzp::width] - 0.5f) > 0.002f ||
                      p[rzp::warm] > 0.002f || p[rzp::air] > 0.01f;
    const float warm_c = rzr_onepole(15000.0f - 9000.0f * p[rzp::warm], sr);
    const float air_c = rzr_onepole(8000.0f, sr);
    const float mono_c = rzr_onepole(40.0f * std::pow(10.0f, p[rzp::mono_lo]), sr);
    for (std::size_t i = 0; i < n; ++i) {
        float x[2] = {mix[2 * i], mix[2 * i + 1]};
        if (clip > 0.0f)
            for (float& s : x) s = clip * std::tanh(s / clip);
        if (p[rzp::hz_mix] > 0.001f) {
            const float hm = p[rzp::hz_mix];
            const float ratios[2] = {r1, r2};
            for (std::size_t c = 0; c < 2; ++c) {
                float sum = 0.0f;
                for (std::size_t s = 0; s < 2; ++s) {
                    auto& line = shift_lines_[s][c];
                    auto& idx = shift_index_[s][c];
                    auto& ph = shift_phase_[s][c];
                    line[idx] = x[c];
                    idx = (idx + 1) % line.size();
                    // The read delay changes by 1 - ratio samples per frame. At ratio 2 it shrinks
                    // by one sample each frame, so the read moves two samples forward and the
                    // pitch doubles.
                    ph += (1.0f - ratios[s]) / window;
                    ph -= std::floor(ph);
                    // A second tap runs half a window away. Each tap's weight is zero where its
                    // phase wraps, which hides the jump in delay, and the two weights sum to 1.
                    const float ph2 = ph + 0.5f - std::floor(ph + 0.5f);
                    // The extra 4 samples keep the read clear of the write position. The line must
                    // be longer than the window plus 4.
                    const float t1 = rzr_tap(line, idx, window * ph + 4.0f);
                    const float t2 = rzr_tap(line, idx, window * ph2 + 4.0f);
                    sum += t1 * (0.5f - 0.5f * std::cos(kRzrTwoPi * ph)) +
                           t2 * (0.5f - 0.5f * std::cos(kRzrTwoPi * ph2));
                }
                x[c] = sum * 0.5f * hm + x[c] * (1.0f - 0.35f * hm);
            }
        }
        if (p[rzp::ph_mix] > 0.001f) {
            phaser_lfo_ += ph_rate / sr;
            phaser_lfo_ -= std::floor(phaser_lfo_);
            if (i % 8 == 0 || phaser_coef_[0] == 0.0f)
                for (std::size_t c = 0; c < 2; ++c) {
                    const float l = 0.5f + 0.5f * std::sin(kRzrTwoPi * (phaser_lfo_ + 0.25f * static_cast<float>(c)));
                    // Staying below Nyquist keeps the tangent finite and positive, so the
                    // coefficient lies between -1 and 1 and the stages stay stable.
                    const float f = std::min(180.0f * std::exp2(l * p[rzp::ph_dep] * 5.5f), 0.45f * sr);
                    const float t = std::tan(kRzrPi * f / sr);
                    phaser_coef_[c] = (t - 1.0f) / (t + 1.0f);
                }
            for (std::size_t c = 0; c < 2; ++c) {
                const float a = phaser_coef_[c];
                float u = x[c] + ph_fb * phaser_fb_[c];
                float y = u;
                for (int s = 0; s < stages; ++s) {
                    float& st = phaser_state_[c][static_cast<std::size_t>(s)];
                    // A first-order allpass: it changes phase, not level, and the notches appear
                    // when it is mixed with the dry signal. y must be taken from the old state
                    // before that is replaced.
                    y = st - a * u;
                    st = u + a * y;
                    u = y;
                }
                phaser_fb_[c] = y;
                x[c] = x[c] * (1.0f - 0.5f * p[rzp::ph_mix]) + y * p[rzp::ph_mix] * 0.5f;
            }
        }
        if (p[rzp::ch_mix] > 0.001f) {
            chorus_lfo_ += ch_rate / sr;
            chorus_lfo_ -= std::floor(chorus_lfo_);
            constexpr float kOff[3][2] = {{0.0f, 0.012f}, {0.33f, 0.016f}, {0.66f, 0.02f}};
            for (std::size_t c = 0; c < 2; ++c) {
                auto& line = chorus_lines_[c];
                auto& idx = chorus_index_[c];
                line[idx] = x[c];
                idx = (idx + 1) % line.size();
                float sum = 0.0f;
                for (const auto& o : kOff) {
                    // Three taps a third of a cycle apart, centred on 12, 16 and 20 ms and
                    // swinging 3.5 ms either way. The right channel runs 0.17 of a cycle ahead.
                    float d = std::max(1.0f, (0.0035f * std::sin(kRzrTwoPi * (chorus_lfo_ + o[0] + 0.17f * static_cast<float>(c))) + o[1]) * sr);
                    d = std::min(d, static_cast<float>(line.size() - 2));
                    sum += rzr_tap(line, idx, d);
                }
                x[c] = sum / 3.0f * p[rzp::ch_mix] + x[c] * (1.0f - 0.4f * p[rzp::ch_mix]);
            }
        }
        const float dmix = dlw ? clamp01(p[rzp::dl_mix] + global_mod_buf_[i].second) : p[rzp::dl_mix];
        // While the mix is modulated the lines are fed even at zero, so echoes are there when it
        // rises.
        if (dmix > 0.001f || dlw) {
            const float d = std::min(delay_time, static_cast<float>(dlen - 2));
            // Both reads come before the writes, while the slot at the index still holds the
            // oldest sample.
            const float dl = rzr_tap(delay_lines_[0], delay_index_[0], d);
            const float dr = rzr_tap(delay_lines_[1], delay_index_[1], d);
            delay_filter_[0] += (dl - delay_filter_[0]) * 0.35f;
            delay_filter_[1] += (dr - delay_filter_[1]) * 0.35f;
            // Each line is fed the other's filtered echo, so repeats swap sides. Feedback of at
            // most 0.9 makes them fade, and the filter dulls each pass.
            delay_lines_[0][delay_index_[0]] = delay_filter_[1] * delay_fb + x[0] * 0.7f;
            delay_lines_[1][delay_index_[1]] = delay_filter_[0] * delay_fb + x[1] * 0.7f;
            delay_index_[0] = (delay_index_[0] + 1) % dlen;
            delay_index_[1] = (delay_index_[1] + 1) % dlen;
            x[0] += dl * dmix;
            x[1] += dr * dmix;
        }
        if (tone) {
            if (p[rzp::warm] > 0.002f) {
                const float wg = 1.0f + 3.0f * p[rzp::warm];
                for (std::size_t c = 0; c < 2; ++c) {
                    // Dividing by the drive keeps quiet signals at their level while loud ones are
                    // squashed.
                    const float s = std::tanh(x[c] * wg) / wg;
                    warm_state_[c] += (s - warm_state_[c]) * warm_c;
                    x[c] = warm_state_[c];
                }
            }
            if (p[rzp::air] > 0.01f)
                for (std::size_t c = 0; c < 2; ++c) {
                    // What the lowpass leaves out is the treble, and up to 1.8 times that is added
                    // back.
                    air_state_[c] += (x[c] - air_state_[c]) * air_c;
                    x[c] += (x[c] - air_state_[c]) * 1.8f * p[rzp::air];
                }
            const bool width = std::fabs(p[rzp::width] - 0.5f) > 0.002f;
            const bool mono = p[rzp::mono_lo] > 0.02f;
            if (width || mono) {
                const float m = (x[0] + x[1]) * 0.5f;
                float s = (x[0] - x[1]) * 0.5f;
                // 0 removes the side signal, 0.5 leaves it alone and 1 doubles it.
                if (width) s *= 2.0f * p[rzp::width];
                if (mono) {
                    // Two lowpasses in a row, the second on what the first leaves. Taking both
                    // away strips the lows from the side signal, so bass ends up equal in both
                    // channels. The cutoff runs from 40 to 400 Hz.
                    mono_state_[0] += (s - mono_state_[0]) * mono_c;
                    mono_state_[1] += (s - mono_state_[0] - mono_state_[1]) * mono_c;
                    s = s - mono_state_[0] - mono_state_[1];
                }
                x[0] = m + s;
                x[1] = m - s;
            }
        }
        const float send = rvw ? clamp01(p[rzp::rv_mix] + global_mod_buf_[i].first) : p[rzp::rv_mix];
        for (std::size_t c = 0; c < 2; ++c) {
            send_[2 * i + c] = send * x[c] * 0.8f;
            dry_[2 * i + c] = x[c] * out_gain;
        }
    }
}

}  // namespace tovu::daw
