// The ProTracker MOD (the first byte picks the channel count) module reader on any bytes (the format's signature is not
// required, so every input reaches the reader), then the module played into
// notes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tracker/tracker_read.h"
#include "tracker_checks.h"

using namespace tovu::daw::tracker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t in_channels = data[0];
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    TrackerModule m = read_mod(Bytes{bytes}, 1 + in_channels % 32);
    tovu::fuzz::check_tracker_module(m, size);
    return 0;
}
