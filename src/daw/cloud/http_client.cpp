#include "daw/cloud/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "json/error.h"
#include "json/value.h"
#include "text/utf8.h"

namespace tovu::daw::cloud {

namespace {

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// The host part of an absolute URL, without brackets, user info or port.
std::optional<std::string> url_host(std::string_view url, std::string_view scheme_sep_end) {
    std::string_view rest = url.substr(scheme_sep_end.size());
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.empty()) return std::nullopt;
    if (authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(authority.substr(1, close - 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

bool is_loopback_host(const std::string& host) {
    std::string h = lower_ascii(host);
    if (h == "localhost" || h == "::1") return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t i = 0;
    while (i <= h.size()) {
        std::size_t j = h.find('.', i);
        if (j == std::string::npos) j = h.size();
        std::string_view part(h.data() + i, j - i);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        i = j + 1;
    }
    return parts == 4;
}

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

}  // namespace

std::optional<std::string> check_site_address(std::string_view url) {
    std::string lower = lower_ascii(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    if (lower.rfind("https://", 0) == 0) {
        if (!url_host(url, "https://")) return "the site address has no host";
        return std::nullopt;
    }
    if (lower.rfind("http://", 0) == 0) {
        std::optional<std::string> host = url_host(url, "http://");
        if (host && is_loopback_host(*host)) return std::nullopt;
        return "the site address must use https";
    }
    return "the site address must begin with https://";
}

std::string site_url(std::string_view site, std::string_view path) {
    while (!site.empty() && site.back() == '/') site.remove_suffix(1);
    return std::string(site) + std::string(path);
}

std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    static const char* hex = "0123456789ABCDEF";
    auto enc = [](std::string& out, std::string_view s) {
        for (unsigned char c : s) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                out.push_back(static_cast<char>(c));
            } else if (c == ' ') {
                out.push_back('+');
            } else {
                out.push_back('%');
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            }
        }
    };
    std::string out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i) out.push_back('&');
        enc(out, pairs[i].first);
        out.push_back('=');
        enc(out, pairs[i].second);
    }
    return out;
}

HttpOutcome http_perform(const HttpRequest& r) {
    HttpOutcome out;
    if (std::optional<std::string> bad = check_site_address(r.url)) {
        out.transport_error = *bad;
        return out;
    }
    curl_global();
    CURL* c = curl_easy_init();
    if (!c) {
        out.transport_error = "the HTTP client could not start";
        return out;
    }
    bool loopback_http = lower_ascii(r.url.substr(0, 7)) == "http://";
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
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    curl_slist_free_all(headers);
    if (sink.too_large) {
        out.status = status;
        out.body_error = "the reply is larger than 10 MiB";
        return out;
    }
    if (rc != CURLE_OK) {
        out.transport_error = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
        return out;
    }
    out.status = status;
    out.body = std::move(sink.body);
    return out;
}

std::variant<std::string, std::string> cloud_http_call(const HttpOutcome& o) {
    using R = std::variant<std::string, std::string>;
    if (o.transport_error) return R(std::in_place_index<1>, "could not reach the site: " + *o.transport_error);
    if (o.status >= 400) {
        std::string body = o.body_error ? std::string() : text::utf8_lossy(o.body);
        std::string message;
        bool from_json = false;
        try {
            json::Value v = json::parse(body);
            if (v.is_object())
                if (const json::Value* e = v.find("error"); e && e->is_string()) {
                    message = e->as_string();
                    from_json = true;
                }
        } catch (const json::ParseError&) {
        }
        if (!from_json) {
            // The first 200 characters.
            std::size_t i = 0, chars = 0;
            while (i < body.size() && chars < 200) {
                i += text::utf8_seq_len(static_cast<unsigned char>(body[i]));
                ++chars;
            }
            message = body.substr(0, std::min(i, body.size()));
        }
        return R(std::in_place_index<1>, std::to_string(o.status) + ": " + message);
    }
    if (o.body_error) return R(std::in_place_index<1>, *o.body_error);
    if (!text::utf8_valid(o.body)) return R(std::in_place_index<1>, std::string("the reply is not UTF-8 text"));
    return R(std::in_place_index<0>, o.body);
}

}  // namespace tovu::daw::cloud
