/*
 * Turns syntax trees into debug text, and also supplies operator names and joined paths. The
 * debug_text overloads for tree nodes go through render(), which runs one Writer method over a
 * fresh string; from there stmt, expr, pattern, arm and block call one another down the tree and
 * append to that same string. Variant nodes are dispatched on their C++ type, not on their Kind
 * value. Fields set by name resolution, such as slots and cached call targets, are left out, so
 * setting them does not change the text.
 */
#include "lang/ast.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "lang/token.h"

namespace tovu::lang {

namespace {

// Indexed by the numeric value of BinaryOp, so the order must match the enum: Rem is 4 and so is
// "Rem" here.
constexpr std::array<std::string_view, 13> kOpNames = {
    "Add", "Sub", "Mul", "Div", "Rem", "Eq", "Ne", "Lt", "Gt", "Le", "Ge", "And", "Or",
};

// Writes debug texts into one growing string, so a whole tree costs one
// buffer instead of one temporary per node.
class Writer {
public:
    // Keeps a reference, so the string must outlive the writer.
    explicit Writer(std::string& out) : out_(out) {}

    void text(std::string_view s) {
        out_ += '"';
        out_ += debug_escape(s);
        out_ += '"';
    }

    void number(double v) { append_number(out_, v); }

    void boolean(bool b) { out_ += b ? "true" : "false"; }

    void raw(std::string_view s) { out_ += s; }

    void op(BinaryOp o) { out_ += binary_op_name(o); }

    // The separator goes before each item but the first, so an empty block prints as [] and no
    // comma trails. exprs() and texts() work the same way.
    void block(const Block& b) {
        out_ += '[';
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (i) out_ += ", ";
            stmt(b[i]);
        }
        out_ += ']';
    }

    void exprs(const std::vector<Expr>& v) {
        out_ += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out_ += ", ";
            expr(v[i]);
        }
        out_ += ']';
    }

    void texts(const std::vector<std::string>& v) {
        out_ += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out_ += ", ";
            text(v[i]);
        }
        out_ += ']';
    }

    // The last branch takes whatever is not a bind or an expression statement, which today is
    // ReturnStmt alone. A new statement type needs its own branch before it.
    void stmt(const Stmt& s) {
        std::visit(
            [this](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, BindStmt>) {
                    raw("Bind(");
                    text(n.name);
                    raw(", ");
                    expr(n.value);
                    raw(")");
                } else if constexpr (std::is_same_v<T, ExprStmt>) {
                    raw("Expr(");
                    expr(n.expr);
                    raw(")");
                } else {
                    raw("Return(");
                    expr(n.value);
                    raw(")");
                }
            },
            s.node);
    }

    void arm(const MatchArm& a) {
        raw("MatchArm { pattern: ");
        pattern(a.pattern);
        raw(", body: ");
        expr(a.body);
        raw(" }");
    }

    // As in stmt(), the final branch stands for the one remaining type, VariantPat. Nested
    // patterns come back through this method, so recursion goes as deep as the pattern does.
    void pattern(const Pattern& p) {
        std::visit(
            [this](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, WildcardPat>) {
                    raw("Wildcard");
                } else if constexpr (std::is_same_v<T, StrPat>) {
                    raw("Str(");
                    text(n.value);
                    raw(")");
                } else if constexpr (std::is_same_v<T, NumberPat>) {
                    raw("Number(");
                    number(n.value);
                    raw(")");
                } else if constexpr (std::is_same_v<T, BoolPat>) {
                    raw("Bool(");
                    boolean(n.value);
                    raw(")");
                } else if constexpr (std::is_same_v<T, IdentPat>) {
                    raw("Ident(");
                    text(n.name);
                    raw(")");
                } else if constexpr (std::is_same_v<T, ConstructorPat>) {
                    raw("Constructor(");
                    text(n.name);
                    raw(", ");
                    // Two levels can be empty: the optional, when the constructor has no inner
                    // pattern, and the box inside it, after a move. Both are tested before the
                    // double dereference, and both print None.
                    if (n.inner && *n.inner) {
                        raw("Some(");
                        pattern(**n.inner);
                        raw(")");
                    } else {
                        raw("None");
                    }
                    raw(")");
                } else {
                    raw("Variant(");
                    text(n.name);
                    raw(", [");
                    for (std::size_t i = 0; i < n.subs.size(); ++i) {
                        if (i) raw(", ");
                        pattern(n.subs[i]);
                    }
                    raw("])");
                }
            },
            p.node);
    }

    // Overload resolution picks the node() for the held type. There is no catch-all overload, so a
    // new expression type without one fails to compile.
    void expr(const Expr& e) {
        std::visit([this](const auto& n) { node(n); }, e.node);
    }

private:
    void child(const Box<Expr>& b) {
        // A node is always built with its children; an empty box only appears
        // in a moved-from tree, printed as Unit rather than crashing.
        if (b) {
            expr(*b);
        } else {
            raw("Unit");
        }
    }

    void node(const StrExpr& n) { raw("Str("); text(n.value); raw(")"); }
    void node(const NumberExpr& n) { raw("Number("); number(n.value); raw(")"); }
    void node(const BoolExpr& n) { raw("Bool("); boolean(n.value); raw(")"); }
    void node(const UnitExpr&) { raw("Unit"); }
    void node(const IdentExpr& n) { raw("Ident("); text(n.name); raw(")"); }
    void node(const DoExpr& n) { raw("Do("); block(n.body); raw(")"); }
    // An if on a with empty branches and no else gives If { cond: Ident("a"), then: [], elseifs:
    // [], else_body: None }.
    void node(const IfExpr& n) {
        raw("If { cond: ");
        child(n.cond);
        raw(", then: ");
        block(n.then);
        raw(", elseifs: [");
        for (std::size_t i = 0; i < n.elseifs.size(); ++i) {
            if (i) raw(", ");
            raw("(");
            expr(n.elseifs[i].cond);
            raw(", ");
            block(n.elseifs[i].body);
            raw(")");
        }
        raw("], else_body: ");
        // Keeps a missing else apart from an empty one: the first prints None, the second
        // Some([]).
        if (n.else_body) {
            raw("Some(");
            block(*n.else_body);
            raw(")");
        } else {
            raw("None");
        }
        raw(" }");
    }
    void node(const ForExpr& n) {
        raw("For { var: ");
        text(n.var);
        raw(", iter: ");
        child(n.iter);
        raw(", body: ");
        block(n.body);
        raw(" }");
    }
    void node(const WhileExpr& n) {
        raw("While { cond: ");
        child(n.cond);
        raw(", body: ");
        block(n.body);
        raw(" }");
    }
    void node(const MatchExpr& n) {
        raw("Match(");
        child(n.scrutinee);
        raw(", [");
        for (std::size_t i = 0; i < n.arms.size(); ++i) {
            if (i) raw(", ");
            arm(n.arms[i]);
        }
        raw("])");
    }
    // A call f(1) prints as Call(Ident("f"), [Number(1.0)]).
    void node(const CallExpr& n) {
        raw("Call(");
        child(n.callee);
        raw(", ");
        exprs(n.args);
        raw(")");
    }
    void node(const MethodCallExpr& n) {
        raw("MethodCall { receiver: ");
        child(n.receiver);
        raw(", method: ");
        text(n.method);
        raw(", args: ");
        exprs(n.args);
        raw(" }");
    }
    void node(const PathExpr& n) { raw("Path("); texts(n.segments); raw(")"); }
    void node(const RangeExpr& n) {
        raw("Range(");
        child(n.start);
        raw(", ");
        child(n.end);
        raw(")");
    }
    void node(const RefExpr& n) { raw("Ref("); child(n.inner); raw(")"); }
    void node(const AwaitExpr& n) { raw("Await("); child(n.inner); raw(")"); }
    // The operator name is written without quotes, unlike names and strings: a + 1 gives
    // BinOp(Add, Ident("a"), Number(1.0)).
    void node(const BinOpExpr& n) {
        raw("BinOp(");
        op(n.op);
        raw(", ");
        child(n.left);
        raw(", ");
        child(n.right);
        raw(")");
    }
    void node(const ArrayExpr& n) { raw("Array("); exprs(n.elems); raw(")"); }
    void node(const IndexExpr& n) {
        raw("Index(");
        child(n.target);
        raw(", ");
        child(n.index);
        raw(")");
    }
    // Prints the body as parsed, not the resolver's block, which holds the same body again.
    void node(const ClosureExpr& n) {
        raw("Closure(");
        texts(n.params);
        raw(", ");
        child(n.body);
        raw(")");
    }
    void node(const AsmExpr& n) { raw("Asm("); text(n.text); raw(")"); }

public:
    // Static and public so that debug_number() can use it without a Writer. NaN and the infinities
    // are handled first, because the steps below expect digits in the text.
    static void append_number(std::string& out, double v) {
        if (std::isnan(v)) {
            out += "NaN";
            return;
        }
        if (std::isinf(v)) {
            out += v < 0 ? "-inf" : "inf";
            return;
        }
        // Large enough for either form: shortest digits number at most 17, and the positional
        // range adds few zeros, so the conversion result is not checked for an error.
        char buf[64];
        double mag = std::fabs(v);
        // Positional form for everyday magnitudes, exponent form outside them
        // so a huge literal does not print hundreds of digits.
        bool positional = mag == 0 || (mag >= 1e-5 && mag < 1e16);
        // Without a precision, to_chars gives the shortest digits that read back to the same
        // double. Zero counts as positional although it is below 1e-5, and negative zero keeps its
        // sign as -0.0.
        std::to_chars_result r = positional
                                     ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
        if (positional) {
            out += s;
            // Integral values come out of to_chars bare, so 3 becomes 3.0, while 0.5 already has
            // its point.
            if (s.find('.') == std::string_view::npos) out += ".0";
            return;
        }
        // "1.5e+20" -> "1.5e20", "2e-07" -> "2e-7".
        std::size_t e = s.find('e');
        // The mantissa is copied as it is, with no ".0" added: 1e+20 becomes 1e20.
        out += s.substr(0, e);
        out += 'e';
        // Steps over the sign and leading zeros but stops at the last digit, so the exponent is
        // never left empty. For 2e-07, i starts at the minus, which is written, passes the 0 and
        // stops at 7.
        std::size_t i = e + 1;
        if (s[i] == '+') {
            ++i;
        } else if (s[i] == '-') {
            out += '-';
            ++i;
        }
        while (i + 1 < s.size() && s[i] == '0') ++i;
        out += s.substr(i);
    }

private:
    std::string& out_;
};

// fn is a pointer to a Writer method taking a const T&. That method must not be overloaded, or Fn
// cannot be deduced from its address.
template <class T, class Fn>
std::string render(const T& v, Fn fn) {
    std::string out;
    Writer w(out);
    (w.*fn)(v);
    return out;
}

}  // namespace

// An empty list gives an empty string, and a single segment comes back without a separator.
std::string join_path(const std::vector<std::string>& segments) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out += "::";
        out += segments[i];
    }
    return out;
}

// A value outside the enum yields "?" instead of reading past the table. The view refers to string
// literals, so it stays valid for the whole run.
std::string_view binary_op_name(BinaryOp op) {
    auto i = static_cast<std::size_t>(op);
    return i < kOpNames.size() ? kOpNames[i] : std::string_view("?");
}

// Shares the number format used inside trees, so a literal reads the same in both.
std::string debug_number(double v) {
    std::string out;
    Writer::append_number(out, v);
    return out;
}

// Each of these overloads starts the walk at the Writer method for its own type.
std::string debug_text(const Expr& e) { return render(e, &Writer::expr); }
std::string debug_text(const Stmt& s) { return render(s, &Writer::stmt); }
std::string debug_text(const Pattern& p) { return render(p, &Writer::pattern); }
std::string debug_text(const MatchArm& a) { return render(a, &Writer::arm); }
std::string debug_text(const Block& b) { return render(b, &Writer::block); }
// Needs no walk; the name is copied into an owned string.
std::string debug_text(BinaryOp op) { return std::string(binary_op_name(op)); }

}  // namespace tovu::lang
