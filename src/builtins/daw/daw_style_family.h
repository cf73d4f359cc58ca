// The song portrait commands (daw_style_...): the story and fields of the
// open project kept in its metadata, free words applied to the fields, the
// portrait of a song file, and the cached style library of a song folder
// (daw_lib_scan).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> style_command_names();
DawReply style_builtins(DawState& st, std::string_view name, const DawArgs& args);

// Describes the project again into the "style_story" and "style_fields"
// metadata unless nothing changed since the last refresh. Storing them is
// no edit: the revision does not move.
void style_story_fields(DawState& st);

// The value of `key` in "k=v;k=v" text: the rest of the first piece that
// starts with the key and "="; empty when none does.
std::string spec_field_value(std::string_view fields, std::string_view key);

// The cache file name of a song in the style library: the stem made safe,
// then a hash of the song's full path, size and modification second.
std::string style_cache_name(const std::string& song_path, std::uint64_t size, std::int64_t mtime_s);

}  // namespace tovu::runtime
