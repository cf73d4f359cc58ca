// Builds instruments from the kind names that tracks, saved projects and
// patch texts store ("synth", "drums", ...), compared byte for byte with no
// aliases. The SoundFont player is made from a bank file elsewhere.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "daw/inst/instrument.h"

namespace tovu::daw {

// Nothing for an unknown kind. Pure construction: no file is read here.
std::unique_ptr<Instrument> make_instrument(std::string_view kind, float sample_rate);

// The twelve kinds, in a fixed order.
std::span<const std::string_view> instrument_kinds();

// The display name that an instrument of `kind` answers; empty when unknown.
std::string_view instrument_display_name(std::string_view kind);

}  // namespace tovu::daw
