/*
 * Holds the chip synth's preset table and the Chip methods that list, load and vary presets. A
 * preset names only the parameters it changes, so load_preset first restores the defaults, then
 * applies the values through set_param, matches a sample preset with a file of the scanned folder
 * and finally has select_sample decode it. randomize loads a row picked by its seed and then
 * shifts ten parameters. The table is constant after its first use; the state that changes is the
 * Chip's own parameters, preset name and sample.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "daw/inst/chip.h"
#include "daw/inst/chip_params.h"
#include "daw/inst/param_names.h"
#include "daw/inst/preset_names.h"

namespace tovu::daw {

namespace {

// One setting of a preset. The name must be spelled as in chip_param_names, because set_param
// silently ignores a name it doesn't know and the default would then stay.
struct PresetValue {
    std::string_view name;
    // A 0..1 position, not a musical unit; the code that uses it does the scaling. "wave" 0.6
    // means round(5 x 0.6) = 3, one of the two noise waves, and "poly" 0.0 lies below the 0.5
    // threshold, so the preset plays on a single voice.
    float value;
};

// The text fields are views of string literals in the table, so they stay valid for the whole run
// and can be handed out without copying.
struct ChipPreset {
    // Looked up without regard to ASCII case, but this exact spelling is what gets stored in the
    // Chip and compared with kPresetSamples.
    std::string_view name;
    std::string_view category;
    std::string_view description;
    // Differences from the defaults, applied in order, so a later entry for the same name would
    // win.
    std::vector<PresetValue> values;
};

// Built on the first call and then kept, so references and pointers into it stay valid. The 47
// rows and their order matter to randomize, which picks by position: moving a row changes the
// sound that a seed gives. preset_names answers from chip_preset_names instead, so a preset added
// here has to be added there too.
const std::vector<ChipPreset>& presets() {
    // An example of how a row is read: "Shimmer Arp" has arp 0.6, which is mode 3, arp shape 1.0,
    // which is row 8 {0, 4, 7, 14}, and arp oct 1.0, which is two extra octaves. arp_notes then
    // gives 12 notes for a key, and for key 60 they begin 60, 64, 67, 74, 72. "Held-Note Arp" has
    // arp 1.0, which is mode 5, so it needs no shape while two or more keys are held.
    static const std::vector<ChipPreset> table = {
    {"Coin", "SFX",
     "the classic pickup: a square blip jumping up a fourth, short and bright",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"amp d", 0.32f}, {"amp s", 0.0f}, {"amp r", 0.1f}, {"a len", 0.125f}, {"a loop", 0.07f}, {"a s0", 0.5f}, {"a s1", 0.604f}, {"m rate", 0.43f}, {"poly", 0.0f}}},
    {"Jump", "SFX",
     "a rising square sweep - a quick upward chirp that dies away",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.66f}, {"sweep", 0.86f}, {"sweep time", 0.2f}, {"amp d", 0.3f}, {"amp s", 0.0f}, {"amp r", 0.08f}, {"poly", 0.0f}}},
    {"Power Up", "SFX",
     "an arpeggio climbing octaves while the pitch sweeps up - collect a mushroom",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"arp", 0.2f}, {"arp shape", 0.375f}, {"arp oct", 1.0f}, {"arp speed", 0.2f}, {"sweep", 0.72f}, {"sweep time", 0.45f}, {"amp d", 0.6f}, {"amp s", 0.0f}, {"amp r", 0.1f}, {"poly", 0.0f}}},
    {"1-Up", "SFX",
     "six bright notes in a row up the major chord - an extra life",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"arp", 0.2f}, {"arp shape", 0.0f}, {"arp oct", 1.0f}, {"arp speed", 0.6f}, {"amp d", 0.7f}, {"amp s", 0.0f}, {"amp r", 0.1f}, {"poly", 0.0f}}},
    {"Laser", "SFX",
     "a fast falling square sweep with a ring-modulated edge - pew",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.0f}, {"sweep", 0.04f}, {"sweep time", 0.3f}, {"ring", 0.4f}, {"amp d", 0.25f}, {"amp s", 0.0f}, {"amp r", 0.05f}, {"poly", 0.0f}}},
    {"Explosion", "SFX",
     "long noise falling in pitch with a low rumble - boom",
     {{"chip", 0.0f}, {"wave", 0.6f}, {"sweep", 0.18f}, {"sweep time", 0.7f}, {"amp d", 0.75f}, {"amp s", 0.0f}, {"amp r", 0.4f}, {"rate", 0.2f}, {"poly", 0.0f}}},
    {"Hit", "SFX",
     "a short burst of metallic noise and a pitch drop - damage taken",
     {{"chip", 0.0f}, {"wave", 0.8f}, {"sweep", 0.12f}, {"sweep time", 0.2f}, {"amp d", 0.25f}, {"amp s", 0.0f}, {"amp r", 0.05f}, {"poly", 0.0f}}},
    {"Menu Blip", "SFX",
     "a tiny high square tick for cursors and menus",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"amp d", 0.15f}, {"amp s", 0.0f}, {"amp r", 0.03f}, {"poly", 0.0f}}},
    {"Select", "SFX",
     "two quick rising notes - confirm",
     {{"chip", 0.5f}, {"wave", 0.0f}, {"duty", 0.66f}, {"a len", 0.125f}, {"a loop", 0.07f}, {"a s0", 0.5f}, {"a s1", 0.75f}, {"m rate", 0.29f}, {"amp d", 0.3f}, {"amp s", 0.0f}, {"amp r", 0.06f}, {"poly", 0.0f}}},
    {"Warp", "SFX",
     "a wobbling upward sweep with vibrato and echo - teleport",
     {{"chip", 0.25f}, {"wave", 0.2f}, {"sweep", 0.82f}, {"sweep time", 0.6f}, {"vib", 0.6f}, {"vib rate", 0.8f}, {"vib delay", 0.0f}, {"echo", 0.35f}, {"amp d", 0.7f}, {"amp s", 0.0f}, {"amp r", 0.3f}, {"poly", 0.0f}}},
    {"Fireball", "SFX",
     "noise with a quick downward sweep and a soft filter - whoosh",
     {{"chip", 0.25f}, {"wave", 0.6f}, {"sweep", 0.3f}, {"sweep time", 0.3f}, {"filter", 0.333f}, {"cutoff", 0.75f}, {"amp d", 0.4f}, {"amp s", 0.0f}, {"amp r", 0.1f}, {"poly", 0.0f}}},
    {"Spring", "SFX",
     "a boing: a triangle bouncing up and down with fast vibrato",
     {{"chip", 0.0f}, {"wave", 0.2f}, {"sweep", 0.74f}, {"sweep time", 0.12f}, {"vib", 1.0f}, {"vib rate", 0.95f}, {"vib delay", 0.05f}, {"amp d", 0.5f}, {"amp s", 0.0f}, {"amp r", 0.1f}, {"poly", 0.0f}}},
    {"Alarm", "SFX",
     "two alternating tones, looping - danger",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"a len", 0.125f}, {"a loop", 0.0f}, {"a s0", 0.5f}, {"a s1", 0.5625f}, {"m rate", 1.0f}, {"amp s", 1.0f}, {"poly", 0.0f}}},
    {"Rocket", "SFX",
     "a long rising noise with a sweeping filter - lift-off",
     {{"chip", 0.25f}, {"wave", 0.6f}, {"sweep", 0.7f}, {"sweep time", 0.85f}, {"filter", 0.667f}, {"cutoff", 0.5f}, {"res", 0.6f}, {"amp a", 0.3f}, {"amp s", 1.0f}, {"amp r", 0.4f}, {"poly", 0.0f}}},
    {"Pickup Gem", "SFX",
     "a sparkling arpeggio up a major seventh chord with echo",
     {{"chip", 0.5f}, {"wave", 0.0f}, {"duty", 0.33f}, {"arp", 0.2f}, {"arp shape", 0.625f}, {"arp speed", 0.0f}, {"arp oct", 0.5f}, {"echo", 0.3f}, {"echo time", 0.2f}, {"amp d", 0.5f}, {"amp s", 0.0f}, {"amp r", 0.2f}, {"poly", 0.0f}}},
    {"Game Over", "SFX",
     "a slow descending minor arpeggio with a falling pitch - the end",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.66f}, {"arp", 0.4f}, {"arp shape", 0.125f}, {"arp speed", 1.0f}, {"sweep", 0.4f}, {"sweep time", 1.0f}, {"amp d", 0.9f}, {"amp s", 0.0f}, {"amp r", 0.3f}, {"poly", 0.0f}}},
    {"NES Square Lead", "NES",
     "the 2A03 square at 50 % with a delayed vibrato - the classic lead",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.66f}, {"vib", 0.25f}, {"vib rate", 0.5f}, {"vib delay", 0.25f}, {"amp d", 0.4f}, {"amp s", 0.7f}}},
    {"NES Duty Lead", "NES",
     "a square whose duty steps 12.5 -> 25 -> 50 % on every note: a bright, moving attack",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"d len", 0.25f}, {"d loop", 0.2f}, {"d s0", 0.0f}, {"d s1", 0.33f}, {"d s2", 0.66f}, {"d s3", 0.66f}, {"m rate", 0.29f}, {"vib", 0.2f}, {"vib delay", 0.3f}, {"amp s", 0.7f}}},
    {"NES Triangle Bass", "NES",
     "the stepped 2A03 triangle - round, buzzy bass",
     {{"chip", 0.0f}, {"wave", 0.2f}, {"amp d", 0.3f}, {"amp s", 1.0f}, {"amp r", 0.05f}}},
    {"NES Kick", "NES",
     "a triangle pitch drop - the 8-bit kick drum",
     {{"chip", 0.0f}, {"wave", 0.2f}, {"sweep", 0.0f}, {"sweep time", 0.2f}, {"amp d", 0.32f}, {"amp s", 0.0f}, {"amp r", 0.05f}}},
    {"NES Snare", "NES",
     "noise with a fast decay and a short square body",
     {{"chip", 0.0f}, {"wave", 0.6f}, {"amp d", 0.28f}, {"amp s", 0.0f}, {"amp r", 0.05f}, {"v len", 0.25f}, {"v s0", 1.0f}, {"v s1", 0.6f}, {"v s2", 0.3f}, {"v s3", 0.0f}, {"m rate", 0.14f}}},
    {"NES Hi-Hat", "NES",
     "short metallic noise - a closed hat",
     {{"chip", 0.0f}, {"wave", 0.8f}, {"amp d", 0.12f}, {"amp s", 0.0f}, {"amp r", 0.02f}}},
    {"NES Echo Lead", "NES",
     "a 25 % square played twice: the trick of a quieter copy a few ticks late (via the volume sequence)",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"v len", 0.5f}, {"v loop", 0.47f}, {"v s0", 1.0f}, {"v s1", 1.0f}, {"v s2", 0.9f}, {"v s3", 0.8f}, {"v s4", 0.35f}, {"v s5", 0.45f}, {"v s6", 0.45f}, {"v s7", 0.4f}, {"m rate", 0.43f}, {"amp s", 0.9f}}},
    {"SID Saw Lead", "SID",
     "the SID sawtooth through the low-pass filter with vibrato - soaring",
     {{"chip", 0.25f}, {"wave", 0.4f}, {"filter", 0.333f}, {"cutoff", 0.72f}, {"res", 0.35f}, {"vib", 0.3f}, {"vib delay", 0.25f}, {"amp s", 0.8f}}},
    {"SID PWM Pad", "SID",
     "a pulse with slow pulse-width modulation and a soft attack - lush 8-bit pad",
     {{"chip", 0.25f}, {"wave", 0.0f}, {"duty", 0.4f}, {"pwm", 0.75f}, {"pwm rate", 0.15f}, {"amp a", 0.45f}, {"amp s", 0.85f}, {"amp r", 0.5f}, {"filter", 0.333f}, {"cutoff", 0.7f}, {"echo", 0.25f}}},
    {"SID Filter Bass", "SID",
     "a pulse bass with a resonant low-pass - the C64 squelch",
     {{"chip", 0.25f}, {"wave", 0.0f}, {"duty", 0.3f}, {"filter", 0.333f}, {"cutoff", 0.45f}, {"res", 0.7f}, {"amp d", 0.35f}, {"amp s", 0.5f}, {"poly", 0.0f}, {"glide", 0.15f}}},
    {"SID Ring Bell", "SID",
     "a triangle ring-modulated into a metallic bell",
     {{"chip", 0.25f}, {"wave", 0.2f}, {"ring", 0.8f}, {"amp d", 0.6f}, {"amp s", 0.0f}, {"amp r", 0.5f}, {"echo", 0.25f}}},
    {"C64 Arp Chords", "SID",
     "chords as one fast arpeggio of the held notes - the C64 trick for harmony on one voice",
     {{"chip", 0.25f}, {"wave", 0.0f}, {"duty", 0.4f}, {"pwm", 0.4f}, {"arp", 1.0f}, {"arp speed", 0.0f}, {"poly", 0.0f}, {"amp s", 0.8f}}},
    {"SID Drum Kick", "SID",
     "a fast falling triangle with a click of noise",
     {{"chip", 0.25f}, {"wave", 0.2f}, {"noise", 0.2f}, {"sweep", 0.02f}, {"sweep time", 0.18f}, {"amp d", 0.3f}, {"amp s", 0.0f}}},
    {"GB Pulse Lead", "Game Boy",
     "the Game Boy square at 25 % - nasal, bright, pocket-sized",
     {{"chip", 0.5f}, {"wave", 0.0f}, {"duty", 0.33f}, {"vib", 0.15f}, {"vib delay", 0.3f}, {"amp s", 0.75f}}},
    {"GB Wave Bass", "Game Boy",
     "the wave channel's coarse saw - a fat little bass",
     {{"chip", 0.5f}, {"wave", 0.4f}, {"amp d", 0.3f}, {"amp s", 0.9f}, {"poly", 0.0f}}},
    {"GB Arp Shimmer", "Game Boy",
     "a fast major arpeggio over two octaves with echo - sparkle",
     {{"chip", 0.5f}, {"wave", 0.0f}, {"duty", 0.33f}, {"arp", 0.2f}, {"arp shape", 0.0f}, {"arp oct", 0.5f}, {"arp speed", 0.0f}, {"echo", 0.35f}, {"echo time", 0.3f}, {"amp s", 0.7f}}},
    {"SNES Strings", "SNES",
     "a looped string sample with soft interpolation and the SNES echo - 16-bit RPG strings",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"sloop", 1.0f}, {"amp a", 0.35f}, {"amp s", 0.9f}, {"amp r", 0.5f}, {"echo", 0.35f}, {"echo time", 0.45f}, {"echo fb", 0.4f}}},
    {"SNES Choir", "SNES",
     "an 'aah' choir sample, looped, with echo",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"sloop", 1.0f}, {"amp a", 0.4f}, {"amp s", 0.9f}, {"amp r", 0.6f}, {"echo", 0.4f}}},
    {"SNES Orchestra Hit", "SNES",
     "the orchestra stab every 16-bit game had",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"amp d", 0.7f}, {"amp s", 0.0f}, {"amp r", 0.3f}, {"echo", 0.2f}}},
    {"SNES Slap Bass", "SNES",
     "a funky slap bass sample (recorded at C2)",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"sroot", 0.1667f}, {"amp d", 0.55f}, {"amp s", 0.3f}, {"amp r", 0.15f}}},
    {"SNES Steel Drum", "SNES",
     "a bright steel pan for island levels",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"amp d", 0.6f}, {"amp s", 0.0f}, {"amp r", 0.3f}, {"echo", 0.25f}}},
    {"SNES Brass", "SNES",
     "a brass section sample, looped - heroic fanfares",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"sloop", 1.0f}, {"amp a", 0.15f}, {"amp s", 0.85f}, {"amp r", 0.3f}, {"echo", 0.2f}, {"vib", 0.15f}, {"vib delay", 0.35f}}},
    {"SNES Flute", "SNES",
     "a breathy flute sample with delayed vibrato",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"sloop", 1.0f}, {"amp a", 0.2f}, {"amp s", 0.85f}, {"amp r", 0.3f}, {"vib", 0.2f}, {"vib delay", 0.4f}, {"echo", 0.3f}}},
    {"Voice Ah", "SNES",
     "a sung 'ah' sample for chip-tune vocals",
     {{"chip", 0.75f}, {"wave", 1.0f}, {"sample", 0.0f}, {"sloop", 1.0f}, {"amp a", 0.25f}, {"amp s", 0.9f}, {"amp r", 0.4f}, {"vib", 0.25f}, {"vib delay", 0.3f}}},
    {"Shimmer Arp", "Arp",
     "an add9 arpeggio over three octaves synced to the tempo, with a long ping-pong echo - glittering",
     {{"chip", 1.0f}, {"wave", 0.0f}, {"duty", 0.35f}, {"pwm", 0.3f}, {"arp", 0.6f}, {"arp shape", 1.0f}, {"arp oct", 1.0f}, {"arp speed", 0.4f}, {"sync", 1.0f}, {"echo", 0.45f}, {"echo time", 0.5f}, {"echo fb", 0.5f}, {"amp s", 0.7f}, {"width", 0.8f}}},
    {"Hyper Arp", "Arp",
     "a very fast octave arpeggio - the chiptune shred",
     {{"chip", 0.0f}, {"wave", 0.0f}, {"duty", 0.33f}, {"arp", 0.2f}, {"arp shape", 0.375f}, {"arp oct", 1.0f}, {"arp speed", 0.0f}, {"amp s", 0.8f}}},
    {"Held-Note Arp", "Arp",
     "hold a chord, hear it as a tempo-synced arpeggio of exactly those notes",
     {{"chip", 1.0f}, {"wave", 0.0f}, {"duty", 0.5f}, {"arp", 1.0f}, {"arp speed", 0.4f}, {"sync", 1.0f}, {"poly", 0.0f}, {"echo", 0.25f}, {"amp s", 0.75f}}},
    {"Sparkle Sweep", "Arp",
     "a random arpeggio over a maj7 chord with an upward sweep on every note and echo - fairy dust",
     {{"chip", 0.5f}, {"wave", 0.0f}, {"duty", 0.0f}, {"arp", 0.8f}, {"arp shape", 0.625f}, {"arp oct", 1.0f}, {"arp speed", 0.2f}, {"sweep", 0.62f}, {"sweep time", 0.1f}, {"echo", 0.5f}, {"echo fb", 0.55f}, {"amp d", 0.35f}, {"amp s", 0.3f}, {"width", 0.9f}}},
    {"Echo Pluck", "Arp",
     "a short triangle pluck with a tempo echo - soft rain",
     {{"chip", 1.0f}, {"wave", 0.2f}, {"amp d", 0.3f}, {"amp s", 0.0f}, {"amp r", 0.2f}, {"echo", 0.45f}, {"echo time", 0.35f}, {"echo fb", 0.5f}}},
    {"Chip Bell", "Arp",
     "a pulse with ring modulation and a fast decay - a little bell",
     {{"chip", 1.0f}, {"wave", 0.0f}, {"duty", 0.2f}, {"ring", 0.55f}, {"amp d", 0.5f}, {"amp s", 0.0f}, {"amp r", 0.35f}, {"echo", 0.3f}}},
    {"Lo-Fi Square", "Arp",
     "a square crushed to 4 bits at a low rate - gritty handheld lead",
     {{"chip", 1.0f}, {"wave", 0.0f}, {"duty", 0.5f}, {"bits", 0.85f}, {"rate", 0.55f}, {"vib", 0.2f}, {"vib delay", 0.3f}, {"amp s", 0.75f}}},
    };
    return table;
}

// The sample presets and the folder sample each one looks for.
struct PresetSample {
    // Must equal the preset's name in the table letter for letter; this side is compared with
    // case.
    std::string_view preset;
    // Compared without case to a folder entry's name, where underscores already read as blanks:
    // "Slap_Bass.wav" is found by "slap bass".
    std::string_view sample;
};
// Covers the eight presets that set "sample". A new sample preset without a row here would keep
// the position written in its own values, whatever file happens to lie there.
constexpr std::array<PresetSample, 8> kPresetSamples = {{
    {"SNES Strings", "snes strings"},
    {"SNES Choir", "snes choir"},
    {"SNES Orchestra Hit", "orchestra hit"},
    {"SNES Slap Bass", "slap bass"},
    {"SNES Steel Drum", "steel drum"},
    {"SNES Brass", "snes brass"},
    {"SNES Flute", "snes flute"},
    {"Voice Ah", "voice ah"},
}};

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 file names pass through
// unchanged.
char chip_presets_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Compares byte by byte after the length check. Letters beyond ASCII have to match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (chip_presets_lower(a[i]) != chip_presets_lower(b[i])) return false;
    return true;
}

// Takes the first match in table order. The pointer leads into the static table, so callers may
// keep it; an unknown name gives null.
const ChipPreset* find_preset(std::string_view name) {
    for (const auto& pr : presets())
        if (ascii_iequals(pr.name, name)) return &pr;
    return nullptr;
}

}  // namespace

namespace chip {

// Here case counts, unlike in find_preset. Chip::query uses it with the name that load_preset
// stored, and a name not in the table gives an empty view.
std::string_view preset_description_exact(std::string_view name) {
    for (const auto& pr : presets())
        if (pr.name == name) return pr.description;
    return {};
}

}  // namespace chip

std::span<const std::string_view> Chip::preset_names() const { return chip_preset_names(); }

// Copies the names and categories into owned strings, in table order.
std::vector<PresetEntry> Chip::preset_entries() const {
    std::vector<PresetEntry> out;
    out.reserve(presets().size());
    for (const auto& pr : presets()) out.push_back({std::string(pr.name), std::string(pr.category)});
    return out;
}

std::string Chip::preset_info(std::string_view name) const {
    const ChipPreset* pr = find_preset(name);
    return pr ? std::string(pr->description) : std::string();
}

// An unknown name leaves the sound as it was. Otherwise the order matters: defaults, preset
// values, sample position, and only then the decoding, which reads the position from params_.
void Chip::load_preset(std::string_view name) {
    const ChipPreset* pr = find_preset(name);
    if (!pr) return;
    const auto defaults = chip_param_defaults();
    // Without this reset, settings of the previous preset would remain wherever the new one is
    // silent about them.
    for (int i = 0; i < kParamCount; ++i) params_[i] = defaults[i].value;
    bool has_sample = false;
    for (const auto& [n, v] : pr->values) {
        set_param(n, v);
        // Remembers whether the preset names the sample parameter at all; others skip the folder
        // search and keep the default position.
        has_sample = has_sample || n == "sample";
    }
    // Stores the table's spelling and not the caller's, so that loading "coin" still lets the
    // exact lookup find "Coin".
    preset_ = std::string(pr->name);
    if (has_sample) {
        // The position in the table is a placeholder, since the real one depends on which files
        // the folder holds. If no file matches, it stays as it is and select_sample takes the file
        // at that position.
        for (const auto& ps : kPresetSamples) {
            if (ps.preset != pr->name) continue;
            for (std::size_t j = 0; j < folder_.size(); ++j)
                if (ascii_iequals(folder_[j].name, ps.sample)) {
                    // The reverse of the scaling in select_sample: file 2 of 5 is stored as 2 / 4
                    // = 0.5, and round(4 x 0.5) leads back to 2. With a single file the divisor is
                    // held at 1 to avoid 0 / 0.
                    const std::size_t top = std::max<std::size_t>(folder_.size() - 1, 1);
                    params_[chip::kSample] = static_cast<float>(j) / static_cast<float>(top);
                    break;
                }
            break;
        }
    }
    // A file loaded by command is dropped by every successful preset load, even if the preset
    // plays no sample. This has to precede select_sample, which does nothing while file_ is set.
    // With failed_path_ cleared, a file that failed earlier is tried once more.
    file_.clear();
    sample_.reset();
    failed_path_.clear();
    select_sample();
}

// The same seed gives the same parameters as long as the table and the sample folder are
// unchanged. One draw picks the preset and ten more shift its values. The stored preset name stays
// that of the preset picked.
bool Chip::randomize(std::uint32_t seed) {
    // Unsigned arithmetic wraps, so large seeds are fine and neighbouring seeds start far apart.
    std::uint32_t s = seed * 2654435761u + 7u;
    // Zero is a fixed point of xorshift: starting there, each draw would be 0.
    if (s == 0) s = 1;
    auto draw = [&s] {
        s = chip::xorshift32(s);
        // Dividing by 2^32 keeps the result below 1.
        return static_cast<double>(s) * (1.0 / 4294967296.0);
    };
    // The factor and the cap have to follow the table's size. A draw of 0.5 gives floor(23.5) =
    // 23, which is "SID Saw Lead" when counting from 0.
    const auto row = std::min<std::size_t>(static_cast<std::size_t>(std::floor(47.0 * draw())), 46);
    // Loaded before the shifts, because loading resets all parameters and would wipe them out.
    load_preset(presets()[row].name);
    // Each entry uses up one draw, so reordering or adding parameters changes what existing seeds
    // produce.
    for (int p : {chip::kDuty, chip::kPwm, chip::kArpSpeed, chip::kVib, chip::kCutoff, chip::kRes, chip::kEcho,
                  chip::kEchoTime, chip::kAmpD, chip::kAmpS}) {
        const auto u = static_cast<float>(draw());
        // Shifts by up to 0.2 either way: a draw of 0.75 adds 0.1. The clamp keeps the 0..1 range
        // that set_param would otherwise ensure, so a value at 0 with a draw of 0.25 stays at 0.
        params_[p] = std::clamp(params_[p] + (2.0f * u - 1.0f) * 0.2f, 0.0f, 1.0f);
    }
    return true;
}

}  // namespace tovu::daw
