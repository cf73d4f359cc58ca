/*
 * Turns measured tracks into suggested mixing moves by fixed thresholds and tables, with no state
 * kept between calls. Track measurements are first joined with the project's current names,
 * levels, pans and effect chains, and each resulting row gets a role, either given or guessed. The
 * planner then walks those rows: role and measurement decide fader, EQ and compressor moves, while
 * a running sum of power before and after the faders feeds the master move at the end. Panning is
 * settled between the two, because it needs to know how many instruments share the middle.
 */
#include "mix/mix_moves.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mix/mix_text.h"
#include "mix/space_moves.h"
#include "text/ascii_case.h"

namespace tovu::mix {
namespace {

// Case-sensitive substring search, so the caller lower-cases the name first. A word also matches
// inside a longer one: "kick" is found in "kickdrum".
bool contains_any(std::string_view name, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (name.find(w) != std::string_view::npos) return true;
    return false;
}

float clampf(float x, float lo, float hi) { return std::clamp(x, lo, hi); }

bool is_role(MixRole r, std::initializer_list<MixRole> roles) {
    return std::find(roles.begin(), roles.end(), r) != roles.end();
}

// The word a role goes by in the reasons; roles outside the table read as other.
std::string_view role_text(MixRole r) { return r < 8 ? mix_role_word(r) : mix_role_word(kRoleOther); }

}  // namespace

// The table is indexed by the role's numeric value, so its order has to follow the role constants;
// a value of 8 or more reads the kRoleOther entry.
float role_target_db(MixRole role) {
    constexpr float kTargets[8] = {-19, -19, -18, -20, -24, -27, -30, -24};
    return role < 8 ? kTargets[role] : kTargets[kRoleOther];
}

// The first matching test wins, so the order is part of the rule: "bass drum" is drums because the
// drum words come before the bass words, and a "voice" instrument named "bass" is bass. The
// measurement decides only when neither instrument type nor name has.
MixRole guess_mix_role(std::string_view name_in, std::string_view instrument_type, const daw::MixMeasure& m) {
    const std::string name = text::ascii_lower(name_in);
    if (instrument_type == "drums") return kRoleDrums;
    if (contains_any(name, {"drum", "kick", "snare", "hat", "perc", "kit", "cymbal", "tom ", "clap"})) return kRoleDrums;
    if (contains_any(name, {"bass", "sub ", "808", "contrabass"})) return kRoleBass;
    if (instrument_type == "voice") return kRoleVocal;
    if (contains_any(name, {"vox", "vocal", "voice", "sing", "choir", "lyric"})) return kRoleVocal;
    if (contains_any(name, {"fx", "riser", "noise", "sweep", "impact", "foley"})) return kRoleFx;
    // Tested before the pad words, otherwise "pizz strings" would match "string" and become a pad.
    if (contains_any(name, {"pizz", "stacc", "pluck", "spiccato"})) return kRoleChords;
    if (contains_any(name, {"pad", "string", "swell", "atmos", "ambient", "drone", "sustain", "choir"})) return kRolePad;
    if (contains_any(name, {"lead", "melody", "solo", "flute", "violin", "trumpet", "sax", "oboe", "clarinet",
                            "synth lead", "whistle"}))
        return kRoleLead;
    if (contains_any(name,
                     {"chord", "piano", "keys", "guitar", "pluck", "harp", "organ", "stab", "arp", "pizz", "rhodes"}))
        return kRoleChords;
    // A centroid of 0 stands for no measurement, and without the lower bound such a track would be
    // taken for bass.
    if (m.centroid_hz > 0 && m.centroid_hz < 260) return kRoleBass;
    if (m.centroid_hz > 2500 && m.active_share > 0) return kRoleLead;
    if (m.active_share < 0.35f) return kRoleFx;
    return kRoleChords;
}

MixRole mix_role_of_track(const std::map<std::size_t, MixRole>& roles,
                          const std::vector<std::pair<std::size_t, daw::MixMeasure>>& measured,
                          const daw::Project& project, std::size_t track) {
    if (auto it = roles.find(track); it != roles.end()) return it->second;
    daw::MixMeasure zero;
    zero.centroid_hz = 0;
    zero.active_share = 0;
    const daw::MixMeasure* m = &zero;
    for (const auto& [index, measure] : measured)
        if (index == track) {
            m = &measure;
            break;
        }
    if (track >= project.tracks.size()) return guess_mix_role("", "", *m);
    const daw::Track& t = project.tracks[track];
    return guess_mix_role(t.name, t.instrument_kind, *m);
}

std::vector<MixMove> plan_mix_moves(const std::vector<MixTrackInfo>& tracks, const daw::MixMeasure& mix,
                                    float master_level, const MixStyle& style) {
    // Style knobs turned into numbers once for all tracks: brightness 0.5 gives a 2 dB shelf,
    // capped at 3 dB from 1 up; punch 0.5 gives a 13.5 dB crest threshold and a 3:1 ratio. More
    // punch lowers the threshold and raises the ratio.
    const float high_boost = std::min(style.brightness, 1.0f) * 2 + 1;
    const float peak_threshold = 15 - 3 * style.punch;
    const float ratio = style.punch * 2 + 2;
    std::vector<MixMove> moves;
    std::vector<std::pair<const MixTrackInfo*, MixRole>> centred;
    double before = 0, after = 0;
    for (const MixTrackInfo& info : tracks) {
        const daw::MixMeasure& m = info.measure;
        // Tracks that are nearly silent or hardly play get no moves, and they stay out of the
        // power sums below too.
        if (m.active_level_db < -80 || m.active_share < 0.02f) continue;
        const MixRole r = info.role;
        const std::int32_t track = static_cast<std::int32_t>(info.track);
        float target = role_target_db(r);
        if (style.punch > 0.6f && is_role(r, {kRoleDrums, kRoleBass})) target += 1;
        // Goes 80% of the way to the target, at most 9 dB. With a target of -18 and a level of -23
        // the change is +4 dB, so a fader at 0.8 goes to about 1.27. Since changes under 0.8 dB
        // are dropped, a track within about 1 dB of its target keeps its fader.
        const float change = clampf((target - m.active_level_db) * 0.8f, -9, 9);
        const double p = std::pow(10.0, m.rms_db / 10.0);
        double p_after = p;
        if (std::fabs(change) >= 0.8f) {
            const float level = clampf(static_cast<float>(std::pow(10.0, change / 20.0)) * info.level, 0.02f, 1.5f);
            moves.push_back({"gain",
                             {level},
                             info.name + " sits at " + fixed(m.active_level_db, 0) + " dB where it plays, a " +
                                 std::string(role_text(r)) + " wants about " + fixed(target, 0) + ": fader " +
                                 signed_fixed(change, 1) + " dB",
                             track});
            // Power scales with dB / 10, where the fader's amplitude above uses dB / 20: +4 dB
            // multiplies power by about 2.51.
            p_after = p * std::pow(10.0, change / 10.0);
        }

        std::array<float, 3> eq{0, 0, 0};
        std::vector<std::string> reasons;
        if (!is_role(r, {kRoleDrums, kRoleBass}) && (m.band_sub > -20 || m.band_low > -8)) {
            eq[0] = -6;
            // std::max returns its first argument when a comparison with NaN fails, so a NaN
            // band_sub would end up in the text; band_low is shown instead.
            const float x = std::isnan(m.band_sub) ? m.band_low : std::max(m.band_sub, m.band_low);
            reasons.push_back("low end (" + fixed(x, 0) + " dB below 250 Hz) that the bass and kick own: low shelf -6 dB");
        }
        if (is_role(r, {kRoleChords, kRolePad, kRoleOther}) && m.band_low_mid > -7) {
            eq[1] = -3;
            reasons.push_back("a build-up at 250-800 Hz (" + fixed(m.band_low_mid, 0) + " dB of its energy): mid -3 dB");
        }
        // At most one high shelf choice per track. The cut for too much air comes first, so in a
        // dark style an airy pad gets -3 dB, not the milder -1.5 dB.
        if (r != kRoleDrums) {
            if (m.band_air > -9 && style.brightness <= 0) {
                eq[2] = -3;
                reasons.push_back("a lot of air above 6 kHz (" + fixed(m.band_air, 0) + " dB): high shelf -3 dB");
            } else if (style.brightness > 0.3f && is_role(r, {kRoleVocal, kRoleLead}) && m.band_presence < -14) {
                eq[2] = high_boost;
                reasons.push_back("dull presence: high shelf up a little for the brighter style");
            } else if (style.brightness < -0.3f && is_role(r, {kRoleLead, kRoleChords, kRolePad})) {
                eq[2] = -1.5f;
            }
        }
        if (eq[0] != 0 || eq[1] != 0 || eq[2] != 0) {
            std::string joined;
            for (std::size_t i = 0; i < reasons.size(); ++i) joined += (i ? "; " : "") + reasons[i];
            moves.push_back({"eq", {eq[0], eq[1], eq[2]}, info.name + ": " + joined, track});
        }

        // The threshold sits 3 dB above the level where the track plays, kept within -40 to -6 dB:
        // a track at -20 dB gets -17.
        if (is_role(r, {kRoleDrums, kRoleBass, kRoleVocal}) && !info.has_compressor && m.crest_db > peak_threshold) {
            moves.push_back({"comp",
                             {clampf(m.active_level_db + 3, -40, -6), ratio},
                             info.name + ": peaks " + fixed(m.crest_db, 0) + " dB above its average, a " +
                                 fixed(ratio, 1) + ":1 compressor keeps it steady",
                             track});
        }
        // Only parts within 5% of the centre are spread, so a pan already set by hand stays. The
        // pointers refer into `tracks`, which outlives the list.
        if (is_role(r, {kRoleLead, kRoleChords, kRolePad, kRoleOther}) && std::fabs(info.pan) < 0.05f)
            centred.emplace_back(&info, r);
        before += p;
        after += p_after;
    }

    if (style.width > 0.05f && centred.size() >= 2) {
        // Signs alternate so that neighbours in the list go to opposite sides, and the table
        // repeats after eight. At width 0.5 the first entry gives 0.35 * 0.5 * 1.6 = 0.28, or
        // +28%.
        constexpr float kSpread[8] = {0.35f, -0.35f, 0.6f, -0.6f, 0.2f, -0.2f, 0.8f, -0.8f};
        const std::size_t leads = static_cast<std::size_t>(
            std::count_if(centred.begin(), centred.end(), [](const auto& c) { return c.second == kRoleLead; }));
        for (std::size_t j = 0; j < centred.size(); ++j) {
            const auto& [info, r] = centred[j];
            // A single lead keeps the middle but still uses up its place in the table; two or more
            // leads are spread like the rest.
            if (r == kRoleLead && leads == 1) continue;
            const float v = clampf(kSpread[j % 8] * std::min(style.width, 1.0f) * 1.6f, -0.85f, 0.85f);
            moves.push_back({"pan",
                             {v},
                             info->name + " shares the middle with " + std::to_string(centred.size() - 1) +
                                 " other instruments: pan " + signed_fixed(v * 100.0, 0) + "%",
                             static_cast<std::int32_t>(info->track)});
        }
    }

    // Estimated loudness shift from the fader moves alone, with track powers simply added: halving
    // the total gives about -3 dB. EQ, compressor and pan moves are not counted.
    const double d = before > 0 ? 10.0 * std::log10(after / before) : 0.0;
    const float a = static_cast<float>(mix.loudness_lufs + d);
    // A mix at -69 LUFS or below gets no master move. For example, -20 LUFS with a shift of +2 is
    // taken as -18; toward -14 that is +4 dB, and a master at 1.0 goes to about 1.58.
    if (mix.loudness_lufs > -69 && std::fabs(style.loudness - a) >= 0.7f) {
        const float c = clampf(style.loudness - a, -12, 12);
        const float level = clampf(static_cast<float>(std::pow(10.0, c / 20.0)) * master_level, 0.2f, 1.8f);
        moves.push_back({"master",
                         {level},
                         "the mix is at about " + fixed(a, 1) + " LUFS after these moves; the master goes " +
                             signed_fixed(c, 1) + " dB toward " + fixed(style.loudness, 0) +
                             " LUFS (the limiter stays on)",
                         -1});
    }
    return moves;
}

void drop_master_moves(std::vector<MixMove>& moves) {
    std::erase_if(moves, [](const MixMove& m) { return m.kind == "master"; });
}

std::vector<MixTrackInfo> mix_snapshot(const std::vector<std::pair<std::size_t, daw::MixMeasure>>& measured,
                                       const std::vector<std::string>& measured_names,
                                       const std::map<std::size_t, MixRole>& roles, const daw::Project& project) {
    std::vector<MixTrackInfo> rows;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const auto& [index, measure] = measured[i];
        // The measurements may be older than the project, so an index can point past its present
        // tracks.
        if (index >= project.tracks.size()) continue;
        const daw::Track& t = project.tracks[index];
        if (i < measured_names.size() && measured_names[i] != t.name) continue;
        MixTrackInfo r;
        r.track = index;
        r.name = t.name;
        r.measure = measure;
        r.level = t.level;
        r.pan = t.pan;
        r.has_eq = chain_has_effect(t, "EQ");
        r.has_compressor = chain_has_effect(t, "Compressor");
        r.role = mix_role_of_track(roles, measured, project, index);
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace tovu::mix
