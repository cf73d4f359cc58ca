// Filling an engine from a project document, and the private engines that
// offline jobs render on.
#pragma once

#include <optional>
#include <string>

#include "daw/engine/engine.h"
#include "daw/project/load.h"

namespace tovu::daw {

// Resets the playback state (takes written, recording ended, notes off,
// transport and per-track runtime lists cleared), rebuilds the project from
// the document and replaces the engine's project with it. Cannot fail: bad
// values are repaired by the project loader.
void load_project(DawEngine& e, const ProjectDoc& doc, const std::optional<std::string>& base,
                  AudioCache& cache, const InstrumentBuilders& builders = default_instrument_builders());

// A new engine at the rate filled from the document; nobody else sees it.
DawEngine build_offline_engine(float sample_rate, const ProjectDoc& doc, const std::optional<std::string>& base,
                               AudioCache& cache);

}  // namespace tovu::daw
