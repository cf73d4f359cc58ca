// Items, blocks and patterns.
#include <string>

#include "lang/parser_state.h"

namespace tovu::lang::detail {

Item Parser::parse_item() {
    bool is_async = false;
    if (at(TokenKind::Async)) {
        advance();
        is_async = true;
    }
    switch (kind()) {
        case TokenKind::Bind: {
            advance();
            BindItem b;
            b.name = parse_ident();
            if (failed_ || !expect(TokenKind::Eq)) return {};
            b.value = parse_expr();
            if (failed_) return {};
            return Item{std::move(b)};
        }
        case TokenKind::Fn:
            return parse_fn(is_async);
        case TokenKind::Mod:
            return parse_mod();
        case TokenKind::Type:
            return parse_type();
        case TokenKind::Use:
            return parse_use();
        case TokenKind::Form:
            return parse_form();
        case TokenKind::Choose:
            return parse_choose();
        default:
            fail_got("unexpected token at top level: ", peek());
            return {};
    }
}

Item Parser::parse_fn(bool is_async) {
    advance();
    FnItem f;
    f.is_async = is_async;
    f.name = parse_ident();
    if (failed_) return {};
    skip_generics();
    if (!expect(TokenKind::LParen)) return {};
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        while (at(TokenKind::Own) || at(TokenKind::Lend) || at(TokenKind::Ampersand)) advance();
        std::string name = parse_ident();
        if (failed_) return {};
        f.params.push_back(std::move(name));
        if (at(TokenKind::Colon)) {
            advance();
            type_text(nullptr, false);
        }
        if (at(TokenKind::Comma)) advance();
    }
    if (!expect(TokenKind::RParen)) return {};
    if (at(TokenKind::Arrow)) {
        advance();
        type_text(nullptr, false);
    }
    if (at(TokenKind::Where)) {
        advance();
        while (!at(TokenKind::LBrace) && !at(TokenKind::Eof)) advance();
    }
    if (!braced_block(f.body)) return {};
    return Item{std::move(f)};
}

Item Parser::parse_mod() {
    advance();
    if (!enter()) return {};
    ModItem m;
    m.name = parse_ident();
    if (!failed_ && expect(TokenKind::LBrace)) {
        while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
            Item item = parse_item();
            if (failed_) break;
            m.items.push_back(std::move(item));
        }
        if (!failed_) expect(TokenKind::RBrace);
    }
    leave();
    if (failed_) return {};
    return Item{std::move(m)};
}

Item Parser::parse_type() {
    advance();
    TypeItem t;
    t.name = parse_ident();
    if (failed_) return {};
    skip_generics();
    if (!expect(TokenKind::As)) return {};
    type_text(&t.text, true);
    return Item{std::move(t)};
}

Item Parser::parse_use() {
    advance();
    UseItem u;
    if (!at(TokenKind::String)) {
        fail_got("use: expected string path, got ", advance());
        return {};
    }
    u.path = take_text();
    if (at(TokenKind::As)) {
        advance();
        u.alias = parse_ident();
        if (failed_) return {};
    }
    return Item{std::move(u)};
}

Item Parser::parse_form() {
    advance();
    FormItem f;
    f.name = parse_ident();
    if (failed_) return {};
    skip_generics();
    if (!expect(TokenKind::LBrace)) return {};
    while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
        std::string field = parse_ident();
        if (failed_) return {};
        f.fields.push_back(std::move(field));
        if (at(TokenKind::Colon)) {
            advance();
            type_text(nullptr, false);
        }
        if (at(TokenKind::Comma) || at(TokenKind::Semicolon)) advance();
    }
    if (!expect(TokenKind::RBrace)) return {};
    return Item{std::move(f)};
}

Item Parser::parse_choose() {
    advance();
    ChooseItem c;
    c.name = parse_ident();
    if (failed_) return {};
    skip_generics();
    if (!expect(TokenKind::LBrace)) return {};
    while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
        std::string name = parse_ident();
        if (failed_) return {};
        std::uint64_t count = 0;
        if (at(TokenKind::LParen)) {
            advance();
            count = choose_payload_count();
            if (!expect(TokenKind::RParen)) return {};
        }
        c.variants.emplace_back(std::move(name), count);
        if (at(TokenKind::Comma) || at(TokenKind::Semicolon)) advance();
    }
    if (!expect(TokenKind::RBrace)) return {};
    return Item{std::move(c)};
}

// Counts the payload entries of a variant, stopping in front of its closing
// parenthesis. An entry is everything up to a comma at bracket depth 0, so a
// generic payload such as `List<Int>` is one entry, not one per token. The
// first token of an entry is taken whatever it is, so the loop always moves.
std::uint64_t Parser::choose_payload_count() {
    std::uint64_t count = 0;
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        int depth = 0;
        bool first = true;
        while (!at(TokenKind::Eof)) {
            TokenKind k = kind();
            if (!first && depth == 0 && (k == TokenKind::Comma || k == TokenKind::RParen)) break;
            first = false;
            if (k == TokenKind::Lt || k == TokenKind::LParen || k == TokenKind::LBracket) {
                ++depth;
            } else if (depth > 0 &&
                       (k == TokenKind::Gt || k == TokenKind::RParen || k == TokenKind::RBracket)) {
                --depth;
            }
            advance();
        }
        if (at(TokenKind::Comma)) advance();
        ++count;
    }
    return count;
}

bool Parser::braced_block(Block& out) {
    if (!expect(TokenKind::LBrace)) return false;
    out = parse_block();
    if (failed_) return false;
    return expect(TokenKind::RBrace);
}

Block Parser::parse_block() {
    Block block;
    while (true) {
        TokenKind k = kind();
        if (k == TokenKind::RBrace || k == TokenKind::Eof) break;
        if (k == TokenKind::Bind) {
            advance();
            BindStmt b;
            b.name = parse_ident();
            if (failed_ || !expect(TokenKind::Eq)) return {};
            b.value = parse_expr();
            if (failed_) return {};
            block.push_back(Stmt{std::move(b)});
        } else if (k == TokenKind::Return) {
            advance();
            ReturnStmt r;
            if (at(TokenKind::RBrace) || at(TokenKind::Semicolon)) {
                r.value = Expr{UnitExpr{}};
            } else {
                r.value = parse_expr();
                if (failed_) return {};
            }
            block.push_back(Stmt{std::move(r)});
        } else {
            Expr e = parse_expr();
            if (failed_) return {};
            block.push_back(Stmt{ExprStmt{std::move(e)}});
        }
        if (at(TokenKind::Semicolon)) advance();
    }
    return block;
}

Pattern Parser::parse_pattern() {
    switch (kind()) {
        case TokenKind::Ok:
        case TokenKind::Bad: {
            ConstructorPat c;
            c.name = kind() == TokenKind::Ok ? "ok" : "bad";
            advance();
            if (at(TokenKind::LParen)) {
                advance();
                if (!enter()) return {};
                Pattern inner = parse_pattern();
                leave();
                if (failed_ || !expect(TokenKind::RParen)) return {};
                c.inner = Box<Pattern>(std::move(inner));
            }
            return Pattern{std::move(c)};
        }
        case TokenKind::Ident:
            if (peek().text == "_") {
                advance();
                return Pattern{WildcardPat{}};
            }
            break;
        case TokenKind::Number: {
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
    std::string name = parse_ident();
    if (failed_) return {};
    if (!at(TokenKind::LParen)) return Pattern{IdentPat{std::move(name)}};
    advance();
    VariantPat v;
    v.name = std::move(name);
    if (!enter()) return {};
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        Pattern sub = parse_pattern();
        if (failed_) break;
        v.subs.push_back(std::move(sub));
        if (at(TokenKind::Comma)) advance();
    }
    leave();
    if (failed_ || !expect(TokenKind::RParen)) return {};
    return Pattern{std::move(v)};
}

}  // namespace tovu::lang::detail
