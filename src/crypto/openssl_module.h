// The OpenSSL module, opened on first use (openssl_module.cpp).
#pragma once

#include "crypto/module/openssl_ops.h"

namespace tovu::crypto {

// The module's functions; ends the process with the reason when the module
// cannot be opened (as when libcrypto itself fails: there is no digest or
// key to hand back then).
const OpensslOps& openssl_ops();

}  // namespace tovu::crypto
