/*
 * Turns sectioned preset text into preset records and serves them as a fixed list, by name lookup,
 * as short summaries and as a Markdown guide. The parser starts each `[name]` section from the
 * layout defaults, and the lines below change that one open preset in order, so a later line
 * overrides an earlier one. Parameter, modulation and voice mode handling go through the layout's
 * indexes. Parsing problems are collected as warnings and do not stop the load. The shared list is
 * parsed on first use and then kept unchanged, which lets the lookups hand out pointers and views
 * into it.
 */
#include "daw/inst/nova_presets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "daw/inst/nova_math.h"
#include "daw/inst/nova_layout.h"
#include "text/ascii_trim.h"

namespace tovu::daw {
namespace {

using NovaPresetsSV = std::string_view;

// With keep_empty, positions survive: "Cut||Wob" split on '|' gives three entries, the middle one
// empty, and an empty value gives one empty entry. Without it, blank pieces vanish and an empty
// value gives an empty list.
std::vector<std::string> split_trimmed(NovaPresetsSV value, char sep, bool keep_empty) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t at = value.find(sep);
        const NovaPresetsSV piece = text::ascii_trim(value.substr(0, at));
        if (keep_empty || !piece.empty()) out.emplace_back(piece);
        if (at == NovaPresetsSV::npos) break;
        value.remove_prefix(at + 1);
    }
    return out;
}

// The words are views into s, so the text behind s must outlive the result.
std::vector<NovaPresetsSV> words_of(NovaPresetsSV s) {
    std::vector<NovaPresetsSV> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
        const std::size_t start = i;
        while (i < s.size() && !(s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// std::from_chars does not accept a leading plus, so one is dropped first. The number must use up
// the whole text: "0.5" and "+0.5" read the same, while "0.5x" gives nothing.
std::optional<double> read_number(NovaPresetsSV s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return d;
}

std::string where(std::size_t line) { return "nova_presets.txt:" + std::to_string(line) + ": "; }

// Each rule reads like "m3 rise/wob8/low", with rules separated by ';'. The list is cleared first,
// so an auto line replaces rules taken from a base instead of adding to them. Malformed pieces are
// skipped without a warning.
void read_auto(NovaPreset& p, NovaPresetsSV value) {
    p.autos.clear();
    for (const std::string& piece : split_trimmed(value, ';', true)) {
        const std::vector<NovaPresetsSV> w = words_of(piece);
        if (w.size() < 2 || w[0].size() < 2 || w[0][0] != 'm') continue;
        unsigned n = 0;
        const auto r = std::from_chars(w[0].data() + 1, w[0].data() + w[0].size(), n);
        // The digits must reach the end of the word, so "m3x" is refused. The text counts macros
        // from 1 to 8, but the rule stores 0 to 7.
        if (r.ec != std::errc() || r.ptr != w[0].data() + w[0].size() || n < 1 || n > 8) continue;
        std::vector<std::string> moves;
        NovaPresetsSV rest = w[1];
        while (true) {
            const std::size_t at = rest.find('/');
            moves.emplace_back(rest.substr(0, at));
            if (at == NovaPresetsSV::npos) break;
            rest.remove_prefix(at + 1);
        }
        // Later code reads moves 0, 1 and 2 directly, so a rule needs exactly three non-empty
        // parts; "rise/low" and "rise//low" are both dropped.
        if (moves.size() != 3 || std::any_of(moves.begin(), moves.end(), [](const std::string& m) { return m.empty(); }))
            continue;
        p.autos.push_back(NovaAutoRule{static_cast<std::uint8_t>(n - 1), {moves[0], moves[1], moves[2]}});
    }
}

// The value has the form "source>dest: amount options". Without the '>' or the ':' the line is
// ignored silently; a full matrix or an unknown name adds a warning. p.values must already have
// its full layout size, because the slot indexes are used unchecked.
void read_mod(NovaPreset& p, NovaPresetsSV value, std::size_t line, std::vector<std::string>& warnings) {
    const NovaLayout& L = nova_layout();
    const std::size_t colon = value.find(':');
    if (colon == NovaPresetsSV::npos) return;
    const NovaPresetsSV head = value.substr(0, colon);
    const std::size_t gt = head.find('>');
    if (gt == NovaPresetsSV::npos) return;
    const NovaPresetsSV source = text::ascii_trim(head.substr(0, gt));
    const NovaPresetsSV dest = text::ascii_trim(head.substr(gt + 1));
    const std::vector<NovaPresetsSV> w = words_of(value.substr(colon + 1));
    // The text gives a signed amount, but the parameter is normalised with 0.5 as its centre: 0.5
    // becomes 0.75, and -1 becomes 0. A missing or unreadable amount stays at the centre.
    float amount = 0.5f;
    if (!w.empty())
        if (auto a = read_number(w[0])) amount = static_cast<float>(*a * 0.5 + 0.5);
    amount = std::clamp(amount, 0.0f, 1.0f);
    const NovaModSlotIndex* slot = nullptr;
    for (const NovaModSlotIndex& s : L.mod_slot) {
        // A slot is free when its source is 0 or its amount sits at the centre. Slots filled
        // through a base count as taken, so new routes are added after the inherited ones, while a
        // route written with amount 0 leaves its slot open to the next mod line.
        if (p.values[s.src] == 0.0f || std::abs(p.values[s.amt] - 0.5f) <= 0.0001f) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        warnings.push_back(where(line) + "the matrix is full");
        return;
    }
    const auto src = nova_value_of_text(slot->src, source);
    const auto dst = nova_value_of_text(slot->dst, dest);
    // Both names are resolved before anything is written, so a failed line leaves the slot as it
    // was.
    if (!src || !dst) {
        warnings.push_back(where(line) + "unknown source or destination in " + std::string(value));
        return;
    }
    p.values[slot->src] = *src;
    p.values[slot->dst] = *dst;
    p.values[slot->amt] = amount;
    // A free slot may still hold these settings from an earlier route or a base, so they are reset
    // before the options are applied.
    p.values[slot->bi] = 0.0f;
    p.values[slot->crv] = 0.5f;
    p.values[slot->aux] = 0.0f;
    // The first word is always read as the amount, so options count only from the second word on.
    // Unrecognised words are ignored.
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "bi") {
            p.values[slot->bi] = 1.0f;
        } else if (w[i].starts_with("crv=")) {
            const auto c = read_number(w[i].substr(4));
            // Finiteness is tested after narrowing to float, the type that is stored, and the
            // fallback is the centre value.
            p.values[slot->crv] = c && std::isfinite(static_cast<float>(*c)) ? static_cast<float>(*c) : 0.5f;
        } else if (w[i].starts_with("aux=")) {
            if (auto a = nova_value_of_text(slot->aux, w[i].substr(4))) p.values[slot->aux] = *a;
        }
    }
}

// Everything copied here overwrites what the section set earlier, including all parameter values,
// so a base line belongs above the lines that adjust it. The name and description stay the
// preset's own, and a category already set is kept.
void take_base(NovaPreset& p, const NovaPreset& b) {
    p.role = b.role;
    p.family = b.family;
    p.genres = b.genres;
    p.range_low = b.range_low;
    p.range_high = b.range_high;
    p.style = b.style;
    p.play = b.play;
    p.macros = b.macros;
    p.notes = b.notes;
    p.pattern = b.pattern;
    p.mix = b.mix;
    p.autos = b.autos;
    p.switch_word = b.switch_word;
    p.values = b.values;
    if (p.cat.empty()) p.cat = b.cat;
}

// Filling values from the defaults gives it one entry per layout parameter, which the parser
// relies on when it indexes by layout position.
NovaPreset fresh_preset(NovaPresetsSV name) {
    NovaPreset p;
    p.name = std::string(text::ascii_trim(name));
    const auto defaults = nova_default_values();
    p.values.assign(defaults.begin(), defaults.end());
    return p;
}

std::string join(std::span<const std::string> items, NovaPresetsSV sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

}  // namespace

// `cur` holds the open preset, which joins `out` only when the next header or the end of the text
// closes it. Lines before the first header are skipped without a warning.
std::vector<NovaPreset> nova_factory_presets(std::string_view text, std::vector<std::string>& warnings) {
    const NovaLayout& L = nova_layout();
    std::vector<NovaPreset> out;
    std::optional<NovaPreset> cur;
    std::size_t line_no = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        NovaPresetsSV raw = text.substr(0, nl);
        text = nl == NovaPresetsSV::npos ? NovaPresetsSV{} : text.substr(nl + 1);
        // Blank and comment lines count too, so the number in a warning matches the line in the
        // text.
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const NovaPresetsSV line = text::ascii_trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            if (cur) out.push_back(std::move(*cur));
            cur = fresh_preset(line.substr(1, line.size() - 2));
            continue;
        }
        if (!cur) continue;
        // Only the first '=' splits the line, so a mod value can carry its own, as in "crv=0.7".
        const std::size_t eq = line.find('=');
        if (eq == NovaPresetsSV::npos) {
            warnings.push_back(where(line_no) + "no '=' in " + std::string(line));
            continue;
        }
        const NovaPresetsSV key = text::ascii_trim(line.substr(0, eq));
        const NovaPresetsSV value = text::ascii_trim(line.substr(eq + 1));
        NovaPreset& p = *cur;
        // These fixed keys are tested before the layout's name index, so they take precedence over
        // a parameter of the same name.
        if (key == "cat") p.cat = value;
        else if (key == "desc") p.desc = value;
        else if (key == "role") p.role = value;
        else if (key == "family") p.family = value;
        else if (key == "style") p.style = value;
        else if (key == "play") p.play = value;
        else if (key == "notes") p.notes = value;
        else if (key == "pattern") p.pattern = value;
        else if (key == "mix") p.mix = value;
        else if (key == "switch") p.switch_word = value;
        else if (key == "genres") p.genres = split_trimmed(value, ',', false);
        else if (key == "macros") p.macros = split_trimmed(value, '|', true);
        else if (key == "range") {
            const std::size_t dash = value.find('-');
            if (dash != NovaPresetsSV::npos) {
                const auto a = note_name_to_key(value.substr(0, dash));
                const auto b = note_name_to_key(value.substr(dash + 1));
                // Both notes must parse or the old range stays. Their order does not matter:
                // "C4-C2" stores 36 as the low key and 60 as the high one.
                if (a && b) {
                    p.range_low = std::min(*a, *b);
                    p.range_high = std::max(*a, *b);
                }
            }
        } else if (key == "auto") {
            read_auto(p, value);
        } else if (key == "base") {
            // Only closed presets are in `out`, so a base must appear earlier in the text and a
            // preset cannot name itself. The match is exact, case included, and the first of
            // several equal names wins.
            const auto it = std::find_if(out.begin(), out.end(), [&](const NovaPreset& b) { return b.name == value; });
            if (it == out.end()) warnings.push_back(where(line_no) + "no template " + std::string(value));
            else take_base(p, *it);
        } else if (key == "mod") {
            read_mod(p, value, line_no, warnings);
        } else if (const auto idx = L.find(key)) {
            // A value that cannot be read leaves the parameter at its default or inherited
            // setting.
            if (const auto v = nova_value_of_text(*idx, value)) p.values[*idx] = *v;
            else warnings.push_back(where(line_no) + "bad value " + std::string(value) + " for " + std::string(key));
        } else {
            warnings.push_back(where(line_no) + "unknown parameter " + std::string(key));
        }
    }
    // No header follows the last preset, so it is closed here.
    if (cur) out.push_back(std::move(*cur));
    return out;
}

// Returns every parsed preset, including those whose names start with '_'.
std::vector<NovaPreset> load_nova_factory_presets(std::string_view text) {
    std::vector<std::string> warnings;
    std::vector<NovaPreset> presets = nova_factory_presets(text, warnings);
    for (const std::string& w : warnings) std::cerr << w << '\n';
    return presets;
}

// The static is initialised once, even with several threads calling, and the returned span stays
// valid because the list is not changed afterwards.
std::span<const NovaPreset> nova_factory_preset_list() {
    static const std::vector<NovaPreset> list = [] {
        std::vector<NovaPreset> all = load_nova_factory_presets(nova_presets_text());
        // Presets named with a leading '_' are removed only after parsing, so they can serve as
        // bases without appearing in the list.
        std::erase_if(all, [](const NovaPreset& p) { return !p.name.empty() && p.name.front() == '_'; });
        return all;
    }();
    return list;
}

// The views point into the strings of the static preset list. That list finishes construction
// first, so it is also destroyed after this one.
std::span<const std::string_view> nova_factory_preset_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const NovaPreset& p : nova_factory_preset_list()) out.emplace_back(p.name);
        return out;
    }();
    return names;
}

// ASCII case is ignored and the first match in list order wins. The pointer refers to the shared
// list, so the caller must not free it; null means no match.
const NovaPreset* nova_preset_named(std::string_view name) {
    for (const NovaPreset& p : nova_factory_preset_list())
        if (nova_detail::ascii_iequal(p.name, name)) return &p;
    return nullptr;
}

// Octaves start at -1, so key 0 is "C-1" and key 60 is "C4" (60 / 12 - 1). Black keys are always
// spelled with sharps.
std::string nova_note_name(std::uint8_t key) {
    static constexpr NovaPresetsSV kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kNames[key % 12]) + std::to_string(static_cast<int>(key / 12) - 1);
}

// Accepts a letter in either case, an optional 'b' or '#', then a required octave with an optional
// sign. "Bb3" gives 23 - 1 + 36 = 58, and "C" alone gives nothing.
std::optional<std::uint8_t> note_name_to_key(std::string_view text) {
    text = text::ascii_trim(text);
    if (text.empty()) return std::nullopt;
    // Keys of octave 0. Octaves turn over at C, so A and B lie above G here although they come
    // first by letter.
    static constexpr int kBase[] = {21, 23, 12, 14, 16, 17, 19};  // A..G
    char c = text.front();
    if (c >= 'a' && c <= 'g') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'G') return std::nullopt;
    int key = kBase[c - 'A'];
    text.remove_prefix(1);
    // The first letter is already consumed, so a 'b' here can only mean flat: "bb3" reads as B
    // flat 3.
    if (!text.empty() && text.front() == 'b') {
        key -= 1;
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() == '#') {
        key += 1;
        text.remove_prefix(1);
    }
    int sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Any octave past 20 is past the last key either way; holding the count
    // there keeps a long run of digits from overflowing.
    int octave = 0;
    for (char d : text) {
        if (d < '0' || d > '9') return std::nullopt;
        octave = std::min(octave * 10 + (d - '0'), 20);
    }
    // The sum is clamped as an int before narrowing, so notes beyond the key range land on 0 or
    // 127 instead of wrapping.
    return static_cast<std::uint8_t>(std::clamp(key + 12 * sign * octave, 0, 127));
}

// Three choices split the normalised value by rounding: 0 is poly, 0.5 is mono (0.5 * 2 = 1) and 1
// is legato. A missing parameter or a short values array falls back to poly.
std::string_view nova_voice_mode_name(const NovaPreset& preset) {
    static constexpr NovaPresetsSV kWords[] = {"poly", "mono", "legato"};
    const auto idx = nova_layout().find("voice mode");
    if (!idx || *idx >= preset.values.size()) return "poly";
    return kWords[nova_choice_index(preset.values[*idx], 3)];
}

// The index counts from 0 but the label from 1, so an unnamed index 2 becomes "macro 3".
std::string nova_macro_label(std::span<const std::string> names, std::size_t index) {
    if (index < names.size() && !names[index].empty()) return names[index];
    return "macro " + std::to_string(index + 1);
}

std::string nova_preset_summary(const NovaPreset& p) {
    std::string s = "Role: " + p.role + " (" + p.family + "). Genres: " + join(p.genres, ", ") +
                    ". Range: " + nova_note_name(p.range_low) + "-" + nova_note_name(p.range_high) +
                    ". Play: " + p.play;
    if (!p.notes.empty()) s += " Macros: " + p.notes;
    if (!p.pattern.empty()) s += " Pattern: " + p.pattern;
    if (!p.mix.empty()) s += " Mix: " + p.mix;
    return s;
}

std::vector<std::string> guide_macro_lines(std::span<const NovaAutoRule> rules) {
    std::vector<std::string> out;
    for (const NovaAutoRule& r : rules)
        out.push_back("M" + std::to_string(r.macro + 1) + " " + r.moves[0] + " / " + r.moves[1] + " / " + r.moves[2]);
    return out;
}

// Presets are told apart by name, not by address. An empty switch word would match every other
// preset without one, so callers should test for it first. The views refer to names inside `list`,
// which must outlive them.
std::vector<std::string_view> switch_partners(std::span<const NovaPreset> list, const NovaPreset& preset) {
    std::vector<std::string_view> out;
    for (const NovaPreset& p : list)
        if (p.switch_word == preset.switch_word && p.name != preset.name) out.emplace_back(p.name);
    return out;
}

std::string nova_presets_guide() {
    const auto list = nova_factory_preset_list();
    std::string g =
        "# Tovu Zori presets\n\n"
        "Tovu Zori is TovuDeskX's wavetable synthesizer for modern electronic and bass music. This guide lists "
        "every factory preset by category with what it is, where it sits, how to play it, what its macros do and "
        "how to mix it. The same notes show under the preset chooser in the Zori panel and drive the song and "
        "medley generators.\n\n"
        "Macro moves in the tables are given as build / drop / breakdown: `rise` = opens across the build, "
        "`wob8` / `wob16` = moves on 1/8 or 1/16 notes, `step16` = a stepped 1/16 pattern, `low` / `mid` / "
        "`high` = held there.\n";
    g += "\n## How the generators produce with Zori\n\n"
         "The song tools pick, bend and layer Zori patches by these rules.\n\n"
         "- **Mono or poly.** Basses and leads play one note at a time; chords and pads play poly, and a mono "
         "patch never receives a chord.\n"
         "- **Which presets.** Each genre has its Zori families and named lists; the choice is seeded, so the same "
         "song gets the same patches, and Siren Screech is never chosen.\n"
         "- **A song variant of the patch.** The chosen preset is bent toward the song's tempo, key and genre, "
         "and the variant is tune-checked before it is used.\n"
         "- **A drop movement in the matrix.** A drop LFO goes on a free macro so the drop moves.\n"
         "- **The story per section.** Filter and wavetable moves follow the sections, with a budget of moving "
         "lanes per section.\n"
         "- **Layers.** Basses get a Sub Layer (the main bass loses its sub and gets a low cut of 95 or 120 Hz), "
         "a Top Layer in dubstep, drum and bass, hardstyle and bass house, and plucks a Pluck Double at half "
         "level.\n"
         "- **Voicings and gates.** Chords and pads get supersaw spreads; plucks and arps get grid gates.\n"
         "- **The pump and the mix.** Ducking by genre and role (pads about 12 dB, chords 9, the sub 10, basses "
         "7, plucks 5, leads 4; release on 1/8 or 1/16) and gentle low cuts by role.\n";
    // Categories keep the order in which they first appear, and presets keep list order within
    // each one.
    std::vector<std::string> cats;
    for (const NovaPreset& p : list)
        if (std::find(cats.begin(), cats.end(), p.cat) == cats.end()) cats.push_back(p.cat);
    for (const std::string& cat : cats) {
        g += "\n## " + cat + "\n";
        for (const NovaPreset& p : list) {
            if (p.cat != cat) continue;
            g += "\n### " + p.name + "\n\n" + p.desc + "\n\n";
            g += "- **Role:** " + p.role + " (" + p.family + "); **genres:** " + join(p.genres, ", ") + "\n";
            g += "- **Range:** " + nova_note_name(p.range_low) + " to " + nova_note_name(p.range_high) +
                 "; **play:** " + p.play + "\n";
            const NovaPresetsSV word = nova_voice_mode_name(p);
            if (word == "poly")
                g += "- **Voices:** poly (plays chords and overlapping notes)\n";
            else
                g += "- **Voices:** mono (" + std::string(word) +
                     " voice: one note at a time; for basslines, leads and single lines, never chords)\n";
            std::vector<std::string> labels;
            // Empty labels are left out without renumbering the rest, so "Cut||Wob" is shown as M1
            // and M3, matching the real macro positions.
            for (std::size_t k = 0; k < std::min<std::size_t>(p.macros.size(), 8); ++k)
                if (!p.macros[k].empty()) labels.push_back("M" + std::to_string(k + 1) + " " + p.macros[k]);
            // The macro notes appear only when at least one macro has a label.
            if (!labels.empty()) g += "- **Macros:** " + join(labels, ", ") + ". " + p.notes + "\n";
            if (!p.autos.empty()) g += "- **Per section (build / drop / breakdown):** " + join(guide_macro_lines(p.autos), "; ") + "\n";
            if (!p.pattern.empty()) g += "- **Pattern:** " + p.pattern + "\n";
            // Keeps presets without a switch word from being listed as partners of each other.
            if (!p.switch_word.empty()) {
                const auto partners = switch_partners(list, p);
                if (!partners.empty()) {
                    std::vector<std::string> names(partners.begin(), partners.end());
                    g += "- **Switch with:** " + join(names, ", ") + "\n";
                }
            }
            if (!p.mix.empty()) g += "- **Mix:** " + p.mix + "\n";
        }
    }
    return g;
}

}  // namespace tovu::daw
