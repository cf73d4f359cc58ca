// The readers of tovutp-v1 bytes that a peer controls: frames, handshake
// fields, the server hello, sealed records under fixed keys, and the two
// text files (host key seed, known hosts).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "net/stream.h"
#include "net/transport_frame.h"
#include "net/transport_handshake.h"
#include "net/transport_host_keys.h"
#include "net/transport_record.h"

using namespace tovu::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    std::vector<std::uint8_t> rest(data + 1, data + size);
    std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

    // Frames: every frame in the input.
    {
        MemoryStream s(rest);
        for (int i = 0; i < 8; ++i) {
            FrameRead f = transport_read_frame(s);
            if (!f.error.empty()) break;
            FUZZ_CHECK(f.body.size() <= kMaxFrameLength);
            FUZZ_CHECK(f.body.size() <= rest.size());
        }
    }
    // Fields from the start.
    {
        std::size_t cursor = 0;
        while (true) {
            std::size_t before = cursor;
            FieldRead f = transport_read_field(cursor, rest);
            if (!f.error.empty()) {
                FUZZ_CHECK(cursor == before);
                break;
            }
            FUZZ_CHECK(cursor == before + 2 + f.bytes.size() && cursor <= rest.size());
        }
    }
    ServerHello hello = parse_server_hello(rest);
    if (hello.error.empty()) {
        FUZZ_CHECK(hello.server_random.size() == 32 && hello.ephemeral_public.size() == 1216);
        (void)transport_verify(hello.host_public, hello.server_random, hello.signature);
    }
    // Records: opening under fixed keys never succeeds on forged bytes of
    // the wrong size, and never reads past the record.
    {
        std::array<std::uint8_t, 32> a{}, z{};
        a.fill(choice);
        z.fill(static_cast<std::uint8_t>(choice ^ 0x5A));
        RecordOpen o = transport_open(a, z, rest);
        if (o.error.empty()) FUZZ_CHECK(o.plain.size() + kRecordOverhead == rest.size());
    }
    tovu::codec::FixedBytes<32> seed;
    (void)transport_parse_host_seed(text, seed);
    (void)known_hosts_lookup(text, "127.0.0.1:7780", "00");
    return 0;
}
