// The Impulse Tracker IT / MPTM module reader on any bytes (the format's signature is not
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
    std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    TrackerModule m = read_it(Bytes{bytes}, error);
    // The one refusal: a header count the file cannot hold.
    if (!error.empty()) {
        FUZZ_CHECK(error.find(" header counts ") != std::string::npos);
        return 0;
    }
    tovu::fuzz::check_tracker_module(m, size);
    return 0;
}
