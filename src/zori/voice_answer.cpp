/*
 * Finds a voice mode by following a name or recipe to whatever states it: a recipe parameter, a
 * patch file or a built-in preset. preset_answer and recipe_answer call each other, since a recipe
 * may rest on a preset or on another recipe, and depth is handed along to end circular chains.
 * Names that lead nowhere give Unknown.
 */
#include "zori/voice_answer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "daw/inst/nova_presets.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_select.h"
#include "text/text_case.h"
#include "text/ascii_trim.h"

namespace tovu::zori {

namespace {

// Any word except exactly "poly" counts as Mono, so callers must settle a missing mode themselves
// first.
VoiceAnswer answer_of_word(std::string_view word) { return word == "poly" ? VoiceAnswer::Poly : VoiceAnswer::Mono; }

// Recipes may name other recipes as their base; a chain that comes back to
// itself must end, so the lookups give up after a few links.
constexpr int kMaxRecipeLinks = 8;
VoiceAnswer recipe_answer(const recipes::Recipe& r, int depth);

VoiceAnswer preset_answer(std::string_view kind, std::string_view raw_name, int depth) {
    const std::string_view name = text::ascii_trim(raw_name);
    if (kind == "recipe" || name.starts_with("recipe:")) {
        const std::string_view ref = name.starts_with("recipe:") ? name.substr(7) : name;
        const recipes::RecipeLibrary lib = recipes::cached_recipes();
        const recipes::Recipe* r = lib ? recipes::find_recipe(lib->recipes, ref) : nullptr;
        // Only this step raises depth, so at most eight library recipes are followed before the
        // answer is Unknown.
        return r && depth < kMaxRecipeLinks ? recipe_answer(*r, depth + 1) : VoiceAnswer::Unknown;
    }
    if (kind != "nova" && text::utf8_to_lower(name).find("nova") == std::string::npos) return VoiceAnswer::Unknown;
    // A patch file that yields no mode is not the end; its name is still tried as a preset name
    // below.
    if (name.size() > 4 && name.ends_with(".tovu"))
        if (std::optional<std::string> word = daw::patch_file_voice_mode(std::string(name))) return answer_of_word(*word);
    const std::filesystem::path p{std::string(name)};
    // "pads/Zori_Soft_Pad.tovu" becomes "Soft Pad". The second lookup uses the untouched name,
    // because stem() would cut a preset name containing a dot or slash.
    std::string key = p.has_filename() ? p.stem().string() : std::string(name);
    std::replace(key.begin(), key.end(), '_', ' ');
    if (key.starts_with("Zori ")) key.erase(0, 5);
    const daw::NovaPreset* preset = daw::nova_preset_named(key);
    if (!preset) preset = daw::nova_preset_named(name);
    if (!preset) return VoiceAnswer::Unknown;
    return answer_of_word(daw::nova_voice_mode_name(*preset));
}

VoiceAnswer recipe_answer(const recipes::Recipe& r, int depth) {
    if (r.instrument != "nova") return VoiceAnswer::Unknown;
    for (const char* key : {"voice mode", "voice_mode"})
        if (auto it = r.params.find(key); it != r.params.end()) return answer_of_word(daw::voice_mode_word(it->second));
    // A recipe with neither a mode nor a base patch counts as Poly, not Unknown.
    if (r.base_patch.empty()) return VoiceAnswer::Poly;
    std::error_code ec;
    const std::filesystem::path direct(r.base_patch);
    // The error_code overloads report a file system error as false instead of throwing.
    const bool file = std::filesystem::exists(direct, ec) && !std::filesystem::is_directory(direct, ec);
    const std::string path = file ? r.base_patch : (std::filesystem::path("../../../TovuDeskX") / r.base_patch).string();
    if (std::optional<std::string> word = daw::patch_file_voice_mode(path)) return answer_of_word(*word);
    // The base was no readable patch, so it is tried as a name; a "recipe:" base goes back to the
    // library with the same depth.
    return preset_answer("nova", r.base_patch, depth);
}

}  // namespace

VoiceAnswer preset_is_mono(std::string_view kind, std::string_view name) { return preset_answer(kind, name, 0); }

VoiceAnswer recipe_is_mono(const recipes::Recipe& recipe) { return recipe_answer(recipe, 0); }

}  // namespace tovu::zori
