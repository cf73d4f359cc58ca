/*
 * Passes reads and writes to the C library's environment through one shared object.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <string>

namespace tovu::platform {

namespace {

class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override {
        // getenv needs a terminated string, which a string_view need not be.
        const char* v = std::getenv(std::string(name).c_str());
        if (v == nullptr) return std::nullopt;
        // Copied, because a later setenv may invalidate the pointer.
        return std::string(v);
    }
    void set(std::string_view name, std::string_view value) override {
        ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
    }
};

}  // namespace

Environment& process_environment() {
    static ProcessEnvironment env;
    return env;
}

}  // namespace tovu::platform
