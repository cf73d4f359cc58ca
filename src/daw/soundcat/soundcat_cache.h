// The sound catalogue's measurement cache on disk: "cache/soundcat.tsv",
// one line per analysed patch, appended as patches are measured and read
// once per process. A path may appear on several lines; the last counts.
//
// Line forms (TAB-separated): path, signature, then either "none" (the
// patch has no traits) or seven fields: deviation, clash, pitched (1 or 0),
// brightness, attack, sustain, low share, and the version word "v1".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "daw/util/workstation_text.h"

namespace tovu::daw {

inline constexpr std::string_view kSoundcatCacheFile = "cache/soundcat.tsv";

struct CatalogueEntry {
    std::string stamp;                  // the patch file's signature, as written
    std::optional<SoundTraits> traits;  // nothing: analysed, no traits
    bool operator==(const CatalogueEntry&) const = default;
};

using SoundCatalogueMap = std::unordered_map<std::string, CatalogueEntry>;

// Lines cut at line feeds (a carriage return before one dropped), fields at
// every TAB. Fewer than three fields, or fewer than ten without "none" in
// the third: skipped. Numbers that do not read are 0.
SoundCatalogueMap parse_sound_catalogue(std::string_view text);

// The cache file under the working folder; empty when it is missing, not
// UTF-8 or unreadable.
SoundCatalogueMap load_sound_catalogue();

// The process's map, read on first use and never changed afterwards.
const SoundCatalogueMap& sound_catalogue();

// A number as the cache writes it: plain decimal, no exponent, the fewest
// digits that read back as the same f32 (0, 0.5, 1000); not-a-number and
// infinities as 0.
std::string soundcat_number(float v);

// One line of the file, with its line feed.
std::string soundcat_cache_line(std::string_view key, std::string_view signature,
                                const std::optional<SoundTraits>& traits);

// "<size in bytes>:<last change in whole seconds since 1970>" of a file
// (the time 0 before 1970); empty when its metadata cannot be read.
std::string patch_file_signature(const std::string& path);

}  // namespace tovu::daw
