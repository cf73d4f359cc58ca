#include "runtime/display.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lang/ast.h"
#include "lang/free_names.h"
#include "lang/token.h"
#include "runtime/closure_capture.h"
#include "runtime/scope.h"

namespace tovu::runtime {

void number_display_into(double x, std::string& out) {
    // Integers, the common case, written straight after what is there.
    if (std::fabs(x) < 1e15 && x - std::trunc(x) == 0.0) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
        out.append(buf, r.ptr);
        return;
    }
    out += number_display(x);
}

std::string number_display(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    if (std::fabs(x) < 1e15 && x - std::trunc(x) == 0.0) {
        return std::to_string(static_cast<std::int64_t>(x));
    }
    char buf[400];
    if (x - std::trunc(x) == 0.0) {
        // Large integral values: the shortest digits that read back as the
        // same number, then zeros up to the decimal point, never the exact
        // binary expansion (2^80 shows as 1208925819614629200000000).
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
        std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
        const std::size_t e = sci.find('e');
        int exponent = 0;
        std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
        std::string out;
        for (char c : sci.substr(0, e))
            if (c != '.') out += c;
        const std::size_t sign = out[0] == '-' ? 1 : 0;
        const std::size_t digits = static_cast<std::size_t>(exponent) + 1;
        if (out.size() - sign <= digits) {
            out.append(digits - (out.size() - sign), '0');
            return out;
        }
    }
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string number_debug(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buf[400];
    double a = std::fabs(x);
    if (a >= 1e16 || (a > 0 && a < 1e-4)) {
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
        std::string s(buf, r.ptr);
        // "1.5e-05" -> "1.5e-5", "1e+16" -> "1e16"
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        return mant + "e" + (neg ? "-" : "") + exp;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

namespace {
void quoted(std::string_view s, std::string& out) {
    out += '"';
    out += lang::debug_escape(s);
    out += '"';
}
}  // namespace

namespace {

// One step of rendering: a value still to render, or text to append. Both
// forms walk the value with this work list instead of recursion, so a value
// nested any depth renders on any thread.
struct Piece {
    const Value* v = nullptr;
    std::string_view text;
    std::string owned;  // text that exists only for this rendering
};

void push_text(std::vector<Piece>& work, std::string_view t) { work.push_back(Piece{nullptr, t, {}}); }
void push_owned(std::vector<Piece>& work, std::string t) { work.push_back(Piece{nullptr, {}, std::move(t)}); }
void push_value(std::vector<Piece>& work, const Value& v) { work.push_back(Piece{&v, {}, {}}); }

// Pushes `items` so that they come out in order, `sep` between them.
template <class Items, class Push>
void push_items(std::vector<Piece>& work, const Items& items, std::string_view sep, Push push_one) {
    for (std::size_t i = items.size(); i-- > 0;) {
        push_one(items[i]);
        if (i > 0) push_text(work, sep);
    }
}

void append_piece(std::string& out, Piece& p) {
    if (!p.owned.empty()) out += p.owned;
    else out += p.text;
}

// The walk both forms share: `open` writes what comes before the inner
// values of one value and pushes those values and the text that follows.
template <class Open>
void walk(const Value& root, std::string& out, Open open) {
    std::vector<Piece> work;
    push_value(work, root);
    while (!work.empty()) {
        Piece p = std::move(work.back());
        work.pop_back();
        if (!p.v) append_piece(out, p);
        else open(*p.v, work);
    }
}

// A list's items between the brackets both forms give it.
void open_list(const Value& v, std::string_view before, std::string_view after, std::vector<Piece>& work,
               std::string& out) {
    out += before;
    push_text(work, after);
    push_items(work, v.as_list().items(), ", ", [&](const Value& e) { push_value(work, e); });
}

// Ok(...) and Err(...) read the same in both forms.
void open_result(const Value& v, std::vector<Piece>& work, std::string& out) {
    out += v.kind() == Value::Ok ? "Ok(" : "Err(";
    push_text(work, ")");
    push_value(work, v.kind() == Value::Ok ? v.ok_inner() : v.err_inner());
}

}  // namespace

void value_display(const Value& root, std::string& out) {
    // Scalars, the common case (`str(n)`, `print(x)`), need no work list.
    switch (root.kind()) {
        case Value::Str: out += root.as_str(); return;
        case Value::Number: number_display_into(root.as_number(), out); return;
        case Value::Bool: out += root.as_bool() ? "true" : "false"; return;
        case Value::Unit: out += "()"; return;
        default: break;
    }
    walk(root, out, [&out](const Value& v, std::vector<Piece>& work) {
        switch (v.kind()) {
            case Value::Str: out += v.as_str(); break;
            case Value::Number: number_display_into(v.as_number(), out); break;
            case Value::Bool: out += v.as_bool() ? "true" : "false"; break;
            case Value::Unit: out += "()"; break;
            case Value::List: open_list(v, "[", "]", work, out); break;
            case Value::Ok:
            case Value::Err: open_result(v, work, out); break;
            case Value::Fn: out += "<fn>"; break;
            case Value::Struct: {
                const StructValue& st = v.as_struct();
                out += st.name();
                out += " { ";
                push_text(work, " }");
                push_items(work, st.fields(), ", ", [&](const FieldOf<const Value>& f) {
                    push_value(work, f.second);
                    push_text(work, ": ");
                    push_text(work, f.first);
                });
                break;
            }
            case Value::Variant: {
                const VariantValue& va = v.as_variant();
                out += va.variant;
                if (!va.payload.empty()) {
                    out += '(';
                    push_text(work, ")");
                    push_items(work, va.payload, ", ", [&](const Value& e) { push_value(work, e); });
                }
                break;
            }
        }
    });
}

std::string value_to_string(const Value& v) {
    if (v.is_str()) return v.as_str();
    std::string s;
    value_display(v, s);
    return s;
}


void value_debug(const Value& root, std::string& out) {
    walk(root, out, [&out](const Value& v, std::vector<Piece>& work) {
        switch (v.kind()) {
            case Value::Str: out += "Str("; quoted(v.as_str(), out); out += ')'; break;
            case Value::Number: out += "Number("; out += number_debug(v.as_number()); out += ')'; break;
            case Value::Bool: out += v.as_bool() ? "Bool(true)" : "Bool(false)"; break;
            case Value::Unit: out += "Unit"; break;
            case Value::List: open_list(v, "List([", "])", work, out); break;
            case Value::Ok:
            case Value::Err: open_result(v, work, out); break;
            case Value::Fn: {
                const FnValue& f = v.as_fn();
                out += "Fn([";
                for (std::size_t i = 0; i < f.params.size(); ++i) {
                    if (i) out += ", ";
                    quoted(f.params[i], out);
                }
                out += "], ";
                if (f.body) out += lang::debug_text(*f.body);
                out += ", {";
                // Of the bindings the closure saw when it was made, those its
                // body reads, by name: what the closure carries on either
                // road (a compiled closure keeps only these), in an order
                // that does not hang on how the scope was laid out.
                // A closure made from slots keeps those bindings in its
                // capture values, not in its scope.
                std::vector<std::pair<std::string, const Value*>> captures;
                if (f.body)
                    for (auto& name : lang::free_names(*f.body, f.params))
                        if (const Value* cv = closure_capture(f, name)) captures.emplace_back(std::move(name), cv);
                push_text(work, "})");
                push_items(work, captures, ", ", [&](const std::pair<std::string, const Value*>& c) {
                    push_value(work, *c.second);
                    std::string key;
                    quoted(c.first, key);
                    key += ": ";
                    push_owned(work, std::move(key));
                });
                break;
            }
            case Value::Struct: {
                const StructValue& st = v.as_struct();
                out += "Struct { name: ";
                quoted(st.name(), out);
                out += ", fields: [";
                push_text(work, "] }");
                push_items(work, st.fields(), ", ", [&](const FieldOf<const Value>& f) {
                    push_text(work, ")");
                    push_value(work, f.second);
                    std::string key = "(";
                    quoted(f.first, key);
                    key += ", ";
                    push_owned(work, std::move(key));
                });
                break;
            }
            case Value::Variant: {
                const VariantValue& va = v.as_variant();
                out += "Variant { enum_name: ";
                quoted(va.enum_name, out);
                out += ", variant: ";
                quoted(va.variant, out);
                out += ", payload: [";
                push_text(work, "] }");
                push_items(work, va.payload, ", ", [&](const Value& e) { push_value(work, e); });
                break;
            }
        }
    });
}

std::string value_debug(const Value& v) {
    std::string s;
    value_debug(v, s);
    return s;
}

std::string flow_debug(const Flow& f) {
    switch (f.kind) {
        case Flow::Return: return "Return(" + value_debug(f.value) + ")";
        case Flow::Runtime: {
            std::string s = "Runtime(";
            quoted(f.message, s);
            return s + ")";
        }
        case Flow::Break: return "Break";
    }
    return {};
}

}  // namespace tovu::runtime
