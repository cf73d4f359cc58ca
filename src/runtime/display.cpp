#include "runtime/display.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lang/ast.h"
#include "lang/token.h"
#include "runtime/scope.h"

namespace tovu::runtime {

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

void value_display(const Value& v, std::string& out) {
    switch (v.kind()) {
        case Value::Str: out += v.as_str(); return;
        case Value::Number: out += number_display(v.as_number()); return;
        case Value::Bool: out += v.as_bool() ? "true" : "false"; return;
        case Value::Unit: out += "()"; return;
        case Value::List: {
            out += '[';
            bool first = true;
            for (const Value& e : v.as_list().items()) {
                if (!first) out += ", ";
                first = false;
                value_display(e, out);
            }
            out += ']';
            return;
        }
        case Value::Ok: out += "Ok("; value_display(v.ok_inner(), out); out += ')'; return;
        case Value::Err: out += "Err("; value_display(v.err_inner(), out); out += ')'; return;
        case Value::Fn: out += "<fn>"; return;
        case Value::Struct: {
            const StructValue& s = v.as_struct();
            out += s.name;
            out += " { ";
            bool first = true;
            for (const auto& [name, fv] : s.fields) {
                if (!first) out += ", ";
                first = false;
                out += name;
                out += ": ";
                value_display(fv, out);
            }
            out += " }";
            return;
        }
        case Value::Variant: {
            const VariantValue& s = v.as_variant();
            out += s.variant;
            if (!s.payload.empty()) {
                out += '(';
                bool first = true;
                for (const Value& e : s.payload) {
                    if (!first) out += ", ";
                    first = false;
                    value_display(e, out);
                }
                out += ')';
            }
            return;
        }
    }
}

std::string value_to_string(const Value& v) {
    if (v.is_str()) return v.as_str();
    std::string s;
    value_display(v, s);
    return s;
}

namespace {
void quoted(std::string_view s, std::string& out) {
    out += '"';
    out += lang::debug_escape(s);
    out += '"';
}
}  // namespace

void value_debug(const Value& v, std::string& out) {
    switch (v.kind()) {
        case Value::Str: out += "Str("; quoted(v.as_str(), out); out += ')'; return;
        case Value::Number: out += "Number("; out += number_debug(v.as_number()); out += ')'; return;
        case Value::Bool: out += v.as_bool() ? "Bool(true)" : "Bool(false)"; return;
        case Value::Unit: out += "Unit"; return;
        case Value::List: {
            out += "List([";
            bool first = true;
            for (const Value& e : v.as_list().items()) {
                if (!first) out += ", ";
                first = false;
                value_debug(e, out);
            }
            out += "])";
            return;
        }
        case Value::Ok: out += "Ok("; value_debug(v.ok_inner(), out); out += ')'; return;
        case Value::Err: out += "Err("; value_debug(v.err_inner(), out); out += ')'; return;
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
            bool first = true;
            f.captures->for_each([&](const std::string& name, const Value& cv) {
                if (!first) out += ", ";
                first = false;
                quoted(name, out);
                out += ": ";
                value_debug(cv, out);
            });
            out += "})";
            return;
        }
        case Value::Struct: {
            const StructValue& s = v.as_struct();
            out += "Struct { name: ";
            quoted(s.name, out);
            out += ", fields: [";
            bool first = true;
            for (const auto& [name, fv] : s.fields) {
                if (!first) out += ", ";
                first = false;
                out += '(';
                quoted(name, out);
                out += ", ";
                value_debug(fv, out);
                out += ')';
            }
            out += "] }";
            return;
        }
        case Value::Variant: {
            const VariantValue& s = v.as_variant();
            out += "Variant { enum_name: ";
            quoted(s.enum_name, out);
            out += ", variant: ";
            quoted(s.variant, out);
            out += ", payload: [";
            bool first = true;
            for (const Value& e : s.payload) {
                if (!first) out += ", ";
                first = false;
                value_debug(e, out);
            }
            out += "] }";
            return;
        }
    }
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
