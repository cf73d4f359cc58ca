// Data and file URIs as a local fetch receives them (after the scheme).
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/uri.h"
#include "fuzz_input.h"

using namespace tovu::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    if (auto payload = decode_data_uri(rest)) FUZZ_CHECK(payload.value().size() <= rest.size());
    Result<std::string> path = file_uri_path(rest);
    if (path) {
        FUZZ_CHECK(path.value().find('\0') == std::string::npos);
        FUZZ_CHECK(path.value().size() <= rest.size());
    }
    return 0;
}
