// The daw_kar_ command family: the lyrics a project sings, its timed
// display lines, karaoke subtitle and page files, and karaoke videos made
// by ffmpeg in the background.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "platform/environment.h"

namespace tovu::runtime {

DawReply daw_kar_family(DawState& st, std::string_view name, const DawArgs& args);
std::span<const std::string_view> daw_kar_command_names();

// The ffmpeg program on PATH, else at the usual install places; "" when
// there is none.
std::string find_ffmpeg_for_karaoke(const platform::Environment& env);

// The value of the first ";" piece that, trimmed, starts with name + "=".
std::string karaoke_option(std::string_view options, std::string_view name);
// Track indices of the "tracks=" piece, up to the first piece that is not
// a number.
std::vector<std::size_t> karaoke_tracks_option(std::string_view options);
std::string font_mime_type(std::string_view file_name);

// The fixed name the video's subtitles are copied to for the length of
// the job when their own name holds characters ffmpeg's filter graph reads.
inline constexpr const char* kVideoSubtitleName = "tdq_karaoke_video.ass";

}  // namespace tovu::runtime
