/*
 * Answers questions that come up when music is brought in: which kit, sounds, mix style and
 * mastering preset suit a style, and which sounds are available. import_builtins compares the name
 * with each command in turn and calls a small handler that turns the arguments into plain values
 * for the libraries and wraps the result. Lookups about sounds go through catalogue_for, which
 * lists the presets anew on each call.
 */
#include "builtins/daw/daw_imp_family.h"

#include <cmath>

#include "builtins/daw/assist_commands.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "daw/soundcat/role_glossary.h"
#include "mix/genre_mastering.h"
#include "platform/number_cast.h"
#include "recipes/preset_listing.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

// Each name needs a matching branch in import_builtins.
constexpr std::string_view kImportFamilyNames[] = {
    "daw_imp_kit",       "daw_imp_sounds",      "daw_imp_choice",        "daw_imp_version", "daw_imp_catalog",
    "daw_imp_produce",   "daw_imp_mix_style",   "daw_imp_perf_styles",   "daw_imp_master_preset",
    "daw_imp_pick",
};

// The catalogue of the folder text given, else of the workstation's own.
recipes::SoundCatalogue catalogue_for(const DawState& st, const std::string& folders) {
    return recipes::list_instrument_presets(folders.empty() ? std::string_view(st.sample_names) : folders);
}

DawReply imp_kit(const DawArgs& a) {
    // The fraction is cut off towards zero, so 2.9 becomes 2 and -1.5 becomes -1. Without a third
    // argument the number is 0.
    const double number = a.size() >= 3 ? std::trunc(arg_f64(a, 2)) : 0.0;
    return DawValue::str(daw::kit_for_style_words(arg_str(a, 0), arg_str(a, 1), number));
}

DawReply imp_sounds(const DawState& st, const DawArgs& a) {
    const recipes::SoundCatalogue cat = catalogue_for(st, arg_str(a, 1));
    return daw_text_list(daw::catalogue_sounds_of_role(*cat, arg_str(a, 0)));
}

// Finds the path of a sound by kind and name in the workstation's own catalogue. The kind must
// match exactly, while the wanted name is trimmed and compared without regard to ASCII case: "
// Grand Piano " finds "grand piano". The first match wins, and no match gives an empty text.
DawReply imp_choice(const DawState& st, const DawArgs& a) {
    const std::string kind = arg_str(a, 0);
    const std::string wanted = text::ascii_lower(text::utf8_trim(arg_str(a, 1)));
    // Nothing to look for, so the catalogue is not built.
    if (wanted.empty()) return DawValue::str("");
    const recipes::SoundCatalogue cat = catalogue_for(st, "");
    for (const daw::SoundCatEntry& e : *cat)
        if (e.kind == kind && text::ascii_lower(e.name) == wanted) return DawValue::str(e.path);
    return DawValue::str("");
}

// Answers a flat list of pairs, a group followed by its number of sounds.
DawReply imp_catalog(const DawState& st, const DawArgs& a) {
    const recipes::SoundCatalogue cat = catalogue_for(st, arg_str(a, 0));
    std::vector<DawValue> out;
    for (const auto& [group, count] : daw::count_catalogue_groups(*cat)) {
        out.push_back(DawValue::str(group));
        out.push_back(DawValue::num(static_cast<double>(count)));
    }
    return DawValue::items(std::move(out));
}

// imp_perf_styles answers the names in this order.
constexpr std::string_view kHumanisePresetNames[] = {"off",       "tight",  "natural",    "live player",
                                                      "laid back", "pushed", "expressive", "robotic"};

// The only handler here that takes the workstation state as changeable; the others that receive it
// only read it.
DawReply imp_produce(DawState& st, const DawArgs& a) {
    return DawValue::str(produce_imported(st, arg_f64(a, 0), arg_f64(a, 1), arg_str(a, 2), arg_str(a, 3)));
}

// Answers three numbers in fixed order: brightness, punch, width.
DawReply imp_mix_style(const DawArgs& a) {
    const mix::GenreMixStyle s = mix::mix_style_for_genre(arg_str(a, 0));
    return DawValue::items({DawValue::num(s.brightness), DawValue::num(s.punch), DawValue::num(s.width)});
}

DawReply imp_perf_styles() {
    std::vector<DawValue> out;
    for (std::string_view n : kHumanisePresetNames) out.push_back(DawValue::str(std::string(n)));
    return DawValue::items(std::move(out));
}

}  // namespace

std::span<const std::string_view> import_command_names() { return kImportFamilyNames; }

DawReply import_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_imp_kit") return imp_kit(args);
    if (name == "daw_imp_pick") return choose_file_instruments(args, true);
    if (name == "daw_imp_sounds") return imp_sounds(st, args);
    if (name == "daw_imp_choice") return imp_choice(st, args);
    if (name == "daw_imp_catalog") return imp_catalog(st, args);
    if (name == "daw_imp_version") return DawValue::num(2);
    if (name == "daw_imp_produce") return imp_produce(st, args);
    if (name == "daw_imp_mix_style") return imp_mix_style(args);
    if (name == "daw_imp_perf_styles") return imp_perf_styles();
    if (name == "daw_imp_master_preset")
        return DawValue::str(std::string(mix::master_preset_for_genre(arg_str(args, 0))));
    return daw_unknown(name);
}

}  // namespace tovu::runtime
