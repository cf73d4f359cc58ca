/*
 * Puts key objects into a handle table under new texts and finds them again, telling key entries
 * from other kinds by their dynamic type.
 */
#include "builtins/crypto/key_handles.h"

#include "runtime/handle_id.h"

namespace tovu::runtime {

std::string register_key_handle(HandleTable& table, std::uint8_t kind, std::unique_ptr<KeyObject> key,
                                platform::RandomFill fill) {
    for (;;) {
        std::string id = new_handle_id(fill);
        if (table.contains(id)) continue;
        // The key is moved only after the text proved free, so a redraw still holds it.
        table.emplace(id, std::make_shared<KeyHandle>(kind, std::move(key)));
        return id;
    }
}

KeyHandle* find_key_handle(HandleTable& table, const std::string& handle) {
    auto it = table.find(handle);
    if (it == table.end()) return nullptr;
    return dynamic_cast<KeyHandle*>(it->second.get());
}

}  // namespace tovu::runtime
