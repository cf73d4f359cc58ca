// The script compiler: a tokenizer per line, a precedence parser that emits
// postfix code, and two passes over the lines (knobs first, so that any line
// may read a knob, then states and assignments in order).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "daw/script/script_program.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

struct FnRow {
    std::string_view name;
    unsigned arity;
};

// call() stores the row index as the op's fn byte and casts it to ScriptFn, so the rows must stay
// in ScriptFn order: delay is row 22 and has to equal ScriptFn::Delay. The arity is both what
// call() demands and what stack_need() pops.
constexpr std::array<FnRow, kScriptFnCount> kFns = {{
    {"sin", 1},  {"cos", 1},   {"tan", 1},   {"tanh", 1},  {"atan", 1},  {"abs", 1},
    {"sign", 1}, {"floor", 1}, {"fract", 1}, {"sqrt", 1},  {"exp", 1},   {"log", 1},
    {"min", 2},  {"max", 2},   {"clamp", 3}, {"pow", 2},   {"mix", 3},   {"fold", 1},
    {"if", 3},   {"lp", 2},    {"hp", 2},    {"bp", 3},    {"delay", 2}, {"osc", 1},
    {"saw", 1},  {"sqr", 1},   {"tri", 1},   {"noise", 0}, {"env", 3},   {"slew", 2},
    {"adsr", 5}, {"lfo", 1},   {"sah", 2},
}};

constexpr float kScriptCompilePi = 3.14159274f;
constexpr float kTau = 6.28318548f;

// num has meaning for Num alone, where text stays empty.
struct Token {
    enum Kind { Num, Id, Sym } kind;
    float num = 0.0f;
    std::string text;  // the name or the symbol
};

bool is_name_start(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return text::is_unicode_alphabetic(c);
}

// Digits may follow but not lead, so "x2" is one name while "2x" splits into the number 2 and the
// name x.
bool is_name_char(char32_t c) {
    if (c < 0x80) return is_name_start(c) || (c >= '0' && c <= '9');
    return text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c);
}

bool script_compile_is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal text to f32; false when the text is not one whole number. Values
// beyond f32 become infinity (or 0 when too small), as a literal should.
bool parse_number(std::string_view s, float& out) {
    if (s.empty()) return false;
    // The scanner only takes digits, '.', one exponent mark and its sign.
    std::size_t i = 0, digits = 0;
    while (i < s.size() && script_compile_is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && script_compile_is_digit(s[i])) ++i, ++digits;
    }
    // "5." and ".5" both pass, but a lone "." has no digit and fails.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && script_compile_is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    // The scanner hands over "1.2.3" as one piece; the walk above stops at the second dot, and the
    // leftover text makes it a bad number.
    if (i != s.size()) return false;
    // strtof needs a terminating zero, which a view into the line does not promise.
    const std::string text(s);
    out = std::strtof(text.c_str(), nullptr);
    return true;
}

// The shortest round-trip text of a float, with ".0" on whole values.
std::string number_debug(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    // The shortest form of a float is far below 64 characters, so the call cannot run out of room.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    const std::size_t e = s.find('e');
    if (e != std::string::npos) {
        // 1e+20 reads as 1e20.
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        if (!exp.empty() && exp[0] == '+') exp.erase(0, 1);
        return mant + "e" + exp;
    }
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::string quoted_debug(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Serves error messages: a stray ")" where a value should be is reported as unexpected
// Some(Sym(")")).
std::string token_debug(const Token& t) {
    switch (t.kind) {
        case Token::Num: return "Num(" + number_debug(t.num) + ")";
        case Token::Id: return "Id(" + quoted_debug(t.text) + ")";
        case Token::Sym: return "Sym(" + quoted_debug(t.text) + ")";
    }
    return {};
}

// Gives the tokens or a message without a line number, which the caller adds. A non-space
// character either becomes part of a token or ends in an error, so a line that is not blank never
// gives an empty list; script_compile reads the first token on that ground.
std::variant<std::vector<Token>, std::string> tokenize(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t next = i;
        const char32_t c = text::utf8_decode(line, next);
        if (text::is_unicode_space(c)) {
            i = next;
            continue;
        }
        const char b = line[i];
        // A dot starts a number only when a digit follows, so ".5" is a number and a lone "." is
        // an unexpected character.
        if (script_compile_is_digit(b) || (b == '.' && i + 1 < line.size() && script_compile_is_digit(line[i + 1]))) {
            std::size_t j = i;
            while (j < line.size() && (script_compile_is_digit(line[j]) || line[j] == '.')) ++j;
            // An "e" belongs to the number only before a digit or a sign: "2e3" is one token,
            // while "2exp" is the number 2 and the name exp. The step of two passes the mark and
            // that digit or sign.
            if (j + 1 < line.size() && (line[j] == 'e' || line[j] == 'E') &&
                (script_compile_is_digit(line[j + 1]) || line[j + 1] == '+' || line[j + 1] == '-')) {
                j += 2;
                while (j < line.size() && script_compile_is_digit(line[j])) ++j;
            }
            const std::string_view text = line.substr(i, j - i);
            Token t{Token::Num, 0.0f, {}};
            if (!parse_number(text, t.num)) return "bad number '" + std::string(text) + "'";
            out.push_back(std::move(t));
            i = j;
            continue;
        }
        if (is_name_start(c)) {
            std::size_t j = next;
            while (j < line.size()) {
                // Decoding moves k, not j, so j still ends the name when the character read turns
                // out not to belong to it.
                std::size_t k = j;
                const char32_t d = text::utf8_decode(line, k);
                if (!is_name_char(d)) break;
                j = k;
            }
            out.push_back(Token{Token::Id, 0.0f, std::string(line.substr(i, j - i))});
            i = j;
            continue;
        }
        // Two-character symbols go first; otherwise "<=" would be cut into "<" and "=".
        if (i + 1 < line.size()) {
            const std::string_view two = line.substr(i, 2);
            if (two == "<=" || two == ">=" || two == "==" || two == "!=" || two == "&&" || two == "||") {
                out.push_back(Token{Token::Sym, 0.0f, std::string(two)});
                i += 2;
                continue;
            }
        }
        // A single "&" or "|" is not in the set and is an error. "=" is a token, but no expression
        // rule accepts it, so it works only in assignments and state lines.
        if (std::string_view("!%()*+,-/<=>^").find(b) != std::string_view::npos && c < 0x80) {
            out.push_back(Token{Token::Sym, 0.0f, std::string(1, b)});
            ++i;
            continue;
        }
        std::string ch;
        text::utf8_append(ch, c);
        return "unexpected character '" + ch + "'";
    }
    return out;
}

// Takes null, so that peek() can be passed straight in at the end of the line.
bool is_sym(const Token* t, std::string_view s) { return t && t->kind == Token::Sym && t->text == s; }

// Maps a name to its variable number. The two vectors belong to the program being built and grow
// together with the map, so names[i] and initial[i] describe the variable whose index is i; adding
// to one of them elsewhere would break that.
struct NameTable {
    std::vector<std::string>& names;
    std::vector<float>& initial;
    std::unordered_map<std::string, std::uint32_t> index;

    std::optional<std::uint32_t> find(const std::string& n) const {
        auto it = index.find(n);
        if (it == index.end()) return std::nullopt;
        return it->second;
    }
    // An existing name keeps its index and value.
    std::uint32_t define(const std::string& n, float init) {
        if (auto i = find(n)) return *i;
        const auto i = static_cast<std::uint32_t>(names.size());
        names.push_back(n);
        initial.push_back(init);
        index.emplace(n, i);
        return i;
    }
};

// Carries a message out of any depth of the recursion; script_compile catches it and adds the line
// number.
struct ParseError {
    std::string message;
};

// Precedence climbing over one expression's tokens. Nesting is counted so
// that a line of a million "(" or "-" ends in an error, not a stack overflow.
class ExprParser {
public:
    // The tokens, names and counters are held by reference and must outlive the parser. The
    // counters are shared by all lines, so slot numbers do not repeat and the delay limit covers
    // the whole script.
    ExprParser(const std::vector<Token>& toks, std::size_t pos, const NameTable& names,
               std::uint32_t& call_counter, std::size_t& delay_count)
        : toks_(toks), pos_(pos), names_(names), calls_(call_counter), delays_(delay_count) {}

    // Operands come before their operator: "a + b * 2" becomes Var a, Var b, Const 2, Mul, Add.
    std::vector<ScriptOp> code;
    // Parsing stops without an error at the first token that cannot continue the expression, so
    // the caller must compare this with the token count.
    std::size_t pos() const { return pos_; }

    void parse() { or_expr(); }

private:
    const Token* peek() const { return pos_ < toks_.size() ? &toks_[pos_] : nullptr; }
    void emit(ScriptOpcode op) { code.push_back(ScriptOp{op, 0, 0.0f, 0}); }

    // Parentheses, call arguments, signs and powers all recurse through unary(), so a guard there
    // alone bounds the recursion. When the constructor throws, the destructor does not run and
    // depth_ stays raised, which is of no matter because the parser is then dropped.
    struct Depth {
        ExprParser& p;
        explicit Depth(ExprParser& parser) : p(parser) {
            if (++p.depth_ > kScriptMaxNesting) throw ParseError{"the expression is nested too deeply"};
        }
        ~Depth() { --p.depth_; }
    };

    // Both operands are emitted in full before Or, with no jump, so the right side is not skipped
    // when the left is already true. The same holds for And.
    void or_expr() {
        and_expr();
        while (is_sym(peek(), "||")) {
            ++pos_;
            and_expr();
            emit(ScriptOpcode::Or);
        }
    }
    void and_expr() {
        comparison();
        while (is_sym(peek(), "&&")) {
            ++pos_;
            comparison();
            emit(ScriptOpcode::And);
        }
    }
    // All six comparisons share one level and group from the left: "1 < 2 < 3" emits 1, 2, Lt, 3,
    // Lt, so the 3 is compared with the result of the first test.
    void comparison() {
        sum();
        static constexpr std::pair<std::string_view, ScriptOpcode> kOps[] = {
            {"<", ScriptOpcode::Lt}, {">", ScriptOpcode::Gt}, {"<=", ScriptOpcode::Le},
            {">=", ScriptOpcode::Ge}, {"==", ScriptOpcode::Eq}, {"!=", ScriptOpcode::Ne}};
        while (true) {
            const Token* t = peek();
            const ScriptOpcode* op = nullptr;
            if (t && t->kind == Token::Sym)
                for (const auto& [s, o] : kOps)
                    if (t->text == s) op = &o;
            if (!op) return;
            ++pos_;
            sum();
            emit(*op);
        }
    }
    // The loop groups from the left: "8 - 3 - 2" emits 8, 3, Sub, 2, Sub and gives 3, where
    // grouping from the right would give 7.
    void sum() {
        product();
        while (is_sym(peek(), "+") || is_sym(peek(), "-")) {
            // The symbol must be read before pos_ moves on, since peek() then shows the operand.
            const bool add = peek()->text == "+";
            ++pos_;
            product();
            emit(add ? ScriptOpcode::Add : ScriptOpcode::Sub);
        }
    }
    void product() {
        unary();
        while (is_sym(peek(), "*") || is_sym(peek(), "/") || is_sym(peek(), "%")) {
            const char c = peek()->text[0];
            ++pos_;
            unary();
            emit(c == '*' ? ScriptOpcode::Mul : c == '/' ? ScriptOpcode::Div : ScriptOpcode::Rem);
        }
    }
    // A sign binds looser than "^": "-2^2" emits 2, 2, Pow, Neg and gives -4.
    void unary() {
        Depth d(*this);
        if (is_sym(peek(), "-")) {
            ++pos_;
            unary();
            emit(ScriptOpcode::Neg);
        } else if (is_sym(peek(), "!")) {
            ++pos_;
            unary();
            emit(ScriptOpcode::Not);
        } else {
            power();
        }
    }
    // The exponent goes through unary(), which allows "2^-1" and groups from the right: "2^3^2" is
    // 2 to the 9th, 512, not 8 squared.
    void power() {
        primary();
        if (is_sym(peek(), "^")) {
            ++pos_;
            unary();
            emit(ScriptOpcode::Pow);
        }
    }
    void primary() {
        const Token* t = peek();
        if (!t) throw ParseError{"unexpected None"};
        if (t->kind == Token::Num) {
            ++pos_;
            code.push_back(ScriptOp{ScriptOpcode::Const, 0, t->num, 0});
            return;
        }
        if (is_sym(t, "(")) {
            ++pos_;
            or_expr();
            if (!is_sym(peek(), ")")) throw ParseError{"missing )"};
            ++pos_;
            return;
        }
        if (t->kind == Token::Id) {
            const std::string& name = t->text;
            // A name directly before "(" is taken as a function, so a variable called min does not
            // hide min().
            if (pos_ + 1 < toks_.size() && is_sym(&toks_[pos_ + 1], "(")) {
                call(name);
                return;
            }
            ++pos_;
            // These two are tested before the name table, so they read as constants whatever the
            // table holds.
            if (name == "pi" || name == "tau") {
                code.push_back(ScriptOp{ScriptOpcode::Const, 0, name == "pi" ? kScriptCompilePi : kTau, 0});
                return;
            }
            // The target of a line is defined only after its expression is parsed, so "x = x + 1"
            // fails here unless a state line or an earlier assignment has made x.
            auto idx = names_.find(name);
            if (!idx) throw ParseError{"unknown name '" + name + "' (assign it first)"};
            code.push_back(ScriptOp{ScriptOpcode::Var, 0, 0.0f, *idx});
            return;
        }
        throw ParseError{"unexpected Some(" + token_debug(*t) + ")"};
    }
    void call(const std::string& name) {
        std::size_t fn = kFns.size();
        for (std::size_t i = 0; i < kFns.size(); ++i)
            if (kFns[i].name == name) fn = i;
        if (fn == kFns.size()) throw ParseError{"unknown function '" + name + "'"};
        pos_ += 2;  // the name and "("
        unsigned args = 0;
        // An empty list, as in noise(), needs its own branch because or_expr() would reject the
        // ")".
        if (is_sym(peek(), ")")) {
            ++pos_;
        } else {
            while (true) {
                or_expr();
                ++args;
                if (is_sym(peek(), ",")) {
                    ++pos_;
                    continue;
                }
                if (is_sym(peek(), ")")) {
                    ++pos_;
                    break;
                }
                throw ParseError{"expected , or ) in " + name + "(...)"};
            }
        }
        // "mix(1, 2)" ends here with a count of 2 against 3. A wrong count let through would also
        // upset the depth kept by stack_need().
        if (args != kFns[fn].arity)
            throw ParseError{name + "() takes " + std::to_string(kFns[fn].arity) + " argument(s), not " +
                             std::to_string(args)};
        if (static_cast<ScriptFn>(fn) == ScriptFn::Delay && ++delays_ > kScriptMaxDelays)
            throw ParseError{"too many delay() calls: a script may hold " + std::to_string(kScriptMaxDelays)};
        // Each call in the source takes its own slot number. Arguments are parsed first, so in
        // "lp(osc(freq), 800)" osc gets slot 0 and lp slot 1.
        code.push_back(ScriptOp{ScriptOpcode::Call, static_cast<std::uint8_t>(fn), 0.0f, calls_++});
    }

    const std::vector<Token>& toks_;
    std::size_t pos_;
    const NameTable& names_;
    std::uint32_t& calls_;
    std::size_t& delays_;
    std::size_t depth_ = 0;
};

// The deepest the run's value stack gets for this code.
std::size_t stack_need(const std::vector<ScriptOp>& code) {
    // For "a + b * 2" the depth goes 1, 2, 3, 2, 1, so the need is 3.
    std::size_t depth = 0, most = 0;
    for (const ScriptOp& op : code) {
        switch (op.opcode) {
            case ScriptOpcode::Const:
            case ScriptOpcode::Var: ++depth; break;
            case ScriptOpcode::Neg:
            case ScriptOpcode::Not: break;
            // A call takes its arguments and leaves one result; noise() takes none and so raises
            // the depth. The subtraction cannot wrap, since the parser has emitted exactly that
            // many arguments before the call.
            case ScriptOpcode::Call: depth = depth - script_fn_arity(op.fn) + 1; break;
            default: --depth; break;
        }
        most = std::max(most, depth);
    }
    return most;
}

// The index counts from 0, the message from 1.
std::string line_error(std::size_t index, const std::string& message) {
    return "line " + std::to_string(index + 1) + ": " + message;
}

// A number token, or "-" and a number token, from position i.
std::optional<float> signed_number(const std::vector<Token>& toks, std::size_t& i) {
    // On failure i is left alone. On success it ends after the number, which is what moves the
    // caller's loop forward.
    if (i < toks.size() && toks[i].kind == Token::Num) return toks[i++].num;
    if (i + 1 < toks.size() && is_sym(&toks[i], "-") && toks[i + 1].kind == Token::Num) {
        i += 2;
        return -toks[i - 1].num;
    }
    return std::nullopt;
}

}  // namespace

std::string_view script_fn_name(std::uint8_t fn) { return fn < kFns.size() ? kFns[fn].name : std::string_view{}; }
unsigned script_fn_arity(std::uint8_t fn) { return fn < kFns.size() ? kFns[fn].arity : 0; }

// Returns the program or the first error found, headed by its line number where it belongs to a
// line. is_instrument matters only for the output check at the end.
std::variant<ScriptProgram, std::string> script_compile(std::string_view source, bool is_instrument) {
    ScriptProgram p;
    NameTable names{p.names, p.initial, {}};
    // The order of definition sets the indices: l is 0, r is 1, out is 8, out_l 9 and out_r 10. It
    // must match ScriptVars, because later checks and the devices address these variables by those
    // constants.
    static constexpr std::pair<std::string_view, float> kBuiltins[] = {
        {"l", 0.0f}, {"r", 0.0f},   {"freq", 440.0f}, {"note", 69.0f}, {"vel", 1.0f},  {"gate", 0.0f},
        {"t", 0.0f}, {"sr", 44100.0f}, {"out", 0.0f}, {"out_l", 0.0f}, {"out_r", 0.0f}};
    for (const auto& [n, v] : kBuiltins) names.define(std::string(n), v);

    // Blank lines are dropped, so each kept line carries its own position for error messages.
    struct Line {
        std::size_t index;
        std::vector<Token> toks;
    };
    std::vector<Line> lines;
    std::size_t index = 0;
    while (true) {
        const std::size_t nl = source.find('\n');
        std::string_view raw = source.substr(0, nl);
        // The comment is cut before tokenizing, so it may hold characters the tokenizer would
        // refuse.
        if (const std::size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        raw = text::utf8_trim(raw);
        if (!raw.empty()) {
            auto toks = tokenize(raw);
            if (auto* err = std::get_if<std::string>(&toks)) return line_error(index, *err);
            lines.push_back(Line{index, std::move(std::get<std::vector<Token>>(toks))});
        }
        if (nl == std::string_view::npos) break;
        source.remove_prefix(nl + 1);
        ++index;
    }

    // Pass one: the knobs.
    for (const Line& ln : lines) {
        const auto& t = ln.toks;
        if (t[0].kind != Token::Id || t[0].text != "param") continue;
        if (t.size() < 2 || t[1].kind != Token::Id) return line_error(ln.index, "param needs a name");
        const std::string& name = t[1].text;
        std::vector<float> nums;
        // There is no arithmetic here, so a minus is a sign: "param pan 0 -1 1" gives the numbers
        // 0, -1 and 1.
        for (std::size_t i = 2; i < t.size();) {
            auto v = signed_number(t, i);
            if (!v) return line_error(ln.index, "param " + name + " wants numbers: param name default [lo hi]");
            nums.push_back(*v);
        }
        if (nums.empty()) return line_error(ln.index, "param " + name + " needs a default value");
        float lo = 0.0f, hi = 1.0f;
        if (nums.size() >= 3) {
            lo = nums[1];
            hi = nums[2];
            // Written as a negation so that equal ends fail too; script_knob_default() divides by
            // hi - lo.
            if (!(lo < hi)) return line_error(ln.index, "param " + name + ": the range must go up");
        }
        // define() would quietly return the old index for a repeated name, and the knobs would no
        // longer line up with their variables.
        if (names.find(name)) return line_error(ln.index, "'" + name + "' is already a name");
        // "param g 2" has no range of its own, so 0 to 1 applies and the default becomes 1.
        const float def = std::min(std::max(nums[0], lo), hi);
        names.define(name, def);
        p.params.push_back(ScriptParam{name, def, lo, hi});
    }
    // Pass one defines nothing but knobs after the built-in names, so they fill one unbroken run
    // of indices that ends here.
    const std::uint32_t knob_end = ScriptVars::first_knob + static_cast<std::uint32_t>(p.params.size());

    // Pass two: states and assignments.
    std::uint32_t calls = 0;
    std::size_t delays = 0;
    std::size_t ops = 0;
    for (const Line& ln : lines) {
        const auto& t = ln.toks;
        if (t[0].kind == Token::Id && t[0].text == "param") continue;
        if (t[0].kind == Token::Id && t[0].text == "state") {
            if (t.size() < 2 || t[1].kind != Token::Id) return line_error(ln.index, "state needs a name");
            const std::string& name = t[1].text;
            // The value's place after "state name =", used when it carries a minus.
            std::size_t i = 3;
            std::optional<float> v;
            if (t.size() >= 3 && is_sym(&t[2], "=")) {
                if (t.size() == 4 && t[3].kind == Token::Num) v = t[3].num;
                else if (t.size() >= 5 && is_sym(&t[3], "-") && t[4].kind == Token::Num) v = signed_number(t, i);
            }
            if (!v) return line_error(ln.index, "state " + name + " = <number>");
            // A state has to come before any assignment to its name, or the name is already taken
            // here.
            if (names.find(name)) return line_error(ln.index, "'" + name + "' is already a name");
            names.define(name, *v);
            continue;
        }
        if (t.size() < 2 || t[0].kind != Token::Id || !is_sym(&t[1], "="))
            return line_error(ln.index, "expected  name = expression,  param ...  or  state ...");
        ExprParser parser(t, 2, names, calls, delays);
        try {
            parser.parse();
        } catch (const ParseError& e) {
            return line_error(ln.index, e.message);
        }
        // Catches leftovers such as the second number in "x = 1 2".
        if (parser.pos() != t.size()) return line_error(ln.index, "unexpected text after the expression");
        if (stack_need(parser.code) > kScriptStackSize)
            return line_error(ln.index, "the expression needs more than " + std::to_string(kScriptStackSize) +
                                            " stack entries: split it over several lines");
        // The sum runs over all lines, because the limit is for the whole script.
        ops += parser.code.size();
        if (ops > kScriptMaxOps)
            return line_error(ln.index, "the script needs more than " + std::to_string(kScriptMaxOps) +
                                            " instructions per sample: make it shorter");
        const std::string& name = t[0].text;
        // A name seen for the first time starts at 0; a state keeps its declared start value.
        const std::uint32_t target = names.define(name, 0.0f);
        // Indices below first_knob are the built-in names, of which only the three outputs may be
        // written: "freq = 220" stops here.
        if (target < ScriptVars::first_knob && target != ScriptVars::out && target != ScriptVars::out_l &&
            target != ScriptVars::out_r)
            return line_error(ln.index, "'" + name + "' is an input: it cannot be assigned");
        if (target >= ScriptVars::first_knob && target < knob_end)
            return line_error(ln.index, "'" + name + "' is a knob: it cannot be assigned");
        if (target == ScriptVars::out) p.writes_out = true;
        if (target == ScriptVars::out_l) p.writes_out_l = true;
        if (target == ScriptVars::out_r) p.writes_out_r = true;
        // A call's index is its slot number. This must be gathered before the code is moved into
        // the statement below.
        for (const ScriptOp& op : parser.code)
            if (op.opcode == ScriptOpcode::Call && op.fn == static_cast<std::uint8_t>(ScriptFn::Delay))
                p.delay_slots.push_back(op.index);
        p.statements.push_back(ScriptStatement{std::move(parser.code), target});
    }
    // An effect may write nothing: ScriptFx then passes its input through.
    if (is_instrument && !p.writes_out && !p.writes_out_l && !p.writes_out_r)
        return std::string("an instrument must write out (or out_l / out_r)");
    // Slots run from 0 to calls - 1, so the counter is also their number.
    p.slot_count = calls;
    return p;
}

}  // namespace tovu::daw
