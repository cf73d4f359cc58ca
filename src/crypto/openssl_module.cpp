// libcrypto (SHA-2, Ed25519) comes from the OpenSSL module, opened on first
// use: loading libcrypto cost every process about a hundred page faults at
// start-up, and most programs never hash or sign.
#include "crypto/openssl_module.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/loadable_module.h"

namespace tovu::crypto {

const OpensslOps& openssl_ops() {
    static const OpensslOps* ops = nullptr;
    static std::string error;
    static std::once_flag once;
    std::call_once(once, [] {
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_OPENSSL_MODULE_BUILD_FOLDER};
        void* f = platform::open_module_symbol(TOVU_OPENSSL_MODULE_FILE, places, "tovu_openssl_ops", error);
        if (f) ops = reinterpret_cast<const OpensslOps* (*)()>(f)();
    });
    if (!ops) {
        std::fprintf(stderr, "fatal: libcrypto unavailable: %s\n", error.c_str());
        std::abort();
    }
    return *ops;
}

}  // namespace tovu::crypto
