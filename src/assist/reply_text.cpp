#include "assist/reply_text.h"

#include "assist/word_match.h"
#include "json/error.h"

namespace tovu::assist {

namespace {

constexpr std::string_view kOpen = "<think>";
constexpr std::string_view kClose = "</think>";

// Bytes of `tok` that stand at the end of `out` when the rest of `tok`
// begins `rest` (the token straddles the join), largest first; 0 when none.
std::size_t straddle(const std::string& out, std::string_view rest, std::string_view tok) {
    const std::size_t most = std::min(out.size(), tok.size() - 1);
    for (std::size_t k = most; k >= 1; --k) {
        if (std::string_view(out).substr(out.size() - k) == tok.substr(0, k) && rest.substr(0, tok.size() - k) == tok.substr(k))
            return k;
    }
    return 0;
}

}  // namespace

std::string remove_think_blocks(std::string_view t) {
    // The text at every moment is `out` followed by t[p..]. `out` never holds
    // a whole tag (it is always text before the first "<think>"), so a tag
    // starts either inside t[p..] or across the join.
    std::string out;
    std::size_t p = 0;
    std::size_t open_at = t.find(kOpen);
    std::size_t close_at = t.find(kClose);
    constexpr long long kNone = -(1LL << 62);
    for (;;) {
        if (open_at != std::string_view::npos && open_at < p) open_at = t.find(kOpen, p);
        if (close_at != std::string_view::npos && close_at < p) close_at = t.find(kClose, p);
        const std::string_view rest = t.substr(p);
        // Positions relative to p; negative ones lie in out's tail.
        long long o = kNone, c = kNone;
        if (std::size_t k = straddle(out, rest, kOpen)) o = -static_cast<long long>(k);
        else if (open_at != std::string_view::npos) o = static_cast<long long>(open_at - p);
        if (std::size_t k = straddle(out, rest, kClose)) c = -static_cast<long long>(k);
        else if (close_at != std::string_view::npos) c = static_cast<long long>(close_at - p);
        if (o == kNone || c == kNone || c < o) break;
        if (o < 0) out.resize(out.size() - static_cast<std::size_t>(-o));
        else out.append(rest.substr(0, static_cast<std::size_t>(o)));
        p = static_cast<std::size_t>(static_cast<long long>(p) + c + static_cast<long long>(kClose.size()));
    }
    out.append(t.substr(p));
    return out;
}

std::optional<json::Value> read_reply_json(std::string_view text) {
    const std::string_view body = trim(text);
    try {
        return json::parse(body, kReplyDepth);
    } catch (const json::ParseError&) {
        return std::nullopt;
    }
}

std::optional<std::string_view> bracketed(std::string_view text, char open, char close) {
    const std::size_t a = text.find(open);
    const std::size_t b = text.rfind(close);
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return std::nullopt;
    return text.substr(a, b - a + 1);
}

}  // namespace tovu::assist
