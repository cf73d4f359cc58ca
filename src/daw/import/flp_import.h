// FL Studio projects brought into the workstation: channels become
// instrument, sample or audio tracks (drum channels share one drum track),
// pattern notes are laid out by the playlist, and the tempo is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daw/import/flp_events.h"
#include "daw/import/import_result.h"

namespace tovu::daw::flp {

struct Channel {
    std::string plugin;        // the plug-in's own name
    std::string name;          // the channel's name
    std::string display_name;  // the plug-in's display name
    std::string sample_path;
    std::uint8_t type = 0;  // 0 sampler, 2 generator, 4 audio clip, 5 automation clip
    bool has_plugin = false;
    bool has_display_name = false;
};

struct PatternNote {
    std::uint32_t position = 0;
    std::uint32_t length = 0;
    std::uint16_t key = 0;
    std::uint16_t channel = 0;
    std::uint8_t velocity = 0;
};

inline constexpr std::size_t kMaxPatternNotes = 1'500'000;
// Notes laid out over the playlist across the whole file; repeats of a
// pattern beyond this are dropped so a small file cannot expand without end.
inline constexpr std::size_t kMaxPlacedNotes = 1'000'000;

// Looks a stored sample path up, given the project's folder when known.
using SampleLookup =
    std::function<std::optional<std::string>(const std::string& stored, const std::optional<std::string>& folder)>;

// `project_path` locates samples (its folder); without it only the stored
// sample paths are tried. `lookup` replaces the file-system search (tests
// and fuzzing); by default it is `find_sample`.
ImportOutcome read_flp(Bytes bytes, const std::optional<std::string>& project_path,
                       const SampleLookup& lookup = {});

ImportOutcome events_to_tracks(std::map<std::uint16_t, Channel> channels,
                               const std::map<std::uint16_t, std::vector<PatternNote>>& patterns,
                               const std::vector<Placement>& placements, bool tempo_seen, double tempo,
                               std::uint16_t ppq, const std::optional<std::string>& project_folder,
                               const SampleLookup& lookup = {});

// The General MIDI program (from 0) a channel's names suggest.
std::uint8_t instrument_program(std::string_view display_name, std::string_view plugin_name);

// The General MIDI percussion key a name suggests.
std::optional<std::uint8_t> drum_key(std::string_view text);

// The first existing regular file among the places a stored sample path may
// point to.
std::optional<std::string> find_sample(const std::string& stored, const std::optional<std::string>& project_folder);

}  // namespace tovu::daw::flp
