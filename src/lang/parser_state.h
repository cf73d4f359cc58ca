// Internal to the parser: the state shared by the item, block, pattern and
// expression halves. Not part of the public interface; include "lang/parser.h".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lang/ast.h"
#include "lang/parser.h"
#include "lang/token.h"

// Functions on the parser's recursive path are kept out of line so that only
// the construct being read holds stack, not every construct of a big switch.
#define TOVU_NOINLINE [[gnu::noinline]]

namespace tovu::lang::detail {

// Deepest nesting the parser builds. Every later stage (evaluator, lowering,
// checkers, debug text, even destruction) walks the tree recursively, so an
// unbounded depth from hostile or generated input would overflow the stack.
inline constexpr int kMaxNesting = 1000;

class Parser {
public:
    // `owned` may be null; when set, token texts are moved out of it instead
    // of copied (the tokens are dropped after the parse anyway).
    Parser(const Token* tokens, std::size_t count, Token* owned)
        : toks_(tokens), n_(count), owned_(owned) {}

    ParseResult run();

    // ---- primitives ----
    const Token& peek() const { return pos_ < n_ ? toks_[pos_] : eof_token(); }
    TokenKind kind() const { return pos_ < n_ ? toks_[pos_].kind : TokenKind::Eof; }
    bool at(TokenKind k) const { return kind() == k; }
    const Token& advance() {
        if (pos_ < n_) return toks_[pos_++];
        return eof_token();
    }
    // Consumes the current token; fails unless it has kind `k` (only
    // payload-free kinds are ever expected, so the kind decides).
    bool expect(TokenKind k);
    // Consumes the current token, which must carry text, and hands over it.
    std::string take_text();
    std::string parse_ident();
    void skip_generics();
    // Reads a type annotation; appends its text to `out` unless null. With
    // `stop_at_items` an item keyword at depth 0 ends it too.
    void type_text(std::string* out, bool stop_at_items);

    bool failed() const { return failed_; }
    void fail(std::string msg) {
        if (!failed_) {
            failed_ = true;
            error_ = std::move(msg);
        }
    }
    void fail_got(const char* prefix, const Token& t) { fail(prefix + token_debug(t)); }

    // Nesting accounting. `enter` returns false (and fails) past the limit.
    bool enter() {
        if (++depth_ > kMaxNesting) {
            fail_nesting();
            return false;
        }
        return true;
    }
    void leave(int levels = 1) { depth_ -= levels; }

    // ---- items, blocks, patterns ----
    Item parse_item();
    Block parse_block();
    Pattern parse_pattern();

    // ---- expressions ----
    Expr parse_expr();

private:
    static const Token& eof_token();
    void fail_nesting();

    bool braced_block(Block& out);
    Expr parse_binary(int min_level);
    Expr parse_unary();
    Expr parse_prefixed();
    Expr parse_postfix();
    void postfix_member(Expr& e);
    void postfix_range(Expr& e);
    void postfix_call(Expr& e);
    void postfix_index(Expr& e);
    bool parse_args(std::vector<Expr>& out);
    Expr parse_primary();
    Expr primary_leaf();
    Expr primary_do();
    Expr primary_brace();
    Expr primary_if();
    Expr primary_while();
    Expr primary_for();
    Expr primary_match();
    Expr primary_return();
    Expr primary_closure();
    Expr primary_paren();
    Expr primary_array();
    Expr primary_asm();

    void statement_bind(Stmt& s);
    void statement_return(Stmt& s);
    Pattern pattern_constructor();
    Pattern pattern_named();

    Item parse_bind_item();
    Item parse_fn(bool is_async);
    Item parse_mod();
    Item parse_type();
    Item parse_use();
    Item parse_form();
    Item parse_choose();
    std::uint64_t choose_payload_count();

    const Token* toks_;
    std::size_t n_;
    Token* owned_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    std::string error_;
};

// A number literal's value; a text that is not a number reads as 0.
double literal_number(std::string_view text);

// Parses a token list that the caller gives up: texts are moved, not copied.
ParseResult parse_owned_tokens(std::vector<Token>& tokens);

}  // namespace tovu::lang::detail
