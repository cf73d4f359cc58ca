// One clip of a track, or one note on a track's instrument, rendered to
// audio on a private copy of the project, and the files such renders are
// written to next to the project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/project/load.h"

namespace tovu::daw {

// A part longer than this (span plus tail) is refused rather than rendered
// into one buffer of unbounded size.
inline constexpr double kMaxTrackPartSeconds = 20.0 * 60.0;

struct TrackPartRequest {
    std::size_t track = 0;
    bool clip_mode = false;
    std::size_t clip = 0;
    bool note_mode = false;
    std::uint8_t key = 60;
};

// Interleaved stereo at the engine's rate, or the reason there is none.
// The live engine is locked only while its project is copied; the copy
// loads its audio through `cache` (which may gain entries) relative to the
// folder of `project_path` when there is one. Clip mode renders the clip
// alone from its own start (automation moved with it), at least a quarter
// beat; note mode plays `key` for two beats (or the clip's length). One
// second of tail follows.
std::variant<std::vector<float>, std::string> render_track_part(SharedEngine& live, const std::string& project_path,
                                                                AudioCache& cache, const TrackPartRequest& req);

// The folder beside the project named `name`, or "tovudesk_<name>" in the
// temporary folder for a project without a path.
std::filesystem::path export_folder(const std::string& project_path, std::string_view name);

// "<stem>.wav", else "<stem> 2.wav", "<stem> 3.wav"... : the first name not
// taken in the folder, which is created first when missing.
std::string unique_wav_path(const std::filesystem::path& folder, std::string_view stem);

}  // namespace tovu::daw
