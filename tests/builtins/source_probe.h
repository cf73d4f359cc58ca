// Runs a program through the real front end and evaluates probe
// expressions against its top-level values: a way to hand built-ins real
// function values.
#pragma once

#include <memory>
#include <string>

#include "lang/parser.h"
#include "runtime/display.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/runner.h"
#include "runtime/scope.h"

namespace tovu::runtime::testing {

class SourceProbe {
public:
    // `src` must define an entry binding; its result is ignored.
    explicit SourceProbe(const std::string& src) {
        auto parsed = lang::tokenize_and_parse(src);
        if (!parsed.ok()) {
            setup_error_ = "parse: " + *parsed.error;
            return;
        }
        if (auto err = run_program(*in_, parsed.items)) setup_error_ = "error: " + *err;
    }

    // Display form of the probe's value, or "error: <message>".
    std::string eval(const std::string& expr) {
        if (!setup_error_.empty()) return setup_error_;
        auto pe = lang::tokenize_and_parse("bind probe = " + expr);
        if (!pe.ok()) return "probe parse: " + *pe.error;
        Scope scope;
        auto r = eval_expr(*in_, std::get<lang::BindItem>(pe.items[0].node).value, scope);
        if (!r) return "error: " + r.flow().message;
        return value_to_string(r.value());
    }

    Interpreter& interp() { return *in_; }

private:
    std::unique_ptr<Interpreter> in_ = interp_new();
    std::string setup_error_;
};

}  // namespace tovu::runtime::testing
