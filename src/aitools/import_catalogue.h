// What the import's instrument choice asks of the sound catalogue: its
// entries, whether a preset suits a role, and a drum kit for a style. The
// catalogue of the workstation fills it; without one every preset suits
// every role and kits follow the tempo.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::aitools {

struct CatalogueEntry {
    std::string kind;
    std::string name;
    std::string display;
    std::string alias;
    std::string reference;
    std::string category;
};

struct ImportCatalogue {
    std::vector<CatalogueEntry> entries;
    // (role, kind, preset) -> whether the preset suits the role.
    std::function<bool(std::string_view, std::string_view, std::string_view)> suits;
    // (style words, extra words, tempo) -> a kit name.
    std::function<std::string(std::string_view, std::string_view, double)> kit_for;
};

// The catalogue as the import sees it when none is given.
ImportCatalogue plain_import_catalogue();
// The workstation's sound catalogue (the shared preset listing), its role
// fits and its kit choice.
ImportCatalogue workstation_import_catalogue();

bool catalogue_suits(const ImportCatalogue& c, std::string_view role, std::string_view kind, std::string_view preset);
std::string catalogue_kit(const ImportCatalogue& c, std::string_view style, std::string_view words, double tempo);
// "GM"/"Electronic GM" entries show their display name, kits "kit: <name
// without Kit >", the rest "<category>: <display name>".
std::string catalogue_entry_label(const CatalogueEntry& e);
// The entry of that kind whose name, else display name or alias, else
// reference equals the trimmed lower-cased word.
const CatalogueEntry* catalogue_match_word(const ImportCatalogue& c, std::string_view kind, std::string_view word);

}  // namespace tovu::aitools
