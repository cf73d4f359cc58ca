#include "lang/keywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tovu::lang {

namespace {

struct Form {
    std::string_view text;
    TokenKind kind;
    bool value;  // payload of the Bool forms
};

constexpr Form kForms[] = {
#define TOVU_KEYWORD_FORM(text, kind, value) {text, TokenKind::kind, value},
#include "lang/keyword_forms.inc"
#undef TOVU_KEYWORD_FORM
};

constexpr std::size_t kFormCount = std::size(kForms);
constexpr std::size_t kMinLen = 2;
constexpr std::size_t kMaxFormLen = 33;

// Every identifier goes through the lookup, so the forms are indexed by byte
// length and, within one length, sorted by their first eight bytes packed
// into an integer: a lookup is a length check, a short binary search over
// integers and at most a few tail comparisons.
struct Entry {
    std::uint64_t head;
    std::uint16_t form;
};

constexpr std::uint64_t pack_head(const char* p, std::size_t n) {
    std::uint64_t h = 0;
    std::size_t m = n < 8 ? n : 8;
    for (std::size_t i = 0; i < m; ++i)
        h |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return h;
}

inline std::uint64_t load_head(const char* p, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 8) {
            std::uint64_t h;
            std::memcpy(&h, p, 8);
            return h;
        }
    }
    return pack_head(p, n);
}

struct Index {
    std::array<Entry, kFormCount> entries{};
    std::array<std::uint16_t, kMaxFormLen + 2> bucket{};  // entries of length n: [bucket[n], bucket[n+1])
};

constexpr Index build_index() {
    Index ix;
    for (std::size_t i = 0; i < kFormCount; ++i)
        ix.entries[i] = Entry{pack_head(kForms[i].text.data(), kForms[i].text.size()),
                              static_cast<std::uint16_t>(i)};
    std::sort(ix.entries.begin(), ix.entries.end(), [](const Entry& a, const Entry& b) {
        const auto& fa = kForms[a.form].text;
        const auto& fb = kForms[b.form].text;
        if (fa.size() != fb.size()) return fa.size() < fb.size();
        if (a.head != b.head) return a.head < b.head;
        return fa < fb;
    });
    std::size_t e = 0;
    for (std::size_t n = 0; n <= kMaxFormLen + 1; ++n) {
        ix.bucket[n] = static_cast<std::uint16_t>(e);
        while (e < kFormCount && kForms[ix.entries[e].form].text.size() == n) ++e;
    }
    return ix;
}

constexpr Index kIndex = build_index();

constexpr bool forms_are_sound() {
    for (std::size_t i = 0; i < kFormCount; ++i) {
        auto n = kForms[i].text.size();
        if (n < kMinLen || n > kMaxFormLen) return false;
    }
    if (kIndex.bucket[kMaxFormLen + 1] != kFormCount) return false;
    for (std::size_t i = 1; i < kFormCount; ++i)
        if (kForms[kIndex.entries[i].form].text == kForms[kIndex.entries[i - 1].form].text)
            return false;
    return true;
}

static_assert(kFormCount == 544, "the keyword table holds 544 forms");
static_assert(forms_are_sound(), "keyword forms must be 2..33 bytes and distinct");

const Form* find_form(std::string_view word) {
    const std::size_t n = word.size();
    if (n < kMinLen || n > kMaxFormLen) return nullptr;
    const Entry* lo = kIndex.entries.data() + kIndex.bucket[n];
    const Entry* hi = kIndex.entries.data() + kIndex.bucket[n + 1];
    const std::uint64_t head = load_head(word.data(), n);
    while (lo < hi) {
        const Entry* mid = lo + (hi - lo) / 2;
        if (mid->head < head) lo = mid + 1;
        else hi = mid;
    }
    const Entry* end = kIndex.entries.data() + kIndex.bucket[n + 1];
    for (; lo < end && lo->head == head; ++lo) {
        const Form& f = kForms[lo->form];
        if (n <= 8 || std::memcmp(f.text.data() + 8, word.data() + 8, n - 8) == 0) return &f;
    }
    return nullptr;
}

}  // namespace

Token keyword_kind(std::string_view word) {
    Token t;
    keyword_kind_into(word, t);
    return t;
}

void keyword_kind_into(std::string_view word, Token& out) {
    out.ch = 0;
    out.flag = false;
    if (const Form* f = find_form(word)) {
        out.kind = f->kind;
        out.text.clear();
        if (f->kind == TokenKind::Bool) out.flag = f->value;
        return;
    }
    out.kind = TokenKind::Ident;
    // clear and append: the plain copy into the reused buffer (assign takes
    // the general path for overlapping texts).
    out.text.clear();
    out.text.append(word.data(), word.size());
}

}  // namespace tovu::lang
