// Import production option texts ("key=value" entries joined by ';') and
// the small text readers of the import rules: whatever the text, the amount
// stays within 0..1, every preset is one of the eight humanise presets and
// the readers answer without reading past their input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "imp/collection_rules.h"
#include "imp/produce_options.h"
#include "imp/selection_steps.h"

using namespace tovu::imp;

namespace {

bool known_preset(std::string_view p) {
    for (std::string_view n : {"off", "tight", "natural", "live player", "laid back", "pushed", "expressive", "robotic"})
        if (p == n) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ProduceOptions o = read_produce_options(text);
    FUZZ_CHECK(o.amount >= 0.0 && o.amount <= 1.0);
    FUZZ_CHECK(known_preset(o.perf));
    for (std::size_t i = 0; i <= o.parts.size(); ++i) FUZZ_CHECK(known_preset(part_preset(o, i)));
    if (const auto v = parse_unsigned_trimmed(text)) FUZZ_CHECK(!text.empty());
    for (std::uint8_t k : dash_numbers(text)) (void)k;
    for (const std::string& piece : split_trimmed(text, '|')) FUZZ_CHECK(!piece.empty());
    (void)has_json_extension(text);
    return 0;
}
