/*
 * Chooses an instrument, as a (kind, preset) pair, for a part known by its style, role and part
 * number. pick_part_instrument first asks for a generated nova patch, and when none fits falls
 * back to pick_palette_entry, which reads the genre table, then the role table. Each stage checks
 * its candidates against the import catalogue. The part number rotates through the surviving list,
 * so parts that share a role can get different sounds, while equal inputs select the same list
 * position. Both tables are built once on first use and not changed afterwards.
 */
#include "aitools/part_palette.h"

#include <algorithm>

#include "daw/inst/nova_presets.h"
#include "text/ascii_case.h"
#include "zori/patch_choice.h"

namespace tovu::aitools {

namespace {

// Vectors, not initializer lists: a list's array would not outlive the
// statement that builds the table.
using PaletteRowEntries = std::vector<std::pair<std::string_view, std::string_view>>;
// One genre rule: it applies when the style is in genres and the role is in roles. The views point
// at string literals, which live as long as the program, so the static table can hold them without
// copies.
struct PaletteRow {
    std::vector<std::string_view> genres;
    std::vector<std::string_view> roles;
    PaletteRowEntries entries;
};

// Expands to four initializers inside a roles list, so that every lead row covers the same roles.
// It is undefined again right after the table.
#define TOVU_LEADS "supersaw lead", "synth lead", "laser lead", "hyper lead"

// Rows are searched from the top and the first one naming both style and role wins, so a second
// row for the same pair would never be reached. Give every row at least one entry, because the
// pickers take the part number modulo the list size.
const std::vector<PaletteRow>& genre_rows() {
    static const std::vector<PaletteRow> rows = {
        {{"dubstep", "drum and bass"},
         {"sub bass", "rolling bass", "wobble bass", "growl bass"},
         {{"growl", "wobble"}, {"growl", "neuro"}, {"growl", "reese"}, {"growl", "comb growl"}, {"growl", "riddim fold"},
          {"growl", "neuro reese"}, {"growl", "brass growl"}, {"nova", "Yoi Talker"}, {"nova", "Neuro Grinder"}}},
        {{"dubstep"},
         {TOVU_LEADS},
         {{"growl", "laser"}, {"razuv", "Dubstep Lead"}, {"growl", "screech lead"}, {"growl", "comb screech"},
          {"nova", "Glass Screech"}}},
        {{"hardstyle"}, {"sub bass", "rolling bass", "growl bass", "pluck bass"}, {{"razuv", "Bass Donk"}, {"razuv", "Mega Bass"}}},
        {{"hardstyle"}, {TOVU_LEADS}, {{"razuv", "Hardstyle Lead"}, {"razuv", "Hoover Dark"}}},
        {{"hyperpop"}, {TOVU_LEADS}, {{"razuv", "Hyper Lead"}, {"razuv", "Sugar Stack"}}},
        {{"trance"}, {"sub bass", "rolling bass"}, {{"razuv", "Rolling Bass"}, {"razuv", "Bajo Trance"}}},
        {{"trance"}, {"warm pad", "ambient pad", "strings"}, {{"razuv", "Classic Trance Pad"}, {"razuv", "Uplift Pad"}}},
        {{"trance"}, {TOVU_LEADS}, {{"razuv", "Supersaw Lead"}, {"razuv", "Simple Trance Lead"}}},
        {{"house", "deep house"}, {"sub bass", "rolling bass"}, {{"razuv", "Offbeat Bass"}, {"razuv", "Offbeat Bass Two"}}},
        {{"house", "deep house"},
         {"stab chord", "keys", "piano"},
         {{"razuv", "Deep Stab"}, {"razuv", "Dub Chord"}, {"synth", "Electronic: House Piano"}}},
        {{"witch house"}, {"warm pad", "dark pad", "ambient pad", "strings"}, {{"razuv", "Witch Drag"}, {"razuv", "Black Mass"}}},
        {{"synthwave"}, {"warm pad", "strings"}, {{"razuv", "Phaser Pad"}, {"razuv", "Dreamer Pad"}}},
        {{"synthwave"}, {TOVU_LEADS}, {{"razuv", "Perfecto Synth"}, {"razuv", "Panama Synth"}}},
        {{"disco"}, {"warm pad", "strings"}, {{"razuv", "Disco Strings"}}},
        {{"disco"}, {"sub bass", "rolling bass", "pluck bass"}, {{"razuv", "Octave Bass"}, {"razuv", "Funk Pluck"}}},
        {{"ambient"}, {TOVU_LEADS}, {{"razuv", "Glass Lead With Bell"}, {"razuv", "Spacer Lead"}}},
        {{"ambient"},
         {"warm pad", "dark pad", "ambient pad"},
         {{"razuv", "Ether Pad"}, {"razuv", "Tranquility Pad"}, {"razuv", "Atlantis Pad"}}},
        {{"ambient", "cinematic"}, {"texture"}, {{"cinema", "Wind Field"}, {"cinema", "Dark Space"}, {"razuv", "Radio Ghost"}}},
        {{"cinematic"}, {"riser"}, {{"cinema", "Tension Riser"}, {"cinema", "Shepard Riser"}}},
        {{"lofi", "hip hop"}, {"warm pad", "ambient pad"}, {{"razuv", "Tape Dream"}, {"razuv", "Soft Pad"}}},
        {{"lofi", "hip hop"}, {"sub bass", "rolling bass"}, {{"razuv", "Warm Sub"}}},
        {{"lofi", "hip hop", "trap"}, {"keys", "piano"}, {{"razuv", "Moonlight EP"}, {"razuv", "Rhodes Dream"}}},
        {{"rock", "jazz", "folk", "cinematic", "orchestral"},
         {"strings", "brass", "keys", "piano", "organ", "bell", "choir", "guitar", "woodwind"},
         {{"auto", ""}}},
        {{"chiptune"},
         {TOVU_LEADS},
         {{"chip", "NES Square Lead"}, {"chip", "NES Duty Lead"}, {"chip", "SID Saw Lead"}, {"chip", "GB Pulse Lead"},
          {"synth", "Electronic: Square Lead"}}},
        {{"chiptune"},
         {"sub bass", "rolling bass", "pluck bass"},
         {{"chip", "NES Triangle Bass"}, {"chip", "GB Wave Bass"}, {"chip", "SID Filter Bass"}, {"razuv", "Octave Bass"}}},
        {{"chiptune"},
         {"pluck", "arp"},
         {{"chip", "GB Arp Shimmer"}, {"chip", "Shimmer Arp"}, {"chip", "Hyper Arp"}, {"chip", "Sparkle Sweep"},
          {"razuv", "Chipmunk Arp"}}},
        {{"chiptune"}, {"warm pad", "dark pad", "ambient pad", "strings"}, {{"chip", "SID PWM Pad"}, {"chip", "SNES Strings"}}},
        {{"chiptune"}, {"brass"}, {{"chip", "SNES Brass"}}},
    };
    return rows;
}
#undef TOVU_LEADS

// Fallback entries for a single role, whatever the style.
struct DefaultRow {
    std::string_view role;
    PaletteRowEntries entries;
};

// Read when no genre row matches, or when the catalogue rejects a genre row's entries. As in the
// genre table, no entries list may be empty.
const std::vector<DefaultRow>& default_rows() {
    static const std::vector<DefaultRow> rows = {
        {"sub bass", {{"razuv", "Warm Sub"}, {"razuv", "Void Sub"}}},
        {"rolling bass", {{"razuv", "Rolling Bass"}, {"razuv", "Offbeat Bass"}}},
        {"wobble bass", {{"growl", "wobble"}, {"growl", "reese"}, {"growl", "electro wob"}, {"growl", "color wobble"}}},
        {"growl bass",
         {{"growl", "growl"}, {"growl", "neuro"}, {"growl", "comb growl"}, {"growl", "brass growl"}, {"growl", "shifted growl"}}},
        {"acid bass", {{"synth", "Electronic: Acid Bass"}, {"razuv", "Bubble Bass"}}},
        {"pluck bass", {{"razuv", "Octave Bass"}, {"synth", "Electronic: Techno Pluck Bass"}}},
        {"supersaw lead", {{"razuv", "Supersaw Lead"}, {"razuv", "Sugar Stack"}, {"nova", "Neon Supersaw"}}},
        {"synth lead", {{"synth", "Electronic: Square Lead"}, {"razuv", "Quarter Lead"}}},
        {"laser lead", {{"growl", "laser"}, {"growl", "stab"}, {"growl", "screech lead"}, {"growl", "complextro stab"}}},
        {"vocal lead", {{"growl", "yoi"}, {"voice", "aria"}}},
        {"pluck", {{"razuv", "Trance Pluck"}, {"razuv", "Deep Pluck"}, {"razuv", "Funk Pluck"}, {"nova", "Crystal Pluck"}}},
        {"arp", {{"razuv", "Chipmunk Arp"}, {"razuv", "Cursed Arp"}, {"razuv", "Glitch Pluck"}}},
        {"warm pad", {{"razuv", "Uplift Pad"}, {"razuv", "Candy Pad"}, {"razuv", "Phaser Pad"}}},
        {"dark pad", {{"razuv", "Witch Drag"}, {"razuv", "Dark Choir"}, {"razuv", "Black Mass"}}},
        {"ambient pad",
         {{"razuv", "Tape Dream"}, {"razuv", "Analog Hum"}, {"razuv", "Slendro Pad"}, {"razuv", "Bohlen Drone"}}},
        {"strings", {{"razuv", "Disco Strings"}, {"synth", "Electronic: Supersaw Ensemble"}}},
        {"brass", {{"razuv", "Brass Stab"}, {"synth", "Electronic: Analog Brass"}}},
        {"stab chord", {{"razuv", "Deep Stab"}, {"razuv", "Dub Chord"}, {"nova", "Supersaw Stab"}}},
        {"keys", {{"razuv", "Dream Keys"}, {"synth", "Electronic: DX E-Piano"}}},
        {"piano", {{"synth", "Electronic: EDM Grand"}, {"synth", "Electronic: House Piano"}}},
        {"organ", {{"synth", "Electronic: M1 House Organ"}, {"synth", "Electronic: Italo Organ"}}},
        {"bell", {{"razuv", "Ritual Bell"}, {"razuv", "19 EDO Glass"}}},
        {"choir", {{"voice", "choir"}, {"razuv", "Dark Choir"}}},
        {"voice", {{"voice", "aria"}, {"voice", "mei"}, {"voice", "kai"}, {"voice", "ren"}}},
        {"riser", {{"growl", "riser"}, {"razuv", "Radio Ghost"}}},
        {"texture", {{"razuv", "Radio Ghost"}, {"razuv", "Analog Hum"}}},
        {"guitar", {{"synth", "Electronic: Electro Steel"}, {"synth", "Electronic: Funk Pluck"}}},
        {"woodwind", {{"synth", "Electronic: Pure Sine Lead"}, {"synth", "Electronic: Breath Lead"}}},
        {"hyper lead", {{"razuv", "Hyper Lead"}, {"razuv", "Sugar Stack"}}},
    };
    return rows;
}

template <class List>
bool listed(const List& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Copies the views into owned strings, so callers may filter or move the result without touching
// the shared table.
Palette palette_of(const PaletteRowEntries& entries) {
    Palette out;
    for (const auto& [k, p] : entries) out.emplace_back(std::string(k), std::string(p));
    return out;
}

// Styles that get no generated nova patch and whose palettes lose their nova entries as long as
// something else remains. Cinematic is not among them, though it shares a genre row with these
// four.
bool acoustic_style(std::string_view style) {
    return style == "orchestral" || style == "jazz" || style == "rock" || style == "folk";
}

// Translates the part's voice into the class the patch picker expects; Unknown becomes Either,
// which sets no preference for single notes or chords.
daw::VoiceClass zori_class(PartVoice v) {
    switch (v) {
        case PartVoice::Mono: return daw::VoiceClass::OneNote;
        case PartVoice::Poly: return daw::VoiceClass::Chordal;
        default: return daw::VoiceClass::Either;
    }
}

}  // namespace

// Returns nothing when no row matches, which callers must tell apart from a palette. Both
// comparisons are exact and case-sensitive, so "Trance" would not find the "trance" rows.
std::optional<Palette> genre_role_palette(std::string_view style, std::string_view role) {
    for (const PaletteRow& r : genre_rows())
        if (listed(r.genres, style) && listed(r.roles, role)) return palette_of(r.entries);
    return std::nullopt;
}

// An unlisted role still yields a one-entry palette. The result is therefore never empty, and
// callers rely on that when they divide by its size.
Palette role_default_palette(std::string_view role) {
    for (const DefaultRow& r : default_rows())
        if (r.role == role) return palette_of(r.entries);
    return {{"razuv", "Supersaw Lead"}};
}

// Keeps the entries the catalogue accepts, in their order. If it accepts none, the whole input
// comes back instead of an empty list, so a caller that needs to know whether anything passed must
// test the entries again.
Palette filter_palette_for_role(const ImportCatalogue& c, std::string_view role, const Palette& palette) {
    Palette out;
    for (const auto& e : palette)
        if (catalogue_suits(c, role, e.first, e.second)) out.push_back(e);
    return out.empty() ? palette : out;
}

// Works without a catalogue. Drums are split by tempo: 90 gives the 808 kit, while 112 and above,
// and also zero or a negative tempo, give the 909 kit. For other roles the part number wraps round
// the list: with three entries, part 4 takes index 1.
PaletteEntry pick_role_default(std::string_view role, std::uint64_t part, double tempo) {
    if (role == "drums") return {"drums", tempo > 0 && tempo < 112 ? "Kit Electro 808" : "Kit House 909"};
    const Palette p = role_default_palette(role);
    return p[part % p.size()];
}

// Drums go straight to the catalogue's kit choice and ignore the part number. For other roles the
// list is settled first and indexed last, so the modulo uses the size after filtering.
PaletteEntry pick_palette_entry(const ImportCatalogue& c, std::string_view style, std::string_view role,
                                std::uint64_t part, double tempo) {
    if (role == "drums") return {"drums", catalogue_kit(c, style, "", tempo)};
    Palette list;
    if (auto genre = genre_role_palette(style, role)) {
        Palette filtered = filter_palette_for_role(c, role, *genre);
        // The filter hands back its input when nothing passes, so this second test separates a
        // truly filtered list from that fallback. Without it a fully rejected genre row would be
        // used before the role's defaults were tried.
        const bool all_accepted = std::all_of(filtered.begin(), filtered.end(), [&](const PaletteEntry& e) {
            return catalogue_suits(c, role, e.first, e.second);
        });
        if (!filtered.empty() && all_accepted) list = std::move(filtered);
    }
    // Here the filter's fallback is wanted: even if the catalogue rejects every default, the list
    // stays non-empty for the final modulo.
    if (list.empty()) list = filter_palette_for_role(c, role, role_default_palette(role));
    // Nova entries go only if another kind is present, since erasing a list made up of them alone
    // would leave a modulo by zero. For jazz "stab chord" with all defaults accepted, "Supersaw
    // Stab" is dropped and two entries remain, so part 3 takes index 1, "Dub Chord".
    if (acoustic_style(style) &&
        std::any_of(list.begin(), list.end(), [](const PaletteEntry& e) { return e.first != "nova"; }))
        std::erase_if(list, [](const PaletteEntry& e) { return e.first == "nova"; });
    return list[part % list.size()];
}

// Returns nothing for drums, for acoustic styles and when no proposed patch fits; the caller then
// turns to the palettes.
std::optional<std::string> nova_patch_for_part(const ImportCatalogue& c, std::string_view style, std::string_view role,
                                               std::uint64_t part, std::uint64_t seed, PartVoice voice) {
    if (role == "drums" || acoustic_style(style)) return std::nullopt;
    std::vector<std::string> candidates;
    // Tries three neighbouring part numbers, so part 4 asks for 4, 5 and 6. One unsuitable patch
    // then does not end the search, and the part's own number keeps first place.
    for (std::uint64_t i = 0; i < 3; ++i) {
        auto name = zori::pick_nova_patch_for_role(style, role, part + i, seed, zori_class(voice));
        if (name && nova_preset_fits(c, role, voice == PartVoice::Poly, *name)) candidates.push_back(*name);
    }
    if (candidates.empty()) return std::nullopt;
    // With an empty factory list there is no preset data to check voices against, so the first
    // candidate is taken as it is.
    const bool empty_list = daw::nova_factory_preset_list().empty();
    for (const std::string& name : candidates) {
        const daw::NovaPreset* preset = daw::nova_preset_named(name);
        // Only a Poly part is choosy here: it skips presets known to be other than poly. A name
        // without a preset record passes, because its voice mode cannot be read.
        if (empty_list || !preset || voice != PartVoice::Poly || daw::nova_voice_mode_name(*preset) == "poly")
            return name;
    }
    // Every candidate was a known preset without poly voices, yet each passed nova_preset_fits, so
    // the first is still used in preference to a palette entry.
    return candidates.front();
}

PaletteEntry pick_part_instrument(const ImportCatalogue& c, std::string_view style, std::string_view role,
                                  std::uint64_t part, double tempo, std::uint64_t seed, PartVoice voice) {
    if (auto name = nova_patch_for_part(c, style, role, part, seed, voice)) return {"nova", *name};
    return pick_palette_entry(c, style, role, part, tempo);
}

// The catalogue's approval is enough by itself. The chord route only widens the choice for Poly
// parts, and a name without a preset record fails it.
bool nova_preset_fits(const ImportCatalogue& c, std::string_view role, bool chord_pad, std::string_view name) {
    if (catalogue_suits(c, role, "nova", name)) return true;
    if (!chord_pad) return false;
    const daw::NovaPreset* preset = daw::nova_preset_named(name);
    return preset && daw::nova_voice_mode_name(*preset) == "poly" && preset->cat == "chord";
}

// The text must carry a space at both ends for its first and last words to count: " dark bass "
// contains "bass", but "dark bass" does not. The spaces also keep "bass" from matching inside
// "bassline".
bool word_in_text(std::string_view text, std::string_view word) {
    if (word.size() < 3) return false;
    const std::string needle = " " + std::string(word) + " ";
    return text.find(needle) != std::string_view::npos;
}

// One matching style or tag is enough; styles are tried first. A ranked entry that holds no recipe
// matches nothing.
bool recipe_matches_words(std::string_view text, const recipes::RankedRecipe& r) {
    if (!r.recipe) return false;
    for (const std::string& w : r.recipe->styles)
        if (word_in_text(text, w)) return true;
    for (const std::string& w : r.recipe->tags)
        if (word_in_text(text, w)) return true;
    return false;
}

// Walks the pieces between spaces and compares whole pieces byte for byte: with the name "Deep
// Stab", "Stab" gives false, while "stab" and "Sta" give true. Doubled spaces produce empty
// pieces, which cannot equal a word of three or more bytes.
bool word_not_in_name(std::string_view name, std::string_view word) {
    if (word.size() < 3) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t sp = name.find(' ', start);
        if (name.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start) == word) return false;
        if (sp == std::string_view::npos) return true;
        start = sp + 1;
    }
}

}  // namespace tovu::aitools
