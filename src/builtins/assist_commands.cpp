/*
 * Turns command values into the plain texts and flag the assistant's commands take, runs the
 * command and wraps its number, text or list of texts back into a command value. An unknown name
 * and a command that gives no answer both come back as nullopt.
 */
#include "builtins/assist_commands.h"

#include <charconv>

#include "assist/commands.h"
#include "json/number_text.h"

namespace tovu::runtime {

namespace {

// A text is cloned, a number written out, anything else is the empty text.
std::string arg_text(const DawValue& v) {
    if (v.kind == DawValue::Text) return v.text;
    if (v.kind == DawValue::Number) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v.number);
        // to_chars writes no terminating zero, so the text is built from the end pointer it
        // returns.
        return std::string(buf, r.ptr);
    }
    return {};
}

// A missing argument, a text that is not a decimal and other kinds count as 0.
double arg_number(const std::vector<DawValue>& args, std::size_t i) {
    if (i >= args.size()) return 0;
    if (args[i].kind == DawValue::Number) return args[i].number;
    if (args[i].kind == DawValue::Text) return json::parse_decimal(args[i].text).value_or(0);
    return 0;
}

}  // namespace

std::optional<DawValue> run_assist_daw_command(std::string_view name, const std::vector<DawValue>& args) {
    if (!assist::is_assist_command(name)) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (const auto& a : args) texts.push_back(arg_text(a));
    // The third argument is passed twice, as text and as a flag: 1 or "1" is true, while 0.5 or a
    // missing argument is false.
    const auto answer = assist::run_assist_command(name, texts, arg_number(args, 2) > 0.5);
    if (!answer) return std::nullopt;
    DawValue out;
    if (const double* d = std::get_if<double>(&*answer)) {
        out.kind = DawValue::Number;
        out.number = *d;
    } else if (const std::string* s = std::get_if<std::string>(&*answer)) {
        out.kind = DawValue::Text;
        out.text = *s;
    } else {
        out.kind = DawValue::List;
        for (const auto& s : std::get<std::vector<std::string>>(*answer)) {
            DawValue e;
            e.kind = DawValue::Text;
            e.text = s;
            out.list.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace tovu::runtime
