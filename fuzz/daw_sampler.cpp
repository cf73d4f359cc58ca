// Sampler patches (JSON records embedded in projects): reading, and the
// compact writing reading back to the same patch.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/sampler/sampler_config.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SamplerConfigResult r = parse_sampler_config(text);
    if (!r.ok) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    std::string written = write_sampler_config(r.config);
    SamplerConfigResult back = parse_sampler_config(written);
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(back.config == r.config);
    FUZZ_CHECK(write_sampler_config(back.config) == written);
    return 0;
}
