// The mixing assistant's reader of a language model's reply on any text.
// Properties: a reply that was not read sets nothing; every role taken is
// one of the eight; the style stays inside its ranges with no loudness.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "mix/mix_style.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tovu::mix::MixReply r = tovu::mix::read_mix_reply(text);
    if (!r.read) FUZZ_CHECK(r.taken == 0 && r.roles.empty() && !r.style);
    FUZZ_CHECK(r.roles.size() <= r.taken);
    for (const auto& [track, role] : r.roles) FUZZ_CHECK(role < 8);
    if (r.style) {
        FUZZ_CHECK(std::isnan(r.style->loudness));
        FUZZ_CHECK(r.style->brightness >= -1 && r.style->brightness <= 1);
        FUZZ_CHECK(r.style->punch >= 0 && r.style->punch <= 1);
        FUZZ_CHECK(r.style->width >= 0 && r.style->width <= 1);
    }
    return 0;
}
