// The expression grammar.
//
// Every nesting level of the source costs a few stack frames here, so the
// functions on the recursive path keep their frames small: the binary levels
// share one precedence-climbing function (all operators are left-associative,
// so the trees are those of one function per level), and each construct is
// read by its own out-of-line function, so only the one being read is on the
// stack.
#include <string>

#include "lang/parser_state.h"


namespace tovu::lang::detail {

namespace {

Box<Expr> box(Expr&& e) { return Box<Expr>::make(std::move(e)); }

// Binding strength of a binary operator token, loosest 1 to tightest 5;
// 0 for a token that is no binary operator.
int binary_level(TokenKind k, BinaryOp& op) {
    switch (k) {
        case TokenKind::Or: op = BinaryOp::Or; return 1;
        case TokenKind::And: op = BinaryOp::And; return 2;
        case TokenKind::EqEq: op = BinaryOp::Eq; return 3;
        case TokenKind::Ne: op = BinaryOp::Ne; return 3;
        case TokenKind::Lt: op = BinaryOp::Lt; return 3;
        case TokenKind::Gt: op = BinaryOp::Gt; return 3;
        case TokenKind::Le: op = BinaryOp::Le; return 3;
        case TokenKind::Ge: op = BinaryOp::Ge; return 3;
        case TokenKind::Plus: op = BinaryOp::Add; return 4;
        case TokenKind::Minus: op = BinaryOp::Sub; return 4;
        case TokenKind::Star: op = BinaryOp::Mul; return 5;
        case TokenKind::Slash: op = BinaryOp::Div; return 5;
        case TokenKind::Percent: op = BinaryOp::Rem; return 5;
        default: return 0;
    }
}

TOVU_NOINLINE void join_binary(Expr& left, BinaryOp op, Expr&& right) {
    Box<Expr> l = box(std::move(left));
    Box<Expr> r = box(std::move(right));
    left.node.emplace<BinOpExpr>(BinOpExpr{op, std::move(l), std::move(r)});
}

TOVU_NOINLINE void wrap_prefix(Expr& e, TokenKind k) {
    switch (k) {
        case TokenKind::Wait:
            e = Expr{AwaitExpr{box(std::move(e))}};
            break;
        case TokenKind::Minus:
            e = Expr{BinOpExpr{BinaryOp::Sub, box(Expr{NumberExpr{0}}), box(std::move(e))}};
            break;
        case TokenKind::Not:
            e = Expr{BinOpExpr{BinaryOp::Eq, box(std::move(e)), box(Expr{BoolExpr{false}})}};
            break;
        default:
            e = Expr{RefExpr{box(std::move(e))}};
            break;
    }
}

TOVU_NOINLINE void path_segment(Expr& e, std::string&& name) {
    if (auto* path = std::get_if<PathExpr>(&e.node)) {
        path->segments.push_back(std::move(name));
        return;
    }
    PathExpr p;
    p.segments.reserve(2);
    if (auto* id = std::get_if<IdentExpr>(&e.node)) {
        p.segments.push_back(std::move(id->name));
    } else {
        // Any other receiver becomes a path whose first segment is the
        // receiver's debug text; the runtime reads it so.
        p.segments.push_back(debug_text(e));
    }
    p.segments.push_back(std::move(name));
    e = Expr{std::move(p)};
}

// Keeps the chain count of one loop that wraps the tree built so far in one
// more node per round; gives the rounds back when the loop ends. The rounds
// are links of a chain, not nesting: `1 + 1 + ... + 1` is as flat in the
// source as a list of statements.
class LoopDepth {
public:
    explicit LoopDepth(Parser& p) : p_(p) {}
    ~LoopDepth() { p_.end_chain(levels_); }
    bool deeper() {
        ++levels_;
        return p_.extend_chain();
    }

private:
    Parser& p_;
    int levels_ = 0;
};

class DepthGuard {
public:
    explicit DepthGuard(Parser& p) : p_(p), ok_(p.enter()) {}
    ~DepthGuard() { p_.leave(); }
    bool ok() const { return ok_; }

private:
    Parser& p_;
    bool ok_;
};

}  // namespace

Expr Parser::parse_expr() { return parse_binary(1); }

Expr Parser::parse_binary(int min_level) {
    Expr left = parse_unary();
    LoopDepth depth(*this);
    while (!failed_) {
        BinaryOp op = BinaryOp::Add;
        int level = binary_level(kind(), op);
        if (level == 0 || level < min_level) break;
        advance();
        if (!depth.deeper()) break;
        Expr right = parse_binary(level + 1);
        if (failed_) break;
        join_binary(left, op, std::move(right));
    }
    return left;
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
        case TokenKind::Wait:
        case TokenKind::Minus:
        case TokenKind::Not:
        case TokenKind::Ampersand:
            return parse_prefixed();
        default:
            return parse_postfix();
    }
}

// The operand of a prefix operator is a postfix expression, not another
// prefix expression.
TOVU_NOINLINE Expr Parser::parse_prefixed() {
    TokenKind k = advance().kind;
    DepthGuard guard(*this);
    Expr e = guard.ok() ? parse_postfix() : Expr{};
    if (!failed_) wrap_prefix(e, k);
    return e;
}

// Call arguments up to, not including, the closing parenthesis. Commas are
// optional and a trailing one is allowed.
bool Parser::parse_args(std::vector<Expr>& out) {
    std::size_t mark = exprs_.mark();
    while (!at(TokenKind::RParen) && !at(TokenKind::Eof)) {
        exprs_.push(parse_expr());
        if (failed_) return false;
        if (at(TokenKind::Comma)) advance();
    }
    out = exprs_.take(mark);
    return true;
}

Expr Parser::parse_postfix() {
    Expr e = parse_primary();
    LoopDepth depth(*this);
    while (!failed_) {
        switch (kind()) {
            case TokenKind::Dot:
                if (!depth.deeper()) return e;
                postfix_member(e);
                break;
            case TokenKind::DotDot:
                if (!depth.deeper()) return e;
                postfix_range(e);
                break;
            case TokenKind::ColonColon: {
                advance();
                std::string name = parse_ident();
                if (!failed_) path_segment(e, std::move(name));
                break;
            }
            case TokenKind::LParen:
                if (!depth.deeper()) return e;
                postfix_call(e);
                break;
            case TokenKind::LBracket:
                if (!depth.deeper()) return e;
                postfix_index(e);
                break;
            default:
                return e;
        }
    }
    return e;
}

TOVU_NOINLINE void Parser::postfix_member(Expr& e) {
    advance();
    MethodCallExpr m;
    m.method = parse_ident();
    if (failed_) return;
    if (at(TokenKind::LParen)) {
        advance();
        DepthGuard guard(*this);  // the arguments nest inside the call
        if (!guard.ok() || !parse_args(m.args) || !expect(TokenKind::RParen)) return;
    }
    m.receiver = box(std::move(e));
    e = Expr{std::move(m)};
}

// The end of a range is a primary only; later postfix operators apply to the
// whole range.
TOVU_NOINLINE void Parser::postfix_range(Expr& e) {
    advance();
    Box<Expr> end(parse_primary());
    if (failed_) return;
    e = Expr{RangeExpr{box(std::move(e)), std::move(end)}};
}

TOVU_NOINLINE void Parser::postfix_call(Expr& e) {
    advance();
    CallExpr c;
    DepthGuard guard(*this);  // the arguments nest inside the call
    if (!guard.ok() || !parse_args(c.args) || !expect(TokenKind::RParen)) return;
    c.callee = box(std::move(e));
    e = Expr{std::move(c)};
}

TOVU_NOINLINE void Parser::postfix_index(Expr& e) {
    advance();
    DepthGuard guard(*this);  // the index nests inside the brackets
    if (!guard.ok()) return;
    Box<Expr> index(parse_expr());
    if (failed_ || !expect(TokenKind::RBracket)) return;
    e = Expr{IndexExpr{box(std::move(e)), std::move(index)}};
}

Expr Parser::parse_primary() {
    DepthGuard guard(*this);
    if (!guard.ok()) return {};
    switch (kind()) {
        case TokenKind::Do: return primary_do();
        case TokenKind::If: return primary_if();
        case TokenKind::While: return primary_while();
        case TokenKind::For: return primary_for();
        case TokenKind::Match: return primary_match();
        case TokenKind::Return: return primary_return();
        case TokenKind::Async:
            advance();
            return parse_expr();
        case TokenKind::Asm: return primary_asm();
        case TokenKind::Or: return primary_closure();
        case TokenKind::LParen: return primary_paren();
        case TokenKind::LBrace: return primary_brace();
        case TokenKind::LBracket: return primary_array();
        default: return primary_leaf();
    }
}

// Literals, names, keywords read as names, and the error for anything else.
TOVU_NOINLINE Expr Parser::primary_leaf() {
    const Token& t = peek();
    switch (t.kind) {
        case TokenKind::Ident:
            return Expr{IdentExpr{take_text()}};
        case TokenKind::Number: {
            double v = literal_number(t.text);
            advance();
            return Expr{NumberExpr{v}};
        }
        case TokenKind::String:
            return Expr{StrExpr{take_text()}};
        case TokenKind::Bool: {
            bool v = t.flag;
            advance();
            return Expr{BoolExpr{v}};
        }
        default:
            break;
    }
    if (is_keyword(t.kind)) {
        advance();
        return Expr{IdentExpr{std::string(keyword_english(t.kind))}};
    }
    fail_got("unexpected token in expression: ", t);
    return {};
}

TOVU_NOINLINE Expr Parser::primary_do() {
    advance();
    Expr e{DoExpr{}};
    braced_block(std::get<DoExpr>(e.node).body);
    return e;
}

TOVU_NOINLINE Expr Parser::primary_brace() {
    advance();
    Expr e{DoExpr{}};
    std::get<DoExpr>(e.node).body = parse_block();
    if (!failed_) expect(TokenKind::RBrace);
    return e;
}

TOVU_NOINLINE Expr Parser::primary_if() {
    advance();
    Expr e{IfExpr{}};
    auto& node = std::get<IfExpr>(e.node);
    node.cond = box(parse_expr());
    if (failed_ || !braced_block(node.then)) return e;
    while (at(TokenKind::Else)) {
        advance();
        if (!at(TokenKind::If)) {
            node.else_body.emplace();
            braced_block(*node.else_body);
            break;
        }
        advance();
        auto& branch = node.elseifs.emplace_back();
        branch.cond = parse_expr();
        if (failed_ || !braced_block(branch.body)) break;
    }
    return e;
}

TOVU_NOINLINE Expr Parser::primary_while() {
    advance();
    Expr e{WhileExpr{}};
    auto& node = std::get<WhileExpr>(e.node);
    node.cond = box(parse_expr());
    if (!failed_) braced_block(node.body);
    return e;
}

TOVU_NOINLINE Expr Parser::primary_for() {
    advance();
    Expr e{ForExpr{}};
    auto& node = std::get<ForExpr>(e.node);
    node.var = parse_ident();
    if (failed_ || !expect(TokenKind::In)) return e;
    node.iter = box(parse_postfix());
    if (!failed_) braced_block(node.body);
    return e;
}

TOVU_NOINLINE Expr Parser::primary_match() {
    advance();
    Expr e{MatchExpr{}};
    auto& node = std::get<MatchExpr>(e.node);
    node.scrutinee = box(parse_postfix());
    if (failed_ || !expect(TokenKind::LBrace)) return e;
    std::size_t mark = arms_.mark();
    while (!at(TokenKind::RBrace) && !at(TokenKind::Eof)) {
        MatchArm arm;
        arm.pattern = parse_pattern();
        if (failed_ || !expect(TokenKind::FatArrow)) return e;
        arm.body = parse_expr();
        if (failed_) return e;
        arms_.push(std::move(arm));
        if (at(TokenKind::Comma)) advance();
    }
    node.arms = arms_.take(mark);
    expect(TokenKind::RBrace);
    return e;
}

// `return` as an expression: a bare `return` ends at a closing brace, a
// semicolon or the end of the input.
TOVU_NOINLINE Expr Parser::primary_return() {
    advance();
    Expr e{DoExpr{}};
    auto& body = std::get<DoExpr>(e.node).body;
    ReturnStmt& r = body.emplace_back().node.emplace<ReturnStmt>();
    TokenKind n = kind();
    if (n != TokenKind::RBrace && n != TokenKind::Semicolon && n != TokenKind::Eof) {
        r.value = parse_expr();
    } else {
        r.value.node.emplace<UnitExpr>();
    }
    return e;
}

// Parameter names between two bars, then the body. A closure without
// parameters is written `| |`: the lexer reads `||` as one token.
TOVU_NOINLINE Expr Parser::primary_closure() {
    advance();
    Expr e{ClosureExpr{}};
    auto& node = std::get<ClosureExpr>(e.node);
    while (!at(TokenKind::Or) && !at(TokenKind::Eof)) {
        node.params.push_back(parse_ident());
        if (failed_) return e;
        if (at(TokenKind::Comma)) advance();
    }
    advance();  // the closing bar
    node.body = box(parse_expr());
    return e;
}

TOVU_NOINLINE Expr Parser::primary_paren() {
    advance();
    if (at(TokenKind::RParen)) {
        advance();
        return Expr{UnitExpr{}};
    }
    Expr inner = parse_expr();
    if (!failed_) expect(TokenKind::RParen);
    return inner;
}

TOVU_NOINLINE Expr Parser::primary_array() {
    advance();
    Expr e{ArrayExpr{}};
    auto& elems = std::get<ArrayExpr>(e.node).elems;
    std::size_t mark = exprs_.mark();
    while (!at(TokenKind::RBracket) && !at(TokenKind::Eof)) {
        exprs_.push(parse_expr());
        if (failed_) return e;
        if (at(TokenKind::Comma)) advance();
    }
    elems = exprs_.take(mark);
    expect(TokenKind::RBracket);
    return e;
}

TOVU_NOINLINE Expr Parser::primary_asm() {
    advance();
    if (at(TokenKind::Not)) advance();
    if (!expect(TokenKind::LParen)) return {};
    if (!at(TokenKind::String)) {
        fail_got("asm!() expects a string literal, got ", peek());
        return {};
    }
    Expr e{AsmExpr{take_text()}};
    expect(TokenKind::RParen);
    return e;
}

}  // namespace tovu::lang::detail
