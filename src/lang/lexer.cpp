/*
 * Turns source text into tokens in one forward pass over the bytes. next_into skips blanks and
 * comments, looks at the first byte of what follows and picks the string, number, identifier or
 * operator reader, which fills the caller's token and moves pos_ past what it read. ASCII is
 * settled by a byte table, while bytes from 0x80 up are decoded and checked with ICU and a table
 * of combining marks. Words go on to the keyword lookup, which decides between keyword and
 * identifier. tokenize runs this loop over a whole text and adds the closing Eof token, which
 * next_into itself does not produce.
 */
#include "lang/lexer.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "lang/keywords.h"
#include "lang/utf8.h"

namespace tovu::lang {

namespace {

// Byte classes of the ASCII range; bytes >= 0x80 have no class and take the
// Unicode path.
enum : std::uint8_t {
    kSpace = 1,       // tab, line feed, form feed, carriage return, blank
    kDigit = 2,       // 0-9
    kIdentStart = 4,  // A-Z a-z _
    kIdentCont = 8,   // A-Z a-z _ 0-9
};

// Runs at compile time. A byte may carry several bits: a letter gets 4 | 8 = 12 and a digit 2 | 8
// = 10, so a digit can continue a word but not begin one. Entries from 0x80 up stay 0 and fail
// each class test.
constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned char c : {'\t', '\n', '\f', '\r', ' '}) t[c] |= kSpace;
    for (int c = '0'; c <= '9'; ++c) t[c] |= kDigit | kIdentCont;
    for (int c = 'a'; c <= 'z'; ++c) t[c] |= kIdentStart | kIdentCont;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kIdentStart | kIdentCont;
    t['_'] |= kIdentStart | kIdentCont;
    return t;
}

constexpr std::array<std::uint8_t, 256> kClass = make_classes();

inline bool has_class(unsigned char b, std::uint8_t cls) { return (kClass[b] & cls) != 0; }

// Combining marks that may stand inside words even where they lack the
// Alphabetic property: Thai tone marks, Devanagari signs and virama, Arabic
// and Hebrew points, the kana voicing marks and a few more. Sorted ranges.
struct Range {
    char32_t lo, hi;
};
constexpr Range kWordMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x0730, 0x074A},
    {0x0816, 0x082D}, {0x0900, 0x0903}, {0x093A, 0x094F}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09C4},
    {0x09C7, 0x09C8}, {0x09CB, 0x09CD}, {0x0A01, 0x0A03}, {0x0A3C, 0x0A3C},
    {0x0A3E, 0x0A42}, {0x0B01, 0x0B03}, {0x0B3C, 0x0B4D}, {0x0C00, 0x0C03},
    {0x0C3E, 0x0C56}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D4D}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},
    {0x0EC8, 0x0ECD}, {0x3099, 0x309A}, {0xFE20, 0xFE2F},
};

// The binary search in is_word_mark needs ascending ranges that do not overlap. An entry put in
// the wrong place stops the build here instead of making some marks unfindable.
constexpr bool ranges_sorted() {
    for (std::size_t i = 0; i < std::size(kWordMarks); ++i) {
        if (kWordMarks[i].lo > kWordMarks[i].hi) return false;
        if (i > 0 && kWordMarks[i - 1].hi >= kWordMarks[i].lo) return false;
    }
    return true;
}
static_assert(ranges_sorted());

// Finds the first range whose upper end is not below c; c is a mark only if that range also starts
// at or before it. For 0x0E32 the search lands on 0x0E34..0x0E3A, which starts later, so the
// answer is false; 0x0E35 lands on the same range and is true.
bool is_word_mark(char32_t c) {
    // These bounds are the lowest and highest values in kWordMarks, so a range added outside them
    // needs this line widened as well.
    if (c < 0x0300 || c > 0xFE2F) return false;
    std::size_t lo = 0, hi = std::size(kWordMarks);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kWordMarks[mid].hi < c) lo = mid + 1;
        else hi = mid;
    }
    return lo < std::size(kWordMarks) && kWordMarks[lo].lo <= c;
}

// Non-ASCII characters only; ASCII is decided by the byte classes.
bool unicode_ident_start(char32_t c) {
    return u_isUAlphabetic(static_cast<UChar32>(c)) || is_word_mark(c);
}

// Number characters continue a word but do not begin one, as with ASCII digits: a superscript two
// after x belongs to the word, while one at the start of a token ends up as an Error token.
bool unicode_ident_continue(char32_t c) {
    if (unicode_ident_start(c)) return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// A token without payload, written over whatever `out` held.
void set_simple(Token& out, TokenKind k) {
    out.kind = k;
    out.text.clear();
    out.ch = 0;
    out.flag = false;
}

// Leaves out.text as it was, so the caller has to clear it; otherwise the previous token's text
// would remain in the reused object.
void set_text_kind(Token& out, TokenKind k) {
    out.kind = k;
    out.ch = 0;
    out.flag = false;
}

}  // namespace

// Needs i to be inside the text. len is at least 1 even for malformed input, which is what keeps
// loops that add it to an offset moving forward.
char32_t Lexer::decode_at(std::size_t i, std::size_t& len) const {
    auto b = static_cast<unsigned char>(src_[i]);
    if (b < 0x80) {
        len = 1;
        return b;
    }
    len = utf8_valid_len(src_, i);
    if (len == 0) {
        len = 1;
        return kReplacement;
    }
    // utf8_decode moves the offset it is given, so it gets a copy; the length is already known
    // from the check above.
    std::size_t j = i;
    return utf8_decode(src_, j);
}

std::optional<char32_t> Lexer::cursor_bump() {
    if (pos_ >= src_.size()) return std::nullopt;
    std::size_t len;
    char32_t c = decode_at(pos_, len);
    pos_ += len;
    return c;
}

std::optional<char32_t> Lexer::cursor_current() const {
    if (pos_ >= src_.size()) return std::nullopt;
    std::size_t len;
    return decode_at(pos_, len);
}

std::optional<char32_t> Lexer::cursor_peek() const {
    if (pos_ >= src_.size()) return std::nullopt;
    std::size_t len;
    decode_at(pos_, len);
    if (pos_ + len >= src_.size()) return std::nullopt;
    std::size_t next_len;
    return decode_at(pos_ + len, next_len);
}

void Lexer::skip_trivia() {
    const std::size_t n = src_.size();
    while (pos_ < n) {
        auto b = static_cast<unsigned char>(src_[pos_]);
        if (has_class(b, kSpace)) {
            ++pos_;
            continue;
        }
        // A lone slash is not trivia and stays for lex_operator to read as Slash. The bounds test
        // comes first so that a slash as the last byte does not read past the end.
        bool comment = b == '#' || (b == '/' && pos_ + 1 < n && src_[pos_ + 1] == '/');
        if (!comment) return;
        const void* nl = std::memchr(src_.data() + pos_, '\n', n - pos_);
        // Stops on the line feed, not after it; the next round skips it as a blank. A comment on
        // the last line without a line feed runs to the end of the text.
        pos_ = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - src_.data()) : n;
    }
}

// Plain bytes are copied in runs: [chunk, i) is what has been read but not yet appended, so each
// branch that writes something itself must first flush that run and then set chunk anew. For
// ab\ncd the run ab is appended at the backslash, then a line feed, and cd after the loop. A real
// line feed inside the quotes is ordinary content.
void Lexer::lex_string(Token& out) {
    const std::size_t n = src_.size();
    set_text_kind(out, TokenKind::String);
    std::string& value = out.text;
    value.clear();
    std::size_t i = pos_ + 1;  // past the opening quote
    std::size_t chunk = i;     // start of the bytes not yet copied
    bool closed = false;
    while (i < n) {
        auto b = static_cast<unsigned char>(src_[i]);
        if (b == '"') {
            closed = true;
            break;
        }
        if (b == '\\') {
            value.append(src_, chunk, i - chunk);
            if (i + 1 >= n) {  // a trailing backslash ends the string
                i = n;
                chunk = n;
                break;
            }
            char e = src_[i + 1];
            char out;
            switch (e) {
                case '"': out = '"'; break;
                case '0': out = '\0'; break;
                case '\\': out = '\\'; break;
                case 'n': out = '\n'; break;
                case 'r': out = '\r'; break;
                case 't': out = '\t'; break;
                default:
                    // Unknown escape: the backslash stays and the next
                    // character is read as an ordinary one.
                    value += '\\';
                    // Steps over the backslash alone, so the character after it still passes
                    // through the UTF-8 check below if it is not ASCII.
                    ++i;
                    chunk = i;
                    continue;
            }
            value += out;
            i += 2;
            chunk = i;
            continue;
        }
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = utf8_valid_len(src_, i);
        if (len != 0) {
            i += len;
            continue;
        }
        // A malformed byte is replaced by U+FFFD and skipped singly, so valid text right after it
        // is kept.
        value.append(src_, chunk, i - chunk);
        utf8_append(value, kReplacement);
        ++i;
        chunk = i;
    }
    value.append(src_, chunk, i - chunk);
    // Without a closing quote the string takes the rest of the text and is still an ordinary
    // String token.
    pos_ = closed ? i + 1 : n;
}

void Lexer::lex_number(Token& out) {
    const std::size_t n = src_.size();
    const std::size_t start = pos_;
    while (pos_ < n && has_class(static_cast<unsigned char>(src_[pos_]), kDigit)) ++pos_;
    // The dot belongs to the number only if a digit follows. So 3.14 is one token, 1..5 is 1,
    // DotDot and 5, and 1.2.3 is 1.2, Dot and 3. A sign is not read here; it is a token of its
    // own.
    if (pos_ + 1 < n && src_[pos_] == '.' &&
        has_class(static_cast<unsigned char>(src_[pos_ + 1]), kDigit)) {
        pos_ += 2;
        while (pos_ < n && has_class(static_cast<unsigned char>(src_[pos_]), kDigit)) ++pos_;
    }
    set_text_kind(out, TokenKind::Number);
    out.text.clear();
    out.text.append(src_.data() + start, pos_ - start);
}

// The caller has already accepted the first character and passes its byte length, since a
// character that may start a word is not always one byte long.
void Lexer::lex_identifier(std::size_t first_len, Token& out) {
    const std::size_t n = src_.size();
    const std::size_t start = pos_;
    std::size_t i = pos_ + first_len;
    while (i < n) {
        auto b = static_cast<unsigned char>(src_[i]);
        if (b < 0x80) {
            if (!has_class(b, kIdentCont)) break;
            ++i;
            continue;
        }
        std::size_t len;
        char32_t c = decode_at(i, len);
        // A malformed byte decodes to U+FFFD, which is no letter, mark or number, so it ends the
        // word too.
        if (!unicode_ident_continue(c)) break;
        i += len;
    }
    pos_ = i;
    keyword_kind_into(src_.substr(start, i - start), out);
}

// Tries two characters before one, so that <= does not split into Lt and Eq. Only pairs listed
// here are joined: >> stays two Gt tokens, which lets nested type brackets close one at a time.
void Lexer::lex_operator(Token& out) {
    const std::size_t n = src_.size();
    const char c = src_[pos_];
    if (pos_ + 1 < n) {
        const char d = src_[pos_ + 1];
        // Eof stands for no match, as no operator has that kind.
        TokenKind two = TokenKind::Eof;
        switch (c) {
            case '.': if (d == '.') two = TokenKind::DotDot; break;
            case ':': if (d == ':') two = TokenKind::ColonColon; break;
            case '=':
                if (d == '=') two = TokenKind::EqEq;
                else if (d == '>') two = TokenKind::FatArrow;
                break;
            case '!': if (d == '=') two = TokenKind::Ne; break;
            case '<': if (d == '=') two = TokenKind::Le; break;
            case '>': if (d == '=') two = TokenKind::Ge; break;
            case '-': if (d == '>') two = TokenKind::Arrow; break;
            case '&': if (d == '&') two = TokenKind::And; break;
            case '|': if (d == '|') two = TokenKind::Or; break;
            default: break;
        }
        if (two != TokenKind::Eof) {
            pos_ += 2;
            set_simple(out, two);
            return;
        }
    }
    TokenKind one;
    switch (c) {
        case '+': one = TokenKind::Plus; break;
        case '-': one = TokenKind::Minus; break;
        case '*': one = TokenKind::Star; break;
        case '/': one = TokenKind::Slash; break;
        case '%': one = TokenKind::Percent; break;
        case '!': one = TokenKind::Not; break;
        case '&': one = TokenKind::Ampersand; break;
        // A single bar gives the same kind as the double one, unlike &, which has its own kind
        // when single.
        case '|': one = TokenKind::Or; break;
        case '(': one = TokenKind::LParen; break;
        case ')': one = TokenKind::RParen; break;
        case '{': one = TokenKind::LBrace; break;
        case '}': one = TokenKind::RBrace; break;
        case '[': one = TokenKind::LBracket; break;
        case ']': one = TokenKind::RBracket; break;
        case ',': one = TokenKind::Comma; break;
        case '.': one = TokenKind::Dot; break;
        case ':': one = TokenKind::Colon; break;
        case ';': one = TokenKind::Semicolon; break;
        case '<': one = TokenKind::Lt; break;
        case '=': one = TokenKind::Eq; break;
        case '>': one = TokenKind::Gt; break;
        default: {
            // Anything else is one Error token per character.
            set_text_kind(out, TokenKind::Error);
            out.text.clear();
            // next_into has checked that pos_ is inside the text, so cursor_bump returns a
            // character here. It also moves pos_, which is why this branch returns before the
            // increment below.
            utf8_append(out.text, *cursor_bump());
            return;
        }
    }
    ++pos_;
    set_simple(out, one);
}

bool Lexer::next_into(Token& out) {
    skip_trivia();
    // Returns before anything is written to out, which the header promises to callers.
    if (pos_ >= src_.size()) return false;
    auto b = static_cast<unsigned char>(src_[pos_]);
    if (b == '"') {
        lex_string(out);
    } else if (has_class(b, kDigit)) {
        lex_number(out);
    } else if (has_class(b, kIdentStart)) {
        lex_identifier(1, out);
    } else {
        // Non-ASCII characters that cannot start a word, such as a no-break space, fall through to
        // lex_operator and become Error tokens.
        if (b >= 0x80) {
            std::size_t len;
            char32_t c = decode_at(pos_, len);
            if (unicode_ident_start(c)) {
                lex_identifier(len, out);
                return true;
            }
        }
        lex_operator(out);
    }
    return true;
}

std::optional<Token> Lexer::next_token() {
    Token t;
    if (!next_into(t)) return std::nullopt;
    return t;
}

std::vector<Token> tokenize(std::string_view source) {
    std::vector<Token> tokens;
    // Source text runs at roughly four to eight bytes per token; one early
    // reservation saves most of the regrowth on large files.
    tokens.reserve(source.size() / 6 + 1);
    Lexer lexer(source);
    // One object serves the whole loop although it is moved from each time: the readers set each
    // field and clear the text before adding to it.
    Token t;
    while (lexer.next_into(t)) tokens.push_back(std::move(t));
    tokens.push_back(Token::simple(TokenKind::Eof));
    return tokens;
}

}  // namespace tovu::lang
