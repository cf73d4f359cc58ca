// The Rodiv E General MIDI bank: 128 patches in program order, the sounds of
// new synth tracks' programs and of imported MIDI files. The bank text is
// built into the program (from the source tree's "rodiv_e_gm.tovu") and is
// read once, on first use; afterwards every caller shares the same
// read-only list.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "daw/patch/patch_text.h"

namespace tovu::daw {

inline constexpr std::string_view kGmBankFile = "rodiv_e_gm.tovu";

// Where the files of the instruments folder (the preset catalogue) are
// looked for; must be called before the first use to have an effect.
// Without it: "instruments" under the working folder (the app runs in its
// run folder), then beside the executable.
void set_instruments_folder(const std::filesystem::path& folder);

// The text of a file of the instruments folder (looked for as above), or
// nothing when no candidate can be read.
std::optional<std::string> read_instruments_file(std::string_view file_name, std::size_t max_bytes);

// Always 128 entries, in program order.
std::span<const PatchText> synth_x_bank();

// The General MIDI program names, 0..127.
std::span<const std::string_view> gm_program_names();

// The bank entry of a program number, taken modulo 128.
const PatchText& gm_program_patch(unsigned program);

}  // namespace tovu::daw
