// Instrument patch texts: small line-oriented texts naming an instrument
// kind, a patch name, an optional file, key=value parameter settings and
// effect lines ("fx <name> key=value ..."). Reading never fails: what does
// not fit is skipped. A '#' starts a comment unless it stands inside double
// quotes (a quoted name may hold one). Effect names and effect keys are
// single words in the text: the writer turns their spaces into underscores,
// and the reader turns them back where that gives a factory effect name or
// one of that effect's parameter names ("Split_Drive mono_low=1").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::daw {

struct PatchFx {
    std::string name;
    std::vector<std::pair<std::string, float>> params;
    bool operator==(const PatchFx&) const = default;
};

struct PatchText {
    std::string type = "synth";
    std::string name;
    std::vector<std::pair<std::string, float>> params;
    std::vector<PatchFx> fx;
    std::string file;
    bool operator==(const PatchText&) const = default;
};

PatchText parse_patch_text(std::string_view text);

// The most effects a patch may bring to a track. Each one built holds its
// own buffers (tens of kilobytes and more), so a text of many thousand fx
// lines would take gigabytes; real patches carry a handful.
inline constexpr std::size_t kPatchMaxFx = 64;

// Why a patch cannot be applied as it stands ("the patch has N effect
// lines; a patch may hold at most 64 effects"), or nothing. Callers check
// it before they build the patch's effects.
std::optional<std::string> patch_fx_count_error(const PatchText& patch);

// The canonical text: a comment line naming the instrument, the name and
// type lines, parameters on lines of at most 88 bytes, one line per effect.
// What the line format cannot carry is never cut silently: a name's double
// quotes and line feeds become apostrophes and blanks where they would cut
// it, and a setting that would read back as something else (a key with
// white space, '=' or '#', the key "type", or "name" or "file" starting a
// line) is listed in a comment line instead of being written.
std::string write_patch_text(std::string_view type, std::string_view name,
                             const std::vector<std::pair<std::string, float>>& params,
                             const std::vector<PatchFx>& fx);

// The display label used in the comment line ("Tovu Zarad" for "growl"...).
std::string_view patch_type_label(std::string_view type);

// A bank: patches introduced by header lines "[...]". Without names, every
// non-empty section is a patch; with names, sections are kept with the
// text between the brackets and those without a name are left out.
std::vector<PatchText> split_patch_bank(std::string_view text);
std::vector<std::pair<std::string, PatchText>> split_named_patch_bank(std::string_view text);

// A decimal number as patch texts write it: sign, digits, fraction,
// exponent, and "inf", "infinity" or "nan" in any case.
bool parse_patch_number(std::string_view text, float& out);

}  // namespace tovu::daw
