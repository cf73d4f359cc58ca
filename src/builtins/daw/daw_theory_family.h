// The theory command family (daw_th_...): key regions, chord charts, note
// classes, devices, a summary and next-chord suggestions of one MIDI clip,
// read from a cached analysis, plus key retune and note autocorrect.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::daw {
struct ClipAnalysis;
}

namespace tovu::runtime {

// Every name theory_builtins answers.
std::span<const std::string_view> theory_command_names();

// The analysis of one MIDI clip, cached until the project changes; null
// for a missing track or clip, a drum track or an audio clip.
std::shared_ptr<const daw::ClipAnalysis> theory_clip_analysis(DawState& st, std::uint64_t track, std::uint64_t clip);

DawReply theory_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
