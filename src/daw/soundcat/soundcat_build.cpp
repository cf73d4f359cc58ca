/*
 * Builds the list of sounds on offer by walking a fixed set of folders, the recipes passed in and
 * the user's sample folders, then sorting the result. list_preset_files supplies the patch files
 * in path order, and patch_text_name and patch_text_type pick single values from their text
 * without a full parse. A missing folder adds nothing and is no error. The kind, role and group of
 * an entry are views that own no text, so they are filled from string literals, which helpers such
 * as static_role and user_kind return.
 */
#include "daw/soundcat/soundcat_build.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "daw/inst/nova_presets.h"
#include "daw/inst/preset_catalogue.h"
#include "daw/soundcat/kit_folders.h"
#include "daw/soundcat/role_glossary.h"
#include "daw/soundcat/soundcat_words.h"
#include "platform/file_read.h"
#include "text/utf8.h"
#include "text/ascii_trim.h"

namespace tovu::daw {
namespace {

namespace cfs = std::filesystem;

constexpr std::size_t kMaxCataloguePatchBytes = std::size_t{16} << 20;

std::string catalogue_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The regular files (or links to them) of one folder whose extension is one
// of `exts` (any case), in path order; nothing when the folder cannot be
// opened. A pipe or device of a sound's name is passed over.
std::optional<std::vector<cfs::path>> folder_files(const std::string& folder, std::initializer_list<std::string_view> exts) {
    std::error_code ec;
    cfs::directory_iterator it(cfs::path(folder), ec);
    if (ec) return std::nullopt;
    std::vector<cfs::path> out;
    for (; it != cfs::directory_iterator(); it.increment(ec)) {
        // An error midway through the folder ends the walk, and the files gathered so far are
        // still returned.
        if (ec) break;
        const cfs::path& p = it->path();
        std::error_code kind_ec;
        if (!it->is_regular_file(kind_ec)) continue;
        std::string ext = p.extension().string();
        if (ext.empty()) continue;
        ext = catalogue_lower(ext.substr(1));
        if (std::find(exts.begin(), exts.end(), ext) != exts.end()) out.push_back(p);
    }
    // The directory iterator promises no order. Sorting here gives the catalogue a repeatable
    // order, which the stable sort in build_soundcat keeps among equals.
    std::sort(out.begin(), out.end());
    return out;
}

std::string catalogue_strip_prefix(const std::string& s, std::string_view prefix) {
    return s.starts_with(prefix) ? s.substr(prefix.size()) : s;
}

// Swaps a role word for the matching literal, so the view stays valid after the caller's string is
// gone. A word outside the list becomes "any".
std::string_view static_role(std::string_view word) {
    static constexpr std::string_view kWords[] = {"bass", "lead", "chords", "pad", "pluck", "fx", "drums", "voice", "any"};
    for (std::string_view w : kWords)
        if (w == word) return w;
    return "any";
}

std::string labelled(std::string_view role, std::string_view name) {
    return role_label(role) + ": " + std::string(name);
}

// Turns a one-based program number into a zero-based one: "034" gives 33, "+5" gives 4 and "200"
// is capped at 127. Empty text, a non-digit, zero or a value above 65535 gives 0. The limit is
// tested after each digit, so v cannot overflow.
unsigned gm_program_index(std::string_view number) {
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return 0;
    unsigned v = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > 65535) return 0;
    }
    return v == 0 ? 0 : std::min(v - 1, 127u);
}

// Expects the zero-based program. The tests run upwards with inclusive upper ends, so 31 is still
// "pluck", 32 to 39 are "bass" and 40 begins the first "pad" range.
std::string_view gm_role(unsigned program) {
    if (program <= 31) return "pluck";
    if (program <= 39) return "bass";
    if (program <= 55) return "pad";
    if (program <= 87) return "lead";
    if (program <= 95) return "pad";
    if (program <= 103) return "fx";
    if (program <= 111) return "pluck";
    return "fx";
}

// Maps a patch's type word to a literal kind, with "sf2" filed under "synth". An empty result, as
// for "sampler" or "script", tells build_soundcat to leave the patch out.
std::string_view user_kind(std::string_view type) {
    static constexpr std::string_view kKinds[] = {"nova", "chip", "cinema", "razuv", "growl", "voice", "drums", "synth"};
    for (std::string_view k : kKinds)
        if (k == type) return k;
    if (type == "sf2") return "synth";
    return {};
}

bool ranked_kind(std::string_view kind) {
    return kind == "nova" || kind == "chip" || kind == "razuv" || kind == "growl" || kind == "cinema" || kind == "recipe";
}

}  // namespace

std::vector<PresetFile> list_preset_files(const std::string& folder) {
    std::vector<PresetFile> out;
    const auto files = folder_files(folder, {"tovu"});
    if (!files) return out;
    for (const cfs::path& p : *files) {
        PresetFile f;
        f.stem = daw_replace_byte(p.stem().string(), '_', ' ');
        f.path = daw_replace_byte(p.string(), '\\', '/');
        const platform::FileReadResult r = platform::read_regular_file(p, kMaxCataloguePatchBytes);
        // A file that is too large, unreadable or not UTF-8 stays in the list with empty text, in
        // which callers then find no name or type.
        if (r.ok() && text::utf8_valid(r.bytes)) f.text = r.bytes;
        out.push_back(std::move(f));
    }
    return out;
}

// Skips a "name" line without two quotes, so a later one can still answer; name = "Deep Bass"
// gives Deep Bass. The test is a plain prefix, so a line starting with "names" counts too, and a
// backslash before a quote has no special meaning.
std::optional<std::string> patch_text_name(std::string_view text) {
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text::ascii_trim(text.substr(at, nl - at));
        at = nl + 1;
        if (!line.starts_with("name")) continue;
        const std::size_t q1 = line.find('"', 4);
        if (q1 == std::string_view::npos) continue;
        const std::size_t q2 = line.find('"', q1 + 1);
        if (q2 == std::string_view::npos) continue;
        return std::string(line.substr(q1 + 1, q2 - q1 - 1));
    }
    return std::nullopt;
}

// Unlike in patch_text_name, the first line beginning with "type" decides, even when nothing
// follows it. For type = synth soft the result is synth; quotes would be kept as part of the word.
std::string patch_text_type(std::string_view text) {
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text::ascii_trim(text.substr(at, nl - at));
        at = nl + 1;
        if (!line.starts_with("type")) continue;
        std::string_view rest = line.substr(4);
        while (!rest.empty() && (rest.front() == '=' || rest.front() == ' ')) rest.remove_prefix(1);
        rest = text::ascii_trim(rest);
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
        return std::string(rest.substr(0, end));
    }
    return {};
}

std::vector<std::string> split_sample_folders(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t bar = text.find('|', at);
        if (bar == std::string_view::npos) bar = text.size();
        const std::string_view piece = text::ascii_trim(text.substr(at, bar - at));
        at = bar + 1;
        std::error_code ec;
        // Relative pieces are resolved against the working directory. With ec passed, a path that
        // cannot be examined counts as no folder instead of throwing. The piece is kept as
        // spelled, backslashes included.
        if (!piece.empty() && cfs::is_directory(cfs::path(std::string(piece)), ec)) out.emplace_back(piece);
    }
    return out;
}

std::vector<SoundCatEntry> build_soundcat(std::string_view sample_folders,
                                          std::span<const CatalogueRecipe> recipes) {
    std::vector<SoundCatEntry> out;
    const PresetCatalogue& info = preset_catalogue();
    // Zori patches: the factory list knows their roles and genres.
    for (const PresetFile& f : list_preset_files("instruments/Zori")) {
        const std::string bare = catalogue_strip_prefix(f.stem, "Zori ");
        // An entry here is named by the text inside the patch and has the file's name as its
        // alias; the families below do it the other way round.
        const std::string shown = patch_text_name(f.text).value_or(bare);
        const NovaPreset* preset = nova_preset_named(shown);
        std::string_view role;
        if (preset) {
            // The factory list says "chord" where the catalogue says "chords". A role word not
            // handled here leaves role empty, and the name decides instead.
            const std::string& r = preset->role;
            if (r == "chord") role = "chords";
            else if (r == "pad" || r == "bass" || r == "lead" || r == "pluck" || r == "fx") role = static_role(r);
        }
        if (role.empty()) role = static_role(soundcat_role_of_name(shown));
        out.push_back({labelled(role, shown), shown, bare, f.path, preset ? preset->genres : std::vector<std::string>{},
                       "nova", role, "Zori"});
    }
    struct Family {
        std::string_view folder, prefix, kind, group;
    };
    static constexpr Family kFamilies[] = {
        {"instruments/Chip", "Chip ", "chip", "Chip"},       {"instruments/Cinema", "Cinema ", "cinema", "Cinema"},
        {"instruments/Razuv", "Razuv ", "razuv", "Razuv"},   {"instruments/Zarad", "Zarad ", "growl", "Zarad"},
        {"instruments/Voice", "Voice ", "voice", "Voice"}};
    for (const Family& fam : kFamilies) {
        for (const PresetFile& f : list_preset_files(std::string(fam.folder))) {
            const std::string bare = catalogue_strip_prefix(f.stem, fam.prefix);
            const std::string patch_name = patch_text_name(f.text).value_or("");
            std::string_view role;
            // The first source that knows a role wins: the description found by file name, then
            // the one found by the patch's own name, then "fx" for cinema patches, and last a
            // guess from the file name.
            if (fam.kind == "voice") {
                role = "voice";
            } else if (auto r = soundcat_role_of_description(preset_info_lookup(info, fam.kind, bare))) {
                role = static_role(*r);
            } else if (auto r2 = soundcat_role_of_description(preset_info_lookup(info, fam.kind, patch_name))) {
                role = static_role(*r2);
            } else if (fam.kind == "cinema") {
                role = "fx";
            } else {
                role = static_role(soundcat_role_of_name(bare));
            }
            out.push_back({fam.kind == "voice" ? bare : labelled(role, bare), bare, patch_name, f.path, {}, fam.kind,
                           role, fam.group});
        }
    }
    // Rodiv E patches and drum-kit patches share the top folder.
    for (const PresetFile& f : list_preset_files("instruments")) {
        // The listing does not descend, so patches in the family folders are not met again here.
        // Types other than "synth" and "drums" are left out.
        const std::string type = patch_text_type(f.text);
        const std::string alias = patch_text_name(f.text).value_or("");
        if (type == "synth")
            out.push_back({f.stem, f.stem, alias, f.path, {}, "synth", static_role(soundcat_role_of_name(f.stem)), "Rodiv E"});
        else if (type == "drums")
            out.push_back({f.stem, f.stem, alias, f.path, kit_genres(f.stem), "drums", "drums", "kit"});
    }
    struct GmSet {
        std::string_view folder, prefix, group;
    };
    static constexpr GmSet kGmSets[] = {{"instruments/Electronic GM", "Electronic: ", "Electronic GM"},
                                        {"instruments/GM", "GM: ", "GM"}};
    for (const GmSet& set : kGmSets) {
        for (const PresetFile& f : list_preset_files(std::string(set.folder))) {
            // In the GM folder, 034_Slap_Bass.tovu has the stem "034 Slap Bass": program 33, role
            // "bass", label "GM: Slap Bass". Without a space the whole stem serves as both number
            // and name.
            const std::size_t sp = f.stem.find(' ');
            const unsigned program = gm_program_index(std::string_view(f.stem).substr(0, sp));
            const std::string rest = sp == std::string::npos ? f.stem : f.stem.substr(sp + 1);
            const std::string label = std::string(set.prefix) + rest;
            out.push_back({label, label, std::string(set.prefix) + patch_text_name(f.text).value_or(""), f.path, {},
                           "synth", gm_role(program), set.group});
        }
    }
    for (const PresetFile& f : list_preset_files("instruments/User")) {
        const std::string_view kind = user_kind(patch_text_type(f.text));
        // A patch whose text could not be read has no type and so is dropped here as well.
        if (kind.empty()) continue;
        out.push_back({"User: " + f.stem, f.stem, patch_text_name(f.text).value_or(""), f.path, {}, kind,
                       static_role(soundcat_role_of_name(f.stem)), "User"});
    }
    for (const CatalogueRecipe& r : recipes) {
        if (r.instrument == "none") continue;
        const std::string_view role = r.role == "pad"     ? "pad"
                                      : r.role == "arp"   ? "pluck"
                                      : r.role == "bass"  ? "bass"
                                      : r.role == "lead"  ? "lead"
                                      : r.role == "chord" ? "chords"
                                                          : "fx";
        out.push_back({labelled(role, r.name), r.name, r.id, "recipe:" + r.id, r.genres, "recipe", role, "recipe"});
    }
    // Added even when no sample folder is given. The empty text after "smpkit:" sets it apart from
    // the entries below, which put a kit's folder there.
    out.push_back({"Drum kit: your sample folders (by drum name)", "your sample folders", "", "smpkit:", {}, "sampler",
                   "drums", "sample kit"});
    const std::vector<std::string> folders = split_sample_folders(sample_folders);
    for (const std::string& kit : find_drum_kit_folders(folders, 24)) {
        // Shows the kit relative to the first listed folder that is a prefix of it: with the
        // folder D:\Samples, the kit D:/Samples/808/Clean is shown as 808/Clean. The comparison is
        // byte for byte, so the folder's separators are changed first.
        std::string_view shown = kit;
        for (const std::string& folder : folders) {
            const std::string prefix = daw_replace_byte(folder, '\\', '/');
            if (kit.starts_with(prefix)) {
                shown.remove_prefix(prefix.size());
                break;
            }
        }
        while (shown.starts_with('/')) shown.remove_prefix(1);
        out.push_back({"Drum kit: " + std::string(shown), std::string(shown), "", "smpkit:" + kit, {}, "sampler",
                       "drums", "sample kit"});
    }
    auto fx = folder_files("samples/FX", {"wav", "flac", "ogg"});
    // The parent's folder is tried when the first one cannot be opened; a folder that opens but
    // holds no sounds is accepted as it is.
    if (!fx) fx = folder_files("../samples/FX", {"wav", "flac", "ogg"});
    if (fx) {
        for (const cfs::path& p : *fx) {
            const std::vector<std::string> pieces = collect_catalog_names(daw_replace_byte(p.stem().string(), '_', ' '));
            std::string shown;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i) shown += ' ';
                shown += pieces[i];
            }
            out.push_back({"FX one-shot: " + shown, shown, "", "smpfile:" + daw_replace_byte(p.string(), '\\', '/'), {},
                           "sampler", "fx", "sample"});
        }
    }
    for (std::string_view folder : {"assets/soundfonts", "soundfonts"}) {
        const auto banks = folder_files(std::string(folder), {"sf2", "sf3"});
        if (!banks) continue;
        for (const cfs::path& p : *banks) {
            const std::string file = p.filename().string();
            out.push_back({file + " (the part's General MIDI program)", file, p.stem().string(),
                           "sf2:" + daw_replace_byte(p.string(), '\\', '/'), {}, "sf2", "any", "SoundFont"});
        }
    }
    // Rank 0 makes user patches and unranked kinds tie, so they keep the order in which they were
    // added.
    auto rank = [](const SoundCatEntry& e) {
        return ranked_kind(e.kind) && e.group != "User" ? soundcat_category_of_role(e.role) : 0;
    };
    // Kinds sort by their text, user patches lead within a kind, then comes the role's category.
    // The sort must be stable: for "sampler" it keeps the general sample-folder entry first, then
    // the found kits, then the FX one-shots.
    std::stable_sort(out.begin(), out.end(), [&](const SoundCatEntry& a, const SoundCatEntry& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        const bool au = a.group == "User", bu = b.group == "User";
        if (au != bu) return au;
        return rank(a) < rank(b);
    });
    return out;
}

// Selects by kind, although the parameter is called role. A match adds four strings in a fixed
// order, so match i starts at index 4 * i and readers must step by four.
std::vector<std::string> catalogue_sounds_of_role(std::span<const SoundCatEntry> entries, std::string_view role) {
    std::vector<std::string> out;
    for (const SoundCatEntry& e : entries) {
        if (e.kind != role) continue;
        out.push_back(e.name);
        out.push_back(e.path);
        out.push_back(e.label);
        out.push_back(std::string(e.group));
    }
    return out;
}

// A linear search keeps the order of first appearance: groups GM, GM, User give GM 2 and User 1.
std::vector<std::pair<std::string, std::size_t>> count_catalogue_groups(std::span<const SoundCatEntry> entries) {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const SoundCatEntry& e : entries) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == e.group; });
        if (it == out.end()) out.emplace_back(std::string(e.group), 1);
        else ++it->second;
    }
    return out;
}

}  // namespace tovu::daw
