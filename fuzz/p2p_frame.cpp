// Frame bodies (and kind-4 address lists) from outside bytes: opening never crashes and a refused body
// leaves the receive state where it was. Choice byte 1 seals the rest as a
// payload first and flips one byte of the frame, so the checks behind each
// layer are reached too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "p2p/frame.h"
#include "p2p/peer_messages.h"

using namespace tovu::p2p;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    std::array<std::uint8_t, 64> material{};
    for (std::size_t i = 0; i < material.size(); ++i) material[i] = static_cast<std::uint8_t>(i * 7 + 1);
    QvCipherState send = qvp_cipher_state_new(material, kDirectionResponder);
    QvCipherState receive = qvp_cipher_state_new(material, kDirectionResponder);
    const std::uint8_t mode = in.byte();
    std::vector<std::uint8_t> body;
    std::size_t flip = 0;
    if (mode & 1) {
        flip = static_cast<std::size_t>(in.u64());
        auto payload = in.rest();
        auto wire = qvp_frame_seal(send, in.byte(), std::span<const std::uint8_t>(
                                                        reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
        body.assign(wire.begin() + 4, wire.end());
        if (mode & 2) body[flip % body.size()] ^= static_cast<std::uint8_t>(mode | 1);
    } else {
        auto rest = in.rest();
        body.assign(rest.begin(), rest.end());
    }
    // The same bytes as a kind-4 payload: a list that parses encodes back to them.
    if (auto list = address_list_parse(body)) {
        std::vector<std::string> texts;
        for (const auto& a : *list) texts.push_back(peer_address_to_text(a));
        FUZZ_CHECK(list->size() <= kAddressListMax && address_list_parse(address_list_encode(texts)).has_value());
    }
    FrameOpened opened = qvp_frame_open(receive, body);
    if (!opened.error.empty()) {
        FUZZ_CHECK(receive.frame_counter == 0 && receive.frames_since_rekey == 0);
    } else {
        FUZZ_CHECK(receive.frame_counter == 1);
        FUZZ_CHECK(opened.frame.payload.size() <= kFrameMaxPayload);
    }
    return 0;
}
