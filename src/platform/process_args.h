// The command line this process was started with.
#pragma once

#include <string>
#include <vector>

namespace tovu::platform {

// Every argument, the program path first, as the system passed them.
// Empty when the system cannot tell.
std::vector<std::string> process_arguments();

}  // namespace tovu::platform
