// The game network's line reader, LAN announcements and the UPnP readers
// of router replies (SSDP, device description, SOAP answers, URLs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "net/game_lines.h"
#include "net/lan.h"
#include "net/upnp.h"

using namespace tovu::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Lines, fed in two pieces cut where the first byte says.
    {
        GameLineSplitter s(64);
        std::vector<std::string> lines;
        std::size_t cut = size ? data[0] % (size + 1) : 0;
        bool ok = s.feed(std::span<const std::uint8_t>(data, cut), lines);
        if (ok) ok = s.feed(std::span<const std::uint8_t>(data + cut, size - cut), lines);
        for (const std::string& l : lines) {
            FUZZ_CHECK(l.size() <= 64);
            FUZZ_CHECK(l.empty() || (l.back() != '\r' && l.back() != '\n'));
        }
        if (auto last = s.finish()) FUZZ_CHECK(last->size() <= 64);
    }
    std::string clean = lan_clean_announcement(std::span<const std::uint8_t>(data, size));
    FUZZ_CHECK(clean.find('\n') == std::string::npos && clean.find('\r') == std::string::npos);
    if (auto loc = ssdp_location(text)) FUZZ_CHECK(loc->size() <= size);
    if (auto wan = find_wan_service(text)) FUZZ_CHECK(wan->control_path.size() <= size);
    (void)xml_element_text(text, "NewExternalIPAddress");
    (void)ipv4_is_private_or_cgnat(text);
    HttpUrl url = split_http_url(text);
    if (url.error.empty()) FUZZ_CHECK(!url.path.empty() && url.path[0] == '/');
    FUZZ_CHECK(http_reply_body(text).size() <= size);
    return 0;
}
