// Scripts: tovu source files a running program loads (and loads again after
// they changed) to add functions to itself, calls by name with the outcome
// as data, and the list of what is loaded.
#include <filesystem>

#include "builtins/core/script_registry.h"
#include "gfx/window_session.h"
#include "lang/parser.h"
#include "lang/source_text.h"
#include "platform/file_read.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/call_wrapper.h"
#include "runtime/interpreter.h"
#include "runtime/resolve.h"
#include "text/utf8.h"

namespace tovu::runtime {
namespace {

ScriptRegistry& registry(Interpreter& in) {
    if (!in.scripts) in.scripts = std::make_shared<ScriptRegistry>();
    return *in.scripts;
}

Value outcome(bool ok, std::string message, std::string name) {
    return Value::list({Value::boolean(ok), Value::str(std::move(message)), Value::str(std::move(name))});
}

}  // namespace

BuiltinResult builtin_script_load(Interpreter& in, Args& args) {
    const std::string path = arg_text(args, 0);
    const std::string stem = text::utf8_lossy(std::filesystem::path(path).stem().string());
    const std::string name = stem.empty() ? std::string() : gfx::sanitise_capture_name(stem);
    if (name.empty()) return outcome(false, "not a script file", "");
    const std::string prefix = name + "_";
    platform::FileReadResult file = platform::read_file(path, lang::kMaxSourceBytes);
    if (!file.ok()) return outcome(false, path + ": " + *file.error, name);
    if (!text::utf8_valid(file.bytes)) return outcome(false, path + ": stream did not contain valid UTF-8", name);
    lang::ParseResult parsed = lang::tokenize_and_parse(file.bytes);
    if (!parsed.ok()) return outcome(false, "parse error: " + *parsed.error, name);
    ScriptRegistry& reg = registry(in);
    std::vector<std::shared_ptr<FnDef>> defs;
    for (const lang::Item& item : parsed.items) {
        if (item.kind() != lang::Item::Fn) return outcome(false, "a script may only contain fn definitions", name);
        const auto& f = std::get<lang::FnItem>(item.node);
        if (!f.name.starts_with(prefix))
            return outcome(false,
                           "function '" + f.name + "' must start with '" + prefix + "' (every function in " + name +
                               ".tovu does)",
                           name);
        if (in.functions.contains(f.name) && !reg.functions.contains(f.name))
            return outcome(false, "'" + f.name + "' is already a function of the program", name);
        auto def = std::make_shared<FnDef>();
        def->name = f.name;
        def->params = f.params;
        auto body = std::make_shared<lang::Block>(f.body);
        def->layout = resolve_body(*body, f.params);
        def->body = std::move(body);
        def->is_async = f.is_async;
        defs.push_back(std::move(def));
    }
    // Only the functions this script added before go: another script whose
    // name shares the prefix (boss_ai beside boss) keeps its own.
    for (auto it = reg.functions.begin(); it != reg.functions.end();) {
        if (it->second.script != name) {
            ++it;
            continue;
        }
        if (auto fn = in.functions.find(it->first); fn != in.functions.end()) {
            in.retired_functions.push_back(std::move(fn->second));
            in.functions.erase(fn);
        }
        it = reg.functions.erase(it);
    }
    for (auto& def : defs) {
        auto& slot = in.functions[def->name];
        if (slot) in.retired_functions.push_back(std::move(slot));
        slot = def;
        // The right side of an assignment is evaluated first: take the
        // name before the definition is moved out.
        const std::string fn_name = def->name;
        reg.functions[fn_name] = ScriptFunction{std::move(def), name};
    }
    in.names_changed();
    return outcome(true, "", name);
}

BuiltinResult builtin_script_call(Interpreter& in, Args& args) {
    const std::string name = arg_text(args, 0);
    if (!registry(in).functions.contains(name))
        return Value::list({Value::boolean(false), Value::str("no script function '" + name + "'")});
    std::vector<Value> call_args;
    if (args.size() > 1 && args[1].is_list()) call_args = args[1].as_list().items();
    // A failure caught here is the script's, not the program's: the trace
    // frozen for the program's own first error stays as it was.
    const std::optional<std::vector<std::string>> trace = in.error_trace;
    BuiltinResult r = call_builtin_profiled(in, name, call_args);
    if (r.ok()) return Value::list({Value::boolean(true), r.value()});
    in.error_trace = trace;
    const Flow& f = r.flow();
    if (f.kind == Flow::Return) return Value::list({Value::boolean(true), f.value});
    if (f.kind == Flow::Break) return Value::list({Value::boolean(false), Value::str("break outside a loop")});
    return Value::list({Value::boolean(false), Value::str(f.message)});
}

BuiltinResult builtin_script_functions(Interpreter& in, Args&) {
    std::vector<Value> out;
    for (const auto& [n, _] : registry(in).functions) out.push_back(Value::str(n));
    return Value::list(std::move(out));
}

}  // namespace tovu::runtime
