// The HTTP exchanges of the workstation's cloud service: requests with a
// form or a streamed body, and the reply read into memory. Only https
// addresses are used, plain http only on the loopback host; TLS is
// verified; a bearer token never goes to a host the request was redirected
// to.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovu::daw::cloud {

// A body sent piece by piece: `read` fills the buffer and answers the
// bytes written (0 at the end), or nothing on a read error.
struct BodyStream {
    std::uint64_t length = 0;
    std::function<std::optional<std::size_t>(std::span<std::uint8_t> buffer)> read;
};

// How long a transfer may go on before it ends with an error, so that a
// site that stalls (or sends its reply a byte at a time) cannot hold the
// cloud job, and with it every later one, for good.
struct HttpBounds {
    std::chrono::milliseconds connect{10000};
    // A short request: the whole exchange, connection included. A long
    // one: its reply, counted from the moment its body has gone.
    std::chrono::milliseconds reply{30000};
    // A long request's body must keep moving: at least `progress_bytes` in
    // every `progress_window` (1 KiB a second), however long it takes.
    std::chrono::milliseconds progress_window{30000};
    std::uint64_t progress_bytes = 30u << 10;
};

// A short request (a sign-in, an account check) has a small body and a
// small reply; a long one sends a body that may take minutes (an upload).
enum class HttpKind { Short, Long };

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> bearer;  // sent as "Authorization: Bearer {}"
    std::string body;                   // used when `stream` is empty
    std::optional<BodyStream> stream;
    HttpKind kind = HttpKind::Short;
    int max_redirects = 5;
    // Filled in by http_perform: the address rule every hop of a redirect
    // must meet as the first address did, the process's bounds, and,
    // unless the caller gave one, the flag that ends the transfer early
    // (set when the process ends).
    std::optional<std::string> (*check_address)(std::string_view url) = nullptr;
    HttpBounds bounds;
    const std::atomic<bool>* stop = nullptr;
};

// What came back: a transport failure, or a status with the reply body.
struct HttpOutcome {
    std::optional<std::string> transport_error;
    long status = 0;
    std::string body;
    // Set when the body could not be taken as it is (too large); the
    // client's description of why.
    std::optional<std::string> body_error;
};

inline constexpr std::size_t kMaxReplyBytes = 10u << 20;

// Nothing when the address may be used, else why not: an https address, or
// http to a loopback host.
std::optional<std::string> check_site_address(std::string_view url);

// Performs the request with libcurl, within the bounds below.
HttpOutcome http_perform(const HttpRequest& request);

// The bounds of every transfer started from now on (tests shorten them).
HttpBounds http_bounds();
void http_set_bounds(const HttpBounds& bounds);

// Opens the HTTP module and starts its client library on the calling
// thread. The library's own start-up and clean-up are not safe to overlap
// with the process ending, so a caller that leaves requests to a background
// thread calls this first, from the thread that will end the process.
void http_prepare();

// Makes every transfer running now or later end soon with an error.
void http_stop_all();

// The reply text, or the error text the cloud job ends with.
std::variant<std::string, std::string> cloud_http_call(const HttpOutcome& outcome);
inline bool cloud_ok(const std::variant<std::string, std::string>& r) { return r.index() == 0; }

// The application/x-www-form-urlencoded form of a name or value: letters,
// digits and "-._~" as they are, a space as "+", every other byte as %XX.
std::string form_encode_value(std::string_view text);
// "name=value" for each pair, each side encoded.
std::vector<std::string> form_pair_texts(const std::vector<std::pair<std::string, std::string>>& pairs);
// Those pieces joined with "&".
std::string form_encode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

// The site address without its trailing '/' characters, joined with `path`.
std::string site_url(std::string_view site, std::string_view path);

}  // namespace tovu::daw::cloud
