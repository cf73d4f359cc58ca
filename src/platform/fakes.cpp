/*
 * Keeps the fake environment's variables in a map, apart from those of the process.
 */
#include "platform/fakes.h"

namespace tovu::platform {

std::optional<std::string> FakeEnvironment::get(std::string_view name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
}

void FakeEnvironment::set(std::string_view name, std::string_view value) {
    vars_[std::string(name)] = std::string(value);
}

// Removing a name that is not set does nothing; afterwards get() answers nullopt, unlike after
// setting an empty value.
void FakeEnvironment::unset(std::string_view name) {
    auto it = vars_.find(name);
    if (it != vars_.end()) vars_.erase(it);
}

}  // namespace tovu::platform
