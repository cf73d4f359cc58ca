// Razuv voices rendered apart from their note events. What ties one voice to
// another is taken as the pieces come, in the plain render's order: the two
// LFOs and the global bend (stepped once a frame for every voice), the one
// random generator (an LFO's draw as it wraps, each sounding voice's drift
// draw at every control step in voice order, a note's start), and the
// amplifier envelopes, which tell the note events which voice a note takes
// (a released voice's level) and when a voice ends; an envelope depends on
// the block's settings and the note events alone. Each group then renders
// its voices over the run with those values, each voice into a buffer of
// its own, and the instrument's stage adds the voices of each frame in
// voice order, as the plain render does, before its effects, output clip
// and quiet count. The result is the plain render's to the bit on any
// number of threads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "daw/inst/razuv.h"
#include "daw/inst/razuv_block.h"

namespace tovu::daw {
namespace {

// Whether the values tie the voices' frames together: noise (drawn from the
// generator voice after voice, frame by frame) or a global modulation (the
// newest voice's modulators move the LFOs and the effects every voice and
// the stage read). The matrix entries are the ones rebuild_tables keeps.
bool rz_voices_tied(const float* p) {
    if (p[rzp::noise] > 0.001f) return true;
    for (std::size_t s = 0; s < 13; ++s)
        for (std::size_t d = 0; d < 24; ++d) {
            const float a = (p[kRazuvMatrixBase + 24 * s + d] - 0.5f) * 2.0f;
            if (std::fabs(a) > 0.004f && (d == rzd::nos || d >= rzd::l1r)) return true;
        }
    return false;
}

}  // namespace

bool TovuRazuv::split_wanted() const { return !rz_voices_tied(params_.data()); }

void TovuRazuv::split_begin(std::size_t run_samples) {
    rebuild_tables();
    splitting_ = true;
    apart_ = !rz_voices_tied(params_.data());
    run_samples_ = run_samples;
    run_frames_ = 0;
    pieces_.clear();
    blocks_.clear();
    events_.clear();
    split_values_.clear();
    for (auto& d : draws_) d.clear();
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        const RazuvVoice& v = voices_[i];
        shadows_[i] = {v.amp_level, v.amp_stage, v.active, v.gate, v.key, v.serial};
    }
    split_idle_ = idle_;
    split_idle_known_ = true;
}

void TovuRazuv::split_tables_check() {
    // Pieces noted so far render with the tables they were noted with.
    if (split_taking() && (tuning_dirty_ || matrix_dirty_) && !pieces_.empty()) split_give_up();
}

void TovuRazuv::split_note_piece(std::size_t samples) {
    // New values when any bit moves (a zero of the other sign only costs an
    // entry).
    if (split_values_.empty() || split_values_.back().table != user_table_ ||
        std::memcmp(split_values_.back().params.data(), params_.data(), sizeof params_) != 0) {
        if (rz_voices_tied(params_.data())) {
            split_give_up();
            return;
        }
        split_values_.push_back({params_, user_table_});
    }
    const SplitValues& values = split_values_.back();
    const std::size_t n = samples / 2;
    SplitPiece piece;
    piece.offset = split_next_offset(pieces_);
    piece.samples = samples;
    piece.frame = run_frames_;
    piece.values = split_values_.size() - 1;
    bool any = false;
    for (const SplitShadow& h : shadows_) any = any || h.active;
    // As the plain render: an empty block, and a block after eight quiet
    // seconds with nothing sounding, return at once. The quiet count rests
    // on the stage's output, known here only at the run's start and after
    // a piece a voice sounded at the end of; otherwise `split_idle_` is the
    // most it can be, and a run that may reach the stop goes on as it
    // comes.
    if (n == 0 || (!any && split_idle_ > 8.0f * sample_rate_)) {
        if (n != 0 && !split_idle_known_) {
            split_give_up();
            return;
        }
        piece.skipped = true;
        pieces_.push_back(piece);
        blocks_.push_back(make_block(0, values.params.data(), values.table));
        return;
    }
    const float* p = values.params.data();
    const Block& b = blocks_.emplace_back(make_block(n, p, values.table));
    for (std::size_t s = 0; s < shadows_.size(); ++s)
        if (shadows_[s].active) piece.sounding = static_cast<std::uint16_t>(piece.sounding | (1u << s));
    clock_bend_.resize(run_frames_ + n);
    clock_lfo_.resize(run_frames_ + n);
    const float target_bend = (p[rzp::bend] - 0.5f) * 4.0f;
    // The LFOs step as advance_lfos steps them (their rates hold over the
    // block without a global modulation, so each step adds the same
    // quotient); their values are read only by the control steps and, once
    // the block is done, by whatever comes next.
    const float lfo_step[2] = {lfo_rate(0, b) / sample_rate_, lfo_rate(1, b) / sample_rate_};
    // Each sounding voice's envelope over the piece, voice by voice (they
    // do not depend on one another): the frame it ends at, or n. A
    // sustained envelope holds its level to the piece's end.
    std::array<std::size_t, kVoices> ends;
    ends.fill(n);
    for (std::size_t s = 0; s < shadows_.size(); ++s) {
        SplitShadow& h = shadows_[s];
        if (!h.active) continue;
        // In locals, so that a release's chain of steps stays in registers.
        float level = h.amp_level;
        std::uint8_t stage = h.amp_stage;
        const float sustain = p[rzp::amp_s];
        for (std::size_t i = 0; i < n; ++i) {
            razuv_envelope(level, stage, b.amp_attack, b.amp_decay, b.amp_release, sustain);
            if (stage == 0) {
                h.active = h.gate = false;
                ends[s] = i;
                break;
            }
            if (stage == 3) break;
        }
        h.amp_level = level;
        h.amp_stage = stage;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t w = 0; w < 2; ++w) {
            float& ph = lfo_phase_[w];
            ph += lfo_step[w];
            if (ph >= 1.0f) {
                ph -= std::floor(ph);
                lfo_random_[w] = static_cast<float>(next_random()) / 4294967296.0f * 2.0f - 1.0f;
            }
        }
        global_bend_ += (target_bend - global_bend_) * 0.002f;
        clock_bend_[run_frames_ + i] = global_bend_;
        if (i % 8 == 0 || i + 1 == n) {
            lfo_value_ = {lfo_shape_value(0, b), lfo_shape_value(1, b)};
            clock_lfo_[run_frames_ + i] = lfo_value_;
        }
        // A control step's draws: every voice still sounding as the frame
        // begins (one that ends at this frame takes its step first), in
        // voice order.
        if (i % 8 == 0)
            for (std::size_t s = 0; s < shadows_.size(); ++s)
                if ((piece.sounding >> s) & 1u && ends[s] >= i) draws_[s].push_back(next_random());
    }
    any = false;
    for (const SplitShadow& h : shadows_) any = any || h.active;
    piece.any_after = any;
    // Known again when a voice sounds; otherwise the count passes this
    // piece or starts again, and the larger is what it can be at most.
    const std::uint64_t most = static_cast<std::uint64_t>(split_idle_) + n;
    split_idle_ = any ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(most, std::numeric_limits<std::uint32_t>::max()));
    split_idle_known_ = any;
    run_frames_ += n;
    pieces_.push_back(piece);
}

void TovuRazuv::split_render_plain(std::span<float> block) {
    // Rendered as it comes, into the run's own buffer.
    SplitPiece piece;
    piece.offset = split_next_offset(pieces_);
    piece.samples = block.size();
    pieces_.push_back(piece);
    split_render_as_it_comes(piece_out_, piece.offset, block.size(), run_samples_, splitting_,
                             [this](std::span<float> to) { render(to); });
}

void TovuRazuv::split_give_up() {
    // The pieces so far are rendered and finished now, in order; the run
    // goes on as it comes.
    split_give_up_run(pieces_, events_, run_samples_, piece_out_, apart_, [this] { apply_events_after_pieces(); });
}

void TovuRazuv::apply_events_after_pieces() {
    split_each_event_after(events_, pieces_, 0, [this](const SplitEvent& e) {
        for (std::size_t s = 0; s < voices_.size(); ++s) apply_split_event(e, s, voices_[s]);
    });
}

void TovuRazuv::split_render(std::size_t g) {
    if (!apart_ || g >= kGroups) return;
    for (std::size_t slot = g; slot < voices_.size(); slot += kGroups) {
        RazuvVoice& v = voices_[slot];
        std::uint16_t sounds = 0;
        for (const SplitPiece& piece : pieces_) sounds = static_cast<std::uint16_t>(sounds | piece.sounding);
        std::vector<float>& out = voice_out_[slot];
        if ((sounds >> slot) & 1u && out.size() < run_samples_) out.resize(run_samples_);
        const std::uint32_t* draw = draws_[slot].data();
        std::size_t next = 0;
        for (std::size_t k = 0; k < pieces_.size(); ++k) {
            for (; next < events_.size() && events_[next].piece <= k; ++next) apply_split_event(events_[next], slot, v);
            const SplitPiece& piece = pieces_[k];
            if (piece.skipped) continue;
            const Block& b = blocks_[k];
            const std::size_t n = b.frames;
            const float inv_n = 1.0f / static_cast<float>(n);
            v.bend_step = (v.bend_target - v.bend) * inv_n;
            v.pressure_step = v.pressure_target == v.pressure ? 0.0f : (v.pressure_target - v.pressure) * inv_n;
            v.timbre_step = v.timbre_target == v.timbre ? 0.0f : (v.timbre_target - v.timbre) * inv_n;
            if ((piece.sounding >> slot) & 1u) {
                if (out.size() < piece.offset + piece.samples) out.resize(piece.offset + piece.samples);
                float* to = out.data() + piece.offset;
                std::fill(to, to + 2 * n, 0.0f);
                const float* bend = clock_bend_.data() + piece.frame;
                const std::array<float, 2>* lfo = clock_lfo_.data() + piece.frame;
                // The frames as the plain render takes them: in pairs where
                // it does (no noise and no global modulation here).
                for (std::size_t i = 0; i < n && v.active; ++i) {
                    if (i % 8 == 0) control_step(v, b, lfo[i][0], lfo[i][1], bend[i], *draw++);
                    if (lanes_ && i + 1 < n) {
                        voice_frames_two(v, b, bend[i], bend[i + 1], to + 2 * i);
                        ++i;
                        continue;
                    }
                    voice_frame(v, b, bend[i], to[2 * i], to[2 * i + 1]);
                }
            }
            v.bend = v.bend_target;
            v.bend_step = 0.0f;
        }
    }
}

std::span<const float> TovuRazuv::split_output(std::size_t g, std::size_t piece) const {
    if (apart_) return {};
    return split_plain_output(piece_out_, pieces_, g, piece);
}

void TovuRazuv::split_add(std::size_t piece, std::span<float> out) {
    if (!apart_) {
        VoiceSplit::split_add(piece, out);
        return;
    }
    if (piece >= pieces_.size() || pieces_[piece].skipped) return;
    const SplitPiece& p = pieces_[piece];
    const Block& b = blocks_[piece];
    const std::size_t n = std::min(b.frames, out.size() / 2);
    // The voices of each frame in voice order, as the plain render adds
    // them: a voice that does not sound adds nothing.
    mix_.assign(2 * b.frames, 0.0f);
    float* __restrict mix = mix_.data();
    for (std::size_t s = 0; s < voices_.size(); ++s) {
        if (!((p.sounding >> s) & 1u)) continue;
        const float* __restrict from = voice_out_[s].data() + p.offset;
        for (std::size_t i = 0; i < 2 * n; ++i) mix[i] += from[i];
    }
    finish_block(out, b, p.any_after);
}

void TovuRazuv::split_end() {
    split_close_run(pieces_, events_, apart_, [this] { apply_events_after_pieces(); });
    blocks_.clear();
    split_values_.clear();
    splitting_ = false;
    apart_ = false;
}

}  // namespace tovu::daw
