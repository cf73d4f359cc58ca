/*
 * Builds a grid of which part plays in which section, with sentences telling what was decided, and
 * works out the silences and risers that lead into a chorus. The grid starts from
 * part_plays_in_section, and later passes overwrite it in turn: intro, breaks and repeats,
 * choruses, thinning by energy, movements, drum builds, and last a filler for silent sections.
 * Each pass reads what the earlier ones left, so their order is part of the result. The gap and
 * riser functions do not read the grid; they work in beats from section names, bars, energy and
 * the emotion arc, and a riser ends where the gap begins.
 */
#include "song/song_layers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "assist/song_feel.h"
#include "assist/word_match.h"
#include "music/genre_tables.h"
#include "song/song_form.h"
#include "song/song_movements.h"
#include "song/song_rng.h"
#include "song/song_steps.h"

namespace tovu::song {

namespace {

using music::PartRole;

// The verb follows the last letter of the part's name: "drums" takes the plural form, as in "the
// drums sit", while "pad" gives "the pad sits".
std::string verb(const std::string& name, const char* plural, const char* singular) {
    return name.ends_with('s') ? plural : singular;
}

// A small generator whose whole state is x, so the same song seed gives the same draws. Draws
// happen only in the branches that need one, so adding, removing or reordering a draw shifts the
// ones after it in the same song.
struct LayerRng {
    std::uint64_t x;
    explicit LayerRng(std::uint64_t seed) : x(seeded_state((seed ^ 0xA77AULL) * kGolden)) {}
    std::uint64_t step() { return x = xorshift_step(x); }
    bool coin() { return (step() & 1) != 0; }
    // n must not be zero, since it is the divisor; the caller tests that its list has entries
    // first.
    std::size_t choose(std::size_t n) { return static_cast<std::size_t>((step() * kStarMultiplier) % n); }
};

}  // namespace

// Rewrites only column 0, the first section: chosen parts are switched on, even if they were off,
// and the rest off.
void set_intro_players(std::vector<std::vector<bool>>& playing, const std::vector<std::size_t>& chosen,
                       const std::vector<std::string>& names) {
    for (std::size_t p = 0; p < playing.size(); ++p) {
        if (playing[p].empty()) continue;
        const bool is_chosen = std::find(chosen.begin(), chosen.end(), p) != chosen.end();
        // With fewer than two chosen parts, a riser keeps whatever state it had, so a solo intro
        // does not silence it.
        if (!is_chosen && chosen.size() < 2 && p < names.size() && names[p] == "riser") continue;
        playing[p][0] = is_chosen;
    }
}

// Fills plan.playing, indexed by part and then section, and plan.lines in the order the decisions
// are made. A line is written when its step runs and is not withdrawn if a later pass changes the
// same cell.
LayerPlan plan_section_layers(const music::GeneratedSong& song) {
    LayerPlan plan;
    const auto& names = song.instruments;
    const auto& secs = song.sections;
    const std::size_t np = names.size(), ns = secs.size();
    const std::uint8_t form = music::find_genre_preset(song.genre).form;
    const bool vocal = !song.voice.empty();
    std::vector<PartRole> roles;
    for (const std::string& n : names) roles.push_back(music::role_of_instrument_name(n));
    plan.playing.assign(np, std::vector<bool>(ns, false));
    auto& on = plan.playing;
    for (std::size_t p = 0; p < np; ++p)
        for (std::size_t s = 0; s < ns; ++s) on[p][s] = part_plays_in_section(names[p], secs[s], form, vocal);
    auto riser = [&](std::size_t p) { return names[p] == "riser"; };
    // Gives the lowest-numbered part with the role. Risers are passed over whatever their role, so
    // they cannot be picked to carry an intro or a movement.
    auto first_of = [&](PartRole r) -> std::optional<std::size_t> {
        for (std::size_t p = 0; p < np; ++p)
            if (roles[p] == r && !riser(p)) return p;
        return std::nullopt;
    };
    LayerRng rng(song.seed);
    std::optional<std::size_t> first_chorus;
    for (std::size_t s = 0; s < ns; ++s)
        if (music::is_chorus_name(secs[s].name)) {
            first_chorus = s;
            break;
        }

    for (std::size_t s = 0; s < ns; ++s) {
        const std::string& sname = secs[s].name;
        // Only a first section named exactly "intro" is handled here; np > 0 also makes part 0 a
        // valid fallback below.
        if (s == 0 && sname == "intro" && np > 0) {
            std::optional<std::size_t> candidate = first_of(music::kRoleChords);
            if (!candidate) candidate = first_of(music::kRoleArp);
            if (!candidate) candidate = first_of(music::kRolePad);
            // Stays false when the wanted intro cannot be built, for example a drone without pad
            // or arp, and the general thinning further down then applies.
            bool done = false;
            const std::string& w = song.intro;
            if (w == "theme") {
                const std::size_t lead = first_of(music::kRoleLead).value_or(0);
                std::vector<std::size_t> chosen{lead};
                // Without a lead part the hook falls to part 0, which may be the chord part
                // itself; the test keeps it from being listed twice.
                if (candidate && *candidate != lead) chosen.push_back(*candidate);
                set_intro_players(on, chosen, names);
                plan.lines.push_back("the " + names[lead] + " plays the hook in the intro");
                done = true;
            } else if (w == "drone") {
                std::vector<std::size_t> chosen;
                if (auto pad = first_of(music::kRolePad)) chosen.push_back(*pad);
                if (auto arp = first_of(music::kRoleArp)) chosen.push_back(*arp);
                if (!chosen.empty()) {
                    set_intro_players(on, chosen, names);
                    std::string who;
                    for (std::size_t k = 0; k < chosen.size(); ++k) who += (k ? " and " : "") + names[chosen[k]];
                    plan.lines.push_back("the intro is a drone: " + who);
                    done = true;
                }
            } else if (w == "solo") {
                if (candidate) {
                    set_intro_players(on, {*candidate}, names);
                    plan.lines.push_back("the intro is the " + names[*candidate] + " alone");
                    done = true;
                }
            } else if (w == "beat") {
                if (auto drums = first_of(music::kRoleDrums)) {
                    std::vector<std::size_t> chosen{*drums};
                    // The coin is tossed only when form is not 0; with form 0 the bass joins if
                    // there is one and no draw is used up.
                    const bool skip_bass = form != 0 && rng.coin();
                    if (!skip_bass)
                        if (auto bass = first_of(music::kRoleBass)) chosen.push_back(*bass);
                    set_intro_players(on, chosen, names);
                    std::string who;
                    for (std::size_t k = 0; k < chosen.size(); ++k) who += (k ? " and " : "") + names[chosen[k]];
                    plan.lines.push_back("the intro starts on the beat: " + who);
                    done = true;
                }
            } else if (w == "cold") {
                if (first_chorus) {
                    // Copies the first chorus column as it stands before the chorus pass below, so
                    // a part held back from that chorus later can still be heard in the intro.
                    for (std::size_t p = 0; p < np; ++p) on[p][0] = !riser(p) && on[p][*first_chorus];
                    plan.lines.push_back("the song opens cold on the chorus band");
                    done = true;
                }
            }
            if (!done) {
                std::vector<std::size_t> players;
                for (std::size_t p = 0; p < np; ++p)
                    if (on[p][0]) players.push_back(p);
                // An intro of one or two parts is left alone; from three up, only the first two in
                // layer order stay.
                if (players.size() >= 3) {
                    order_parts_by_layer(players, roles);
                    for (std::size_t k = 2; k < players.size(); ++k) on[players[k]][0] = false;
                    plan.lines.push_back("the intro starts with the " + names[players[0]] + " and the " +
                                         names[players[1]]);
                }
            }
        }
        if (assist::is_one_of(sname, {"break", "bridge", "breakdown", "development"}) && form != 0) {
            std::vector<std::size_t> players, rhythm;
            for (std::size_t p = 0; p < np; ++p)
                if (on[p][s]) {
                    players.push_back(p);
                    if (roles[p] == music::kRoleDrums || roles[p] == music::kRoleBass) rhythm.push_back(p);
                }
            // At least two players are required, so taking one drum or bass part out cannot empty
            // the section.
            if (players.size() >= 2 && !rhythm.empty()) {
                const std::size_t p = rhythm[rng.choose(rhythm.size())];
                on[p][s] = false;
                plan.lines.push_back("the " + names[p] + " " + verb(names[p], "sit", "sits") + " out the " + sname);
            }
        }
        // Counts sections of the same name up to this one, so the second verse is announced as
        // "verse 2". The comparison is with the first of them, not the nearest, so a third verse
        // may gain the same part as the second.
        std::size_t occurrence = 1;
        std::optional<std::size_t> first_same;
        for (std::size_t k = 0; k < s; ++k)
            if (secs[k].name == sname) {
                ++occurrence;
                if (!first_same) first_same = k;
            }
        if (first_same && !music::is_chorus_name(sname) && sname != "outro") {
            std::vector<std::size_t> candidates;
            for (std::size_t p = 0; p < np; ++p) {
                // A newcomer must be silent both here and in the first section of this name, and
                // with a voice in the song a lead is not added.
                if (on[p][s] || on[p][*first_same] || riser(p) || (vocal && roles[p] == music::kRoleLead)) continue;
                // A part that plays nowhere in the grid is not brought in by a repeat.
                if (std::find(on[p].begin(), on[p].end(), true) == on[p].end()) continue;
                candidates.push_back(p);
            }
            if (!candidates.empty()) {
                std::size_t pick = candidates[0];
                // The first chord, arp or pad part is preferred; otherwise the first candidate of
                // any role joins.
                for (std::size_t p : candidates)
                    if (roles[p] == music::kRoleChords || roles[p] == music::kRoleArp || roles[p] == music::kRolePad) {
                        pick = p;
                        break;
                    }
                on[pick][s] = true;
                plan.lines.push_back("the " + names[pick] + " " + verb(names[pick], "join", "joins") + " in " + sname +
                                     " " + std::to_string(occurrence));
            }
        }
    }

    // The part held back from the first chorus so that it enters in the
    // last one: (part, section).
    std::optional<std::pair<std::size_t, std::size_t>> saved_for_last;
    std::vector<std::size_t> choruses;
    for (std::size_t s = 0; s < ns; ++s)
        if (music::is_chorus_name(secs[s].name)) choruses.push_back(s);
    if (choruses.size() >= 2) {
        // Two choruses or more mean first and last are different sections, so a part can be held
        // back from one and still play in the other.
        const std::size_t last = choruses.back(), first = choruses.front();
        // The last chorus gathers each part, risers aside, that plays in at least one chorus. This
        // must come before the hold-back, which relies on the part being on in the last chorus.
        for (std::size_t p = 0; p < np; ++p) {
            if (riser(p)) continue;
            for (std::size_t s : choruses)
                if (on[p][s]) on[p][last] = true;
        }
        std::vector<std::size_t> players;
        for (std::size_t p = 0; p < np; ++p)
            if (on[p][first]) players.push_back(p);
        // Only a first chorus with more than three players gives one up: the first arp, or else
        // the second pad, so that one pad remains.
        if (players.size() > 3) {
            std::optional<std::size_t> out;
            for (std::size_t p : players)
                if (roles[p] == music::kRoleArp) {
                    out = p;
                    break;
                }
            if (!out) {
                int pads = 0;
                for (std::size_t p : players)
                    if (roles[p] == music::kRolePad && ++pads == 2) {
                        out = p;
                        break;
                    }
            }
            if (out) {
                on[*out][first] = false;
                saved_for_last = std::make_pair(*out, last);
                plan.lines.push_back("the " + names[*out] + " " + verb(names[*out], "wait", "waits") + " for the last " +
                                     secs[last].name);
            }
        }
    }

    const double amount = std::clamp(song.harmony.fourth, 0.0, 1.0);
    // Thinning needs at least three parts and an amount above 0.05; otherwise the grid passes
    // through unchanged.
    if (np >= 3 && ns >= 1 && amount > 0.05) {
        std::vector<std::string> waits;
        std::vector<bool> kept_before(np, false);
        for (std::size_t s = 0; s < ns; ++s) {
            const double E = secs[s].energy;
            // Room grows with energy and shrinks with the amount. With 6 parts, energy 0.5 and
            // amount 1 it is 0.65 * 6 * 0.7 = 2.73, rounded to 3 parts.
            const double capd = std::round((0.7 * E + 0.3) * static_cast<double>(np) * (1 - 0.3 * amount));
            // A non-finite energy counts as room for one part, because converting such a value to
            // an integer is undefined.
            const std::size_t cap = static_cast<std::size_t>(std::clamp(std::isfinite(capd) ? capd : 1.0, 1.0, static_cast<double>(np)));
            // Two new parts may enter per section, one more in a chorus and one more when the
            // amount is under 0.5, so the limit runs from 2 to 4.
            const std::size_t max_new = 2 + (music::is_chorus_name(secs[s].name) ? 1 : 0) + (amount < 0.5 ? 1 : 0);
            std::vector<std::size_t> players;
            for (std::size_t p = 0; p < np; ++p)
                if (on[p][s]) players.push_back(p);
            // The order decides who gets the room, as parts are admitted from the front until the
            // limits are reached.
            order_parts_by_energy(players, roles, E);
            std::vector<bool> kept(np, false);
            std::size_t kept_count = 0, new_count = 0;
            for (std::size_t p : players) {
                // New means not kept in the section just before; the first section has no new
                // parts, so only the room limits it.
                const bool is_new = s > 0 && !kept_before[p];
                // The entry the chorus rule promised is kept whatever the
                // section's room: the plan says so in words.
                const bool promised = saved_for_last && saved_for_last->first == p && saved_for_last->second == s;
                // A riser is exempt from the limit on new parts but not from the room; a promised
                // part passes both, yet still counts towards them.
                bool keep = promised || (kept_count < cap && (!is_new || new_count < max_new || riser(p)));
                if (keep) {
                    kept[p] = true;
                    ++kept_count;
                    if (is_new) ++new_count;
                } else {
                    on[p][s] = false;
                    // Only a part refused on entry is reported as waiting; one that played in the
                    // previous section is dropped without a line.
                    if (is_new)
                        waits.push_back(names[p] + " waits for " + (s + 1 < ns ? secs[s + 1].name : std::string("the end")));
                }
            }
            // Records the thinned set, not the planned one, so a part refused here is tested as
            // new again in the next section.
            kept_before = kept;
        }
        // Removes equal neighbours only, and the list keeps section order; at most four entries
        // reach the line.
        waits.erase(std::unique(waits.begin(), waits.end()), waits.end());
        if (!waits.empty()) {
            std::string line = "layering: ";
            for (std::size_t k = 0; k < std::min<std::size_t>(waits.size(), 4); ++k) line += (k ? ", " : "") + waits[k];
            plan.lines.push_back(line);
        }
    }

    const std::vector<music::Movement> ms = plan_movements(song);
    // Runs after the thinning so that its limits cannot undo a movement's groove. A "pads"
    // movement silences drums and bass, "halftime" switches them on, and both silence leads and
    // risers; other grooves leave the grid alone.
    if (ms.size() >= 2) {
        std::optional<std::size_t> pad = first_of(music::kRolePad);
        if (!pad) pad = first_of(music::kRoleChords);
        for (const music::Movement& m : ms) {
            if (m.groove != "pads" && m.groove != "halftime") continue;
            std::string range;
            for (std::size_t s = m.first; s <= m.last && s < ns; ++s) {
                range += (range.empty() ? "" : ", ") + secs[s].name;
                for (std::size_t p = 0; p < np; ++p) {
                    if (roles[p] == music::kRoleLead || riser(p)) on[p][s] = false;
                    else if (roles[p] == music::kRoleDrums || roles[p] == music::kRoleBass) on[p][s] = m.groove == "halftime";
                }
                // Switched on even if the thinning had removed it, so the sections keep a carrier
                // when the others rest.
                if (pad) on[*pad][s] = true;
            }
            plan.lines.push_back(m.groove == "pads" ? m.role + " (" + range +
                                                          ") is pad-led: drums, bass and lead rest, the pads and chords carry it"
                                                    : m.role + " (" + range + ") is a half-time groove under the pads");
        }
    }

    // Only the first drum part is treated. Coming after the movements, it puts the drums back into
    // a build that a pad-led movement had silenced.
    for (std::size_t d = 0; d < np; ++d) {
        if (roles[d] != music::kRoleDrums) continue;
        bool changed = false;
        for (std::size_t s = 0; s < ns; ++s)
            if (section_builds_to_chorus(song, s) && !on[d][s]) on[d][s] = true, changed = true;
        if (changed) plan.lines.push_back("the drums come in for the snare roll of a build");
        break;
    }

    // Last of all, a section left with no player gets the first pad or chord part, or part 0 if
    // there is neither. No line is added for this.
    for (std::size_t s = 0; s < ns && np > 0; ++s) {
        bool any = false;
        for (std::size_t p = 0; p < np; ++p) any = any || on[p][s];
        if (any) continue;
        std::size_t fill = 0;
        for (std::size_t p = 0; p < np; ++p)
            if (roles[p] == music::kRolePad || roles[p] == music::kRoleChords) {
                fill = p;
                break;
            }
        on[fill][s] = true;
    }
    return plan;
}

// Returns the silence, in beats, at the end of section i. The last section gives 0, and a build or
// pre-chorus before a chorus is decided ahead of a movement break.
double gap_before_next_section(const music::GeneratedSong& song, std::size_t i) {
    const auto& secs = song.sections;
    if (i + 1 >= secs.size()) return 0;
    const std::vector<assist::SectionFeel> feels = assist::emotion_arc_of_song(song);
    if (i >= feels.size()) return 0;
    const double t = feels[i].articulation;
    const std::string& n = secs[i].name;
    const bool club = music::find_genre_preset(song.genre).form == 0;
    const bool pre = assist::is_one_of(n, {"pre", "prechorus", "pre-chorus"});
    // With form 0 a pre-chorus counts as a full build; with other forms it gets at most the half
    // beat below.
    const bool build = assist::is_one_of(n, {"rise", "build", "buildup"}) || (club && pre);
    const bool into_chorus = music::is_chorus_name(secs[i + 1].name);
    if (build && into_chorus) {
        const double gap = t >= 0.7 ? 2.0 : t >= 0.45 ? 1.0 : 0.5;
        // Two beats per bar is the ceiling, half of a section counted at four beats to the bar.
        return std::min(gap, 2.0 * secs[i].bars);
    }
    if (pre && into_chorus && t >= 0.7) return 0.5;
    const std::vector<music::Movement> ms = plan_movements(song);
    for (const music::Movement& m : ms)
        if (ms.size() >= 2 && m.first == i + 1 && m.transition == "break") return 1;
    return 0;
}

// Returns (start, length) pairs in beats from the start of the song, in section order; genres
// without drops get none.
std::vector<std::pair<double, double>> riser_windows(const music::GeneratedSong& song) {
    std::vector<std::pair<double, double>> out;
    if (!music::genre_has_drops(song.genre)) return out;
    const auto& secs = song.sections;
    const std::vector<assist::SectionFeel> feels = assist::emotion_arc_of_song(song);
    double start = 0;
    for (std::size_t i = 0; i + 1 < secs.size(); ++i) {
        const double here = start;
        // Advanced before any section is skipped, so later starts still count its bars.
        start += 4.0 * secs[i].bars;
        const auto& next = secs[i + 1];
        const bool build = section_builds_to_chorus(song, i);
        // A riser needs a chorus next, and either a build here or a rise in energy of at least
        // 0.25.
        if (!music::is_chorus_name(next.name) || !(build || next.energy >= secs[i].energy + 0.25)) continue;
        const double t = i < feels.size() ? feels[i].articulation : 0.5;
        // For a build with articulation 0.5, round(1.5) is 2, giving 4 * 3 = 12 beats.
        const double wanted = build ? 4.0 * (std::round(3 * t) + 1) : (t >= 0.6 ? 4.0 : 2.0);
        const double room = 4.0 * secs[i].bars - gap_before_next_section(song, i);
        const double length = std::min(wanted, room);
        // The window is set back from the gap. A 4-bar section starting at beat 32 with a 1-beat
        // gap has room for 15, so a 12-beat riser runs from 35 to 47. Anything under one beat is
        // dropped, including when the gap uses up the room.
        if (length >= 1) out.emplace_back(here + room - length, length);
    }
    return out;
}

}  // namespace tovu::song
