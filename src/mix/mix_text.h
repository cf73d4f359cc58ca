// Number texts of the assistant's reasons: a fixed number of decimals,
// the same with the sign always written, and the shortest plain form.
#pragma once

#include <string>

namespace tovu::mix {

std::string fixed(double v, int decimals);
std::string signed_fixed(double v, int decimals);
// The shortest text that reads back as the same single-precision value.
std::string plain(float v);

}  // namespace tovu::mix
