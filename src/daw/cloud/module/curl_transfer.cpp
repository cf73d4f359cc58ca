// The libcurl transfer behind http_perform (cloud/http_client.cpp), built
// into the HTTP module only: the address was checked before it gets here.
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "daw/cloud/http_client.h"
#include "text/ascii_case.h"

namespace tovu::daw::cloud {

namespace {

void curl_global() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string body;
    bool too_large = false;
};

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
    CURL* handle = nullptr;
    const HttpRequest* request = nullptr;
    std::optional<std::string> refused;
};

int on_prereq(void* user, char*, char*, int, int) {
    auto* g = static_cast<HopGuard*>(user);
    if (!g->request->check_address) return CURL_PREREQFUNC_OK;
    char* url = nullptr;
    if (curl_easy_getinfo(g->handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) {
        g->refused = "the redirect address could not be read";
        return CURL_PREREQFUNC_ABORT;
    }
    if (std::optional<std::string> bad = g->request->check_address(url)) {
        g->refused = "redirected to " + std::string(url) + ": " + *bad;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop && stop->load() ? 1 : 0;
}

void transfer(const HttpRequest& r, HttpOutcome& out) {
    curl_global();
    CURL* c = curl_easy_init();
    if (!c) {
        out.transport_error = "the HTTP client could not start";
        return;
    }
    bool loopback_http = text::ascii_lower(r.url.substr(0, 7)) == "http://";
    Sink sink;
    curl_slist* headers = nullptr;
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
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, r.connect_timeout_s);
    // Read time-out: a transfer that moves no byte for this long ends.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, r.read_timeout_s);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "TovuDesk");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (r.bearer) {
        // Through the client's own bearer support, which is not passed on
        // to another host after a redirect.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, r.bearer->c_str());
    }
    if (r.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        if (r.stream) {
            curl_easy_setopt(c, CURLOPT_READFUNCTION, on_read);
            curl_easy_setopt(c, CURLOPT_READDATA, &*r.stream);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.stream->length));
            headers = curl_slist_append(headers, "Expect:");
        } else {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.c_str());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    HopGuard guard{c, &r, std::nullopt};
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, on_prereq);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &guard);
    if (r.stop) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, r.stop);
    }
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    curl_slist_free_all(headers);
    if (sink.too_large) {
        out.status = status;
        out.body_error = "the reply is larger than 10 MiB";
        return;
    }
    if (guard.refused) {
        out.transport_error = *guard.refused;
        return;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && r.stop && r.stop->load()) {
        out.transport_error = "the request was stopped";
        return;
    }
    if (rc != CURLE_OK) {
        out.transport_error = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
        return;
    }
    out.status = status;
    out.body = std::move(sink.body);
}

}  // namespace
}  // namespace tovu::daw::cloud

// The names the module exports.
extern "C" void tovu_http_prepare() { tovu::daw::cloud::curl_global(); }

extern "C" void tovu_http_transfer(const tovu::daw::cloud::HttpRequest* request,
                                   tovu::daw::cloud::HttpOutcome* out) {
    tovu::daw::cloud::transfer(*request, *out);
}
