// Seed lists and peer addresses from outside bytes: a list that parses
// encodes back to the same bytes, and a parsed address prints a canonical
// text that parses to itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "p2p/peer_address.h"
#include "p2p/seed_list.h"

using namespace tovu::p2p;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    if (auto list = seed_list_parse(bytes)) {
        auto again = seed_list_to_bytes(*list);
        FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto a = peer_address_parse(text)) {
        std::string canonical = peer_address_to_text(*a);
        auto b = peer_address_parse(canonical);
        FUZZ_CHECK(b.has_value() && peer_address_to_text(*b) == canonical);
    }
    return 0;
}
