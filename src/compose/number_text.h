// Number texts the composer writes into spec and field texts.
#pragma once

#include <string>

namespace tovu::compose {

// The shortest digits that read back as the value, no point for whole
// values ("124", "0.5"); "0" for a value that cannot be written.
std::string shortest_fixed(double v);
// Two digits after the point ("0.33", "1.00").
std::string two_decimals(double v);

}  // namespace tovu::compose
