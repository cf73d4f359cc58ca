// The daw_smp_ command family: the user's sample folders with a cached
// listing and two searches over it, and the zone editing of a track's
// sampler, forwarded to the instrument's text commands and queries.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"
#include "daw/sampler/sample_search.h"

namespace tovu::runtime {

// Every name smp_builtins answers.
std::span<const std::string_view> smp_command_names();

// The pieces of the text between separators, in order, empty pieces
// included; an empty text is one empty piece.
DawValue split_to_strings(std::string_view text, char separator);

// The labels of the first `count` ranked entries, as texts (fewer when the
// list is shorter).
DawValue names_into_values(std::span<const daw::RankedEntry> ranked, std::size_t count);

DawReply smp_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
