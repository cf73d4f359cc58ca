// The key built-ins keep their key objects in the interpreter's handle table
// and give programs the handle text instead of the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

// A key object of one of the key built-ins' kinds. Its destructor releases
// the key material the way its kind requires (wiping secrets).
struct KeyObject {
    virtual ~KeyObject() = default;
};

// kind: 0..3, chosen by the key built-in that registers the key.
struct KeyHandle final : HandleEntry {
    KeyHandle(std::uint8_t k, std::unique_ptr<KeyObject> o) : kind(k), key(std::move(o)) {}
    std::uint8_t kind;
    std::unique_ptr<KeyObject> key;
};

using HandleTable = std::unordered_map<std::string, std::shared_ptr<HandleEntry>>;

// Stores `key` under a new handle text that no entry of the table uses yet
// and answers the text. The table owns the key from then on.
std::string register_key_handle(HandleTable& table, std::uint8_t kind, std::unique_ptr<KeyObject> key,
                                platform::RandomFill fill = platform::os_random_fill);

// The key registered under `handle`, or null (unknown handle or another kind
// of entry).
KeyHandle* find_key_handle(HandleTable& table, const std::string& handle);

}  // namespace tovu::runtime
