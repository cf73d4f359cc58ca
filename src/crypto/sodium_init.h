// libsodium must be initialised once before use; every wrapper calls this.
#pragma once

namespace tovu::crypto {
void ensure_sodium();
}
