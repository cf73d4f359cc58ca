// Bounded zlib inflation: any bytes, any bound. Output never passes the
// bound, and a stream of our own deflating comes back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "codec/inflate.h"
#include "fuzz_input.h"

using namespace tovu::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    // Bounds up to 16 MiB: enough to reach every refusal, small enough that
    // a stream of zeros does not dominate the run time.
    std::size_t bound = std::size_t{in.byte()} << (in.byte() % 17);
    std::string_view stream = in.rest();
    Result<std::vector<std::uint8_t>> out = zlib_inflate(as_bytes(stream), bound);
    if (out) {
        FUZZ_CHECK(out.value().size() <= bound);
    }
    if (out && out.value().size() <= 65536) {
        std::vector<std::uint8_t> again = zlib_deflate(out.value());
        Result<std::vector<std::uint8_t>> back = zlib_inflate(again, bound);
        FUZZ_CHECK(back && back.value() == out.value());
    }
    if (!out) FUZZ_CHECK(!out.error().empty());
    std::vector<std::uint8_t> packed = zlib_deflate(as_bytes(stream));
    Result<std::vector<std::uint8_t>> whole = zlib_inflate(packed, stream.size());
    FUZZ_CHECK(whole && std::equal(whole.value().begin(), whole.value().end(), stream.begin(), stream.end(),
                                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    if (!stream.empty()) {
        Result<std::vector<std::uint8_t>> cut = zlib_inflate(packed, stream.size() - 1);
        FUZZ_CHECK(!cut);
    }
    return 0;
}
