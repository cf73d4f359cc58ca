// The chop sampler of a medley: the chop cutting options, where the single
// chop source comes from when no a-cappella is given (a vocal file, the first
// audio file of the medley folder, or a sung phrase written to the chop
// cache), and loading the chop patches into the chop tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/chops/chop_set.h"
#include "daw/project/model.h"

namespace tovu::medley {

struct ChopCutSettings {
    std::uint32_t count = 8;  // 1..64
    double length = 0.25;     // 0.05..1.5
    double variation = 0.5;   // 0..1
    bool pick = true;         // "best" turns it off
};
// The option values as given (nothing for a missing word).
ChopCutSettings read_chop_cut_settings(std::optional<std::string_view> chopn, std::optional<std::string_view> choplen,
                                       std::optional<std::string_view> chopvar, std::optional<std::string_view> chopick);

// "samples" beside a saved project, else "cache/chops".
std::string chop_cache_folder(const std::string& project_path);
// "tovu_voice_chops_<seed mod 3>.wav".
std::string voice_chop_file_name(std::uint64_t seed);
// The `vocal` file when it exists, else the first audio file of the folder
// by path; nothing when neither is there.
std::optional<std::string> chop_source_file(std::string_view vocal, const std::string& folder);

// The medley's one chop source when it has no a-cappella: the chosen file,
// or a sung scratch phrase written to the chop cache, cut into slices and
// turned into a sampler patch (empty text when the patch cannot be written).
struct SingleChopSource {
    std::string name;  // the file stem, "_" read as a space
    std::string path;  // "/" as the separator
    std::vector<daw::chops::ChopSlice> slices;
    std::uint32_t frames = 0;
    std::uint32_t sample_rate = 44100;
    std::string patch_text;
};
// Nothing when the file does not decode, the phrase cannot be written or
// no slice is found.
std::optional<SingleChopSource> cut_single_chop_source(std::string_view vocal, const std::string& folder,
                                                       const std::string& project_path, float sample_rate,
                                                       std::uint64_t seed, const ChopCutSettings& cut);

// One patch and the tracks that play it.
struct ChopPatchLoad {
    std::string patch;
    std::vector<std::size_t> tracks;
};
// Each track that exists gets a sampler of its patch (the caller holds the
// engine lock); a patch that does not load leaves the track as it was.
void load_chop_patches(daw::Project& project, const std::vector<ChopPatchLoad>& loads, float sample_rate);

}  // namespace tovu::medley
