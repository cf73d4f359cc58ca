// Text, formatting and printing built-ins.
#include <string>

#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/collect.h"
#include "runtime/display.h"
#include "builtins/core/format_text.h"
#include "builtins/core/std_output.h"
#include "builtins/core/text_ops.h"
#include "runtime/text_piece.h"
#include "runtime/text_util.h"

namespace tovu::runtime {

namespace {

// Adapts script arguments to the text helpers and wraps what they return. Most functions read
// their arguments as string views; the local strings beside them are the backing store
// arg_text_view may need, so they have to outlive the view and each simultaneous view needs its
// own. Printing joins the display forms of its arguments with no separator and sends the finished
// line in one write. Upper and lower casing take a shorter path when the argument is known to be
// ASCII.
std::string concat_display(const Args& args, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < args.size(); ++i) value_display(args[i], s);
    return s;
}

}  // namespace

BuiltinResult builtin_print(Interpreter&, Args& args) {
    std::string line = concat_display(args, 0);
    line += '\n';
    stdout_write(line, true);
    return Value::unit();
}

// Terminals on this platform interpret ANSI sequences natively, so there is
// no console mode to switch on before the first coloured line.
BuiltinResult builtin_print_color(Interpreter&, Args& args) {
    auto c = arg_number(args, 0, 7);
    if (!c) return c.take_flow();
    double d = c.value();
    // The range is settled before the cast, since casting NaN or an oversized double to int is
    // undefined. NaN and negatives become 0, 9 becomes 7, and 2.9 is cut to 2, giving the ANSI
    // code 92.
    int colour = (d != d || d < 0) ? 0 : d > 7 ? 7 : static_cast<int>(d);
    std::string line = "\x1b[1;" + std::to_string(90 + colour) + "m" + concat_display(args, 1) + "\x1b[0m\n";
    stdout_write(line, false);
    return Value::unit();
}

BuiltinResult builtin_format(Interpreter&, Args& args) { return Value::str(format_text(args)); }

BuiltinResult builtin_format_join(Interpreter&, Args& args) {
    // A list as first argument is joined with nothing between its items, and further arguments are
    // ignored; otherwise this behaves as format does.
    if (!args.empty() && args[0].is_list()) return Value::str(join_display(args[0].as_list().items(), ""));
    return Value::str(format_text(args));
}

BuiltinResult builtin_str(Interpreter&, Args& args) {
    // With no argument the answer is the text of a unit value.
    if (args.empty()) return Value::str("()");
    // The string is moved out of the argument, sparing a copy; args[0] must not be read
    // afterwards.
    if (args[0].is_str()) return Value::str(std::move(args[0].as_str()));
    return Value::str(value_to_string(args[0]));
}

BuiltinResult builtin_join(Interpreter&, Args& args) {
    if (args.empty() || !args[0].is_list()) return Value::str("");
    std::string shown;
    const std::string_view sep = arg_text_view(args, 1, shown);
    return Value::str(join_display(args[0].as_list().items(), sep));
}

BuiltinResult builtin_len(Interpreter&, Args& args) {
    if (args.empty()) return Value::number(0);
    // Counts characters, not bytes, so a text with multi-byte characters is shorter here than its
    // storage. Values that are neither text nor list have length 0.
    if (args[0].is_str()) return Value::number(static_cast<double>(args[0].text_char_count()));
    if (args[0].is_list()) return Value::number(static_cast<double>(args[0].as_list().size()));
    return Value::number(0);
}

BuiltinResult builtin_starts_with(Interpreter&, Args& args) {
    std::string a, b;
    const std::string_view text = arg_text_view(args, 0, a), prefix = arg_text_view(args, 1, b);
    // An empty prefix matches every text.
    return Value::boolean(text.starts_with(prefix));
}

BuiltinResult builtin_ends_with(Interpreter&, Args& args) {
    std::string a, b;
    const std::string_view text = arg_text_view(args, 0, a), suffix = arg_text_view(args, 1, b);
    return Value::boolean(text.ends_with(suffix));
}

BuiltinResult builtin_str_find(Interpreter&, Args& args) {
    std::string a, b;
    const std::string_view text = arg_text_view(args, 0, a), needle = arg_text_view(args, 1, b);
    return Value::number(static_cast<double>(text_find(text, needle)));
}

BuiltinResult builtin_trim(Interpreter&, Args& args) {
    std::string shown;
    // The trimmed view points into the argument or the local buffer, so it is copied into a string
    // of its own before returning.
    return Value::str(std::string(text_trim(arg_text_view(args, 0, shown))));
}

BuiltinResult builtin_split(Interpreter&, Args& args) {
    std::string a, b;
    const std::string_view text = arg_text_view(args, 0, a);
    std::string_view sep = arg_text_view(args, 1, b, "\n");
    // An empty separator gives no place to cut, so it is treated like an omitted one and splits
    // into lines.
    if (sep.empty()) sep = "\n";
    return Value::list(split_collect(text, sep));
}

BuiltinResult builtin_str_replace(Interpreter&, Args& args) {
    std::string a, b, c;
    const std::string_view text = arg_text_view(args, 0, a), from = arg_text_view(args, 1, b),
                           to = arg_text_view(args, 2, c);
    return Value::str(text_replace(text, from, to));
}

BuiltinResult builtin_str_repeat(Interpreter&, Args& args) {
    std::string shown;
    const std::string_view text = arg_text_view(args, 0, shown);
    auto count = arg_count(args, 1, 1);
    if (!count) return count.take_flow();
    auto out = text_repeat(text, count.value());
    // text_repeat answers with nothing when it declines the size, and that becomes a script
    // failure here.
    if (!out) return Flow::runtime("str_repeat: result too large");
    return Value::str(std::move(*out));
}

BuiltinResult builtin_substr(Interpreter&, Args& args) {
    // Read where it lies: a copy of a long text at every call made a loop
    // of `substr(t, i, 1)` over it take time in the square of its length.
    std::string shown;
    const std::string_view text = arg_text_view(args, 0, shown);
    auto start = arg_count(args, 1, 0);
    if (!start) return start.take_flow();
    // Left empty when no third argument was given, which text_substr can tell apart from a length
    // of 0.
    std::optional<std::uint64_t> length;
    if (args.size() > 2) {
        auto n = value_as_number(args[2]);
        length = n ? number_to_index(n.value()) : 999999;
    }
    // The ASCII mark belongs to a string value, so text made from any other kind of argument is
    // passed as not known to be ASCII.
    const bool ascii = !args.empty() && args[0].is_str() && args[0].text_is_ascii();
    return Value::str(text_substr(text, start.value(), length, ascii));
}

namespace {

// An all-ASCII text's case mapped byte by byte: the full Unicode mappings
// of its characters are these, and a character (`str_lower(c)`) went
// through UTF-16 and the case tables to get them.
Value ascii_case_mapped(const Value& t, bool upper) {
    // Works on a copy, so the caller's value keeps its case.
    std::string s = t.as_str();
    ascii_case_map(s, upper);
    Value v = Value::str(std::move(s));
    // Case mapping keeps ASCII text ASCII, so the mark can be set without a new scan, and a later
    // case call on the result takes this path again.
    v.note_text_ascii(true);
    return v;
}

}  // namespace

BuiltinResult builtin_str_upper(Interpreter&, Args& args) {
    if (!args.empty() && args[0].is_str() && args[0].text_is_ascii()) return ascii_case_mapped(args[0], true);
    std::string shown;
    return Value::str(text_upper(arg_text_view(args, 0, shown)));
}

BuiltinResult builtin_str_lower(Interpreter&, Args& args) {
    if (!args.empty() && args[0].is_str() && args[0].text_is_ascii()) return ascii_case_mapped(args[0], false);
    std::string shown;
    return Value::str(text_lower(arg_text_view(args, 0, shown)));
}

BuiltinResult builtin_str_strip_prefix(Interpreter&, Args& args) {
    std::string text = arg_text(args, 0), prefix = arg_text(args, 1);
    // Removes the prefix once only: stripping "a" from "aab" leaves "ab". A text that does not
    // start with it comes back unchanged.
    if (std::string_view(text).starts_with(prefix)) text.erase(0, prefix.size());
    return Value::str(std::move(text));
}

BuiltinResult builtin_ok(Interpreter&, Args& args) {
    // Without an argument a unit value is wrapped, so ok() is still a success value.
    return Value::ok(args.empty() ? Value::unit() : std::move(args[0]));
}

BuiltinResult builtin_bad(Interpreter&, Args& args) {
    return Value::err(args.empty() ? Value::unit() : std::move(args[0]));
}

}  // namespace tovu::runtime
