/*
 * Offers a track instrument's changeable parameters as prompt text and moves them, either towards
 * values in a reply or by seeded random steps. Prompt and example share one selection and one text
 * notation, so a model sees the form its answer should take. Both moving commands read and set
 * parameters under the state lock, skip changes too small to matter, signal the edit after the
 * lock is released, and return how many parameters were set.
 */
#include "builtins/daw/daw_derive_family.h"
#include "seqhelp/key_register_steps.h"
#include "seqhelp/param_steps.h"
#include "seqhelp/word_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "compose/part_spec.h"
#include "compose/prompt_words.h"
#include "daw/inst/instrument.h"
#include "json/number_text.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

constexpr std::string_view kDeriveNames[] = {"daw_derive_prompt", "daw_derive_example", "daw_derive_apply",
                                             "daw_derive_local"};

// Matched exactly against parameter names, so entries must be spelled as the instrument spells
// them. The order here has no effect: when more than kMaxPreferred match, the instrument's own
// parameter order decides which are kept.
constexpr std::string_view kPreferred[] = {
    "tune",   "tension", "hardness", "body",   "strike", "wires",   "cut",     "res",    "drive",
    "amp a",  "amp d",   "amp s",    "amp r",  "flt d",  "fenv",    "a det",   "b det",  "a wave",
    "b wave", "a uni",   "sub",      "noise",  "hz mix", "ch mix",  "dl mix",  "rv mix", "rv size",
    "ph mix", "glide",   "cutoff",   "resonance", "attack", "decay", "sustain", "release", "detune"};
constexpr std::size_t kMaxShown = 24;
constexpr std::size_t kMaxPreferred = 14;
constexpr std::size_t kMaxReplyChanges = 48;
constexpr float kSmallestChange = 0.002f;

// The instrument of track t, or null; the caller holds the lock.
daw::Instrument* track_instrument(DawState& st, std::uint64_t t) {
    // The pointer belongs to the track and is good only while the lock is held, so callers must
    // not keep it past their locked block.
    auto& tracks = st.engine().project.tracks;
    if (t >= tracks.size()) return nullptr;
    return tracks[t].instrument.get();
}

std::string instrument_display_name(const daw::Instrument& inst) {
    std::string name(inst.name());
    const std::vector<std::string_view> parts = inst.parts();
    // An instrument with parts is named with the selected one, so part "Snare" of "Kit" reads "Kit
    // Snare drum". A part index past the end leaves the plain name.
    if (!parts.empty() && inst.part() < parts.size()) name += " " + std::string(parts[inst.part()]) + " drum";
    return name;
}

std::string two_places(float v) {
    // 64 bytes hold even the largest float, which prints as 39 digits plus the point and two
    // decimals.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

DawReply derive_prompt(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Instrument* inst = track_instrument(st, arg_usize(a, 0));
    if (!inst) return DawValue::str("");
    const daw::OwnedParams pick = pick_variable_params(*inst, arg_usize(a, 1));
    return DawValue::str(instrument_display_name(*inst) + " parameters (each 0 to 1): " + param_values_text(pick));
}

DawReply derive_example(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Instrument* inst = track_instrument(st, arg_usize(a, 0));
    if (!inst) return DawValue::str("");
    // The offset gives the example its own draw, so it isn't tied to the parameters derive_prompt
    // picks for the same variant.
    const daw::OwnedParams pick = pick_variable_params(*inst, arg_usize(a, 1) + 101);
    daw::OwnedParams varied;
    varied.reserve(pick.size());
    seqhelp::parameter_variation(std::span(pick), 0, varied);
    return DawValue::str("<|user|>\n" + instrument_display_name(*inst) +
                         " parameters (each 0 to 1): " + param_values_text(pick) +
                         "\nRequest: a similar but different sound\n<|assistant|>\n" + param_values_text(varied) +
                         "\n");
}

DawReply derive_apply(DawState& st, const DawArgs& a) {
    const std::string reply = a.size() >= 2 ? arg_str(a, 1) : std::string();
    // A missing amount counts as 0, which leaves each parameter where it is. Values above 1
    // overshoot the reply's target, up to four times the distance.
    const double amount = a.size() >= 3 ? std::clamp(arg_f64(a, 2), 0.0, 4.0) : 0.0;
    const compose::SpecPairs pairs = compose::parse_part_spec_text(reply);
    std::size_t changed = 0;
    {
        auto g = st.lock();
        daw::Instrument* inst = track_instrument(st, arg_usize(a, 0));
        if (!inst) return DawValue::num(0);
        // Matching and arithmetic use this snapshot, so a key repeated in the reply is measured
        // from the starting value, not from the earlier move.
        const daw::OwnedParams current = inst->params_owned();
        std::vector<std::string> lowered;
        for (const daw::OwnedParam& p : current) lowered.push_back(text::utf8_to_lower(p.name));
        for (const auto& [key, text] : pairs) {
            // The limit counts parameters actually set; pairs that are unreadable, unmatched or
            // too close to the current value don't use it up.
            if (changed >= kMaxReplyChanges) break;
            const std::optional<double> v = json::parse_decimal(text::utf8_trim(text));
            if (!v) continue;
            const std::string spaced = seqhelp::bytes_replaced(key, '_', ' ');
            std::size_t at = current.size();
            for (std::size_t i = 0; i < current.size(); ++i) {
                // Spaces and underscores are interchangeable: key "amp_a" becomes "amp a" and
                // finds "Amp A". The second test covers parameter names that contain underscores
                // themselves. The first match wins.
                if (lowered[i] == spaced || seqhelp::bytes_replaced(lowered[i], ' ', '_') == key) {
                    at = i;
                    break;
                }
            }
            // The reply may name parameters that were never offered, so the changeable rule is
            // checked again here.
            if (at == current.size() || !derive_param_changeable(current[at].name)) continue;
            const double target = std::clamp(*v, 0.0, 1.0);
            const double now = current[at].value;
            // Moves a share of the way to the target: from 0.50 towards 0.80 with amount 0.5 gives
            // 0.65, while amount 2 gives 1.10, clamped to 1.
            const float next = static_cast<float>(std::clamp(now + (target - now) * amount, 0.0, 1.0));
            if (std::fabs(next - current[at].value) > kSmallestChange) {
                inst->set_param(current[at].name, next);
                ++changed;
            }
        }
    }
    st.edited();
    return DawValue::num(static_cast<double>(changed));
}

DawReply derive_local(DawState& st, const DawArgs& a) {
    const double amount = std::clamp(arg_f64(a, 2), 0.0, 1.0);
    std::size_t changed = 0;
    {
        auto g = st.lock();
        daw::Instrument* inst = track_instrument(st, arg_usize(a, 0));
        if (!inst) return DawValue::num(0);
        // The same seed, amount and parameter values repeat the same variation, since this
        // generator is the only source of chance.
        music::ComposeRng rng = compose::compose_rng_of_seed(arg_usize(a, 1) + 7);
        for (const daw::OwnedParam& p : inst->params_owned()) {
            if (!derive_param_changeable(p.name)) continue;
            // About a third of the changeable parameters move. A skipped one uses one draw and a
            // chosen one two, so adding or reordering parameters shifts the results of those after
            // it.
            if (rng.uniform() >= 0.35) continue;
            const double u2 = rng.uniform();
            // The step lies within 0.3 times amount either way: a draw of 0.75 with amount 1 adds
            // 0.15.
            const float next =
                static_cast<float>(std::clamp(p.value + (u2 - 0.5) * 2.0 * amount * 0.3, 0.0, 1.0));
            if (std::fabs(next - p.value) > kSmallestChange) {
                inst->set_param(p.name, next);
                ++changed;
            }
        }
    }
    st.edited();
    return DawValue::num(static_cast<double>(changed));
}

}  // namespace

bool derive_param_changeable(std::string_view name) {
    return !seqhelp::is_progression_marker(name) && seqhelp::is_not_setting_word(name);
}

daw::OwnedParams pick_variable_params(const daw::Instrument& inst, std::uint64_t variant) {
    daw::OwnedParams all = inst.params_owned();
    std::erase_if(all, [](const daw::OwnedParam& p) { return !derive_param_changeable(p.name); });
    std::vector<std::size_t> chosen, others;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool preferred = std::find(std::begin(kPreferred), std::end(kPreferred), all[i].name) != std::end(kPreferred);
        // Preferred names beyond the limit aren't dropped; they join the others and may still be
        // drawn.
        if (preferred && chosen.size() < kMaxPreferred) chosen.push_back(i);
        else others.push_back(i);
    }
    music::ComposeRng rng = compose::compose_rng_of_seed(variant + 3);
    // Shuffles from the back, swapping each place with one at or before it. With four entries i
    // runs 3, 2, 1; with none or one the body is never entered.
    for (std::size_t i = others.size(); i-- > 1;) {
        const std::size_t j = rng.next() % (i + 1);
        std::swap(others[i], others[j]);
    }
    // Cannot wrap below zero: at most 14 are chosen by now, so at least 10 places remain.
    const std::size_t room = kMaxShown - chosen.size();
    chosen.insert(chosen.end(), others.begin(), others.begin() + std::min(room, others.size()));
    // Indices are sorted so that the shuffle decides which parameters appear but not their order.
    std::sort(chosen.begin(), chosen.end());
    daw::OwnedParams out;
    for (std::size_t i : chosen) out.push_back(all[i]);
    return out;
}

std::string param_values_text(const daw::OwnedParams& params) {
    std::string out = "{";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + params[i].name + "\": " + two_places(params[i].value);
    }
    return out + "}";
}

std::span<const std::string_view> derive_command_names() { return kDeriveNames; }

DawReply derive_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // Holds the engine for the whole command, and outlives the lock that the handlers take and
    // release inside their own calls.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    if (name == "daw_derive_prompt") return derive_prompt(st, args);
    if (name == "daw_derive_example") return derive_example(st, args);
    if (name == "daw_derive_apply") return derive_apply(st, args);
    if (name == "daw_derive_local") return derive_local(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
