/*
 * The recipe's role and tags become a sound word, the word becomes a mix role, and the mix role
 * together with the genre's profile picks the preset that bounds reverb and delay. The instrument
 * is made first and nothing on the track changes until it exists. After that the effect chain is
 * built in a local vector and moved onto the track, followed by level and pan. Limits on the
 * instrument's own effects and the automation come last, because both work on the track's new
 * state.
 */
#include "recipes/recipe_sound.h"

#include "daw/fxctx/fx_amount.h"
#include "daw/fxctx/fx_context.h"
#include "daw/inst/instrument_factory.h"
#include "daw/patch/patch_text.h"
#include "daw/project/preset_instrument.h"
#include "daw/patch/patch_file.h"
#include "music/genre_tables.h"
#include "platform/file_read.h"
#include "text/text_case.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tovu::recipes {

namespace {

namespace fs = std::filesystem;

bool recipe_sound_tagged(const Recipe& r, std::string_view tag) {
    return std::find(r.tags.begin(), r.tags.end(), tag) != r.tags.end();
}

bool recipe_sound_contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// snprintf bounds the write, so a huge value is cut off at 47 characters rather than overrunning
// the buffer.
std::string two_decimals(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Sets a slot parameter by name; unknown names and values that are not
// finite leave it as it was.
void set_slot_param(daw::FxSlot& slot, std::string_view name, double value) {
    if (!std::isfinite(value)) return;
    for (std::size_t i = 0; i < slot.params.size(); ++i) {
        if (slot.params[i].name == name) {
            daw::fx_slot_set_param(slot, i, static_cast<float>(value));
            return;
        }
    }
}

bool has_slot(const std::vector<daw::FxSlot>& chain, std::string_view name) {
    return std::any_of(chain.begin(), chain.end(), [&](const daw::FxSlot& s) { return s.name == name; });
}

// min() that keeps the recipe's value when the cap is not a number.
double capped(double wanted, double cap) {
    if (std::isnan(cap)) return std::max(wanted, 0.0);
    // The floor turns a negative request into 0. A request that is not a number passes through as
    // such, fails the callers' ">= 0.02" tests and so adds no slot.
    return std::max(std::min(wanted, cap), 0.0);
}

// A pipe or device named as the patch is refused at once, never waited on.
std::optional<std::string> read_file(const fs::path& p) {
    platform::FileReadResult read = platform::read_file(p, daw::kMaxPatchFileBytes);
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

}  // namespace

// Tags are tested in order, so a bass tagged both "sub" and "reese" is a "sub bass". The wording
// matters beyond display, since apply_recipe_sound derives the mix role from it.
std::string recipe_sound_word(const Recipe& r) {
    if (r.role == "pad") return "warm pad";
    if (r.role == "arp") return "arp";
    if (r.role == "chord") return "stab chord";
    if (r.role == "bass") {
        if (recipe_sound_tagged(r, "sub") || recipe_sound_tagged(r, "808")) return "sub bass";
        if (recipe_sound_tagged(r, "reese")) return "reese bass";
        if (recipe_sound_tagged(r, "wobble")) return "wobble bass";
        return "growl bass";
    }
    if (r.role == "lead") return recipe_sound_tagged(r, "supersaw") ? "supersaw lead" : "synth lead";
    if (r.composition.pitch.riser || recipe_sound_tagged(r, "riser")) return "riser";
    return "fx";
}

std::uint8_t mix_role_of_name(std::string_view name, music::PartRole role) {
    const std::string n = text::utf8_to_lower(name);
    // Name tests come before the part role and win over it: "noise lead" gives 6 even when the
    // role is lead.
    if (recipe_sound_contains(n, "riser") || recipe_sound_contains(n, "sfx") || recipe_sound_contains(n, "fx") || recipe_sound_contains(n, "noise")) return 6;
    if (n == "voice" || recipe_sound_contains(n, "vocal") || n == "choir") return 5;
    switch (role) {
        case music::kRoleLead: return 3;
        case music::kRoleChords: return recipe_sound_contains(n, "pad") || recipe_sound_contains(n, "string") ? 2 : 4;
        case music::kRoleBass: return 1;
        case music::kRoleArp: return 4;
        case music::kRolePad: return 2;
        default: return 0;
    }
}

// Null for the kind "none" or when neither the patch nor the factory yields an instrument.
std::unique_ptr<daw::Instrument> recipe_instrument(const Recipe& r, float sample_rate, double tempo) {
    if (r.instrument == "none") return nullptr;
    std::unique_ptr<daw::Instrument> inst;
    if (!r.base_patch.empty()) {
        std::error_code ec;
        fs::path found;
        for (const fs::path& p : {fs::path(r.base_patch), fs::path("../../../TovuDeskX") / r.base_patch}) {
            // The error code overload makes an unreadable or absent path count as not found
            // instead of throwing.
            if (fs::is_regular_file(p, ec)) {
                found = p;
                break;
            }
        }
        if (!found.empty()) {
            if (auto text = read_file(found)) {
                const daw::PatchText patch = daw::parse_patch_text(*text);
                // A patch for another kind is ignored, so the result is the kind the recipe names
                // and its params address the right instrument.
                if (patch.type == r.instrument) inst = daw::build_preset_instrument(patch, sample_rate);
            }
        }
    }
    if (!inst) inst = daw::make_instrument(r.instrument, sample_rate);
    if (!inst) return nullptr;
    // Applied after the patch, so the recipe's values override those of the patch.
    for (const auto& [name, value] : r.params) inst->set_param(name, value);
    if (r.instrument == "growl" || r.instrument == "razuv") {
        // Maps 60 to 200 BPM onto 0 to 1: 130 BPM gives 70 / 140 = 0.5. Being set after the
        // params, it replaces any "tempo" among them.
        const double t = std::isnan(tempo) ? 0.0 : std::clamp((tempo - 60.0) / 140.0, 0.0, 1.0);
        inst->set_param("tempo", static_cast<float>(t));
    }
    return inst;
}

// An empty result can also follow success, when no reverb was capped, no instrument setting
// changed and no lane was added.
std::vector<std::string> apply_recipe_sound(daw::Track& track, const Recipe& r, const RecipeContext& ctx) {
    std::vector<std::string> lines;
    std::unique_ptr<daw::Instrument> inst = recipe_instrument(r, ctx.sample_rate, ctx.tempo);
    if (!inst) return lines;
    track.instrument = std::move(inst);
    track.instrument_kind = r.instrument;
    track.patch = r.base_patch;
    // Volume and pan lanes survive the change of instrument; lanes for other parameters go, and
    // the recipe's own are added at the end.
    std::erase_if(track.auto_lanes, [](const daw::AutoLane& l) { return l.param != "vol" && l.param != "pan"; });

    const std::string g = !ctx.genre.empty() ? ctx.genre : (r.genres.empty() ? std::string() : r.genres.front());
    const daw::GenreProfile space = daw::genre_profile(g);
    const std::string word = recipe_sound_word(r);
    const std::uint8_t mix_role = mix_role_of_name(word, music::role_of_instrument_name(word));
    const daw::FxAmountPreset preset = daw::fx_amount_preset({space.amount, space.dub}, mix_role);

    // The recipe's own chain; its ducker goes last.
    std::vector<daw::FxSlot> chain;
    std::optional<daw::FxSlot> ducker;
    bool recipe_ducker = false;
    for (const FxStep& step : r.fx_chain) {
        std::optional<daw::FxSlot> slot = daw::fx_slot_new(step.effect, ctx.sample_rate);
        // An effect that cannot be made is skipped and the rest of the chain keeps its order.
        if (!slot) continue;
        for (const auto& [name, value] : step.params) set_slot_param(*slot, name, value);
        if (step.wet) slot->wet = *step.wet;
        if (step.effect == "Ducker") {
            // Held back for the end of the chain; if several steps are duckers, the last one made
            // is kept.
            ducker = std::move(slot);
            recipe_ducker = true;
        } else {
            chain.push_back(std::move(*slot));
        }
    }
    const Mix& m = r.mix;
    // With a preset mix of 0.10 the cap is 0.22: a request for 0.50 becomes 0.22, while 0.15
    // stays. Below 0.02 no slot is added, and a Reverb step already in the chain is left alone.
    const double rev = capped(m.reverb, double(preset.reverb_mix) * 1.6 + 0.06);
    if (rev >= 0.02 && !has_slot(chain, "Reverb")) {
        if (auto slot = daw::fx_slot_new("Reverb", ctx.sample_rate)) {
            set_slot_param(*slot, "mix", std::clamp(rev, 0.0, 1.0));
            set_slot_param(*slot, "size", std::clamp(double(preset.reverb_size), 0.3, 1.0));
            set_slot_param(*slot, "damp", preset.reverb_damp);
            chain.push_back(std::move(*slot));
        }
    }
    // The 0.04 floor keeps the cap at 0.124 or more, so a genre with a nearly dry preset still
    // lets some delay through.
    const double dly = capped(m.delay, std::max(double(preset.delay_mix), 0.04) * 1.6 + 0.06);
    if (dly >= 0.02 && !has_slot(chain, "Delay")) {
        if (auto slot = daw::fx_slot_new("Delay", ctx.sample_rate)) {
            // At 120 BPM 0.75 beats last 0.375 s, which the next line turns into (0.375 - 0.02) /
            // 1.5, about 0.24. The tempo floor of 30 prevents division by zero.
            const double seconds = std::max(double(m.delay_beats), 0.125) * 60.0 / std::max(ctx.tempo, 30.0);
            set_slot_param(*slot, "time", std::clamp((seconds - 0.02) / 1.5, 0.0, 1.0));
            set_slot_param(*slot, "feedback", std::clamp(double(preset.delay_feedback), 0.15, 0.45));
            set_slot_param(*slot, "mix", std::min(dly, 1.0));
            chain.push_back(std::move(*slot));
        }
    }
    if (m.mono_below_hz > 20.0f || m.width) {
        // An Imager is reused only when it ends the chain, where it also acts on the reverb and
        // delay added above; its width and mono settings are then overwritten.
        daw::FxSlot* imager = !chain.empty() && chain.back().name == "Imager" ? &chain.back() : nullptr;
        if (!imager) {
            if (auto slot = daw::fx_slot_new("Imager", ctx.sample_rate)) {
                chain.push_back(std::move(*slot));
                // Taken after push_back, which may move the vector's elements.
                imager = &chain.back();
            }
        }
        if (imager) {
            set_slot_param(*imager, "width", std::clamp(double(m.width.value_or(0.5f)), 0.0, 1.0));
            // Five octaves above 20 Hz span the range: 640 Hz gives 1.0, 120 Hz about 0.52, and 20
            // Hz or less 0.
            const double mono =
                m.mono_below_hz > 20.0f ? std::clamp(std::log2(double(m.mono_below_hz) / 20.0) / 5.0, 0.03, 1.0) : 0.0;
            set_slot_param(*imager, "mono below", mono);
        }
    }
    if (m.sidechain) {
        if (!ducker) ducker = daw::fx_slot_new("Ducker", ctx.sample_rate);
        // A ducker from the recipe's own steps keeps its settings; the sidechain values apply only
        // to one made here.
        if (ducker && !recipe_ducker) {
            const Side& s = *m.sidechain;
            set_slot_param(*ducker, "depth", std::clamp(double(s.depth), 0.0, 1.0));
            set_slot_param(*ducker, "attack", std::clamp(double(s.attack), 0.0, 1.0));
            set_slot_param(*ducker, "hold", std::clamp(double(s.hold), 0.0, 1.0));
            set_slot_param(*ducker, "release", std::clamp(double(s.release), 0.0, 1.0));
            set_slot_param(*ducker, "curve", std::clamp(double(s.curve), 0.0, 1.0));
        }
    }
    if (ducker) chain.push_back(std::move(*ducker));
    // Replaces the whole chain, including effects the track had before.
    track.effects = std::move(chain);

    // Decibels to gain: -8 dB gives about 0.40, and +6 dB, about 2.0, is held to 1.5.
    const double level = std::pow(10.0, double(m.level_db) / 20.0);
    track.level = static_cast<float>(std::isnan(level) ? 0.8 : std::clamp(level, 0.0, 1.5));
    track.pan = m.pan;

    // The 0.01 margin keeps rounding differences from being reported as a cap.
    if (m.reverb - 0.01 > rev)
        lines.push_back("reverb " + two_decimals(rev) + " (the " + g + " space caps " + two_decimals(m.reverb) + ")");
    const bool riser = r.composition.pitch.riser || recipe_sound_tagged(r, "riser");
    const auto edits = daw::fx_moves_for_track(space.amount, space.dub, mix_role, r.instrument, riser);
    // Runs after the recipe's params are set, so the genre's limits have the last word over them.
    const std::size_t changed = daw::apply_param_edits(*track.instrument, edits);
    if (changed > 0)
        lines.push_back(std::to_string(changed) + " of the instrument's own effects limited to the " + g + " space");
    const std::size_t lanes = recipe_automation_lanes(&track, r, ctx.sections, nullptr);
    if (lanes > 0) lines.push_back(std::to_string(lanes) + " automation lane(s)");
    return lines;
}

}  // namespace tovu::recipes
