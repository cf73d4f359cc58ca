// The sampler patch of a chop sampler: one zone playing a written chop
// source file at root key 60, with short attack and release so chops cut
// cleanly.
#pragma once

#include <string>

#include "daw/sampler/sampler_config.h"

namespace tovu::daw::chops {

// A patch named "Vocal Chops" whose one zone plays `path` ("\" read as "/").
SamplerConfig vocal_chop_defaults(const std::string& path);

}  // namespace tovu::daw::chops
