// What the vocal, key and vox command families share: failure lists, the
// folders tuned audio goes to, file names made safe, the tempo of an audio
// clip, and writing a tuned recording into the audio cache.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "daw/project/project_caps.h"
#include "daw/vocal/vocal_utils.h"

namespace tovu::runtime {

// [0, message]
DawValue daw_fail_list(std::string message);

// Letters and digits of any script kept, everything else "_", at most 40
// characters.
using daw::vocal::safe_name;

// "audio" beside a saved project file, else `fallback` ("cache/vox", "cache/key").
std::string vocal_output_folder(const DawState& st, std::string_view fallback);

// Seconds per beat of an audio clip: its warp tempo above 1, else the
// project tempo raised to 20.
double audio_clip_spb(const daw::Clip& clip, double project_bpm);

// Writes 32-bit float stereo WAV and enters a new source into the audio
// cache under the file's path; the source, or the error text.
std::variant<daw::AudioSourcePtr, std::string> write_tuned_audio(DawState& st, const std::string& path,
                                                                 std::string source_name,
                                                                 std::vector<float> samples, std::uint32_t rate);

// The first free name "base + tag + .wav", then "base + tag + ' ' + n + .wav"
// from 2, in `folder`; path separators and control bytes of `base` become "_".
std::string free_file_name(const std::string& folder, const std::string& base, std::string_view tag);

// `text` with every repetition of `suffix` at its end removed.
std::string strip_suffixes(std::string text, std::string_view suffix);
std::string trim_blanks(std::string text);

// Whole-number text of a rounded value (half away from zero).
std::string rounded_text(double v);
double round_half_away(double v);

}  // namespace tovu::runtime
