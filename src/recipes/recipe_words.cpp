/*
 * Turns a recipe's fields into the plain texts shown to the user, and reads a part word back out
 * of a free phrase. Nothing here keeps state: the list row reuses the summary, and the long
 * description reuses the mix line, the register from role_pitch_range and the note names. Optional
 * parts are dropped when empty or zero, so a sparse recipe gives short texts. The returned arrays
 * are positional, so the order of their entries must not change.
 */
#include "recipes/recipe_words.h"

#include "recipes/recipe_check.h"
#include "recipes/register_voicing.h"
#include "text/text_case.h"

#include <cmath>
#include <cstdio>

namespace tovu::recipes {

namespace {

std::string join(const std::vector<std::string>& list, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += sep;
        out += list[i];
    }
    return out;
}

// Rounds half to even, as the description's whole numbers do.
long long round_even(double v) {
    // NaN and infinity become 0, because casting them to an integer is undefined. Under the
    // default rounding mode 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::nearbyint(v));
}

std::string fixed(double v, int decimals, bool sign) {
    char buf[64];
    std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, v);
    return buf;
}

}  // namespace

// The match is exact, so "sub bass" or "Bass" gets 9 and ranks after the six known roles.
int recipe_role_rank(std::string_view role) {
    static constexpr std::string_view kRoles[] = {"bass", "lead", "chord", "pad", "arp", "fx"};
    for (int i = 0; i < 6; ++i)
        if (role == kRoles[i]) return i;
    return 9;
}

std::string midi_note_name(int key) {
    static constexpr const char* kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    // Negative keys are raised to 0 first, as % would otherwise give a negative index. Key 63 has
    // 63 % 12 = 3, "Eb", and 63 / 12 - 1 = 4, so it reads "Eb4".
    if (key < 0) key = 0;
    return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1);
}

std::string recipe_summary(const Recipe& r) {
    std::string effects;
    for (std::size_t i = 0; i < r.fx_chain.size(); ++i) effects += (i ? " > " : "") + r.fx_chain[i].effect;
    if (effects.empty()) effects = "no effects";
    return r.name + " (" + r.instrument + " " + r.role + ", " + effects +
           (r.mix.sidechain ? ", ducks under the kick" : "") + ")";
}

std::array<std::string, 6> recipe_list_row(const Recipe& r) {
    return {r.id, r.name, r.role, join(r.genres, ", "), r.instrument, recipe_summary(r)};
}

// Rounding through an integer loses the sign of zero, so a level of -0.4 reads "+0 dB". Level and
// pan are always present; the other parts appear only when set or above their threshold.
std::string recipe_mix_line(const Mix& m) {
    // The level is shown with a sign and no decimals, half to even.
    std::string line = "Level " + fixed(double(round_even(m.level_db)), 0, true) + " dB, pan " + fixed(m.pan, 2, true);
    if (line.find("-0 dB") != std::string::npos) line.replace(line.find("-0 dB"), 5, "+0 dB");
    // Width is scaled by 200, so 0.5 reads as 100%.
    if (m.width) line += ", width " + std::to_string(round_even(double(*m.width) * 200.0)) + "%";
    if (m.mono_below_hz > 20.0f) line += ", mono below " + std::to_string(round_even(m.mono_below_hz)) + " Hz";
    if (m.sidechain) line += ", ducks under the kick";
    if (m.reverb > 0.0f) line += ", reverb " + std::to_string(round_even(double(m.reverb) * 100.0)) + "%";
    if (m.delay > 0.0f) line += ", delay " + std::to_string(round_even(double(m.delay) * 100.0)) + "%";
    return line;
}

std::array<std::string, 14> recipe_info_texts(const Recipe& r) {
    std::vector<std::string> effect_lines;
    for (std::size_t i = 0; i < r.fx_chain.size(); ++i)
        effect_lines.push_back(std::to_string(i + 1) + ". " + r.fx_chain[i].effect + ": " + r.fx_chain[i].why);

    const Composition& c = r.composition;
    std::vector<std::string> part;
    if (r.instrument != "none") {
        const auto [low, high] = role_pitch_range(r);
        // to_string promotes the uint8_t bounds to int, so they print as digits: the bass default
        // gives "E1 to C3 (MIDI 28-48)".
        part.push_back("Register: " + midi_note_name(low) + " to " + midi_note_name(high) + " (MIDI " +
                       std::to_string(low) + "-" + std::to_string(high) + ")");
    }
    if (!c.rhythm.empty()) part.push_back("Rhythm: " + c.rhythm);
    if (!c.note_lengths.empty()) part.push_back("Note lengths: " + c.note_lengths);
    if (!c.voicing_notes.empty()) part.push_back("Voicing: " + c.voicing_notes);
    if (c.switching) {
        const Switching& s = *c.switching;
        // Any unit other than "hit" is told in bars.
        const std::string per = s.unit == "hit" ? std::string("hit") : std::to_string(s.bars) + " bar(s)";
        part.push_back("Sound switching: " + std::string(text::utf8_trim(s.order)) + " per " + per + " over " +
                       join(s.set, " / "));
    }
    const PitchUse& p = c.pitch;
    // A riser replaces the whole list of slides, scoop and designed movement, even if those are
    // set.
    if (p.riser) {
        part.push_back("Pitch: a riser, it may sweep and bend");
    } else {
        std::vector<std::string> bits;
        if (p.slides > 0.0f)
            bits.push_back("slides on " + std::to_string(round_even(double(p.slides) * 100.0)) +
                           "% of the held steps (" + f32_text(p.glide_ms) + " ms glide)");
        if (p.scoop != 0.0f || std::isnan(p.scoop)) bits.push_back("a " + fixed(p.scoop, 1, true) + " semitone scoop into each chord");
        if (!p.designed.empty()) bits.push_back(p.designed);
        part.push_back("Pitch: " + (bits.empty() ? std::string("none (the pitch guard keeps it still)") : join(bits, "; ")));
    }
    for (const AutoTpl& t : r.automation)
        part.push_back("Automation: " + t.target + " (" + t.shape + " in " + join(t.sections, "/") + ")" +
                       (t.why.empty() ? std::string() : ": " + t.why));

    return {r.name,
            r.role,
            join(r.genres, ", "),
            join(r.styles, ", "),
            r.inspired_by,
            r.description,
            join(r.techniques, "\n"),
            join(effect_lines, "\n"),
            join(part, "\n"),
            recipe_mix_line(r.mix),
            r.instrument,
            r.notes,
            join(r.sources, "\n"),
            r.file};
}

std::optional<std::string> recipe_role_of_phrase(std::string_view phrase) {
    // The padding gives the first word a leading space, which every test below needs. Words match
    // by their start, so "arpeggio" counts as an arp and "bassline" as a bass, while "contrabass"
    // does not.
    std::string t = " " + text::utf8_to_lower(phrase) + " ";
    for (char& ch : t)
        if (ch == ',' || ch == '.' || ch == '!' || ch == '?') ch = ' ';
    auto has = [&](std::string_view w) { return t.find(w) != std::string::npos; };
    // The first hit wins, so order settles phrases naming two parts: "sub bass" must be caught
    // here before the bass test, and "bass lead" gives "bass".
    if (has(" sub") || has(" 808")) return "sub bass";
    if (has(" bass")) return "bass";
    if (has(" lead")) return "lead";
    if (has(" chord") || has(" stab")) return "chord";
    if (has(" pad")) return "pad";
    if (has(" arp") || has(" pluck")) return "arp";
    if (has(" riser") || has(" sweep")) return "riser";
    if (has(" impact")) return "fx";
    return std::nullopt;
}

}  // namespace tovu::recipes
