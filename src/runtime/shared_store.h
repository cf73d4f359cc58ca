// The process-wide write-once store: text keys to transferable values that
// every interpreter of the process can read. Keys are never removed and
// values never replaced.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/transfer.h"

namespace tovu::runtime {

// False when the key was already present (the new value is dropped).
bool shared_store_put(const std::string& key, TransferValue value);

// The stored value, or null.
std::shared_ptr<const TransferValue> shared_store_get(std::string_view key);

}  // namespace tovu::runtime
