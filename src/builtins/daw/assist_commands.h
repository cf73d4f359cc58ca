// Adapter between the workstation's command values and the assistant's
// command bodies (assist/commands.h); the workstation's command dispatcher
// routes the names for which is_assist_command() is true here.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assist/import_song.h"
#include "builtins/daw/daw_value.h"
#include "daw/import/import_result.h"

namespace tovu::runtime {

// The song a workstation file reader delivered, as the import assistant reads it.
assist::ImportSong assist_song_of(const daw::ImportResult& result);

// The instrument of every playable part of a song file from a model's
// reply (arguments: path, reply, style, seed): four values per part (index,
// kind, name, line), or with `pick` six (index, kind, name, load reference,
// line, role word), the style then trimmed, lower-cased and guessed from the
// song when blank. The empty list when the file is no readable song.
DawValue choose_file_instruments(const std::vector<DawValue>& args, bool pick);

std::optional<DawValue> run_assist_daw_command(std::string_view name, const std::vector<DawValue>& args);

// Every name run_assist_daw_command answers.
std::span<const std::string_view> assist_daw_command_names();

}  // namespace tovu::runtime
