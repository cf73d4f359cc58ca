// UPnP port mapping for game hosts behind a home router: SSDP search for an
// Internet Gateway Device, its description over HTTP, then SOAP calls to
// its WAN connection service (AddPortMapping, GetExternalIPAddress,
// DeletePortMapping). One worker thread takes the map requests from a
// bounded queue and is joined at exit; the status text reports the
// outcome ("ok|addr", "cgnat|addr" or "fail|why").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::net {

inline constexpr std::uint16_t kDefaultUpnpPort = 4747;
inline constexpr std::size_t kUpnpReplyLimit = 1u << 20;  // 1 MiB

inline constexpr std::size_t kUpnpQueueLimit = 4;  // map requests waiting behind the running one

// "" means "Tovu game". False when kUpnpQueueLimit requests already wait:
// the status then reads "fail|too many UPnP requests are waiting".
bool upnp_map(std::uint16_t port, const std::string& description);
// Map requests waiting or running.
std::size_t upnp_pending();
std::string upnp_poll();
void upnp_unmap();

// Where the search goes and how long each of its six attempts listens
// (239.255.255.250:1900 and 1.5 s unless a test points it at a fake router).
struct UpnpDiscovery {
    std::string host = "239.255.255.250";
    std::uint16_t port = 1900;
    std::chrono::milliseconds attempt{1500};
};
void upnp_set_discovery(const UpnpDiscovery& d);

// ---- the pieces, pure ----
struct HttpUrl {
    std::string host_port;  // "host:port"
    std::string path;
    std::string error;  // "not an http URL"
};
HttpUrl split_http_url(std::string_view url);
std::optional<std::string> xml_element_text(std::string_view xml, std::string_view name);
// 10/8, 100.64/10, 172.16/12, 192.168/16, and the addresses a router
// cannot really hold as its public one: 127/8 and 169.254/16.
bool ipv4_is_private_or_cgnat(std::string_view text);
std::string ssdp_search_message(std::string_view target);
// The LOCATION header of an SSDP reply, or none.
std::optional<std::string> ssdp_location(std::string_view reply);
std::string soap_body(std::string_view service, std::string_view action, std::string_view arguments);
struct WanService {
    std::string service_type, control_path;
};
std::optional<WanService> find_wan_service(std::string_view description);
// The body after the head of an HTTP reply (the whole text when no head).
std::string http_reply_body(std::string_view reply);

}  // namespace tovu::net
