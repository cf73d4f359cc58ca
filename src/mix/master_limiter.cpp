/*
 * Plans, writes and models the last stage of a mix: push into a limiter, its ceiling and its
 * release. Planning searches the gain on a loudness scan, corrects it for the track gains already
 * planned, and gives no move when the active limiter is close enough to the plan. Writing turns
 * decibels into the 0..1 parameters of one slot and leaves that slot as the only active limiter.
 * The model runs audio through limiter, gain and an optional safety stage in fixed blocks, keeping
 * the unfinished block between calls, so its pieces must come in order and finish must come last.
 */
#include "mix/master_limiter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "daw/engine/render.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/limiter.h"
#include "mix/mix_text.h"

namespace tovu::mix {
namespace {

constexpr std::string_view kTovuMaster = "Tovu Master";
constexpr std::string_view kLimiter = "Limiter";

// NaN is the lookup's mark for a missing parameter, so a stored NaN takes the fallback too.
float param_or(std::span<const daw::OwnedParam> params, std::string_view name, float fallback) {
    const float v = daw::param_value_by_name(params, name);
    return std::isnan(v) ? fallback : v;
}

// Writes a value into the slot's list and the live effect, only when the
// slot has that parameter.
void write_param(daw::FxSlot& slot, std::string_view name, float value) {
    for (std::size_t i = 0; i < slot.params.size(); ++i)
        if (slot.params[i].name == name) {
            daw::fx_slot_set_param(slot, i, value);
            return;
        }
}

// Nearly silent or rarely sounding tracks must not weigh in the estimate of how planned gains
// change the mix.
bool skipped_track(const MixTrackInfo& t) {
    return t.measure.active_level_db < -80 || t.measure.active_share < 0.02f;
}

}  // namespace

std::optional<std::size_t> find_master_limiter(std::span<const daw::FxSlot> slots) {
    auto last = [&](auto pred) -> std::optional<std::size_t> {
        // Testing before decrementing lets the unsigned index reach 0 and stop; an empty chain
        // never enters the loop.
        for (std::size_t i = slots.size(); i-- > 0;)
            if (pred(slots[i])) return i;
        return std::nullopt;
    };
    if (auto i = last([](const daw::FxSlot& s) { return s.name == kTovuMaster && !s.bypass; })) return i;
    if (auto i = last([](const daw::FxSlot& s) { return s.name == kLimiter && !s.bypass; })) return i;
    // A bypassed limiter still counts, so set_master_limiter switches it back on instead of adding
    // a second one.
    return last([](const daw::FxSlot& s) { return s.name == kLimiter || s.name == kTovuMaster; });
}

LimiterSettings master_fx_settings(const daw::FxSlot& slot) {
    LimiterSettings s;
    if (slot.name != kTovuMaster) {
        s.params = slot.params;
        return s;
    }
    // The values stay in their 0..1 form and only the names change. A missing ceiling becomes
    // 0.8333333, which is -1 dB on the scale value * 6 - 6.
    s.params = {{"gain", param_or(slot.params, "push", 0.0f)},
                {"ceiling", param_or(slot.params, "ceiling", 0.8333333f)},
                {"release", param_or(slot.params, "lim rel", 0.5f)},
                {"lookahead", param_or(slot.params, "look", 0.3f)}};
    const float o = daw::param_value_by_name(slot.params, "output");
    // The output knob spans -12..0 dB: 1.0 gives a factor of 1, and 0.5 gives -6 dB, about 0.501.
    s.output_gain = std::isnan(o) ? 1.0f : static_cast<float>(std::pow(10.0, (o * 12.0 - 12.0) / 20.0));
    return s;
}

LimiterTiming limiter_timing(std::span<const daw::OwnedParam> params) {
    LimiterTiming t;
    const float r = daw::param_value_by_name(params, "release");
    // Exponential from 10 ms at 0 to 1 s at 1; 0.5 gives 10 * 0.01 = 0.1 s, the same as the
    // default kept when the parameter is missing.
    if (!std::isnan(r)) t.release_s = static_cast<float>(std::pow(100.0, r) * 0.01);
    const float x = daw::param_value_by_name(params, "lookahead");
    if (!std::isnan(x)) t.lookahead_s = x * 0.0045f + 0.0005f;
    return t;
}

namespace {

struct LimiterChoice {
    LimiterSettings settings;
    std::string words;
    bool to_add = false;
    // Either flag forces a move, since matching settings mean nothing in a limiter that is absent
    // or switched off.
    bool bypassed = false;
};

LimiterChoice choose_limiter(const daw::Project& project) {
    LimiterChoice c;
    if (auto s = find_master_limiter(project.master_effects)) {
        const daw::FxSlot& slot = project.master_effects[*s];
        c.settings = master_fx_settings(slot);
        c.words = slot.name == kLimiter ? "the true-peak Limiter" : "Tovu Master's limiter";
        c.bypassed = slot.bypass;
        return c;
    }
    // With no limiter in the chain, the plan assumes the Limiter's default parameters, while the
    // text names the Tovu Master that set_master_limiter would add.
    for (const daw::ParamDefault& d : daw::effect_default_params(kLimiter))
        c.settings.params.push_back({std::string(d.name), d.value});
    c.words = "Tovu Master's limiter";
    c.to_add = true;
    return c;
}

// A normalised value, not seconds: targets of -9 LUFS and louder get 0.3, about 40 ms, and quieter
// ones 0.5, which is 100 ms.
float release_value(float target) { return target >= -9 ? 0.3f : 0.5f; }

// The search must run with the release the move will write, not the one now in the slot. Only a
// copy is changed, and the look-ahead stays as it is set.
LimiterTiming planned_timing(const LimiterSettings& settings, float release) {
    daw::OwnedParams copy = settings.params;
    auto it = std::find_if(copy.begin(), copy.end(), [](const daw::OwnedParam& p) { return p.name == "release"; });
    if (it != copy.end()) it->value = release;
    else copy.push_back({"release", release});
    return limiter_timing(copy);
}

}  // namespace

std::optional<MixMove> master_limiter_move(const daw::Project& project, const std::vector<MixTrackInfo>& tracks,
                                           const std::vector<MixMove>& planned, const daw::MixMeasure& mix,
                                           float push_db, float reached_lufs, float target, float ceiling,
                                           std::string_view label) {
    const LimiterChoice choice = choose_limiter(project);
    const float release = release_value(target);
    // Estimates how far the planned gain moves shift the mix level, adding track powers as if the
    // tracks were uncorrelated. One track taken from level 1.0 to 0.5 has e = 0.5, so a / w = 0.25
    // and l is about -6 dB.
    double a = 0, w = 0;
    for (const MixTrackInfo& t : tracks) {
        if (skipped_track(t)) continue;
        const double p = std::pow(10.0, t.measure.rms_db / 10.0);
        double e = 1.0;
        for (const MixMove& m : planned)
            if (m.kind == "gain" && m.track == static_cast<std::int32_t>(t.track) && !m.values.empty()) {
                // The move holds the new level, so dividing by the present one gives the change;
                // the floor avoids dividing by zero when the fader is fully down.
                e = m.values[0] / std::max(t.level, 0.0001f);
                break;
            }
        a += p * e * e;
        w += p;
    }
    // The logarithm needs both sums above zero; with no track counted, or all of them planned to
    // silence, no correction is made.
    const double l = w > 0 && a > 0 ? 10.0 * std::log10(a / w) : 0.0;
    // The push was found on the mix before the planned moves, so their effect is taken off: 3 dB
    // found and l = -6 dB ask for 9 dB.
    const float q = static_cast<float>(push_db - l);
    // The limiter's gain cannot go below 0 dB, so a negative q becomes a lower master level
    // instead: -6 dB gives about 0.5 with no push.
    const float level = q >= 0 ? 1.0f : static_cast<float>(std::pow(10.0, q / 20.0));
    const float push = q >= 0 ? std::min(q, 24.0f) : 0.0f;

    const auto& own = choice.settings.params;
    const float u = param_or(own, "gain", 0.0f) * 24;
    const float t = daw::param_value_by_name(own, "ceiling");
    const float current_ceiling = std::isnan(t) ? -1.0f : t * 6 - 6;
    const float o = param_or(own, "release", 0.5f);
    // The tolerances keep a repeated plan from proposing the same move again. The output gain must
    // be 1 because set_master_limiter writes that too.
    if (!choice.to_add && !choice.bypassed && std::fabs(choice.settings.output_gain - 1) < 0.001f &&
        std::fabs(u - push) < 0.3f && std::fabs(current_ceiling - ceiling) < 0.05f && std::fabs(o - release) < 0.01f &&
        std::fabs(project.master_level - level) < 0.02f)
        return std::nullopt;

    const std::string push_text = q >= 0 ? signed_fixed(push, 1) + " dB into " + choice.words
                                         : "the master down " + fixed(-q, 1) + " dB after " + choice.words;
    const std::string reach =
        std::fabs(reached_lufs - target) > 0.6f ? " (it can reach about " + fixed(reached_lufs, 1) + " LUFS)" : "";
    MixMove move;
    move.kind = "master";
    // The order is fixed: linear master level, push in dB, ceiling in dB, then the normalised
    // release.
    move.values = {level, push, ceiling, release};
    move.track = -1;
    move.text = "the master is at " + fixed(mix.loudness_lufs, 1) + " LUFS, " + fixed(mix.true_peak_db, 1) +
                " dBTP; for " + fixed(target, 1) + " LUFS (" + std::string(label) + "): " + push_text + ", ceiling " +
                fixed(ceiling, 1) + " dBTP" + reach;
    return move;
}

std::optional<MixMove> plan_master_limiter(const daw::Project& project, const std::vector<MixTrackInfo>& tracks,
                                           const std::vector<MixMove>& planned, const daw::MixMeasure& mix,
                                           const LoudnessScan& scan, float target, float ceiling,
                                           std::string_view label) {
    const LimiterChoice choice = choose_limiter(project);
    const LimiterTiming timing = planned_timing(choice.settings, release_value(target));
    const GainMatch found = match_master_gain(scan, target, ceiling, timing.release_s, timing.lookahead_s);
    // The search measured its answer already: found.loudness is the loudness
    // after found.gain_db.
    return master_limiter_move(project, tracks, planned, mix, found.gain_db, found.loudness, target, ceiling, label);
}

void set_master_limiter(daw::Project& project, float push_db, float ceiling_db, float release, float sample_rate) {
    std::optional<std::size_t> s = find_master_limiter(project.master_effects);
    if (!s) {
        std::optional<daw::FxSlot> made = daw::fx_slot_new(kTovuMaster, sample_rate);
        // When the effect cannot be made, the project is left unchanged.
        if (!made) return;
        project.master_effects.push_back(std::move(*made));
        s = project.master_effects.size() - 1;
    }
    // All limiters are bypassed before the chosen one is switched on, so the order matters. The
    // slot is kept as an index until here because push_back may move the slots.
    for (daw::FxSlot& slot : project.master_effects)
        if (slot.name == kLimiter || slot.name == kTovuMaster) slot.bypass = true;
    daw::FxSlot& slot = project.master_effects[*s];
    slot.bypass = false;
    const bool master = slot.name == kTovuMaster;
    // The inverse of the scales read in master_limiter_move: a push of 12 dB is stored as 0.5, and
    // a ceiling of -1 dB as 0.8333.
    write_param(slot, master ? "push" : "gain", std::clamp(push_db / 24.0f, 0.0f, 1.0f));
    write_param(slot, "ceiling", std::clamp((ceiling_db + 6.0f) / 6.0f, 0.0f, 1.0f));
    write_param(slot, master ? "lim rel" : "release", std::clamp(release, 0.0f, 1.0f));
    if (master) write_param(slot, "output", 1.0f);
}

LimiterModel::LimiterModel(float sample_rate, const std::optional<daw::OwnedParams>& params, float gain, bool safety,
                           bool bounce)
    : gain_(gain), live_(safety && !bounce), k_(1.0 - std::exp(-1.0 / (0.06 * sample_rate))) {
    if (params) {
        limiter_ = daw::make_effect(kLimiter, sample_rate);
        if (limiter_)
            for (const daw::OwnedParam& p : *params) limiter_->set_param(p.name, p.value);
    }
    if (safety && bounce) {
        daw::OfflineLimiter stage = daw::make_offline_limiter(sample_rate);
        safety_ = std::move(stage.limiter);
        // Both count frames: skip_ is the delay still to drop from the front, flush_ the silence
        // to feed at the end. Being equal, they keep the output as long as the input.
        skip_ = flush_ = stage.held;
    }
}

// Defined here because the header only declares daw::Limiter, and deleting it through unique_ptr
// needs the full type.
LimiterModel::~LimiterModel() = default;
LimiterModel::LimiterModel(LimiterModel&&) noexcept = default;

void LimiterModel::process(std::span<float> block) {
    if (limiter_) limiter_->process(block);
    if (safety_) {
        // The render's last stage: the level in the limiter's first step.
        scratch_.resize(block.size());
        safety_->process_into(block, gain_, scratch_.data());
        std::copy(scratch_.begin(), scratch_.end(), block.begin());
    } else {
        for (float& v : block) v *= gain_;
    }
    if (live_) {
        // Live playback's stage: frame peaks held to 0.97, a 60 ms recovery.
        double e = e_;
        for (std::size_t f = 0; f < block.size() / 2; ++f) {
            float& l = block[2 * f];
            float& r = block[2 * f + 1];
            const float pk = std::max(std::fabs(l), std::fabs(r));
            // The gain drops at once so the peak lands on 0.97, then creeps back towards 1: at e =
            // 1, a peak of 1.94 gives e = 0.5. One gain for both channels keeps the stereo
            // balance.
            if (e * pk > 0.97) e = 0.97 / std::max(static_cast<double>(pk), 1e-9);
            else e = e + (1.0 - e) * k_;
            l = static_cast<float>(l * e);
            r = static_cast<float>(r * e);
        }
        e_ = e;
    }
    // Infinite values become silence, not full scale, as NaN does.
    for (float& v : block) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

std::span<const float> LimiterModel::hand_out(std::size_t ready) {
    // The safety stage's look-ahead delays its output; the render drops the
    // frames it holds back, and so does the model.
    std::size_t drop = std::min<std::size_t>(ready, 2 * skip_);
    skip_ -= drop / 2;
    return std::span<const float>(held_).subspan(drop, ready - drop);
}

std::span<const float> LimiterModel::add(std::span<const float> stereo) {
    // What was held back last time was handed out already: drop it.
    const std::size_t ready_before = held_.size() / kBlock * kBlock;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(ready_before));
    // Less than one block is left after the erase, all of it unprocessed, so work starts at the
    // front and no sample passes through the stages twice.
    const std::size_t from = held_.size() / kBlock * kBlock;
    held_.insert(held_.end(), stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(stereo.size() / 2 * 2));
    const std::size_t ready = held_.size() / kBlock * kBlock;
    for (std::size_t i = from; i < ready; i += kBlock) process(std::span<float>(held_).subspan(i, kBlock));
    return hand_out(ready);
}

std::span<const float> LimiterModel::finish() {
    const std::size_t ready = held_.size() / kBlock * kBlock;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(ready));
    // The last block may be short; it still holds whole frames because add drops an odd last
    // value.
    if (!held_.empty()) process(held_);
    // Silence after the end lets the safety stage hand out what it holds.
    if (safety_ && flush_ > 0) {
        std::vector<float> tail(2 * flush_, 0.0f);
        scratch_.resize(tail.size());
        safety_->process_into(tail, gain_, scratch_.data());
        // The tail does not go through process, so it needs the same clamp here.
        for (float v : scratch_) held_.push_back(std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f);
        flush_ = 0;
    }
    return hand_out(held_.size());
}

std::size_t run_limiter_on_buffer(std::span<float> stereo, float sample_rate,
                                  const std::optional<daw::OwnedParams>& params, float gain, bool safety,
                                  bool bounce) {
    const std::size_t frames = stereo.size() / 2;
    const std::span<float> whole = stereo.first(frames * 2);
    LimiterModel model(sample_rate, params, gain, safety, bounce);
    std::vector<float> out;
    out.reserve(whole.size());
    for (std::size_t i = 0; i < whole.size(); i += LimiterModel::kBlock) {
        const auto part = model.add(std::span<const float>(whole).subspan(i, std::min(LimiterModel::kBlock, whole.size() - i)));
        // The values are copied at once, since the next call to the model overwrites what the span
        // points to.
        out.insert(out.end(), part.begin(), part.end());
    }
    const auto rest = model.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), whole.size())), whole.begin());
    return 2 * frames;
}

}  // namespace tovu::mix
