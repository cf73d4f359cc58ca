/*
 * Builds the sound list used for choosing import instruments and answers questions about it. The
 * workstation version copies the preset listing into entries and installs two callbacks, for role
 * fit and kit choice. The query functions use a callback if it is set and a fixed rule otherwise,
 * so an empty catalogue is valid input everywhere.
 */
#include "aitools/import_catalogue.h"

#include "daw/soundcat/role_glossary.h"
#include "recipes/preset_listing.h"
#include "text/ascii_case.h"

namespace tovu::aitools {

namespace {

std::string_view trim_ws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

ImportCatalogue plain_import_catalogue() { return {}; }

ImportCatalogue workstation_import_catalogue() {
    ImportCatalogue c;
    // A listing that is not available leaves the entries empty, but the callbacks are still set.
    if (recipes::SoundCatalogue listed = recipes::list_instrument_presets("")) {
        c.entries.reserve(listed->size());
        for (const daw::SoundCatEntry& e : *listed) {
            const bool gm = e.group == "GM" || e.group == "Electronic GM";
            c.entries.push_back({std::string(e.kind), e.name, gm ? e.label : e.name, e.alias, e.path, std::string(e.group)});
        }
    }
    c.suits = [](std::string_view role, std::string_view kind, std::string_view preset) {
        return daw::soundcat_instrument_for_role(role, kind, preset);
    };
    c.kit_for = [](std::string_view style, std::string_view words, double tempo) {
        return daw::kit_for_style_words(style, words, tempo);
    };
    return c;
}

bool catalogue_suits(const ImportCatalogue& c, std::string_view role, std::string_view kind, std::string_view preset) {
    return c.suits ? c.suits(role, kind, preset) : true;
}

std::string catalogue_kit(const ImportCatalogue& c, std::string_view style, std::string_view words, double tempo) {
    if (c.kit_for) return c.kit_for(style, words, tempo);
    // An unknown tempo of 0 gets the 909 kit, as do 112 and above; 100 gets the 808 kit.
    return tempo > 0 && tempo < 112 ? "Kit Electro 808" : "Kit House 909";
}

std::string catalogue_entry_label(const CatalogueEntry& e) {
    if (e.category == "GM" || e.category == "Electronic GM") return e.display;
    if (e.category == "kit") {
        std::string_view d = e.display;
        if (d.starts_with("Kit ")) d.remove_prefix(4);
        return "kit: " + std::string(d);
    }
    return e.category + ": " + e.display;
}

const CatalogueEntry* catalogue_match_word(const ImportCatalogue& c, std::string_view kind, std::string_view word) {
    const std::string w = text::ascii_lower(trim_ws(word));
    if (w.empty()) return nullptr;
    for (const auto& e : c.entries)
        if (e.kind == kind && text::ascii_lower(e.name) == w) return &e;
    for (const auto& e : c.entries)
        if (e.kind == kind && (text::ascii_lower(e.display) == w || (!e.alias.empty() && text::ascii_lower(e.alias) == w)))
            return &e;
    for (const auto& e : c.entries)
        if (e.kind == kind && text::ascii_lower(e.reference) == w) return &e;
    return nullptr;
}

}  // namespace tovu::aitools
