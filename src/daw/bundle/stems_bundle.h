// The stems bundle: beside the rendered stems in "audio/", the MIDI files,
// the instruments' sounds, every mix setting as "params.json", a
// DAWproject container and a read-me, so a song can move to another music
// program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daw/bundle/dawproject.h"
#include "daw/project/model.h"

namespace tovu::daw {

// Index 0: the summary "{stems} stems, {midi} MIDI files, {instruments}
// instruments"; index 1: the error text of the first failed step.
using BundleOutcome = std::variant<std::string, std::string>;

BundleOutcome write_stems_bundle(const std::string& folder, const Project& project, const std::vector<StemFile>& stems,
                                 double start_beat, double end_beat, double tail_seconds, std::uint32_t sample_rate);

// Letters and digits of any script, space, '-' and '_' kept, everything
// else '_'; spaces trimmed at both ends; "track" when nothing is left.
std::string sanitize_file_name(std::string_view name);

std::string bundle_readme_text(const Project& project, double start_beat, std::size_t stem_count);

// The params.json document (pretty, keys in byte order).
std::string bundle_params_json(const Project& project, const std::vector<StemFile>& stems, double start_beat,
                               double end_beat, const std::vector<std::pair<std::size_t, std::string>>& midi_files,
                               const std::vector<std::pair<std::size_t, std::string>>& instrument_files);

}  // namespace tovu::daw
