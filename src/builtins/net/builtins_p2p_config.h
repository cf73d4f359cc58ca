// The configuration list of p2p_start, checked and turned into the node's
// configuration and timer set; a failure is the message text.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "p2p/node_config.h"
#include "runtime/value.h"

namespace tovu::runtime {

std::variant<std::pair<p2p::NodeConfig, p2p::NodeTuning>, std::string> p2p_config_parse(const Value& config);

// A finite whole number 0..max, else nothing.
std::optional<std::uint64_t> p2p_whole(const Value& v, double max);

}  // namespace tovu::runtime
