/*
 * Holds the built-in kits and works out where their sample files lie on disk. The table is put
 * together once, on first use, by joining the rows here with the names from slicer_preset_names()
 * by position; lookups return pointers into it that stay valid while the program runs. The asset
 * folder, by contrast, is searched for again on each call, so a changed environment or working
 * directory takes effect at once.
 */
#include "daw/slicer/slicer_presets.h"

#include <array>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "daw/inst/preset_names.h"
#include "platform/executable.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

using Pair = std::pair<std::string_view, float>;

// Parameter names with values from 0 to 1, which load_preset matches against kSlicerParams by
// exact text. A name that matches nothing there is passed over without a message, and a parameter
// not listed keeps its default.
constexpr Pair kShout[] = {{"mode", 0.5f}};
constexpr Pair kAdLib[] = {{"mode", 0.0f}, {"tune", 1.0f}, {"amount", 0.6f}};
constexpr Pair kAmen[] = {{"mode", 0.25f}, {"grid", 1.0f}, {"stretch", 1.0f}};
constexpr Pair kFunky[] = {{"mode", 0.0f}, {"sens", 0.55f}, {"stretch", 1.0f}};
constexpr Pair kBoomBap[] = {{"mode", 0.25f}, {"grid", 0.5f}, {"stretch", 1.0f}};
constexpr Pair kPhrase[] = {{"mode", 0.5f}, {"tune", 1.0f}, {"amount", 1.0f}};
constexpr Pair kHook[] = {{"mode", 0.5f}, {"tune", 1.0f}};
// The "choke" value is not a parameter; load_preset picks it out and writes it to the slices.
constexpr Pair kStabs[] = {{"mode", 0.0f}, {"gap", 0.4f}, {"choke", 0.0f}};
constexpr Pair kFx[] = {{"mode", 0.75f}, {"count", 0.06451613f}};

// The views point at string literals and at the constant arrays above, so rows own nothing and can
// be copied freely.
struct Row {
    std::string_view file, description, how;
    std::span<const Pair> params;
};

// In the order of slicer_preset_names(), which holds the names.
constexpr Row kSlicerPresetsRows[] = {
    {"Shouts/MC/yo_roll_mc_1.wav",
     "A gritty hype MC rolling 'yo, yo, yo yo yo yo' - the trap ad-lib run, one 'yo' per key.",
     "Syllables mode: one 'yo' per key. Tuning off (it's a shout). Play the yo's on the 8th-note hats, roll the "
     "last two on 1/32s into the drop, or Stutter it for a fill.",
     kShout},
    {"Shouts/MC/hands_up_explicit_mc_1.wav",
     "'Put your hands the f*ck up!' (explicit) from the gritty MC: the festival build-up call, word by word.",
     "Syllables mode so every word is a key. Tuning off. Fire the whole line on the last bar of a build, or just "
     "'hands' + 'up' on the snare roll. Load hands_up_clean for the radio edit.",
     kShout},
    {"Shouts/MC/hands_up_clean_mc_1.wav", "The radio-safe 'Put your hands the heck up!' from the same MC.",
     "Syllables. Same moves as Hype MC Shouts, safe for streams and clean edits.", kShout},
    {"Shouts/Female MC/make_some_noise_fem_1.wav",
     "A bright female festival MC: 'Make some noise!' cut into its words.",
     "Syllables, tuning off. Drop 'noise' on beat 1 of the drop, layer 'make some' over the last snare fill.", kShout},
    {"Shouts/Ad-Libs/yeah_adlib_1.wav",
     "A deep trap ad-lib voice ('yeah'): low and gravelly, for the gaps between bars.",
     "Transients. Tuning to chords at 60 % keeps it dark but in key. Answer the hook's last word on the 'and' of 4.",
     kAdLib},
    {"Shouts/Raspy/three_two_one_rasp_1.wav", "A raspy shouter counting 'Three, two, one!' into the drop.",
     "Syllables. One count per beat of the last bar before the drop; reverse the 'one' for a swell.", kShout},
    {"Shouts/Demon/put_your_hands_up_demon.wav",
     "The MC pitched an octave down and driven: a demonic 'put your hands up' for riddim and dubstep drops.",
     "Syllables, tuning off. Play it on the drop's first beat under the bass; choke group off lets the words "
     "overlap into a growl.",
     kShout},
    {"Breaks/break_amenish_170bpm.wav",
     "An original amen-style break (kick, snare, ghost notes, ride) at 170 bpm, rendered from Tovu Rozuziro.",
     "Beats 1/16. Tuning off. To Piano Roll, then Shuffle for jungle edits; stretch-to-tempo keeps it locked at any "
     "tempo.",
     kAmen},
    {"Breaks/break_funky_140bpm.wav",
     "A funky original two-step break at 140 bpm for dubstep halftime and UK garage.",
     "Transients (each hit a key). Stutter the snares into fills; trim the ghost notes short.", kFunky},
    {"Breaks/break_boombap_90bpm.wav", "A dusty original boom-bap loop at 90 bpm.",
     "Beats 1/8. Reverse slice 4 for a lo-fi turnaround; release short for a chopped MPC feel.", kBoomBap},
    {"Vocal Phrases/phrase_feel_narr_1.wav",
     "A breathy spoken phrase: 'Can you feel it? Can you feel the bass?' - pitched syllables to chop.",
     "Syllables with tuning on chords at 100 %: every chop lands on the chord under it. Play the syllables as a "
     "melody on the off-beats.",
     kPhrase},
    {"Vocal Phrases/sung_hook_aria_128bpm.wav",
     "A sung original 'oh-ah-yeah' hook (Tovu Voice, Aria) at 128 bpm: clean pitched vowels.",
     "Syllables, tuning to chords. The classic future-bass vocal chop: rearrange the vowels in the roll and they "
     "follow the chords.",
     kHook},
    {"Stabs/stabs_razuv_minor_chords.wav", "Eight Razuv chord stabs in a row (a minor progression), one per key.",
     "Transients. Tune off (they're already chords). Play them on the off-beats for house, or Shuffle for a new "
     "progression.",
     kStabs},
    {"FX/fx_hits_cinema.wav", "Impacts, sub drops, risers' tails, a laser and a glitch from Tovu Cinema, one per key.",
     "Equal, 6 slices (the hits sit 1.8 s apart). Tuning off. Impact on the drop, sub drop under it, laser on the "
     "last 16th.",
     kFx},
};

// Names and rows are matched by index alone. A row inserted in the middle needs its name at the
// same place in the other list, or the kits after it take on each other's names. Rows beyond the
// end of the names get an empty name instead of reading out of bounds.
const std::array<SlicerPreset, std::size(kSlicerPresetsRows)>& table() {
    static const auto presets = [] {
        std::array<SlicerPreset, std::size(kSlicerPresetsRows)> out{};
        const auto names = slicer_preset_names();
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = {i < names.size() ? names[i] : std::string_view{}, kSlicerPresetsRows[i].file, kSlicerPresetsRows[i].description,
                      kSlicerPresetsRows[i].how, kSlicerPresetsRows[i].params};
        return out;
    }();
    return presets;
}

// Folds just A to Z, independent of the locale; other bytes, such as those of accented letters,
// must be equal.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (low(a[i]) != low(b[i])) return false;
    return true;
}

// A failed check, such as a folder that may not be entered, counts as absent and does not throw.
bool slicer_presets_path_exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec) && !ec;
}

// A "samples" folder inside is what marks a directory as the asset folder.
bool has_samples_folder(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p / "samples", ec) && !ec;
}

std::string forward_slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace

std::span<const SlicerPreset> slicer_presets() { return table(); }

// For names typed by hand: ignores ASCII case and returns null when nothing matches.
const SlicerPreset* find_slicer_preset(std::string_view name) {
    for (const SlicerPreset& p : table())
        if (same_ignoring_ascii_case(p.name, name)) return &p;
    return nullptr;
}

// For a stored kit name: one that differs in case alone is not taken for a built-in kit.
const SlicerPreset* slicer_preset_named_exactly(std::string_view name) {
    for (const SlicerPreset& p : table())
        if (p.name == name) return &p;
    return nullptr;
}

// The first folder of the file path: "Shouts/MC/yo_roll_mc_1.wav" gives "Shouts". A path without a
// slash would come back whole, as substr takes npos to mean the rest.
std::string_view slicer_preset_category(const SlicerPreset& preset) {
    return preset.file.substr(0, preset.file.find('/'));
}

// TDQ_DIR wins and is used without looking for a samples folder in it. Next come the parent of the
// program's folder, that folder itself, the working directory and a path relative to it, and the
// first with a samples folder is taken. If none has one, the relative path is returned unchecked,
// so callers must be ready for a folder that does not exist.
std::filesystem::path workstation_asset_dir() {
    // A value that is not valid UTF-8 counts as unset.
    if (const char* env = std::getenv("TDQ_DIR"); env && text::utf8_valid(env)) return std::filesystem::path(env);
    std::vector<std::filesystem::path> candidates;
    if (auto exe = platform::executable_path(); exe && exe->has_parent_path()) {
        candidates.push_back(exe->parent_path() / "..");
        candidates.push_back(exe->parent_path());
    }
    std::error_code ec;
    // If the working directory cannot be read, the two candidates built on it are skipped.
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) {
        candidates.push_back(cwd);
        candidates.push_back(cwd / "../../../TovuDeskX");
    }
    for (const auto& c : candidates)
        if (has_samples_folder(c)) return c;
    return "../../../TovuDeskX";
}

// A path that exists as given comes first, then the same path inside the asset folder. When
// neither exists the text comes back unchanged, so a later error can show the path the caller
// knows.
std::string resolve_sample_path(const std::string& path) {
    if (path.empty()) return {};
    if (slicer_presets_path_exists(path)) return path;
    const std::filesystem::path inside = workstation_asset_dir() / path;
    if (slicer_presets_path_exists(inside)) return forward_slashes(inside.string());
    return path;
}

std::string preset_sample_path(const SlicerPreset& preset) {
    const std::filesystem::path p = workstation_asset_dir() / "samples" / std::string(preset.file);
    std::error_code ec;
    // Resolving ".." and links needs the file to exist. On failure the plain joined path is used,
    // so a missing sample still yields a path that can be reported.
    const std::filesystem::path canon = std::filesystem::canonical(p, ec);
    std::string text = text::utf8_lossy(ec ? p.string() : canon.string());
    // Canonical paths on Windows carry this prefix; the sample readers take the plain form.
    constexpr std::string_view kLongPathPrefix = "\\\\?\\";
    while (text.starts_with(kLongPathPrefix)) text.erase(0, kLongPathPrefix.size());
    // Slashes are turned last, because the prefix removed above is matched in its backslash form.
    return forward_slashes(std::move(text));
}

}  // namespace tovu::daw
