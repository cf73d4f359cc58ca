// IT 2.14 / 2.15 sample decompression on any bytes: the first byte picks
// 8 or 16 bits and the double delta, the next four the frame count. The
// output never holds more frames than asked, nor more than the data's
// bits can describe, and the end offset stays within the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tracker/tracker_module.h"
#include "fuzz_input.h"

using namespace tovu::daw::tracker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const bool wide = data[0] & 1, twice = data[0] & 2;
    std::uint32_t frames = static_cast<std::uint32_t>(data[1] | data[2] << 8 | data[3] << 16 | (data[4] & 0x0F) << 24);
    std::span<const std::uint8_t> bytes(data + 5, size - 5);
    ItDecoded out = decompress_it_sample(bytes, 0, frames, wide, twice);
    FUZZ_CHECK(out.frames.size() <= frames);
    FUZZ_CHECK(out.frames.size() <= (bytes.size() / 2 + 1) * (bytes.size() + 5) * 8);
    FUZZ_CHECK(out.end <= bytes.size());
    if (!wide)
        for (std::int16_t f : out.frames) FUZZ_CHECK(f % 256 == 0);
    return 0;
}
