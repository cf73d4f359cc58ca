// Instrument patch texts and banks, the effect chains of bank presets and
// the preset catalogue text. Writing rounds values to three
// decimals, so the property checked is that the canonical text reads back
// to itself, for patches whose names the line format can carry (see
// `writable`).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/inst/preset_catalogue.h"
#include "daw/patch/patch_text.h"
#include "daw/patch/preset_fx_table.h"
#include "fuzz_input.h"

using namespace tovu::daw;

namespace {

// A word the format keeps as it is: printable ASCII without white space,
// quotes, '=', '#' or brackets.
bool plain_word(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c <= ' ' || c > '~' || c == '"' || c == '=' || c == '#' || c == '[' || c == ']') return false;
    return true;
}

// A patch name: printable ASCII without '#' or quotes, not starting or
// ending with a blank.
bool plain_name(std::string_view s) {
    for (char c : s)
        if (c < ' ' || c > '~' || c == '"' || c == '#') return false;
    return s.empty() || (s.front() != ' ' && s.back() != ' ');
}

// Below 1024 a float keeps more than three decimals, so the rounded text
// reads back to a value that rounds to the same text.
bool small(float v) { return !(v >= 1024.0f || v <= -1024.0f); }

bool writable(const PatchText& p) {
    if (!plain_name(p.name) || !plain_word(p.type)) return false;
    for (const auto& [key, value] : p.params) {
        if (!small(value)) return false;
        std::string written = key;
        for (char& c : written)
            if (c == ' ') c = '_';
        // "name" and "file" starting a line would read as those lines.
        if (!plain_word(written) || key == "name" || key == "file" || key == "type") return false;
    }
    for (const PatchFx& fx : p.fx) {
        if (!plain_word(fx.name)) return false;
        for (const auto& [key, value] : fx.params)
            if (!plain_word(key) || !small(value)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PatchText p = parse_patch_text(text);
    std::string canon = write_patch_text(p.type, p.name, p.params, p.fx);
    PatchText back = parse_patch_text(canon);
    if (writable(p)) {
        FUZZ_CHECK(back.type == p.type);
        FUZZ_CHECK(back.name == p.name);
        FUZZ_CHECK(back.params.size() == p.params.size());
        FUZZ_CHECK(back.fx.size() == p.fx.size());
        FUZZ_CHECK(write_patch_text(back.type, back.name, back.params, back.fx) == canon);
    }
    (void)patch_type_label(p.type);
    (void)split_patch_bank(text);
    (void)split_named_patch_bank(text);
    for (const auto& [name, fx] : preset_fx_table_from_bank(text)) FUZZ_CHECK(!fx.empty());
    const PresetCatalogue catalogue = PresetCatalogue::parse(text);
    FUZZ_CHECK(catalogue.size() <= text.size());
    float f = 0.0f;
    (void)parse_patch_number(text, f);
    return 0;
}
