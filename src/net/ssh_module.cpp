// libssh comes from the SSH module, opened on first use.
#include "net/ssh_module.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/loadable_module.h"

namespace tovu::net {

const SshOps& ssh_ops() {
    static const SshOps* ops = nullptr;
    static std::string error;
    static std::once_flag once;
    std::call_once(once, [] {
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_SSH_MODULE_BUILD_FOLDER};
        void* f = platform::open_module_symbol(TOVU_SSH_MODULE_FILE, places, "tovu_ssh_ops", error);
        if (f) ops = reinterpret_cast<const SshOps* (*)()>(f)();
    });
    if (!ops) {
        std::fprintf(stderr, "fatal: the SSH built-ins' library is unavailable: %s\n", error.c_str());
        std::abort();
    }
    return *ops;
}

}  // namespace tovu::net
