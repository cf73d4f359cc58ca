// The built-in preset-name lists of the instruments, built once per process
// and shared read-only.
#pragma once

#include <span>
#include <string_view>

namespace tovu::daw {

// The preset names an instrument of `kind` lists; empty for kinds without
// built-in presets (and for unknown kinds).
std::span<const std::string_view> builtin_preset_names(std::string_view kind);

std::span<const std::string_view> synth_preset_names();
std::span<const std::string_view> pluck_preset_names();
std::span<const std::string_view> growl_preset_names();
std::span<const std::string_view> chip_preset_names();
std::span<const std::string_view> cinema_preset_names();
std::span<const std::string_view> slicer_preset_names();
// The Voice bank's section names, in bank order.
std::span<const std::string_view> voice_preset_names();

}  // namespace tovu::daw
