// Rodiv E's voices rendered apart from their note events. What ties one
// voice to another is taken as the pieces come, in the plain render's order:
// the LFO (one phase every voice reads), the noise generator (each sounding
// voice's frames draw from it, or move it on where no drawn value is heard;
// the draws that are heard go to each voice's rows) and the amplifier
// envelopes, which tell the note events
// which voice a note takes and when a voice ends; an envelope depends on the
// block's settings and the note events alone. Each group then renders its
// voices over the run with the settings of each piece, each voice into rows
// of its own, and the stage adds the voices of each frame in voice order, as
// the plain render does. The result is the plain render's to the bit on any
// number of threads.
#include <algorithm>
#include <cstring>

#include "daw/dsp/floats4.h"
#include "daw/inst/synth_x.h"
#include "daw/inst/synth_x_detail.h"

namespace tovu::daw {
namespace {

// Whether the settings tie the voices' sound together beyond their sum: a
// glide (a legato note takes the sounding voice's pitch). What the voices
// draw from the one noise generator (waveform noise, clicks, breath, a
// string's burst) the calling thread draws in the plain render's order.
bool sx_voices_tied(const float* p) { return p[synth_x_detail::kGlide] > 0.0f; }

// Grows each voice's rows of `rows` that sounds in a piece to the run's
// frames, once the piece reaches past them.
void sx_grow_rows(std::array<std::vector<float>, SynthX::kVoices>& rows, std::uint16_t sounding, std::size_t end_frames,
                  std::size_t run_frames) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (((sounding >> i) & 1u) && rows[i].size() < end_frames) rows[i].resize(std::max(end_frames, run_frames));
}

}  // namespace

bool SynthX::split_wanted() const { return !sx_voices_tied(p_.data()); }

void SynthX::split_begin(std::size_t run_samples) {
    splitting_ = true;
    apart_ = !sx_voices_tied(p_.data());
    wide_groups_ = p_[synth_x_detail::kBreath] > 0.0f;
    wide_run_ = wide_asked_;
    run_samples_ = run_samples;
    pieces_.clear();
    events_.clear();
    split_values_.clear();
    split_lfo_rows_.clear();
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        const SynthXVoice& v = voices_[i];
        shadows_[i] = {v.amp_level, v.amp_stage, v.held, v.key, v.serial, v.click_env, v.velocity};
    }
    bursts_used_ = 0;
}

void SynthX::split_note_piece(std::size_t samples) {
    // New settings when any bit moves.
    if (split_values_.empty() ||
        std::memcmp(split_values_.back()->params.data(), p_.data(), sizeof p_) != 0 ||
        std::memcmp(&split_values_.back()->fenv_release, &fenv_release_, sizeof fenv_release_) != 0) {
        if (sx_voices_tied(p_.data())) {
            split_give_up();
            return;
        }
        auto values = std::make_unique<SplitValues>();
        values->params = p_;
        values->fenv_release = fenv_release_;
        make_constants(values->k, p_.data(), fenv_release_);
        split_values_.push_back(std::move(values));
    }
    const SplitValues& values = *split_values_.back();
    SplitPiece piece;
    piece.offset = split_next_offset(pieces_);
    piece.samples = samples;
    piece.values = split_values_.size() - 1;
    piece.lfo_phase = lfo_phase_;
    for (std::size_t i = 0; i < shadows_.size(); ++i)
        if (shadows_[i].amp_stage != EnvStage::Idle) piece.sounding = static_cast<std::uint16_t>(piece.sounding | (1u << i));
    // An LFO that is heard is made here once, for every group, instead of
    // by each group again for the same chunk.
    const std::size_t chunks = (samples / 2 + SynthXScratch::kChunk - 1) / SynthXScratch::kChunk;
    const bool share_lfo = piece.sounding != 0 && lfo_heard(values.k, values.params.data());
    if (share_lfo) {
        piece.lfo_rows = split_lfo_rows_.size();
        split_lfo_rows_.resize(split_lfo_rows_.size() + 3 * SynthXScratch::kChunk * chunks);
    }
    pieces_.push_back(piece);
    // The plain render's chunks: the LFO moves on, each sounding voice's
    // envelope runs (the frames it sounds), and the noise generator gives
    // its draws frame by frame, voice by voice, as the plain render takes
    // them: each voice's clicks, heard waveform noise and breath noise go to
    // its rows; where no drawn value is heard the generator moves on alone.
    SynthXScratch& s = *scratch_;
    const float* p = values.params.data();
    const bool sub_on = p[synth_x_detail::kSub] > 0.0f;
    const bool click_on = p[synth_x_detail::kClick] > 0.0f;
    const bool sub_heard = sub_on && p[synth_x_detail::kNoise] > 0.0f;
    const bool breath_on = p[synth_x_detail::kBreath] > 0.0f;
    const bool draws = click_on || sub_heard || breath_on;
    const std::size_t frames = samples / 2;
    const std::size_t end_frames = (piece.offset + samples) / 2, run_frames = run_samples_ / 2;
    if (click_on) sx_grow_rows(click_rows_, piece.sounding, end_frames, run_frames);
    if (sub_heard) sx_grow_rows(noise_rows_, piece.sounding, end_frames, run_frames);
    if (breath_on) sx_grow_rows(breath_rows_, piece.sounding, end_frames, run_frames);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(SynthXScratch::kChunk, frames - done);
        // The LFO's rows for the groups where it is heard, else its phase
        // alone (the groups then make the rows from each piece's first
        // phase); the groups take the envelopes' levels from their own
        // voices, so those rows are not stored here.
        if (share_lfo) {
            lfo_phase_ = lfo_chunk(s, values.k, p, lfo_phase_, n, false);
            float* rows = split_lfo_rows_.data() + piece.lfo_rows + 3 * done;
            std::copy_n(s.vib, SynthXScratch::kChunk, rows);
            std::copy_n(s.cutmod, SynthXScratch::kChunk, rows + SynthXScratch::kChunk);
            std::copy_n(s.tremolo, SynthXScratch::kChunk, rows + 2 * SynthXScratch::kChunk);
        } else {
            lfo_phase_ = lfo_phase_chunk(values.k, lfo_phase_, n);
        }
        // The releasing voices side by side, the others one by one.
        float levels[kVoices];
        std::size_t released[kVoices];
        std::uint32_t releasing = 0;
        for (std::size_t i = 0; i < shadows_.size(); ++i) {
            levels[i] = shadows_[i].amp_level;
            if (shadows_[i].amp_stage == EnvStage::Release) releasing |= 1u << i;
        }
        const std::uint32_t still =
            releasing ? synth_x_detail::release_runs(levels, releasing, values.k.amp_rates.release_coeff, n, released)
                      : 0;
        std::size_t sounding = 0;
        for (std::size_t i = 0; i < shadows_.size(); ++i) {
            SplitShadow& h = shadows_[i];
            s.frames[i] = 0;
            if (h.amp_stage == EnvStage::Idle) continue;
            if ((releasing >> i) & 1u) {
                h.amp_level = levels[i];
                if (!((still >> i) & 1u)) h.amp_stage = EnvStage::Idle;
                s.frames[i] = released[i];
            } else {
                s.frames[i] =
                    synth_x_detail::run_envelope<false>(h.amp_level, h.amp_stage, values.k.amp_rates, s.amp[i], n);
            }
            sounding += s.frames[i];
        }
        if (draws) {
            const synth_x_detail::NoiseUse use = {sub_on,    sub_heard, click_on, breath_on, values.k.click_coeff,
                                                  p[synth_x_detail::kClick]};
            const std::size_t unheard = synth_x_detail::draw_chunk_noise(noise_state_, shadows_, s, n, use);
            if (unheard > 0) noise_state_ = synth_x_detail::noise_skip(noise_state_, unheard);
            const std::size_t at = piece.offset / 2 + done;
            for (std::size_t i = 0; i < shadows_.size(); ++i) {
                const std::size_t m = s.frames[i];
                if (m == 0) continue;
                if (click_on) std::copy_n(s.click[i], m, click_rows_[i].data() + at);
                if (sub_heard) std::copy_n(s.noise_sub[i], m, noise_rows_[i].data() + at);
                if (breath_on) std::copy_n(s.noise_breath[i], m, breath_rows_[i].data() + at);
            }
        } else if (sub_on && sounding > 0) {
            noise_state_ = synth_x_detail::noise_skip(noise_state_, sounding);
        }
        done += n;
    }
}

void SynthX::split_take_draws(SynthXScratch& s, const ChunkTake& take, bool click_on, bool sub_heard,
                              bool breath_on) {
    // A split group's draws from the rows the calling thread drew, each
    // voice's click envelope stepped as the draws step it.
    for (int i = 0; i < kVoices; ++i) {
        const std::size_t m = s.frames[i];
        if (m == 0) continue;
        if (click_on && take.clicks && take.clicks[i]) {
            std::copy_n(take.clicks[i], m, s.click[i]);
            float& env = voices_[i].click_env;
            for (std::size_t fr = 0; fr < m; ++fr)
                if (env > 0.001f) env *= s.k.click_coeff;
        }
        if (sub_heard && take.noise_sub && take.noise_sub[i]) std::copy_n(take.noise_sub[i], m, s.noise_sub[i]);
        if (breath_on && take.noise_breath && take.noise_breath[i])
            std::copy_n(take.noise_breath[i], m, s.noise_breath[i]);
    }
}

void SynthX::split_render_plain(std::span<float> block) {
    // Rendered as it comes, into the run's own buffer.
    SplitPiece piece;
    piece.offset = split_next_offset(pieces_);
    piece.samples = block.size();
    piece.plain = true;
    pieces_.push_back(piece);
    split_render_as_it_comes(piece_out_, piece.offset, block.size(), run_samples_, splitting_,
                             [this](std::span<float> to) { render(to); });
}

void SynthX::split_give_up() {
    // The pieces so far are rendered and finished now, in order; the run
    // goes on as it comes.
    split_give_up_run(pieces_, events_, run_samples_, piece_out_, apart_, [this] { apply_events_after_pieces(); });
}

void SynthX::apply_events_after_pieces() {
    split_each_event_after(events_, pieces_, 0, [this](const SplitEvent& e) {
        for (std::size_t i = 0; i < voices_.size(); ++i) apply_split_event(e, i, voices_[i]);
    });
}

void SynthX::split_render(std::size_t g) {
    if (!apart_ || g >= kGroups) return;
    std::size_t slots[kVoices];
    std::size_t count = 0;
    if (wide_groups_) {
        // Four voices a group, two pairs: voices 2g, 2g + 1, 2g + 4 and
        // 2g + 5 for the groups 0 and 1, the same eight on for 2 and 3, and
        // none in the rest. A voice's breath filter is a lane of a chain
        // as long for one lane as for four: the chords that sound at once
        // take neighbouring voices, and the next chord's the four after
        // them, so a group's chain is shared by a pair of each.
        if (g < kGroups / 2) {
            const std::size_t base = 8 * (g / 2) + 2 * (g % 2);
            for (const std::size_t v : {base, base + 1, base + 4, base + 5}) slots[count++] = v;
        }
    } else if (wide_run_) {
        // Four voices a group, two main filter groups side by side: voices
        // 4g to 4g + 3 for the groups 0 to 3, none in the rest.
        if (g < kGroups / 2)
            for (std::size_t v = 4 * g; v < 4 * g + 4; ++v) slots[count++] = v;
    } else {
        // Group g renders voices 2g and 2g + 1, the two voices of one main
        // filter group: a note takes the first free voice, so voices that
        // sound at once fill a group's filter lanes (and its vowel formants'
        // pair) where one voice alone would leave the filter's chain waiting
        // on it.
        slots[count++] = 2 * g;
        slots[count++] = 2 * g + 1;
    }
    split_render_voices(g, std::span<const std::size_t>(slots, count));
}

void SynthX::split_render_all() {
    if (!apart_) return;
    // One thread renders every voice: all of them in each chunk, side by
    // side as the plain render takes them, each into its rows.
    std::size_t slots[kVoices];
    for (std::size_t i = 0; i < voices_.size(); ++i) slots[i] = i;
    split_render_voices(0, std::span<const std::size_t>(slots, voices_.size()));
}

void SynthX::split_render_voices(std::size_t g, std::span<const std::size_t> slots) {
    std::uint32_t mine = 0;
    for (const std::size_t slot : slots) mine |= 1u << slot;
    std::uint32_t sounds = 0;
    for (const SplitPiece& piece : pieces_) sounds |= piece.sounding & mine;
    if (sounds != 0 && !group_scratch_[g]) group_scratch_[g] = std::make_unique<SynthXScratch>();
    for (const std::size_t slot : slots)
        if ((sounds >> slot) & 1u && voice_out_[slot].size() < run_samples_) voice_out_[slot].resize(run_samples_);
    std::size_t next = 0, values_at = split_values_.size();
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        for (; next < events_.size() && events_[next].piece <= k; ++next)
            for (const std::size_t slot : slots) apply_split_event(events_[next], slot, voices_[slot]);
        const SplitPiece& piece = pieces_[k];
        const std::size_t frames = piece.samples / 2;
        for (const std::size_t slot : slots) synth_x_block_ramps(voices_[slot], frames);
        const std::uint32_t mask = piece.sounding & mine;
        if (mask == 0 || frames == 0) continue;
        SynthXScratch& s = *group_scratch_[g];
        const SplitValues& values = *split_values_[piece.values];
        if (values_at != piece.values) {
            s.k = values.k;
            values_at = piece.values;
        }
        for (const std::size_t slot : slots) {
            if (!((mask >> slot) & 1u)) continue;
            std::vector<float>& out = voice_out_[slot];
            if (out.size() < piece.offset + piece.samples) out.resize(piece.offset + piece.samples);
        }
        float phase = piece.lfo_phase;
        const float* vp = values.params.data();
        const bool click_on = vp[synth_x_detail::kClick] > 0.0f;
        const bool sub_heard = vp[synth_x_detail::kSub] > 0.0f && vp[synth_x_detail::kNoise] > 0.0f;
        const bool breath_on = vp[synth_x_detail::kBreath] > 0.0f;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(SynthXScratch::kChunk, frames - done);
            float* rows[kVoices] = {};
            const float* clicks[kVoices] = {};
            const float* noise_sub[kVoices] = {};
            const float* noise_breath[kVoices] = {};
            for (const std::size_t slot : slots) {
                if (!((mask >> slot) & 1u)) continue;
                rows[slot] = voice_out_[slot].data() + piece.offset + 2 * done;
                const std::size_t at = piece.offset / 2 + done;
                if (click_on) clicks[slot] = click_rows_[slot].data() + at;
                if (sub_heard) noise_sub[slot] = noise_rows_[slot].data() + at;
                if (breath_on) noise_breath[slot] = breath_rows_[slot].data() + at;
                // A voice's rows are silence past its end: the chunk writes
                // every frame of a voice that sounds in it, and none of an
                // idle one's.
                if (voices_[slot].amp_stage == EnvStage::Idle) std::fill_n(rows[slot], 2 * n, 0.0f);
            }
            const float* lfo_rows =
                piece.lfo_rows == kNoRows ? nullptr : split_lfo_rows_.data() + piece.lfo_rows + 3 * done;
            const ChunkTake take = {values.params.data(),
                                    &phase,
                                    nullptr,
                                    mask,
                                    rows,
                                    click_on ? clicks : nullptr,
                                    lfo_rows,
                                    sub_heard ? noise_sub : nullptr,
                                    breath_on ? noise_breath : nullptr};
            render_chunk(s, take, nullptr, n);
            done += n;
        }
    }
}

std::span<const float> SynthX::split_output(std::size_t g, std::size_t piece) const {
    if (apart_) return {};
    return split_plain_output(piece_out_, pieces_, g, piece);
}

void SynthX::split_add(std::size_t piece, std::span<float> out) {
    if (!apart_) {
        VoiceSplit::split_add(piece, out);
        return;
    }
    if (piece >= pieces_.size()) return;
    const SplitPiece& p = pieces_[piece];
    const std::size_t n = std::min(2 * (p.samples / 2), out.size());
    // The voices of each frame in voice order from +0, as the plain render
    // adds them, then the sum onto what the track has: four samples at a
    // time, the voices' sum kept in a register.
    const float* from[kVoices];
    std::size_t count = 0;
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if ((p.sounding >> i) & 1u) from[count++] = voice_out_[i].data() + p.offset;
    float* to = out.data();
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        Floats4 sum = {0.0f, 0.0f, 0.0f, 0.0f}, x;
        for (std::size_t v = 0; v < count; ++v) {
            __builtin_memcpy(&x, from[v] + j, sizeof x);
            sum += x;
        }
        __builtin_memcpy(&x, to + j, sizeof x);
        x += sum;
        __builtin_memcpy(to + j, &x, sizeof x);
    }
    for (; j < n; ++j) {
        float sum = 0.0f;
        for (std::size_t v = 0; v < count; ++v) sum += from[v][j];
        to[j] += sum;
    }
}

void SynthX::split_end() {
    split_close_run(pieces_, events_, apart_, [this] { apply_events_after_pieces(); });
    bursts_used_ = 0;
    split_values_.clear();
    splitting_ = false;
    apart_ = false;
}

}  // namespace tovu::daw
