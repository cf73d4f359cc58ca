// The text form of an FM patch: "name = ..." lines and key=value tokens
// for the patch, its filter and LFO, and numbered operators (op2.ratio=3.5
// op2.fm=op1). The reader never refuses a text: unknown keys are skipped
// and values that do not read take the key's fixed fallback.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sound/fm_synth.h"

namespace tovu::sound {

FmPatch fm_patch_parse(std::string_view text);
// The patch of a UTF-8 file, or why it could not be read.
std::variant<FmPatch, std::string> fm_patch_load_file(const std::string& path);

// Attack, decay, sustain and release from "a,d,s,r": a present part that
// does not read is 0, a missing one 0.1, 0.8 or 0.3.
std::array<float, 4> adsr_parse(std::string_view text);
// 1 saw, 2 square, 3 triangle, 4 noise, else 0 (sine).
std::uint8_t wave_parse(std::string_view text);
// All ASCII digits of the text as a number, less one: none without digits,
// for 0 or when it overflows.
std::optional<std::size_t> fm_op_index_parse(std::string_view text);

}  // namespace tovu::sound
