// Building an instrument from a patch text: the patch's kind through the
// instrument factory (with its file for the file-based kinds), its
// parameters loaded as state, and its name told to the instrument.
#pragma once

#include <memory>

#include "daw/inst/instrument.h"
#include "daw/patch/patch_text.h"
#include "daw/project/load.h"

namespace tovu::daw {

// Nothing when the kind cannot be built. The catalogued level trim of named
// presets is not applied here.
std::unique_ptr<Instrument> build_preset_instrument(
    const PatchText& patch, float sample_rate,
    const InstrumentBuilders& builders = default_instrument_builders());

}  // namespace tovu::daw
