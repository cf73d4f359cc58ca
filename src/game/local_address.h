// The local address the system would use for outgoing traffic.
#pragma once

#include <string>

namespace tovu::game {

// The address part (no port) of a UDP socket connected towards a public
// address; connecting sends nothing. Empty when any step fails.
std::string local_outgoing_address();

}  // namespace tovu::game
