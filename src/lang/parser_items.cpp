// Items, blocks and patterns.
#include <string>

#include "lang/parser_state.h"


namespace tovu::lang::detail {

// Chooses the item function by the current token without consuming it; each of those functions
// skips its own keyword first. Failure shows in failed_, not in the returned Item, which may be
// empty or half filled, so callers have to test the flag.
Item Parser::parse_item() {
    bool is_async = false;
    if (at(TokenKind::Async)) {
        advance();
        is_async = true;
    }
    switch (kind()) {
        case TokenKind::Bind: return parse_bind_item();
        case TokenKind::Fn: return parse_fn(is_async);
        case TokenKind::Mod: return parse_mod();
        case TokenKind::Type: return parse_type();
        case TokenKind::Use: return parse_use();
        case TokenKind::Form: return parse_form();
        case TokenKind::Choose: return parse_choose();
        default:
            // Only a function records `async`; before anything else it was
            // consumed and is forgotten, and here nothing item-like follows.
            fail_got("unexpected token at top level: ", peek());
            return {};
    }
}

TOVU_NOINLINE Item Parser::parse_bind_item() {
    advance();
    Item item{BindItem{}};
    auto& b = std::get<BindItem>(item.node);
    b.name = parse_ident();
    if (failed_ || !expect(TokenKind::Eq)) return item;
    b.value = parse_expr();
    return item;
}

TOVU_NOINLINE Item Parser::parse_fn(bool is_async) {
    advance();
    Item item{FnItem{}};
    auto& f = std::get<FnItem>(item.node);
    f.is_async = is_async;
    f.name = parse_ident();
    if (failed_) return item;
    // Generic parameters leave no trace in the FnItem, and neither do the parameter types, the
    // return type and the `where` clause. `fn f(own a: Int, b)` keeps just the names a and b.
    skip_generics();
    if (!expect(TokenKind::LParen)) return item;
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        // Ownership marks in front of a parameter are dropped; `share`
        // is not one of them and reads as a parameter name.
        while (at(TokenKind::Own) || at(TokenKind::Lend) || at(TokenKind::Ampersand)) advance();
        f.params.push_back(parse_ident());
        if (failed_) return item;
        if (at(TokenKind::Colon)) {
            advance();
            type_text(nullptr, false);
        }
        if (at(TokenKind::Comma)) advance();
    }
    if (!expect(TokenKind::RParen)) return item;
    if (at(TokenKind::Arrow)) {
        advance();
        type_text(nullptr, false);
    }
    if (at(TokenKind::Where)) {
        // Everything after `where` is skipped unread, so the first `{` is taken as the start of
        // the body. If the input ends first, braced_block reports the missing brace.
        advance();
        while (!at(TokenKind::LBrace) && !at(TokenKind::Eof)) advance();
    }
    braced_block(f.body);
    return item;
}

TOVU_NOINLINE Item Parser::parse_mod() {
    advance();
    Item item{ModItem{}};
    auto& m = std::get<ModItem>(item.node);
    // Modules recurse through parse_item, so each one takes a level from the same depth_ budget as
    // expressions and patterns. The level is given back by hand, not by a guard object: a return
    // added between here and leave() would lose it for the rest of the parse.
    if (!enter()) return item;
    m.name = parse_ident();
    if (!failed_ && expect(TokenKind::LBrace)) {
        // Nested modules share items_, and the mark separates their lists. With 2 items already on
        // the stack the mark is 2; after 3 more pushes, take(2) moves those 3 out and leaves the
        // first 2 for the enclosing list.
        std::size_t mark = items_.mark();
        while (!failed_ && !at(TokenKind::RBrace) && !at(TokenKind::Eof)) items_.push(parse_item());
        m.items = items_.take(mark);
        if (!failed_) expect(TokenKind::RBrace);
    }
    leave();
    return item;
}

TOVU_NOINLINE Item Parser::parse_type() {
    advance();
    Item item{TypeItem{}};
    auto& t = std::get<TypeItem>(item.node);
    t.name = parse_ident();
    if (failed_) return item;
    skip_generics();
    if (!expect(TokenKind::As)) return item;
    // The alias text is kept, unlike the annotations elsewhere in the items. No closing token
    // marks its end, so the keyword of the next item has to stop it.
    type_text(&t.text, true);
    return item;
}

TOVU_NOINLINE Item Parser::parse_use() {
    advance();
    if (!at(TokenKind::String)) {
        // The unexpected token is consumed here; the reference advance() returns stays good while
        // the message is built, because nothing moves on before that.
        fail_got("use: expected string path, got ", advance());
        return {};
    }
    Item item{UseItem{}};
    auto& u = std::get<UseItem>(item.node);
    u.path = take_text();
    if (at(TokenKind::As)) {
        advance();
        u.alias = parse_ident();
    }
    return item;
}

TOVU_NOINLINE Item Parser::parse_form() {
    advance();
    Item item{FormItem{}};
    auto& f = std::get<FormItem>(item.node);
    f.name = parse_ident();
    if (failed_) return item;
    skip_generics();
    if (!expect(TokenKind::LBrace)) return item;
    while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
        f.fields.push_back(parse_ident());
        if (failed_) return item;
        if (at(TokenKind::Colon)) {
            advance();
            // Field types are read only to get past them; the FormItem keeps the names in source
            // order.
            type_text(nullptr, false);
        }
        if (at(TokenKind::Comma) || at(TokenKind::Semicolon)) advance();
    }
    expect(TokenKind::RBrace);
    return item;
}

TOVU_NOINLINE Item Parser::parse_choose() {
    advance();
    Item item{ChooseItem{}};
    auto& c = std::get<ChooseItem>(item.node);
    c.name = parse_ident();
    if (failed_) return item;
    skip_generics();
    if (!expect(TokenKind::LBrace)) return item;
    while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
        // The reference stays valid through the round because nothing else is appended to variants
        // until the next one. A variant without parentheses keeps the count 0.
        auto& variant = c.variants.emplace_back(parse_ident(), 0);
        if (failed_) return item;
        if (at(TokenKind::LParen)) {
            advance();
            variant.second = choose_payload_count();
            if (!expect(TokenKind::RParen)) return item;
        }
        if (at(TokenKind::Comma) || at(TokenKind::Semicolon)) advance();
    }
    expect(TokenKind::RBrace);
    return item;
}

// Counts the payload entries of a variant, stopping in front of its closing
// parenthesis. An entry starts with one token of any kind (so the loop always
// moves); generic arguments right after it belong to the same entry, so
// `List<Int>` counts once rather than once per token. Commas are optional.
std::uint64_t Parser::choose_payload_count() {
    std::uint64_t count = 0;
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        advance();
        skip_generics();
        // In a named entry the name was the one token taken above, and its type is skipped here.
        // For `x: Int, List<Int>` the first round takes `x: Int` and the comma, the second `List`
        // and its arguments, giving 2.
        if (at(TokenKind::Colon)) {
            advance();
            type_text(nullptr, false);
        }
        if (at(TokenKind::Comma)) advance();
        ++count;
    }
    return count;
}

// For callers whose opening brace is still unread; primary_brace has already consumed its own and
// calls parse_block directly. On a failure inside the block, `out` holds the statements read so
// far.
bool Parser::braced_block(Block& out) {
    if (!expect(TokenKind::LBrace)) return false;
    out = parse_block();
    if (failed_) return false;
    return expect(TokenKind::RBrace);
}

// Semicolons between statements are optional separators; a second one in a
// row starts an expression and fails there.
Block Parser::parse_block() {
    // Blocks nest through expressions and share stmts_, so each must take back exactly what it
    // pushed. The loop leaves the closing brace unread and also stops quietly at Eof, which leaves
    // it to the caller to report a missing brace.
    std::size_t mark = stmts_.mark();
    while (!failed_) {
        TokenKind k = kind();
        if (k == TokenKind::RBrace || k == TokenKind::Eof) break;
        if (k == TokenKind::Bind) {
            stmts_.push(statement_bind());
        } else if (k == TokenKind::Return) {
            stmts_.push(statement_return());
        } else {
            stmts_.push(statement_expr());
        }
        if (!failed_ && at(TokenKind::Semicolon)) advance();
    }
    // Runs after a failure too, so the stack is back at the mark whichever way the loop ended.
    return stmts_.take(mark);
}

TOVU_NOINLINE Stmt Parser::statement_bind() {
    advance();
    Stmt s{BindStmt{}};
    BindStmt& b = std::get<BindStmt>(s.node);
    b.name = parse_ident();
    if (failed_ || !expect(TokenKind::Eq)) return s;
    b.value = parse_expr();
    return s;
}

TOVU_NOINLINE Stmt Parser::statement_return() {
    advance();
    Stmt s{ReturnStmt{}};
    ReturnStmt& r = std::get<ReturnStmt>(s.node);
    // Anything but these two tokens is read as the value, so a bare `return` in front of another
    // statement needs its semicolon.
    if (at(TokenKind::RBrace) || at(TokenKind::Semicolon)) {
        r.value.node.emplace<UnitExpr>();
    } else {
        r.value = parse_expr();
    }
    return s;
}

// `if`, `while`, `for` and `match` also arrive here as statements, since parse_primary reads them
// as expressions.
TOVU_NOINLINE Stmt Parser::statement_expr() { return Stmt{ExprStmt{parse_expr()}}; }

Pattern Parser::parse_pattern() {
    switch (kind()) {
        case TokenKind::Ok:
        case TokenKind::Bad:
            return pattern_constructor();
        case TokenKind::Ident:
            // The wildcard is an ordinary identifier token told apart by its text. Other
            // identifiers, and kinds without a case here, go on to pattern_named, where a keyword
            // can serve as a name.
            if (peek().text == "_") {
                advance();
                return Pattern{WildcardPat{}};
            }
            break;
        case TokenKind::Number: {
            // The value has to be read before advance(), after which peek() gives the next token.
            double v = literal_number(peek().text);
            advance();
            return Pattern{NumberPat{v}};
        }
        case TokenKind::String:
            return Pattern{StrPat{take_text()}};
        case TokenKind::Bool: {
            bool v = peek().flag;
            advance();
            return Pattern{BoolPat{v}};
        }
        default:
            break;
    }
    return pattern_named();
}

// `ok` or `bad`, with an optional parenthesised inner pattern.
TOVU_NOINLINE Pattern Parser::pattern_constructor() {
    Pattern p{ConstructorPat{}};
    auto& c = std::get<ConstructorPat>(p.node);
    c.name = at(TokenKind::Ok) ? "ok" : "bad";
    advance();
    if (!at(TokenKind::LParen)) return p;
    advance();
    if (!enter()) return p;
    // Exactly one inner pattern is read: `ok(a, b)` fails at the comma, where the closing
    // parenthesis is expected.
    c.inner.emplace(parse_pattern());
    leave();
    if (!failed_) expect(TokenKind::RParen);
    return p;
}

// A name binds the value; a name followed by parentheses is a variant with
// its sub-patterns (commas optional).
TOVU_NOINLINE Pattern Parser::pattern_named() {
    std::string name = parse_ident();
    if (failed_) return {};
    // The parentheses alone decide: `None` binds any value to that name, while `None()` is a
    // variant with no sub-patterns.
    if (!at(TokenKind::LParen)) return Pattern{IdentPat{std::move(name)}};
    advance();
    Pattern p{VariantPat{std::move(name), {}}};
    auto& subs = std::get<VariantPat>(p.node).subs;
    if (!enter()) return p;
    while (!failed_ && !at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        subs.push_back(parse_pattern());
        if (!failed_ && at(TokenKind::Comma)) advance();
    }
    // The loop has no early return, so the level is given back after a failed sub-pattern as well.
    leave();
    if (!failed_) expect(TokenKind::RParen);
    return p;
}

}  // namespace tovu::lang::detail
