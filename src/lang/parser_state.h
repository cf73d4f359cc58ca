// Internal to the parser: the state shared by the item, block, pattern and
// expression halves. Not part of the public interface; include "lang/parser.h".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lang/ast.h"
#include "lang/lexer.h"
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

// Longest run of links (binary operators, calls, indexes, members, ranges)
// that the parser reads in a loop. A chain is not nesting in the source, but
// it still makes the tree one level deeper per link, so it gets a bound of
// its own, far beyond what anyone writes by hand.
inline constexpr int kMaxChain = 2000;

// Lists under construction at every open nesting level, kept on one stack so
// each finished list is allocated once at its exact size instead of growing
// (and moving its elements) step by step.
template <class T>
class Scratch {
public:
    std::size_t mark() const { return items_.size(); }
    void push(T&& v) { items_.push_back(std::move(v)); }
    // The elements pushed since `mark`, moved out into a list of their own.
    std::vector<T> take(std::size_t mark) {
        std::vector<T> out;
        out.reserve(items_.size() - mark);
        for (std::size_t i = mark; i < items_.size(); ++i) out.push_back(std::move(items_[i]));
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(mark), items_.end());
        return out;
    }

private:
    std::vector<T> items_;
};

class Parser {
public:
    // Reads a token list that stays with the caller: texts are copied.
    Parser(const Token* tokens, std::size_t count)
        : cur_(count > 0 ? tokens : &eof_token()), toks_(tokens), n_(count) {}

    // Reads tokens straight from the lexer, one at a time: the parser only
    // ever looks at the current token, so no token list is built and texts
    // are moved into the tree.
    explicit Parser(Lexer& lexer) : lexer_(&lexer), streaming_(true) {
        cur_ = &window_[0];
        pull();
    }

    ParseResult run();

    // ---- primitives ----
    const Token& peek() const { return *cur_; }
    TokenKind kind() const { return cur_->kind; }
    bool at(TokenKind k) const { return kind() == k; }
    // Moves past the current token and returns it; the reference holds until
    // the next move. Past the end the current token stays Eof.
    const Token& advance() {
        const Token* taken = cur_;
        if (streaming_) {
            if (lexer_) {
                slot_ ^= 1;
                cur_ = &window_[slot_];
                pull();
            }
        } else if (pos_ < n_) {
            ++pos_;
            cur_ = pos_ < n_ ? toks_ + pos_ : &eof_token();
        }
        return *taken;
    }
    // Consumes the current token; fails unless it has kind `k` (only
    // payload-free kinds are ever expected, so the kind decides).
    bool expect(TokenKind k) {
        if (kind() != k) return expect_failed(k);
        advance();
        return true;
    }
    // Consumes the current token, which must carry text, and hands over it.
    std::string take_text() {
        std::string text = streaming_ ? std::move(window_[slot_].text) : cur_->text;
        advance();
        return text;
    }
    // A name: an identifier, or a keyword as its English word.
    std::string parse_ident() {
        if (kind() == TokenKind::Ident) return take_text();
        return parse_ident_slow();
    }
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
    // Chain accounting: one more link of a loop-read chain; false (and
    // failed) past kMaxChain links open at once.
    bool extend_chain() {
        if (++chain_ > kMaxChain) {
            fail_chain();
            return false;
        }
        return true;
    }
    void end_chain(int links) { chain_ -= links; }

    // ---- items, blocks, patterns ----
    Item parse_item();
    Block parse_block();
    Pattern parse_pattern();

    // ---- expressions ----
    Expr parse_expr();

private:
    static const Token& eof_token();
    bool expect_failed(TokenKind k);
    std::string parse_ident_slow();
    void fail_nesting();
    void fail_chain();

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

    Stmt statement_bind();
    Stmt statement_return();
    Stmt statement_expr();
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

    // Fills the current window slot from the lexer; the end of the text
    // becomes an Eof token that stays current from then on.
    void pull() {
        if (!lexer_->next_into(window_[slot_])) {
            window_[slot_] = Token::simple(TokenKind::Eof);
            lexer_ = nullptr;
        }
    }

    const Token* cur_ = nullptr;
    // Token list mode.
    const Token* toks_ = nullptr;
    std::size_t n_ = 0;
    std::size_t pos_ = 0;
    // Streaming mode: the current token and the one taken just before it.
    Lexer* lexer_ = nullptr;
    bool streaming_ = false;
    int slot_ = 0;
    Token window_[2];

    Scratch<Stmt> stmts_;
    Scratch<Expr> exprs_;
    Scratch<MatchArm> arms_;
    Scratch<Item> items_;
    int depth_ = 0;
    int chain_ = 0;
    bool failed_ = false;
    std::string error_;
};

// A number literal's value; a text that is not a number reads as 0.
double literal_number(std::string_view text);


}  // namespace tovu::lang::detail
