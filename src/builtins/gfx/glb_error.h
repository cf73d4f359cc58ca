// Why the last GLB model could not be read, shared by the whole process.
#pragma once

#include <string>

namespace tovu::runtime {

void glb_set_last_error(std::string text);
// A copy of the stored text; empty until a read fails.
std::string glb_error_text();

}  // namespace tovu::runtime
