#include "builtins/core/format_text.h"

#include <cstring>
#include <string_view>

#include "platform/page_fill.h"
#include "runtime/display.h"
#include "runtime/text_util.h"

namespace tovu::runtime {

namespace {

// Counts above this are clamped: longer fixed-point texts are never useful
// and would only cost memory.
constexpr unsigned kMaxDecimals = 65535;

// Decimal count of a ":." format specifier (the part after ":.").
unsigned decimals_of(std::string_view spec) {
    while (!spec.empty() && spec.back() == 'f') spec.remove_suffix(1);
    if (!spec.empty() && spec.front() == '+') spec.remove_prefix(1);
    if (spec.empty()) return 2;
    unsigned long long n = 0;
    for (char c : spec) {
        if (c < '0' || c > '9') return 2;
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > kMaxDecimals) n = kMaxDecimals + 1;  // keeps the loop from overflowing
    }
    return n > kMaxDecimals ? kMaxDecimals : static_cast<unsigned>(n);
}

// The formatter over `n` values, `at(i)` giving value i.
template <class At>
std::string format_values(std::size_t n, const At& at) {
    if (n == 0) return {};
    if (!at(0).is_str()) return value_to_string(at(0));
    const std::string_view t = at(0).as_str();
    std::size_t next = 1;
    std::string out;
    out.reserve(t.size() + 16 * (n - 1));
    auto put = [&](const Value& v) { value_display(v, out); };

    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t brace = t.find('{', i);
        if (brace == std::string_view::npos) {
            out.append(t.substr(i));
            break;
        }
        out.append(t.substr(i, brace - i));
        i = brace + 1;
        if (i >= t.size()) {  // "{" ends the template
            if (next < n) put(at(next++));
            break;
        }
        if (t[i] == '}') {
            ++i;
            if (next < n) put(at(next++));
            continue;
        }
        std::size_t close = t.find('}', i);
        std::string_view spec = t.substr(i, close == std::string_view::npos ? std::string_view::npos : close - i);
        i = close == std::string_view::npos ? t.size() : close + 1;
        if (next >= n) continue;
        const Value& v = at(next++);
        if (spec.size() >= 2 && spec[0] == ':' && spec[1] == '.' && v.is_number())
            format_fixed_into(v.as_number(), decimals_of(spec.substr(2)), out);
        else
            put(v);
    }
    return out;
}

}  // namespace

std::string format_text(const std::vector<Value>& args) {
    return format_values(args.size(), [&args](std::size_t i) -> const Value& { return args[i]; });
}

std::string format_text(const Value* const* args, std::size_t n) {
    return format_values(n, [args](std::size_t i) -> const Value& { return *args[i]; });
}

std::string join_display(const std::vector<Value>& items, std::string_view sep) {
    std::string out;
    if (items.empty()) return out;
    // A list of texts only, what is joined most, is measured first and its
    // texts copied into their places; any other item is shown as it is.
    std::size_t size = sep.size() * (items.size() - 1);
    for (const Value& v : items) {
        if (!v.is_str()) {
            bool first = true;
            for (const Value& item : items) {
                if (!first) out += sep;
                first = false;
                value_display(item, out);
            }
            return out;
        }
        size += v.as_str().size();
    }
    // Written end to end: the fresh storage's pages are asked for at once.
    out.reserve(size);
    platform::fill_pages(out.data(), size);
    out.resize(size);
    char* p = out.data();
    const Value* item = items.data();
    const Value* const last = item + items.size() - 1;
    for (;; ++item) {
        const std::string& t = item->as_str();
        std::memcpy(p, t.data(), t.size());
        p += t.size();
        if (item == last) break;
        // An empty separator may have no bytes at all to copy from.
        if (sep.size() == 1) {
            *p++ = sep[0];
        } else if (!sep.empty()) {
            std::memcpy(p, sep.data(), sep.size());
            p += sep.size();
        }
    }
    return out;
}

}  // namespace tovu::runtime
