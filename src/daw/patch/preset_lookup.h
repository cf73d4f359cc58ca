// Finding an instrument's preset file by kind and display name among the
// patch texts kept in the "instruments" folder beside the executable (one
// sub-folder per instrument family). Only finds the file; reading it is the
// patch reader's work.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct PresetFileEntry {
    std::string display;  // folder label + name
    std::string path;
};

// Every entry the lookup of `kind` lists, in search order, under `root`
// (the working directory when empty).
std::vector<PresetFileEntry> instrument_preset_entries(std::string_view kind, std::string_view root = {});

// The path of the preset file of `kind` whose display name equals `wanted`
// (ignoring case), else the first whose name ends with it or that `wanted`
// ends with; nothing when none matches.
std::optional<std::string> find_instrument_preset(std::string_view kind, std::string_view wanted,
                                                  std::string_view root = {});

// The value of a patch text's type line, and of its quoted name line.
std::string preset_type_line(std::string_view text);
std::optional<std::string> preset_name_line(std::string_view text);
// A file name's stem as a display name: '_' as blanks, leading digits and
// one family prefix each of "Zarad ", "Voice ", "Razuv ", "Chip ",
// "Cinema ", "Zori " dropped.
std::string preset_stem_name(std::string_view file_stem);

}  // namespace tovu::daw
