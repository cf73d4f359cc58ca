// The payloads a peer sends in its address lists and listen-port
// announcements: parsing never crashes, accepts at most 64 addresses, and
// an accepted list written back in canonical form reads the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_input.h"
#include "p2p/peer_messages.h"

using namespace tovu::p2p;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    if (auto list = address_list_parse(bytes)) {
        FUZZ_CHECK(list->size() <= kAddressListMax);
        std::vector<std::string> texts;
        for (const PeerAddr& a : *list) texts.push_back(peer_address_to_text(a));
        auto again = address_list_parse(address_list_encode(texts));
        FUZZ_CHECK(again && again->size() == list->size());
        for (std::size_t i = 0; i < list->size(); ++i) FUZZ_CHECK(peer_address_to_text((*again)[i]) == texts[i]);
    }
    if (auto port = listen_port_parse(bytes)) FUZZ_CHECK(size == 2 && listen_port_encode(*port) == std::vector<std::uint8_t>(data, data + 2));
    return 0;
}
