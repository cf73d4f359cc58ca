/*
 * Decides which sounds may play which song role, picks a drum kit from words and tempo, and builds
 * the texts that describe instruments and roles. A role check starts from the instrument kind:
 * some kinds have a rule of their own, the rest go through the measured traits of the patch file
 * to fixed limits. A sound about which nothing is known is accepted, and a filter that would leave
 * nothing returns its whole input. The tables are constant, and the kit tables are searched in
 * order, so the place of a row decides between several matches.
 */
#include "daw/soundcat/role_glossary.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "daw/inst/nova_presets.h"
#include "daw/inst/preset_catalogue.h"
#include "daw/patch/preset_lookup.h"
#include "daw/soundcat/sound_analysis.h"
#include "daw/soundcat/soundcat_words.h"
#include "music/genre_tables.h"

namespace tovu::daw {
namespace {

// The kind only selects which rows the guide prints; the text carries the name the reader sees.
struct InstrumentBlurb {
    std::string_view kind;
    std::string_view text;
};

// A new row appears in the guide by itself unless its kind is among those plugin_guide_text skips.
// The array size must grow with it.
constexpr std::array<InstrumentBlurb, 13> kInstrumentBlurbs = {{
    {"razuv", "Tovu Razuv: polyphonic analog-style synth (two morphing wavetable oscillators with unison, ring/FM/sync, sub, filter, envelopes, built-in chorus/delay/reverb). Hundreds of patches: supersaw and hoover leads, trance/ambient/string pads, sub and rolling basses, plucks, arps, keys, bells. The workhorse for electronic music. Some patches use other tunings (EDO, slendro, just) and are not safe in ordinary songs."},
    {"growl", "Tovu Zarad: monophonic bass/lead for dubstep, drum and bass and electro: wobble, reese, neuro, hard-sync screech, talking vowel bass. One note at a time: bass lines and lead lines only, never chords or pads."},
    {"synth", "Tovu Rodiv E: polyphonic subtractive + additive + FM + string synth that behaves like a General MIDI set: e-pianos, house pianos, organs, brass, string ensembles, plucked guitars and basses, simple square/sine/breath leads. Good where a recognisable keyboard or acoustic-like sound is wanted."},
    {"pluck", "Tovu Pluck: physical-modelling plucked and struck strings (guitar, harp, koto, sitar-style buzz, bass) with a wooden body and sympathetic strings. Polyphonic. Natural, decaying attacks: folk, acoustic, world and soft parts."},
    {"voice", "Tovu Voice: formant singer (aria, mei, kai, ren, choir) that sings lyrics from IPA; robotic but intelligible. For vocal lines and choir pads, one voice per part."},
    {"chip", "Tovu Chip: the sound chips of the NES, Commodore 64 (SID), Game Boy and SNES: pulse / triangle / saw / noise channels with arpeggios, step sequences, pitch sweeps and the SNES sample channel. For chiptune and game music, retro leads and basses, shimmering arpeggios and 8-bit sound effects."},
    {"cinema", "Tovu Cinema: generated sound effects, one per note: risers (noise sweeps, pitch rises, Shepard tones), downlifters, trailer impacts and sub booms, whooshes, sub drops, braams, reverse cymbals, lasers, glitch bursts, tape stops and evolving ambient soundscapes. For transitions (a riser into a drop, an impact on its downbeat, a downlifter after it), film / game sound and atmosphere in intros and breakdowns; not for melodies or chords."},
    {"nova", "Tovu Zori: a wavetable synthesizer for modern electronic and bass music: three wavetable oscillators with 16-voice unison and warps (sync, bend, FM, fold...), formant, comb and ladder filters, a 32-slot mod matrix, eight macros and its own distortion / OTT / reverb rack. About a hundred presets: colour, growl, riddim, neuro, reese, wobble, FM and talking basses, subs, supersaw / screech / brass leads, future-bass chords, plucks, pads and risers. The first choice for dubstep, riddim, future bass, drum and bass, bass house and trap parts."},
    {"drums", "Tovu Rozuziro: physically modelled drum kits (kick, snare, hats, clap, toms, percussion) for each genre; unpitched."},
    {"sf2", "SoundFont / General MIDI player: sampled acoustic instruments (piano, strings, brass, woodwinds, guitars, choir, orchestral percussion). Best for orchestral, folk, jazz and film music where real instruments are expected."},
    {"sampler", "Sampler: plays audio files across the keyboard (drum hits, one-shots, tracker samples); needs audio files, not for generated synth parts."},
    {"slicer", "Tovu Slicer: an audio file cut at its transients, beats or syllables, one slice per key from C3 up, auto-tuned to the key or the chords of the song: chopped breaks, vocal chops, hype shouts ('yo', 'put your hands up') before a drop. Needs a sample, not for generated synth parts."},
    {"script", "Script synth: a user-written instrument; unknown sound, never chosen automatically."},
}};

// Explains the same thirty words as kSongRoles, in the same order. The two are separate literals,
// so a role added to one has to be added to the other by hand.
constexpr std::string_view kRoleGlossary =
    "Roles: drums = a drum kit; sub bass = deep sine/triangle low end; rolling bass = moving synth bass line; "
    "wobble bass / growl bass = dubstep and DnB bass (single notes); acid bass = squelchy resonant bass; "
    "pluck bass = short plucked bass; supersaw lead = wide bright trance/pop lead; synth lead = simple "
    "square/saw lead; laser lead = sharp electro lead; vocal lead = voice-like lead; pluck = short plucked "
    "chord/arp sound; arp = bright repeating arpeggio; warm pad = soft sustained chords; dark pad = low brooding "
    "sustained chords; ambient pad = slow wide texture chords; strings = string ensemble chords; brass = brass "
    "stabs/lines; stab chord = short chord hits; keys = electric piano/keys; piano = acoustic-style piano; organ "
    "= organ chords; bell = bell/glass tones; choir = sung 'ah' chords; voice = a sung line; riser = rising noise "
    "sweep before a drop; texture = quiet noise/atmosphere; guitar = plucked guitar; woodwind = flute/clarinet-like "
    "line; hyper lead = very bright pop lead.";

constexpr std::array<std::string_view, 30> kSongRoles = {
    "drums", "sub bass", "rolling bass", "wobble bass", "growl bass", "acid bass", "pluck bass", "supersaw lead",
    "synth lead", "laser lead", "vocal lead", "pluck", "arp", "warm pad", "dark pad", "ambient pad", "strings",
    "brass", "stab chord", "keys", "piano", "organ", "bell", "choir", "voice", "riser", "texture", "guitar",
    "woodwind", "hyper lead"};

// Up to five words that choose one kit. Rows with fewer words leave the remaining views empty, and
// the search has to skip those, because an empty string is found in any text.
struct StyleKit {
    std::array<std::string_view, 5> words;
    std::string_view kit;
};

// The first row with a word inside the style text wins, so order is priority: "909 trap" gives Kit
// House 909, and "lofi jazz" gives Kit LoFi. The words must be lower case, since the style is
// lowered before the search.
constexpr std::array<StyleKit, 12> kStyleKits = {{
    {{"brush"}, "Kit Brushes"},
    {{"909"}, "Kit House 909"},
    {{"808", "trap"}, "Kit Trap"},
    {{"amen", "jungle", "dnb", "break"}, "Kit Drum and Bass"},
    {{"conga", "bongo", "djembe", "afro", "shaker"}, "Kit Afro Percussion"},
    {{"metal"}, "Kit Metal"},
    {{"dembow", "reggaeton"}, "Kit Dembow"},
    {{"garage", "2-step", "2step"}, "Kit UK Garage"},
    {{"boom bap", "boombap"}, "Kit Boom Bap"},
    {{"lofi", "lo-fi"}, "Kit LoFi"},
    {{"jazz"}, "Kit Jazz"},
    {{"funk", "disco"}, "Kit Funk"},
}};

// The built-in kits in their table order (the genre words live with the
// catalogue's words).
constexpr std::array<std::string_view, 21> kKitOrder = {
    "Kit Trap", "Kit Electro 808", "Kit House 909", "Kit Techno Hard", "Kit Drum and Bass", "Kit Industrial",
    "Kit LoFi", "Kit Boom Bap", "Kit Brushes", "Kit Jazz", "Kit Rock", "Kit Stadium Rock", "Kit Metal",
    "Kit Funk", "Kit Hyperpop", "Kit New Wave", "Kit UK Garage", "Kit Dub", "Kit Dembow", "Kit Afro Percussion",
    "Deep 808"};

// Lowers ASCII letters only; other bytes, including those of UTF-8 sequences, pass unchanged
// whatever the locale.
std::string glossary_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Returns a view into the caller's text, valid only as long as that text. A text of nothing but
// blanks gives an empty view.
std::string_view glossary_trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Written as a positive test so that a measurement that is not a number refuses the sound; the
// negated form, !(v > limit), would accept it.
bool within(float v, float limit) { return v <= limit; }  // NaN fails

}  // namespace

std::string plugin_guide_text() {
    std::string out = "Instruments available (choose a role; each role is played by the plugin that suits it):\n";
    for (const InstrumentBlurb& b : kInstrumentBlurbs) {
        // These kinds depend on the user's own files or scripts, so they are left out of the
        // guide: ten of the thirteen rows are printed.
        if (b.kind == "sampler" || b.kind == "slicer" || b.kind == "script") continue;
        out += "- ";
        out += b.text;
        out += '\n';
    }
    out += "- Sound recipes: a whole designed sound (instrument, effect chain, mix, duck under the kick, automation) "
           "for riddim and colour basses, 808s, plucks, arps, pads, chord stabs and risers in the genres they are "
           "made for.\n";
    out += "- Drum kits: a Tovu Rozuziro kit per genre (Trap, House 909, Drum and Bass, Boom Bap, Lo-Fi, Brushes, "
           "Jazz, Rock, Techno Hard ...).\n";
    out += "Every part must be in tune with the song's twelve-tone scale and must not clash with the chords: never "
           "choose microtonal, detuned or clangorous sounds for harmony parts.\n";
    return out;
}

std::string_view role_glossary_text() { return kRoleGlossary; }

std::span<const std::string_view> song_role_words() { return kSongRoles; }

// Tests run from the special roles to the general one, and the first that matches decides. The
// role is lowered but not trimmed, so a word with a blank at its end falls through to the general
// limits.
bool traits_fit_role(std::string_view role, const std::optional<SoundTraits>& traits) {
    if (!traits) return true;
    const SoundTraits& t = *traits;
    const std::string r = glossary_lower(role);
    // An unpitched sound passes at once; a pitched one may deviate by up to 25, the widest limit
    // here.
    if (r == "texture" || r == "riser" || r == "drums") return !t.pitched || within(t.deviation, 25.0f);
    // A bell has the tightest deviation limit, but its clash is not looked at.
    if (r == "bell") return t.pitched && within(t.deviation, 15.0f);
    // The substring test catches "vocal lead" here, before the general rule that would demand a
    // pitch.
    if (r.find("vocal") != std::string::npos || r == "voice" || r == "choir")
        return !t.pitched || within(t.deviation, 20.0f);
    // Clash allowed for the remaining roles. A pitched sound with deviation 10 and clash 0.7 may
    // play "piano" (limit 0.8) but not "organ" (limit 0.6).
    const float limit = (r == "keys" || r == "piano" || r == "stab chord") ? 0.8f : r == "laser lead" ? 0.9f : 0.6f;
    return t.pitched && within(t.deviation, 20.0f) && within(t.clash, limit);
}

bool sound_fits_role(std::string_view role, const std::string& path) {
    return traits_fit_role(role, soundcat_traits(path));
}

// Each kind is judged by what is known of it: role names for cinema, the description for chip, the
// preset's role word for nova, and the measured patch file for the rest. A preset that cannot be
// found is no ground for refusal in the last two cases.
bool soundcat_instrument_for_role(std::string_view role, std::string_view kind, std::string_view preset) {
    // Compared byte for byte, unlike the lowered comparison in traits_fit_role: "Riser" is refused
    // here.
    if (kind == "cinema") return role == "fx" || role == "riser" || role == "texture";
    if (kind == "chip")
        return preset_info_lookup(preset_catalogue(), "chip", preset).find("microtonal") == std::string::npos;
    if (kind == "nova") {
        const NovaPreset* p = nova_preset_named(preset);
        if (!p) return true;
        const std::string& w = p->role;
        switch (music::role_of_instrument_name(role)) {
        case music::kRoleLead: return w == "lead" || w == "pluck";
        // A pluck counts as a bass only if its range starts below 48; one whose range_low is 48 or
        // more is refused.
        case music::kRoleBass: return w == "bass" || (w == "pluck" && p->range_low < 48);
        case music::kRolePad: return w == "fx" || w == "pad" || w == "chord";
        // For the other roles anything but a bass preset will do.
        default: return w != "bass";
        }
    }
    const std::optional<std::string> path = find_instrument_preset(kind, preset);
    if (!path) return true;
    return sound_fits_role(role, *path);
}

// Each candidate is a pair of instrument kind and preset name. The fallback means the result is
// empty only when the input is, so a result does not prove that its entries passed the role check.
std::vector<std::pair<std::string, std::string>> filter_presets_for_role(
    std::string_view role, const std::vector<std::pair<std::string, std::string>>& candidates) {
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& c : candidates)
        if (soundcat_instrument_for_role(role, c.first, c.second)) kept.push_back(c);
    return kept.empty() ? candidates : kept;
}

// Style words are searched as substrings, while the genre must equal one of a kit's words once
// trimmed and lowered. A style match therefore overrides the genre, and a genre that two kits
// share goes to the one earlier in kKitOrder.
std::string kit_for_style_words(std::string_view genre, std::string_view style, double bpm) {
    const std::string s = glossary_lower(style);
    for (const StyleKit& row : kStyleKits)
        for (std::string_view w : row.words)
            if (!w.empty() && s.find(w) != std::string::npos) return std::string(row.kit);
    const std::string g = glossary_lower(glossary_trim(genre));
    for (std::string_view kit : kKitOrder)
        for (const std::string& word : kit_genres(kit))
            if (word == g) return std::string(kit);
    // A tempo of 100 gives Kit Electro 808; 112 and above gives Kit House 909, as does a tempo of
    // zero, below zero or not a number.
    return bpm > 0.0 && bpm < 112.0 ? "Kit Electro 808" : "Kit House 909";
}

// Without traits the label comes back unchanged, with no parentheses. With two sound words a and
// b, "Lead" becomes "Lead (a, b)".
std::string label_with_traits(std::string_view label, const std::optional<SoundTraits>& traits) {
    std::string out(label);
    if (!traits) return out;
    out += " (";
    bool first = true;
    for (const std::string& w : sound_traits_describe(*traits)) {
        if (!first) out += ", ";
        out += w;
        first = false;
    }
    out += ')';
    return out;
}

std::string label_with_sound_words(std::string_view label, const std::string& path) {
    return label_with_traits(label, soundcat_traits(path));
}

// The rank is the word's index in kRoles, so reordering the array changes the ranks. The loop
// bound and the final 9 both equal the array's length and must change with it. Case counts: "pad"
// gives 3, "Pad" gives 9.
int soundcat_category_of_role(std::string_view word) {
    static constexpr std::string_view kRoles[] = {"bass", "lead", "chords", "pad", "pluck", "fx", "drums", "voice", "any"};
    for (int i = 0; i < 9; ++i) {
        if (word == kRoles[i]) return i;
    }
    return 9;
}

}  // namespace tovu::daw
