// SHA-2 digests on libcrypto, inside the OpenSSL module.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>

namespace tovu::crypto {

bool openssl_digest(int bits, const void* data, std::size_t len, std::uint8_t* out) {
    const EVP_MD* md = bits == 256 ? EVP_sha256() : bits == 512 ? EVP_sha512() : nullptr;
    unsigned int got = 0;
    return md != nullptr && EVP_Digest(data, len, out, &got, md, nullptr) == 1 && got == static_cast<unsigned>(bits / 8);
}

}  // namespace tovu::crypto
