/*
 * Fills a sampler config with fixed envelope values and one zone, turning backslashes into forward
 * slashes in the zone's own copy so Windows-style paths are stored alike.
 */
#include "daw/chops/chop_patch.h"

#include <algorithm>

namespace tovu::daw::chops {

SamplerConfig vocal_chop_defaults(const std::string& path) {
    SamplerConfig config;
    config.name = "Vocal Chops";
    config.attack = 0.003f;
    config.decay = 0.3f;
    config.sustain = 1.0f;
    config.release = 0.06f;
    Zone zone;
    zone.name = "vocal";
    zone.file = path;
    std::replace(zone.file.begin(), zone.file.end(), '\\', '/');
    zone.root = 60;
    config.zones.push_back(std::move(zone));
    return config;
}

}  // namespace tovu::daw::chops
