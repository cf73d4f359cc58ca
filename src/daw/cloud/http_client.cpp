/*
 * Checks a request, hands it to a libcurl module loaded on first use, and turns the outcome into
 * reply or error text. http_perform refuses a bad address or header before the module is opened,
 * then passes on a copy that carries the address rule, the current bounds and a stop flag.
 * Requests share the module, which is loaded once, the bounds, which sit behind a mutex, and an
 * atomic stop flag. The other functions build site addresses and form bodies.
 */
#include "daw/cloud/http_client.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/loadable_module.h"

#include "json/error.h"
#include "json/value.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace tovu::daw::cloud {

namespace {

// The host part of an absolute URL, without brackets, user info or port.
std::optional<std::string> url_host(std::string_view url, std::string_view scheme_sep_end) {
    std::string_view rest = url.substr(scheme_sep_end.size());
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.empty()) return std::nullopt;
    // An IPv6 address holds colons of its own, so it is cut at the bracket: "[::1]:80" gives
    // "::1".
    if (authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(authority.substr(1, close - 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

bool is_loopback_host(const std::string& host) {
    std::string h = text::ascii_lower(host);
    if (h == "localhost" || h == "::1") return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t i = 0;
    while (i <= h.size()) {
        std::size_t j = h.find('.', i);
        if (j == std::string::npos) j = h.size();
        std::string_view part(h.data() + i, j - i);
        // The length and digit tests come before stoi, which would otherwise throw on text that is
        // no number or is too large.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        i = j + 1;
    }
    // Short forms such as "127.1" are refused, as are names such as "127.example.com", which fail
    // the digit test.
    return parts == 4;
}

// The transfer itself runs in the HTTP module (libcurl with its TLS,
// Kerberos and LDAP libraries), opened on the first request: loading those
// libraries cost every process tens of milliseconds at start-up.
using Transfer = void (*)(const HttpRequest*, HttpOutcome*);
using Prepare = void (*)();

struct HttpModule {
    Transfer transfer = nullptr;
    Prepare prepare = nullptr;
    std::string error;
};

// Never destroyed: a request may still be running while the process ends.
const HttpModule& http_module() {
    static HttpModule* m = new HttpModule();
    static std::once_flag once;
    // Concurrent first callers wait here for a single load. A failed load is not tried again: its
    // error text stays in the module record and is reported by each later request.
    std::call_once(once, [] {
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_HTTP_MODULE_BUILD_FOLDER};
        void* f = platform::open_module_symbol(TOVU_HTTP_MODULE_FILE, places, "tovu_http_transfer", m->error);
        m->transfer = reinterpret_cast<Transfer>(f);
        if (m->transfer) {
            // The prepare function is optional. Its error is dropped, and http_prepare then does
            // nothing.
            std::string unused;
            m->prepare = reinterpret_cast<Prepare>(
                platform::open_module_symbol(TOVU_HTTP_MODULE_FILE, places, "tovu_http_prepare", unused));
        }
    });
    return *m;
}

// Nothing sets this back to false, so requests started after http_stop_all that use it are stopped
// as well.
std::atomic<bool> g_stop_all{false};

// Guards g_bounds, whose several fields must be read and replaced as one set.
std::mutex g_bounds_lock;
HttpBounds g_bounds;

void http_transfer(const HttpRequest& r, HttpOutcome& out) {
    const HttpModule& m = http_module();
    if (!m.transfer) {
        out.transport_error = "the HTTP client could not start: " + m.error;
        return;
    }
    m.transfer(&r, &out);
}

}  // namespace

std::optional<std::string> check_site_address(std::string_view url) {
    std::string lower = text::ascii_lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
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

// Works on unsigned bytes, so that the shift gives an index from 0 to 15 for bytes above 127 too.
// "a b&" becomes "a+b%26", and a two-byte UTF-8 character becomes two %XX groups.
std::string form_encode_value(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::vector<std::string> form_pair_texts(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> out;
    for (const auto& [name, value] : pairs) out.push_back(form_encode_value(name) + "=" + form_encode_value(value));
    return out;
}

std::string form_encode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const std::string& piece : form_pair_texts(pairs)) {
        // A piece holds at least its "=", so the output is empty only before the first one.
        if (!out.empty()) out.push_back('&');
        out += piece;
    }
    return out;
}

HttpOutcome http_perform(const HttpRequest& r) {
    HttpOutcome out;
    if (std::optional<std::string> bad = check_site_address(r.url)) {
        out.transport_error = *bad;
        return out;
    }
    // A token comes back from the site; a line break in it would add
    // headers of the site's choosing to the next request.
    auto breaks_line = [](std::string_view v) { return v.find_first_of(std::string_view("\r\n\0", 3)) != v.npos; };
    // The set of characters above is given with its length, 3, since it would otherwise end before
    // the NUL.
    bool bad_header = r.bearer && breaks_line(*r.bearer);
    for (const auto& [name, value] : r.headers) bad_header = bad_header || breaks_line(name) || breaks_line(value);
    if (bad_header) {
        out.transport_error = "a request header holds a line break or NUL";
        return out;
    }
    // The caller's request is const, so the additions go into a copy. The bounds are copied too,
    // and a later http_set_bounds does not touch a running transfer.
    HttpRequest checked = r;
    checked.check_address = &check_site_address;
    checked.bounds = http_bounds();
    if (!checked.stop) checked.stop = &g_stop_all;
    http_transfer(checked, out);
    return out;
}

HttpBounds http_bounds() {
    std::lock_guard<std::mutex> g(g_bounds_lock);
    return g_bounds;
}

void http_set_bounds(const HttpBounds& bounds) {
    std::lock_guard<std::mutex> g(g_bounds_lock);
    g_bounds = bounds;
}

// A module that could not be loaded is passed over here; the next request reports why.
void http_prepare() {
    const HttpModule& m = http_module();
    if (m.prepare) m.prepare();
}

void http_stop_all() { g_stop_all.store(true); }

// The cases are tested in order: no exchange, an error status, an unusable body, then text that is
// not UTF-8. An error status thus wins over a body problem.
std::variant<std::string, std::string> cloud_http_call(const HttpOutcome& o) {
    using R = std::variant<std::string, std::string>;
    if (o.transport_error) return R(std::in_place_index<1>, "could not reach the site: " + *o.transport_error);
    if (o.status >= 400) {
        // Lossy decoding lets an error page in another encoding still supply a message.
        std::string body = o.body_error ? std::string() : text::utf8_lossy(o.body);
        std::string message;
        bool from_json = false;
        try {
            json::Value v = json::parse(body);
            // Status 401 with {"error":"bad token"} gives "401: bad token". A body that is no
            // object, or whose "error" is no string, falls back to its opening characters.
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
            // Steps by whole UTF-8 sequences so that the cut does not split a character.
            while (i < body.size() && chars < 200) {
                i += text::utf8_seq_len(static_cast<unsigned char>(body[i]));
                ++chars;
            }
            message = body.substr(0, std::min(i, body.size()));
        }
        return R(std::in_place_index<1>, std::to_string(o.status) + ": " + message);
    }
    if (o.body_error) return R(std::in_place_index<1>, *o.body_error);
    // A successful reply is handed on unchanged, so invalid bytes are refused here rather than
    // replaced.
    if (!text::utf8_valid(o.body)) return R(std::in_place_index<1>, std::string("the reply is not UTF-8 text"));
    return R(std::in_place_index<0>, o.body);
}

}  // namespace tovu::daw::cloud
