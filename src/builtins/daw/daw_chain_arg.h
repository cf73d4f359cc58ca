// The chain and slot arguments of the effect commands: argument 0 selects
// a chain (a negative number the master chain, else a track's), argument 1
// a slot of it. Automation offers of effect values go to the chain's owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "builtins/daw/daw_args.h"
#include "daw/engine/engine.h"
#include "daw/project/model.h"

namespace tovu::runtime {

struct ChainRef {
    std::vector<daw::FxSlot>* slots = nullptr;    // null: no such chain
    std::vector<daw::AutoLane>* lanes = nullptr;  // the owner's automation lanes
    bool master = false;
};

// Argument 0 truncated toward zero to a signed integer (NaN 0, saturating).
std::int64_t chain_number(const DawArgs& a);

// The chain argument 0 selects, under the engine lock.
ChainRef chain_arg(daw::Project& p, const DawArgs& a);
// The slot of argument `i` in the chain, or null.
daw::FxSlot* slot_arg(const ChainRef& c, const DawArgs& a, std::size_t i = 1);

// Offers an effect value to automation writing: the master when argument 0
// selects the master chain, else the track of argument 0.
void offer_chain_value(daw::DawEngine& e, const DawArgs& a, const std::string& lane, float value);

}  // namespace tovu::runtime
