// A tracker module brought into the workstation as an imported song: the
// module is played into note groups, every instrument that sounds gets a
// sampler patch whose zones point at its samples written as WAV files in a
// cache folder, and every group becomes one imported track.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "daw/import/import_result.h"
#include "tracker/tracker_module.h"

namespace tovu::daw::tracker {

// The folder under the system's temporary folder that holds the samples
// of imported modules.
std::string default_module_cache_folder();

ImportOutcome read_tracker_module(std::span<const std::uint8_t> bytes, const std::string& path,
                                  const std::string& cache_folder);

// "<stem>_<8 hex digits of a sampled hash>" of a module file.
std::string module_sample_folder_name(std::span<const std::uint8_t> bytes, const std::string& path);

bool classify_drum_name(std::string_view name);
// Every character that is not a letter or a digit becomes "_" (the dash
// form also keeps "-").
void sanitize_name_strict(std::string_view name, std::string& out);
void sanitize_name_dash(std::string_view name, std::string& out);

struct ModulePatch {
    std::string json;
};
// No patch (nothing playable), the patch, or a failure message.
using ModulePatchOutcome = std::variant<std::monostate, ModulePatch, std::string>;
ModulePatchOutcome decode_module_samples(const ModuleInstrument& instrument, std::size_t index,
                                         const std::string& folder, float tick_seconds);

}  // namespace tovu::daw::tracker
