// Zori voices rendered apart from their note events. In poly mode a voice
// falls silent at the end of its amplifier release or of the fade a cut
// voice takes; with the release time not modulated, both follow from the
// note events alone (the same steps the voice takes, counted without its
// sound). So the note handling of a whole run goes first and gives every
// note the slot the voice-by-voice render gives it; then each group of
// voices renders over the run, each voice into a buffer of its own; then
// the voices of each render step are added in slot order and the
// instrument's own stage (matrix, effect rack, level, clipper) runs over
// them as the plain render does. The result is the plain render's to the
// bit, on any number of threads.
#include <algorithm>
#include <cmath>

#include "daw/inst/nova.h"
#include "daw/inst/nova_fx.h"

namespace tovu::daw {

namespace {

constexpr std::uint64_t kNovaNeverFree = ~std::uint64_t{0};
// A release longer than this many frames is taken as never ending.
constexpr std::uint64_t kNovaLongestCount = std::uint64_t{1} << 26;

}  // namespace

std::uint64_t TovuNova::release_frames_from(float time) const {
    // The amplifier envelope's release step, frame by frame.
    const float dt = 1.0f / sample_rate_;
    for (std::uint64_t n = 1; n <= kNovaLongestCount; ++n) {
        const float p = std::min((time + dt) / release_time_, 1.0f);
        time += dt;
        if (p >= 1.0f) return n;
    }
    return kNovaNeverFree;
}

std::uint64_t TovuNova::fade_frames_from(float fade) const {
    const float fade_k = std::exp(-1.0f / (0.003f * sample_rate_));
    if (!(fade_k < 1.0f)) return kNovaNeverFree;
    for (std::uint64_t n = 1; n <= kNovaLongestCount; ++n) {
        fade *= fade_k;
        if (fade < 0.0001f) return n;
    }
    return kNovaNeverFree;
}

bool TovuNova::split_possible() const {
    const NovaLayout& L = nova_layout();
    if (nova_choice_index(params_[L.voice.voice_mode], 3) != 0) return false;
    const std::size_t d = L.param_dest[L.env[0].r];
    if (d == kNovaNone) return true;
    for (std::size_t i = 0; i < slot_count_; ++i)
        if (slots_[i].destination == d) return false;
    return true;
}

float TovuNova::amp_release_time() const {
    // As every control update sets it when nothing modulates it.
    const NovaLayout& L = nova_layout();
    const std::size_t r = L.env[0].r, d = L.param_dest[r];
    const float release = d == kNovaNone || d >= L.dest_names.size() ? params_[r]
                                                                      : std::clamp(params_[r] + 0.0f, 0.0f, 1.0f);
    return 0.0005f * std::pow(30000.0f, release);
}

void TovuNova::split_begin(std::size_t run_samples) {
    splitting_ = true;
    run_samples_ = run_samples;
    run_clock_ = 0;
    steps_ = 0;
    next_add_event_ = 0;
    pieces_.clear();
    events_.clear();
    values_.clear();
    prepared_ = false;
    apart_ = false;
    for (std::size_t g = 0; g < kGroups; ++g) progress_[g].store(0, std::memory_order_relaxed);
}

void TovuNova::split_prepare() {
    prepared_ = true;
    if (dirty_) rebuild_slots();
    apart_ = split_possible();
    if (!apart_) return;
    release_time_ = amp_release_time();
    release_frames_ = release_frames_from(0.0f);
    fade_frames_ = fade_frames_from(1.0f);
    shadows_.assign(voices_.size(), {});
    slot_frames_.assign(voices_.size(), 0);
    slot_begin_.assign(voices_.size(), 0);
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        const NovaVoice& v = voices_[i];
        SplitShadow& s = shadows_[i];
        s = {v.active, v.held, v.stolen, v.key, v.serial, 0};
        if (!v.active) continue;
        // A voice from before the run releases with the time it was last
        // given; one given another time renders as it comes.
        if (v.env[0].set[4] != release_time_) {
            apart_ = false;
            return;
        }
        s.free_at = kNovaNeverFree;
        if (v.env[0].stage == 5) s.free_at = release_frames_from(v.env[0].time);
        if (v.stolen) s.free_at = std::min(s.free_at, fade_frames_from(v.fade));
    }
    voice_out_.resize(voices_.size());
    voice_step_.resize(voices_.size());
    voice_sources_.resize(voices_.size());
    voice_serial_.resize(voices_.size());
}

void TovuNova::split_take_values() {
    if (!values_.empty() && values_.back().params == params_) return;
    // New values: the voices stay apart while what their ends rest on holds.
    if (dirty_) rebuild_slots();
    if (!split_possible() || amp_release_time() != release_time_) {
        split_give_up();
        return;
    }
    ensure_tables();
    SplitValues& v = values_.emplace_back();
    v.params = params_;
    v.slots = slots_;
    v.slot_count = slot_count_;
    v.tables = {&osc_table(0), &osc_table(1), &osc_table(2)};
}

// The events noted after the run's last piece, onto the voices.
void TovuNova::apply_events_after_pieces() {
    split_each_event_after(events_, pieces_, next_add_event_, [this](const SplitEvent& e) {
        if (e.kind == SplitEvent::Kind::AllOff) {
            for (NovaVoice& v : voices_) v.active = 0;
            fx_ = std::make_unique<NovaFx>(fx_->sample_rate());
        } else if (e.slot < voices_.size()) {
            apply_split_event(e, voices_[e.slot], params_.data());
        }
    });
}

void TovuNova::split_give_up() {
    // The pieces so far are rendered and finished now, in order; the run
    // goes on as it comes.
    split_give_up_run(pieces_, events_, run_samples_, piece_out_, apart_, [this] { apply_events_after_pieces(); });
}

NovaClock TovuNova::split_clock(const SplitPiece& piece) const {
    NovaClock c = piece.clock;
    const SplitValues& v = values_[piece.values];
    c.params = v.params.data();
    c.slots = std::span<const NovaModSlot>(v.slots.data(), v.slot_count);
    return c;
}

void TovuNova::split_start(std::size_t slot) {
    SplitShadow& s = shadows_[slot];
    slot_frames_[slot] += std::min(s.free_at, run_clock_) - std::min(std::min(s.free_at, run_clock_), slot_begin_[slot]);
    slot_begin_[slot] = run_clock_;
}

std::uint64_t TovuNova::split_slot_frames(std::size_t slot) const {
    const std::uint64_t end = std::min(shadows_[slot].free_at, run_clock_);
    return slot_frames_[slot] + end - std::min(end, slot_begin_[slot]);
}

void TovuNova::split_slots_of(std::size_t g, std::vector<std::size_t>& slots) const {
    // The slots by the frames they sound, most first, each to the group
    // with the least so far.
    const std::size_t n = voices_.size();
    std::array<std::uint64_t, kVoices> cost{};
    std::array<std::size_t, kVoices> order{};
    for (std::size_t i = 0; i < n && i < cost.size(); ++i) {
        cost[i] = split_slot_frames(i);
        order[i] = i;
    }
    const std::size_t m = std::min<std::size_t>(n, cost.size());
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(m),
                     [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
    std::array<std::uint64_t, kGroups> load{};
    slots.clear();
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t best = 0;
        for (std::size_t q = 1; q < kGroups; ++q)
            if (load[q] < load[best]) best = q;
        load[best] += cost[order[k]] + 1;
        if (best == g) slots.push_back(order[k]);
    }
}

void TovuNova::split_refresh() {
    for (SplitShadow& s : shadows_)
        if (s.active && s.free_at <= run_clock_) s.active = 0;
}

void TovuNova::split_steal(std::size_t slot) {
    SplitShadow& s = shadows_[slot];
    s.stolen = 1;
    if (fade_frames_ != kNovaNeverFree) s.free_at = std::min(s.free_at, run_clock_ + fade_frames_);
    split_note({SplitEvent::Kind::Steal, s.key, false, static_cast<std::uint32_t>(pieces_.size()),
                static_cast<std::uint32_t>(slot)});
}

void TovuNova::split_release(std::size_t slot) {
    SplitShadow& s = shadows_[slot];
    s.held = 0;
    if (release_frames_ != kNovaNeverFree) s.free_at = std::min(s.free_at, run_clock_ + release_frames_);
    split_note({SplitEvent::Kind::Release, s.key, false, static_cast<std::uint32_t>(pieces_.size()),
                static_cast<std::uint32_t>(slot)});
}

void TovuNova::apply_split_event(const SplitEvent& e, NovaVoice& v, const float* P) {
    switch (e.kind) {
        case SplitEvent::Kind::Start: start_voice_state(P, v, e.key, e.value, e.glide, e.from, e.serial, e.rng); break;
        case SplitEvent::Kind::Steal: v.stolen = 1; break;
        case SplitEvent::Kind::Release: release_voice(v); break;
        case SplitEvent::Kind::AllOff: v.active = 0; break;
        default: apply_expression(e.kind, e.value, v); break;
    }
}

void TovuNova::split_render(std::size_t g) {
    if (!apart_ || g >= kGroups) return;
    // The group's voices piece by piece, each piece told as done, so the
    // instrument's own stage can follow close behind.
    thread_local std::vector<std::size_t> mine;
    split_slots_of(g, mine);
    for (const std::size_t slot : mine) {
        voice_step_[slot].assign(steps_, 0);
        voice_sources_[slot].resize(steps_);
        voice_serial_[slot].resize(steps_);
        // A voice that sounds in the run has its buffer made now: the
        // instrument's stage reads it while later pieces render.
        if (split_slot_frames(slot) > 0 && voice_out_[slot].size() < run_samples_) voice_out_[slot].resize(run_samples_);
    }
    // Once the last piece is told as done the run may end: nothing of it is
    // read after that.
    const std::size_t count = pieces_.size();
    std::size_t next = 0;
    for (std::size_t at = 0; at < count; ++at) {
        const SplitPiece& piece = pieces_[at];
        const float* values = values_[piece.values].params.data();
        for (; next < events_.size() && events_[next].piece <= at; ++next) {
            const SplitEvent& e = events_[next];
            for (const std::size_t slot : mine)
                if (e.slot == slot || e.kind == SplitEvent::Kind::AllOff) apply_split_event(e, voices_[slot], values);
        }
        const NovaClock clock = split_clock(piece);
        const std::array<const Wavetable*, 3>& tables = values_[piece.values].tables;
        const std::size_t frames = piece.samples / 2;
        for (const std::size_t slot : mine) {
            NovaVoice& v = voices_[slot];
            if (!v.active) continue;
            const float F = frames > 0 ? static_cast<float>(frames) : 1.0f;
            v.bend_step = v.bend == v.bend_target ? 0.0f : (v.bend_target - v.bend) / F;
            v.pressure_step = v.pressure == v.pressure_target ? 0.0f : (v.pressure_target - v.pressure) / F;
            v.timbre_step = v.timbre == v.timbre_target ? 0.0f : (v.timbre_target - v.timbre) / F;
            std::vector<float>& out = voice_out_[slot];
            if (out.size() < piece.offset + piece.samples) out.resize(std::max(piece.offset + piece.samples, run_samples_));
            std::size_t step = piece.first_step;
            for (std::size_t done = 0; done < frames && v.active; ++step) {
                const std::size_t n = std::min<std::size_t>(256, frames - done);
                float* to = out.data() + piece.offset + 2 * done;
                std::fill(to, to + 2 * n, 0.0f);
                voice_chunk(v, n, tables, to, clock);
                voice_step_[slot][step] = v.active ? 3 : 1;
                if (v.active) {
                    voice_sources_[slot][step] = v.sources;
                    voice_serial_[slot][step] = v.serial;
                }
                done += n;
            }
        }
        if (!mine.empty() && at + 1 < count) {
            progress_[g].store(at + 1, std::memory_order_release);
            progress_[g].notify_all();
        }
    }
    progress_[g].store(count, std::memory_order_release);
    progress_[g].notify_all();
}

std::span<const float> TovuNova::split_output(std::size_t g, std::size_t piece) const {
    if (apart_) return {};
    return split_plain_output(piece_out_, pieces_, g, piece);
}

void TovuNova::split_add(std::size_t piece, std::span<float> out) {
    if (!apart_) {
        VoiceSplit::split_add(piece, out);
        return;
    }
    if (piece >= pieces_.size()) return;
    // Every group's voices through this piece.
    for (std::size_t g = 0; g < kGroups; ++g)
        for (std::size_t done = progress_[g].load(std::memory_order_acquire); done <= piece;
             done = progress_[g].load(std::memory_order_acquire))
            progress_[g].wait(done, std::memory_order_acquire);
    // Notes cut off all at once before this piece reset the effect rack.
    for (; next_add_event_ < events_.size() && events_[next_add_event_].piece <= piece; ++next_add_event_)
        if (events_[next_add_event_].kind == SplitEvent::Kind::AllOff) fx_ = std::make_unique<NovaFx>(fx_->sample_rate());
    const SplitPiece& p = pieces_[piece];
    const std::size_t frames = std::min(p.samples, out.size()) / 2;
    const NovaClock clock = split_clock(p);
    std::size_t step = p.first_step;
    for (std::size_t done = 0; done < frames; ++step) {
        const std::size_t n = std::min<std::size_t>(256, frames - done);
        float* __restrict mix = mix_.data();
        std::fill(mix, mix + 2 * n, 0.0f);
        std::size_t newest = voices_.size();
        for (std::size_t slot = 0; slot < voices_.size(); ++slot) {
            const std::uint8_t state = voice_step_[slot][step];
            if (state == 0) continue;
            const float* __restrict from = voice_out_[slot].data() + p.offset + 2 * done;
            for (std::size_t i = 0; i < 2 * n; ++i) mix[i] += from[i];
            if (state == 3 && (newest == voices_.size() || voice_serial_[slot][step] >= voice_serial_[newest][step]))
                newest = slot;
        }
        take_sources(newest < voices_.size() ? &voice_sources_[newest][step] : nullptr, clock.params);
        finish_step(n, out.data() + 2 * done, clock);
        done += n;
    }
}

void TovuNova::split_end() {
    // Events after the last piece reach the voices now, as they would have.
    split_close_run(pieces_, events_, apart_, [this] { apply_events_after_pieces(); });
    values_.clear();
    splitting_ = false;
    prepared_ = false;
    apart_ = false;
}

}  // namespace tovu::daw
