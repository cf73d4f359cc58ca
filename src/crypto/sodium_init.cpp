/*
 * Initialises libsodium on the first call through a function-local static, which C++ runs once
 * even under concurrent calls; failure aborts.
 */
#include "crypto/sodium_init.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace tovu::crypto {

void ensure_sodium() {
    static const bool ok = [] {
        if (sodium_init() < 0) {
            std::fprintf(stderr, "libsodium could not be initialised\n");
            std::abort();
        }
        return true;
    }();
    (void)ok;
}

}  // namespace tovu::crypto
