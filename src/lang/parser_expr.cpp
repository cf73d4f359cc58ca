// The expression grammar: one function per precedence level, loosest first.
#include <string>

#include "lang/parser_state.h"

namespace tovu::lang::detail {

namespace {

Expr bin(BinaryOp op, Expr left, Expr right) {
    return Expr{BinOpExpr{op, Box<Expr>(std::move(left)), Box<Expr>(std::move(right))}};
}

Box<Expr> box(Expr e) { return Box<Expr>(std::move(e)); }

// Keeps the nesting count of one left-associative loop: every round wraps the
// tree built so far in one more node.
class LoopDepth {
public:
    explicit LoopDepth(Parser& p) : p_(p) {}
    ~LoopDepth() { p_.leave(levels_); }
    bool deeper() {
        ++levels_;
        return p_.enter();
    }

private:
    Parser& p_;
    int levels_ = 0;
};

}  // namespace

Expr Parser::parse_expr() {
    Expr left = parse_and();
    if (failed_) return {};
    LoopDepth depth(*this);
    while (at(TokenKind::Or)) {
        advance();
        if (!depth.deeper()) return {};
        Expr right = parse_and();
        if (failed_) return {};
        left = bin(BinaryOp::Or, std::move(left), std::move(right));
    }
    return left;
}

Expr Parser::parse_and() {
    Expr left = parse_comparison();
    if (failed_) return {};
    LoopDepth depth(*this);
    while (at(TokenKind::And)) {
        advance();
        if (!depth.deeper()) return {};
        Expr right = parse_comparison();
        if (failed_) return {};
        left = bin(BinaryOp::And, std::move(left), std::move(right));
    }
    return left;
}

Expr Parser::parse_comparison() {
    Expr left = parse_additive();
    if (failed_) return {};
    LoopDepth depth(*this);
    while (true) {
        BinaryOp op;
        switch (kind()) {
            case TokenKind::EqEq: op = BinaryOp::Eq; break;
            case TokenKind::Ne: op = BinaryOp::Ne; break;
            case TokenKind::Lt: op = BinaryOp::Lt; break;
            case TokenKind::Gt: op = BinaryOp::Gt; break;
            case TokenKind::Le: op = BinaryOp::Le; break;
            case TokenKind::Ge: op = BinaryOp::Ge; break;
            default: return left;
        }
        advance();
        if (!depth.deeper()) return {};
        Expr right = parse_additive();
        if (failed_) return {};
        left = bin(op, std::move(left), std::move(right));
    }
}

Expr Parser::parse_additive() {
    Expr left = parse_multiplicative();
    if (failed_) return {};
    LoopDepth depth(*this);
    while (true) {
        BinaryOp op;
        switch (kind()) {
            case TokenKind::Plus: op = BinaryOp::Add; break;
            case TokenKind::Minus: op = BinaryOp::Sub; break;
            default: return left;
        }
        advance();
        if (!depth.deeper()) return {};
        Expr right = parse_multiplicative();
        if (failed_) return {};
        left = bin(op, std::move(left), std::move(right));
    }
}

Expr Parser::parse_multiplicative() {
    Expr left = parse_unary();
    if (failed_) return {};
    LoopDepth depth(*this);
    while (true) {
        BinaryOp op;
        switch (kind()) {
            case TokenKind::Star: op = BinaryOp::Mul; break;
            case TokenKind::Slash: op = BinaryOp::Div; break;
            case TokenKind::Percent: op = BinaryOp::Rem; break;
            default: return left;
        }
        advance();
        if (!depth.deeper()) return {};
        Expr right = parse_unary();
        if (failed_) return {};
        left = bin(op, std::move(left), std::move(right));
    }
}

Expr Parser::parse_unary() {
    // Ownership words are accepted in front of any operand and leave no trace.
    while (true) {
        TokenKind k = kind();
        if (k != TokenKind::Own && k != TokenKind::Lend && k != TokenKind::Share &&
            k != TokenKind::Move && k != TokenKind::Copy) {
            break;
        }
        advance();
    }
    switch (kind()) {
        case TokenKind::Wait: {
            advance();
            Expr e = parse_postfix();
            if (failed_) return {};
            return Expr{AwaitExpr{box(std::move(e))}};
        }
        case TokenKind::Minus: {
            advance();
            Expr e = parse_postfix();
            if (failed_) return {};
            return bin(BinaryOp::Sub, Expr{NumberExpr{0}}, std::move(e));
        }
        case TokenKind::Not: {
            advance();
            Expr e = parse_postfix();
            if (failed_) return {};
            return bin(BinaryOp::Eq, std::move(e), Expr{BoolExpr{false}});
        }
        case TokenKind::Ampersand: {
            advance();
            Expr e = parse_postfix();
            if (failed_) return {};
            return Expr{RefExpr{box(std::move(e))}};
        }
        default:
            return parse_postfix();
    }
}

bool Parser::parse_args(std::vector<Expr>& out) {
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        Expr arg = parse_expr();
        if (failed_) return false;
        out.push_back(std::move(arg));
        if (at(TokenKind::Comma)) advance();
    }
    return true;
}

Expr Parser::parse_postfix() {
    Expr e = parse_primary();
    if (failed_) return {};
    LoopDepth depth(*this);
    while (true) {
        switch (kind()) {
            case TokenKind::Dot: {
                advance();
                if (!depth.deeper()) return {};
                MethodCallExpr m;
                m.method = parse_ident();
                if (failed_) return {};
                if (at(TokenKind::LParen)) {
                    advance();
                    if (!parse_args(m.args) || !expect(TokenKind::RParen)) return {};
                }
                m.receiver = box(std::move(e));
                e = Expr{std::move(m)};
                break;
            }
            case TokenKind::DotDot: {
                advance();
                if (!depth.deeper()) return {};
                Expr end = parse_primary();
                if (failed_) return {};
                e = Expr{RangeExpr{box(std::move(e)), box(std::move(end))}};
                break;
            }
            case TokenKind::ColonColon: {
                advance();
                std::string name = parse_ident();
                if (failed_) return {};
                if (auto* id = std::get_if<IdentExpr>(&e.node)) {
                    PathExpr p;
                    p.segments.reserve(2);
                    p.segments.push_back(std::move(id->name));
                    p.segments.push_back(std::move(name));
                    e = Expr{std::move(p)};
                } else if (auto* path = std::get_if<PathExpr>(&e.node)) {
                    path->segments.push_back(std::move(name));
                } else {
                    // Any other receiver becomes a path whose first segment
                    // is the receiver's debug text; the runtime reads it so.
                    PathExpr p;
                    p.segments.reserve(2);
                    p.segments.push_back(debug_text(e));
                    p.segments.push_back(std::move(name));
                    e = Expr{std::move(p)};
                }
                break;
            }
            case TokenKind::LParen: {
                advance();
                if (!depth.deeper()) return {};
                CallExpr c;
                if (!parse_args(c.args) || !expect(TokenKind::RParen)) return {};
                c.callee = box(std::move(e));
                e = Expr{std::move(c)};
                break;
            }
            case TokenKind::LBracket: {
                advance();
                if (!depth.deeper()) return {};
                Expr index = parse_expr();
                if (failed_ || !expect(TokenKind::RBracket)) return {};
                e = Expr{IndexExpr{box(std::move(e)), box(std::move(index))}};
                break;
            }
            default:
                return e;
        }
    }
}

Expr Parser::parse_primary() {
    if (!enter()) return {};
    Expr e = parse_primary_inner();
    leave();
    return e;
}

Expr Parser::parse_primary_inner() {
    TokenKind k = kind();
    switch (k) {
        case TokenKind::Do: {
            advance();
            DoExpr d;
            if (!braced_block(d.body)) return {};
            return Expr{std::move(d)};
        }
        case TokenKind::If:
            return parse_if();
        case TokenKind::While: {
            advance();
            WhileExpr w;
            Expr cond = parse_expr();
            if (failed_) return {};
            w.cond = box(std::move(cond));
            if (!braced_block(w.body)) return {};
            return Expr{std::move(w)};
        }
        case TokenKind::For: {
            advance();
            ForExpr f;
            f.var = parse_ident();
            if (failed_ || !expect(TokenKind::In)) return {};
            Expr iter = parse_postfix();
            if (failed_) return {};
            f.iter = box(std::move(iter));
            if (!braced_block(f.body)) return {};
            return Expr{std::move(f)};
        }
        case TokenKind::Match:
            return parse_match();
        case TokenKind::Return: {
            advance();
            Expr value{UnitExpr{}};
            TokenKind n = kind();
            if (n != TokenKind::RBrace && n != TokenKind::Semicolon && n != TokenKind::Eof) {
                value = parse_expr();
                if (failed_) return {};
            }
            DoExpr d;
            d.body.push_back(Stmt{ReturnStmt{std::move(value)}});
            return Expr{std::move(d)};
        }
        case TokenKind::Async:
            advance();
            return parse_expr();
        case TokenKind::Asm:
            return parse_asm();
        case TokenKind::Ident:
            return Expr{IdentExpr{take_text()}};
        case TokenKind::Number: {
            double v = literal_number(peek().text);
            advance();
            return Expr{NumberExpr{v}};
        }
        case TokenKind::String:
            return Expr{StrExpr{take_text()}};
        case TokenKind::Bool: {
            bool v = peek().flag;
            advance();
            return Expr{BoolExpr{v}};
        }
        case TokenKind::Or:
            return parse_closure();
        case TokenKind::LParen: {
            advance();
            if (at(TokenKind::RParen)) {
                advance();
                return Expr{UnitExpr{}};
            }
            Expr inner = parse_expr();
            if (failed_ || !expect(TokenKind::RParen)) return {};
            return inner;
        }
        case TokenKind::LBrace: {
            advance();
            DoExpr d;
            d.body = parse_block();
            if (failed_ || !expect(TokenKind::RBrace)) return {};
            return Expr{std::move(d)};
        }
        case TokenKind::LBracket: {
            advance();
            ArrayExpr a;
            while (!at(TokenKind::RBracket) && !at(TokenKind::Eof)) {
                Expr el = parse_expr();
                if (failed_) return {};
                a.elems.push_back(std::move(el));
                if (at(TokenKind::Comma)) advance();
            }
            if (!expect(TokenKind::RBracket)) return {};
            return Expr{std::move(a)};
        }
        default:
            break;
    }
    if (is_keyword(k)) {
        advance();
        return Expr{IdentExpr{std::string(keyword_english(k))}};
    }
    fail_got("unexpected token in expression: ", peek());
    return {};
}

Expr Parser::parse_if() {
    advance();
    IfExpr node;
    Expr cond = parse_expr();
    if (failed_) return {};
    node.cond = box(std::move(cond));
    if (!braced_block(node.then)) return {};
    while (at(TokenKind::Else)) {
        advance();
        if (at(TokenKind::If)) {
            advance();
            Expr c = parse_expr();
            if (failed_) return {};
            Block body;
            if (!braced_block(body)) return {};
            node.elseifs.emplace_back(std::move(c), std::move(body));
            continue;
        }
        Block body;
        if (!braced_block(body)) return {};
        node.else_body = std::move(body);
        break;
    }
    return Expr{std::move(node)};
}

Expr Parser::parse_match() {
    advance();
    MatchExpr m;
    Expr scrutinee = parse_postfix();
    if (failed_) return {};
    m.scrutinee = box(std::move(scrutinee));
    if (!expect(TokenKind::LBrace)) return {};
    while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
        MatchArm arm;
        arm.pattern = parse_pattern();
        if (failed_ || !expect(TokenKind::FatArrow)) return {};
        arm.body = parse_expr();
        if (failed_) return {};
        m.arms.push_back(std::move(arm));
        if (at(TokenKind::Comma)) advance();
    }
    if (!expect(TokenKind::RBrace)) return {};
    return Expr{std::move(m)};
}

Expr Parser::parse_closure() {
    advance();
    ClosureExpr c;
    while (!at(TokenKind::Or) && !at(TokenKind::Eof)) {
        std::string name = parse_ident();
        if (failed_) return {};
        c.params.push_back(std::move(name));
        if (at(TokenKind::Comma)) advance();
    }
    advance();  // the closing bar
    Expr body = parse_expr();
    if (failed_) return {};
    c.body = box(std::move(body));
    return Expr{std::move(c)};
}

Expr Parser::parse_asm() {
    advance();
    if (at(TokenKind::Not)) advance();
    if (!expect(TokenKind::LParen)) return {};
    if (!at(TokenKind::String)) {
        fail_got("asm!() expects a string literal, got ", peek());
        return {};
    }
    AsmExpr a{take_text()};
    if (!expect(TokenKind::RParen)) return {};
    return Expr{std::move(a)};
}

}  // namespace tovu::lang::detail
