// The libcurl transfer behind http_perform (cloud/http_client.cpp), built
// into the HTTP module only: the address was checked before it gets here.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "daw/cloud/http_client.h"
#include "text/ascii_case.h"

namespace tovu::daw::cloud {

namespace {

// Called by the prepare export and by each transfer, so a transfer works without an earlier
// prepare. The once flag keeps two threads from running libcurl's global start-up together.
void curl_global() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl reports a refused write only as a general write error; the flag records that the size
// was the cause.
struct Sink {
    std::string body;
    bool too_large = false;
};

// The size is tested before appending, so the body held never exceeds kMaxReplyBytes. Any answer
// other than the number of bytes offered makes libcurl fail the transfer.
size_t on_write(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    std::size_t bytes = size * n;
    if (s->body.size() + bytes > kMaxReplyBytes) {
        s->too_large = true;
        return 0;  // stops the transfer
    }
    s->body.append(data, bytes);
    return bytes;
}

// A count of 0 tells libcurl that the body has ended, so a read error must be answered with the
// abort code instead.
size_t on_read(char* buffer, size_t size, size_t n, void* user) {
    auto* stream = static_cast<const BodyStream*>(user);
    std::optional<std::size_t> got =
        stream->read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer), size * n));
    if (!got) return CURL_READFUNC_ABORT;
    return *got;
}

// Checks each connection of the transfer, the hops of a redirect included,
// just before its request goes out.
struct HopGuard {
    // The handle is kept so that the callback can ask for the address of the current hop;
    // `refused` carries the reason out of the callback to transfer().
    CURL* handle = nullptr;
    const HttpRequest* request = nullptr;
    std::optional<std::string> refused;
};

// The address parameters are left unused: the rule judges the URL, and the effective URL already
// names the hop about to be requested. Without a rule each connection passes.
int on_prereq(void* user, char*, char*, int, int) {
    auto* g = static_cast<HopGuard*>(user);
    if (!g->request->check_address) return CURL_PREREQFUNC_OK;
    char* url = nullptr;
    if (curl_easy_getinfo(g->handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) {
        // An address that cannot be read cannot be checked, so it is refused as well.
        g->refused = "the redirect address could not be read";
        return CURL_PREREQFUNC_ABORT;
    }
    if (std::optional<std::string> bad = g->request->check_address(url)) {
        g->refused = "redirected to " + std::string(url) + ": " + *bad;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Tenths are cut off, not rounded: 30000 ms gives "30 s" and 1550 ms gives "1.5 s".
std::string seconds_text(std::chrono::milliseconds d) {
    const auto ms = d.count();
    std::string out = std::to_string(ms / 1000);
    if (ms % 1000) {
        out.push_back('.');
        out += std::to_string(ms % 1000 / 100);
    }
    out += " s";
    return out;
}

// 30720 gives "30 KiB" and 1000 gives "1000 bytes".
std::string bytes_text(std::uint64_t n) {
    return n % 1024 == 0 ? std::to_string(n / 1024) + " KiB" : std::to_string(n) + " bytes";
}

// Holds the transfer to the request's bounds (HttpBounds) and its stop
// flag; the client library calls it at least once a second, moving or not.
struct Watch {
    using Clock = std::chrono::steady_clock;
    const HttpRequest* request = nullptr;
    // The clock starts when the object is made, so it is made just before the transfer.
    // window_start copies this value and must stay declared after it.
    Clock::time_point start = Clock::now();
    // A long request: when its body had gone, and the start and byte count
    // of the current progress window.
    std::optional<Clock::time_point> body_sent;
    Clock::time_point window_start = start;
    curl_off_t window_bytes = 0;
    std::optional<std::string> ended;  // why a bound ended the transfer
};

// Any answer but 0 makes libcurl abort. The stop flag is looked at first, for both kinds of
// request, and leaves `ended` empty so that transfer() can tell a stop from an exceeded bound.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* w = static_cast<Watch*>(user);
    const HttpRequest& r = *w->request;
    if (r.stop && r.stop->load()) return 1;
    const HttpBounds& b = r.bounds;
    const Watch::Clock::time_point now = Watch::Clock::now();
    if (r.kind == HttpKind::Short) {
        if (now - w->start < b.reply) return 0;
        w->ended = "no complete reply within " + seconds_text(b.reply);
        return 1;
    }
    // The total is 0 until libcurl knows it, and without that test an upload would count as sent
    // before it began. The moment is recorded once, and from then on only the reply bound applies.
    if (!w->body_sent && ultotal > 0 && ulnow >= ultotal) w->body_sent = now;
    if (w->body_sent) {
        if (now - *w->body_sent < b.reply) return 0;
        w->ended = "the upload was sent, but no complete reply came within " + seconds_text(b.reply);
        return 1;
    }
    const curl_off_t moved = ulnow + dlnow;
    // Reaching the byte count starts a new window at once. With the defaults, 30 KiB moved after 4
    // s restarts the 30 s, while 20000 bytes after 30 s end the transfer. If the counters fell
    // back, the unsigned difference would be huge and would start a new window too.
    if (static_cast<std::uint64_t>(moved - w->window_bytes) >= b.progress_bytes) {
        w->window_start = now;
        w->window_bytes = moved;
        return 0;
    }
    if (now - w->window_start < b.progress_window) return 0;
    w->ended = "the upload stalled: less than " + bytes_text(b.progress_bytes) + " sent in " +
               seconds_text(b.progress_window);
    return 1;
}

void transfer(const HttpRequest& r, HttpOutcome& out) {
    curl_global();
    CURL* c = curl_easy_init();
    if (!c) {
        out.transport_error = "the HTTP client could not start";
        return;
    }
    // The first address fixes the scheme for the redirects as well: an https request cannot be led
    // to plain http, and an http one stays on http.
    bool loopback_http = text::ascii_lower(r.url.substr(0, 7)) == "http://";
    Sink sink;
    curl_slist* headers = nullptr;
    // libcurl copies each string into the list, so the temporary may go at once.
    for (const auto& [k, v] : r.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback_http ? "http" : "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, loopback_http ? "http" : "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(r.max_redirects));
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would be unsuitable away from the
    // main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.bounds.connect.count()));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "TovuDesk");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (r.bearer) {
        // Through the client's own bearer support, which is not passed on
        // to another host after a redirect.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, r.bearer->c_str());
    }
    // Any method other than POST is sent as a GET, without its body.
    if (r.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        if (r.stream) {
            curl_easy_setopt(c, CURLOPT_READFUNCTION, on_read);
            // libcurl keeps only the pointer, so the request must stay in place until the transfer
            // has ended.
            curl_easy_setopt(c, CURLOPT_READDATA, &*r.stream);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.stream->length));
            // An empty "Expect:" removes the header with which libcurl would first wait for the
            // server's go-ahead before sending a large body.
            headers = curl_slist_append(headers, "Expect:");
        } else {
            // The body is not copied by libcurl, and its size is given separately so that a NUL
            // inside does not end it.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.c_str());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    // Set after the last append, so that the list is complete; it may be freed only once the
    // handle is done with it.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    HopGuard guard{c, &r, std::nullopt};
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, on_prereq);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &guard);
    Watch watch;
    watch.request = &r;
    // The progress callback is not called unless this is switched off, and then neither the bounds
    // nor the stop flag would take effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    curl_slist_free_all(headers);
    // The specific causes are tested before the general code, which would hide them. The status is
    // kept here so that an oversized error page is still reported by its number.
    if (sink.too_large) {
        out.status = status;
        out.body_error = "the reply is larger than 10 MiB";
        return;
    }
    if (guard.refused) {
        out.transport_error = *guard.refused;
        return;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && watch.ended) {
        out.transport_error = *watch.ended;
        return;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && r.stop && r.stop->load()) {
        out.transport_error = "the request was stopped";
        return;
    }
    if (rc != CURLE_OK) {
        // libcurl may leave the buffer empty, in which case the general text for the code is used.
        out.transport_error = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
        return;
    }
    // Reached only on success, so a partly received body is never handed back.
    out.status = status;
    out.body = std::move(sink.body);
}

}  // namespace
}  // namespace tovu::daw::cloud

// The names the module exports.
extern "C" void tovu_http_prepare() { tovu::daw::cloud::curl_global(); }

// C linkage keeps the name as the program looks it up. Both pointers must be valid, and since C++
// objects cross this border, program and module must be built with the same definitions of them.
extern "C" void tovu_http_transfer(const tovu::daw::cloud::HttpRequest* request,
                                   tovu::daw::cloud::HttpOutcome* out) {
    tovu::daw::cloud::transfer(*request, *out);
}
