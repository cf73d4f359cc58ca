/*
 * Plans and applies the moves that fit reverb, echo, sends, compressor times and stereo width to
 * the song's genre. Planning reads the project and writes plain numbers plus a reason text into
 * each move; applying reads those numbers back by position, so the two sides must change together.
 * Each role is first turned into a space code, which selects the amounts for the track. Parameters
 * of effect slots are set through set_slot_param_by_name, which keeps the stored value and the
 * running effect in step.
 */
#include "mix/space_moves.h"

#include <algorithm>
#include <cmath>

#include "compose/song_texts.h"
#include "daw/fxctx/fx_amount.h"
#include "daw/fxctx/fx_context.h"
#include "mix/mix_text.h"

namespace tovu::mix {
namespace {

const daw::FxSlot* first_slot(const std::vector<daw::FxSlot>& chain, std::string_view name) {
    for (const daw::FxSlot& s : chain)
        if (s.name == name) return &s;
    return nullptr;
}

daw::FxSlot* first_slot(std::vector<daw::FxSlot>& chain, std::string_view name) {
    for (daw::FxSlot& s : chain)
        if (s.name == name) return &s;
    return nullptr;
}

daw::FxAmountPreset profile_of(const SongGenre& g, std::uint8_t code) {
    return daw::fx_amount_preset({g.space, g.is_dub}, code);
}

// The 0..1 settings stand for 1..200 ms of attack and 10..1000 ms of release: 0.08 is about 17 ms
// and 0.18 about 188 ms.
double attack_ms(float a) { return a * 199.0 + 1.0; }
double release_ms(float r) { return r * 990.0 + 10.0; }

bool has_send_from(const daw::Project& p, std::size_t track) {
    return std::any_of(p.routes.begin(), p.routes.end(),
                       [&](const daw::Route& r) { return r.kind == daw::RouteKind::Send && r.from == track; });
}

// Tells whether an edit would really change a value. An AtMost edit of 0.3 is pending at 0.5 but
// not at 0.2; AtLeast is the reverse. The small tolerance keeps float rounding from showing up as
// a change.
bool edit_pending(const daw::ParamEdit& e, float x) {
    switch (e.mode) {
        case daw::ParamEdit::Set: return std::fabs(x - e.value) > 1e-5f;
        case daw::ParamEdit::AtMost: return e.value + 1e-5f < x;
        case daw::ParamEdit::AtLeast: return e.value - 1e-5f > x;
        default: return false;
    }
}

bool has_pending_edit(const daw::Track& t, const SongGenre& g, std::uint8_t code) {
    if (!t.instrument) return false;
    const daw::ParamViews params = t.instrument->params();
    // Asks for the same edits that apply_space_move later applies, so a track is listed for its
    // instrument only when one of them would change something. Edits for parameters the instrument
    // lacks are passed over.
    for (const daw::ParamEdit& e : daw::fx_moves_for_track(g.space, g.is_dub, code, t.instrument_kind, true))
        for (const daw::ParamView& v : params)
            if (v.name == e.name) {
                if (edit_pending(e, v.value)) return true;
                break;
            }
    return false;
}

// x held to lo..hi, then to 0..1; an empty band (a target that is negative
// or not a number) leaves x as it is.
float into_band(float x, float target) {
    // For a target of 0.2 the band is 0.1 to 0.25: 0.4 comes down to 0.25, 0.05 goes up to 0.1 and
    // 0.15 stays.
    const float lo = 0.5f * target, hi = 1.25f * target;
    if (!(lo <= hi)) return x;
    return std::clamp(std::clamp(x, lo, hi), 0.0f, 1.0f);
}

}  // namespace

std::uint8_t space_code_of_role(MixRole role) {
    // The space codes number the parts differently from the roles: vocal is role 2 but code 5, and
    // pad is role 5 but code 2. Fx, other and no role share code 6. The order of kNames below
    // depends on this table.
    constexpr std::uint8_t kCodes[8] = {0, 1, 5, 3, 4, 2, 6, 6};
    return role < 8 ? kCodes[role] : 6;
}

std::string_view space_code_name(std::uint8_t code) {
    constexpr std::string_view kNames[7] = {"drums", "bass", "pad", "lead", "chord", "vocal", "fx"};
    return code < 7 ? kNames[code] : kNames[6];
}

std::string_view space_label(float space) {
    // Both limits belong to the middle: 0.35 and 0.65 are "medium".
    if (space < 0.35f) return "dry";
    if (space > 0.65f) return "wet";
    return "medium";
}

bool chain_has_effect(const daw::Track& track, std::string_view name) {
    return first_slot(track.effects, name) != nullptr;
}

void set_slot_param_by_name(daw::FxSlot& slot, std::string_view name, float value) {
    // NaN means "leave alone", which lets callers pass on values they could not work out. A name
    // the slot doesn't have changes nothing.
    if (std::isnan(value)) return;
    for (daw::OwnedParam& p : slot.params)
        if (p.name == name) {
            p.value = daw::clamp01(value);
            // The stored parameter and the running effect are set together, or the sound and the
            // project would differ.
            if (slot.effect) slot.effect->set_param(p.name, p.value);
            return;
        }
}

void complete_compressor_moves(std::vector<MixMove>& moves, const std::vector<MixTrackInfo>& tracks,
                               const SongGenre& genre) {
    for (MixMove& m : moves) {
        if (m.kind != "comp" || m.track < 0) continue;
        const auto row = std::find_if(tracks.begin(), tracks.end(), [&](const MixTrackInfo& t) {
            return t.track == static_cast<std::size_t>(m.track);
        });
        if (row == tracks.end()) continue;
        const daw::FxAmountPreset p = profile_of(genre, space_code_of_role(row->role));
        // Appended after the threshold and ratio, since apply_mix_move reads attack and release at
        // positions 2 and 3. Each run appends another pair and more text, so run this once per
        // plan. A compressor move without a matching track row keeps its two values and gets the
        // defaults when applied.
        m.values.push_back(p.comp_attack);
        m.values.push_back(p.comp_release);
        m.text += "; " + fixed(attack_ms(p.comp_attack), 0) + " ms attack / " + fixed(release_ms(p.comp_release), 0) +
                  " ms release for a " + std::string(space_label(genre.space)) + " mix";
    }
}

std::vector<MixMove> plan_space_moves(const daw::Project& project, const SongGenre& g,
                                      const std::vector<MixTrackInfo>& tracks) {
    std::vector<MixMove> moves;
    const std::string label(space_label(g.space));
    for (const MixTrackInfo& info : tracks) {
        if (info.track >= project.tracks.size()) continue;
        const daw::Track& t = project.tracks[info.track];
        const std::uint8_t c = space_code_of_role(info.role);
        const daw::FxAmountPreset p = profile_of(g, c);
        const bool send = has_send_from(project, info.track);
        const bool pending = has_pending_edit(t, g, c);
        // Compressor times alone justify a move for drums, bass and vocal (codes 0, 1 and 5).
        const bool comp_fit = chain_has_effect(t, "Compressor") && (c == 0 || c == 1 || c == 5);
        // A new reverb is proposed for pad, lead, chord and vocal, and only when the track has
        // neither a send nor a reverb and the genre asks for at least 8%.
        const bool add_reverb = (c >= 2 && c <= 5) && !send && p.reverb_mix >= 0.08f && !chain_has_effect(t, "Reverb");
        const bool has_space_fx = chain_has_effect(t, "Reverb") || chain_has_effect(t, "Delay");
        if (!(has_space_fx || send || pending || comp_fit || add_reverb)) continue;
        MixMove m;
        m.kind = "space";
        m.track = static_cast<std::int32_t>(info.track);
        // Thirteen values whose positions apply_space_move relies on. The last three are the space
        // code, the dub flag and the wish for a new reverb, stored as floats so that the move can
        // be applied without the genre or the role.
        m.values = {p.reverb_mix,  p.delay_mix,     p.delay_feedback, p.reverb_size,       p.reverb_damp,
                    p.send_level,  p.delay_beats,   p.comp_attack,    p.comp_release,      g.space,
                    static_cast<float>(c), g.is_dub ? 1.0f : 0.0f, add_reverb ? 1.0f : 0.0f};
        m.text = info.name + " (" + std::string(space_code_name(c)) + ") in a " + label + " mix (" + g.name +
                 "): reverb " + fixed(p.reverb_mix * 100.0, 0) + "%, echo " + fixed(p.delay_mix * 100.0, 0) + "% on " +
                 plain(p.delay_beats) + " beat, sends up to " + fixed(p.send_level * 100.0, 0) + "%, compressor " +
                 fixed(attack_ms(p.comp_attack), 0) + " ms / " + fixed(release_ms(p.comp_release), 0) + " ms";
        moves.push_back(std::move(m));
    }
    const auto& master = project.master_effects;
    if (first_slot(master, "Delay") || first_slot(master, "Reverb") || first_slot(master, "Compressor")) {
        const float a = g.space;
        MixMove m;
        m.kind = "space";
        m.track = -1;
        // Attack, release, reverb cap and echo cap, all growing with the space amount. At space 1
        // they are 0.14, 0.38, 0.18 and 0.14, which the text gives as 29 ms, 386 ms, 18% and 14%.
        m.values = {0.1f * a + 0.04f, 0.3f * a + 0.08f, 0.15f * a + 0.03f, 0.12f * a + 0.02f};
        m.text = "master bus for a " + label + " mix (" + g.name + "): glue compressor " +
                 fixed(attack_ms(m.values[0]), 0) + " ms / " + fixed(release_ms(m.values[1]), 0) +
                 " ms, reverb at most " + fixed(m.values[2] * 100.0, 0) + "%, echo at most " +
                 fixed(m.values[3] * 100.0, 0) + "%";
        moves.push_back(std::move(m));
    }
    return moves;
}

void apply_space_move(daw::Project& project, std::size_t track, std::span<const float> v, float sample_rate) {
    if (v.size() < 13) return;
    for (daw::Route& r : project.routes)
        if (r.kind == daw::RouteKind::Send && r.from == track && v[5] < r.amount) r.amount = v[5];
    if (track >= project.tracks.size()) return;
    daw::Track& t = project.tracks[track];
    if (daw::FxSlot* reverb = first_slot(t.effects, "Reverb")) {
        const float mix = daw::param_value_by_name(reverb->params, "mix");
        // An existing mix is moved only as far as the band's edge, which keeps a user's setting
        // that already fits.
        if (!std::isnan(mix)) set_slot_param_by_name(*reverb, "mix", into_band(mix, v[0]));
        const float size = daw::param_value_by_name(reverb->params, "size");
        // Size is only reduced, to a limit of at least 0.1; a smaller room stays as it is.
        if (!std::isnan(size)) set_slot_param_by_name(*reverb, "size", std::min(size, std::max(v[3], 0.1f)));
    } else if (v[12] > 0.5f) {
        // Reached only when the chain still has no reverb, so one added since planning is adjusted
        // above instead of doubled. The new slot takes the planned values directly.
        if (std::optional<daw::FxSlot> made = daw::fx_slot_new("Reverb", sample_rate)) {
            set_slot_param_by_name(*made, "mix", v[0]);
            set_slot_param_by_name(*made, "size", v[3]);
            set_slot_param_by_name(*made, "damp", v[4]);
            t.effects.push_back(std::move(*made));
        }
    }
    if (daw::FxSlot* delay = first_slot(t.effects, "Delay")) {
        const float mix = daw::param_value_by_name(delay->params, "mix");
        if (!std::isnan(mix)) set_slot_param_by_name(*delay, "mix", into_band(mix, v[1]));
        const float feedback = daw::param_value_by_name(delay->params, "feedback");
        if (!std::isnan(feedback)) set_slot_param_by_name(*delay, "feedback", std::min(feedback, v[2]));
        // The echo time is kept in beats in the move and converted here, so it follows the tempo
        // at the time of applying.
        set_slot_param_by_name(*delay, "time", daw::delay_time_param(v[6], project.tempo_bpm));
    }
    if (daw::FxSlot* comp = first_slot(t.effects, "Compressor")) {
        set_slot_param_by_name(*comp, "attack", v[7]);
        set_slot_param_by_name(*comp, "release", v[8]);
    }
    if (t.instrument) {
        const float code = std::floor(v[10]);
        // The code is bounded before the cast, because converting a float outside the range of the
        // integer type is undefined. NaN and negatives become 0, and 9 becomes 6.
        const std::uint8_t c = !(code > 0) ? 0 : static_cast<std::uint8_t>(std::min(code, 6.0f));
        const auto edits = daw::fx_moves_for_track(v[9], v[11] > 0.5f, c, t.instrument_kind, true);
        daw::apply_param_edits(*t.instrument, edits);
    }
}

void apply_master_space_move(daw::Project& project, std::span<const float> v) {
    if (v.size() < 4) return;
    // Handles each matching slot on the master, not just the first, and adds none.
    for (daw::FxSlot& slot : project.master_effects) {
        if (slot.name == "Compressor") {
            set_slot_param_by_name(slot, "attack", v[0]);
            set_slot_param_by_name(slot, "release", v[1]);
        } else if (slot.name == "Reverb" || slot.name == "Delay") {
            const float cap = slot.name == "Reverb" ? v[2] : v[3];
            const float mix = daw::param_value_by_name(slot.params, "mix");
            // The cap only lowers a mix: 0.3 under a cap of 0.18 becomes 0.18, while 0.1 stays.
            if (!std::isnan(mix) && !std::isnan(cap)) set_slot_param_by_name(slot, "mix", std::min(mix, cap));
        }
    }
}

// Used both when planning width moves and when applying them, so the build positions come from the
// sections stored at that moment. Without a "sections" entry the result is empty and no width
// moves are planned.
std::vector<std::pair<double, double>> project_build_spans(const daw::Project& project) {
    for (const auto& [key, value] : project.meta)
        if (key == "sections") return compose::build_spans_of_sections(value);
    return {};
}

std::vector<MixMove> plan_width_moves(const daw::Project& project) {
    std::vector<MixMove> moves;
    const auto spans = project_build_spans(project);
    if (spans.empty()) return moves;
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
        const daw::Track& t = project.tracks[i];
        if (!daw::is_riser_name(t.name) || t.clips.empty()) continue;
        const auto imager = std::find_if(t.effects.begin(), t.effects.end(),
                                         [](const daw::FxSlot& s) { return s.name == "Imager"; });
        if (imager != t.effects.end()) {
            // Lanes name a parameter by the effect's position in the chain. The closing dot
            // matters: "fx1." does not match a lane of "fx10.". Any lane on the first Imager makes
            // the track be skipped, so existing automation stays untouched.
            const std::string prefix = "fx" + std::to_string(imager - t.effects.begin()) + ".";
            if (std::any_of(t.auto_lanes.begin(), t.auto_lanes.end(),
                            [&](const daw::AutoLane& l) { return l.param.starts_with(prefix); }))
                continue;
        }
        // The values stay empty because apply_mix_move reads the build spans from the project
        // again.
        moves.push_back({"width",
                         {},
                         t.name + ": narrowed to mono through " + std::to_string(spans.size()) +
                             " build(s), opened to 150% on the drop (an Imager width lane)",
                         static_cast<std::int32_t>(i)});
    }
    return moves;
}

}  // namespace tovu::mix
