// Ownership tags of automation lanes the articulation wrote: the lane's
// parameter name and a hash of its points, so that any hand edit of a lane
// changes its tag and the lane stops being owned.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// "<name>#<16 lower-case hex digits of the FNV-1a hash>".
std::string name_hash_tag(std::string_view param_name, const std::vector<AutoPoint>& points);

using OwnedSet = std::set<std::string>;

// The tags stored in a metadata value: every non-empty ";"-separated piece.
OwnedSet owned_tags_of_value(std::string_view value);
// The stored value: tags in byte order joined with ";" (empty for none).
std::string owned_tags_value(const OwnedSet& tags);

inline constexpr std::string_view kOwnedTagsKey = "artic.owned";

}  // namespace tovu::assist
