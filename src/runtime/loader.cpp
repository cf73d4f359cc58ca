/*
 * Turns parsed items into interpreter tables and then gives the top-level bindings their values.
 * Functions, forms and variants are entered at once under keys built from the module prefix, while
 * bindings only wait in pending_globals. A `use` item finds and parses another source through the
 * process-wide cache and sends its items through the same registration, so nested modules recurse
 * between register_item and load_use_module. Evaluation comes last, once every item is in, so a
 * binding may call a function written below it. The cache is shared between interpreters and
 * guarded by a mutex; everything else lives in the interpreter passed in.
 */
#include "runtime/loader.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#include "lang/free_names.h"
#include "lang/source_text.h"
#include "runtime/builtin_table.h"
#include "runtime/collect.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/resolve.h"
#include "runtime/sandbox.h"
#include "runtime/scope.h"

namespace tovu::runtime {

namespace fs = std::filesystem;

namespace {

std::atomic<ProgramParser> g_parser{nullptr};

lang::ParseResult parse_text(std::string_view src) {
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // installs a different parser in between.
    if (ProgramParser p = g_parser.load()) return p(src);
    return lang::tokenize_and_parse(src);
}

struct CacheEntry {
    std::string source;
    SharedProgram program;
};

// Made on first use, so a load that runs during static initialisation still finds a constructed
// mutex; the map below is made the same way.
std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> c;
    return c;
}

// Prefix `geo` and name `area` give `geo::area`; an empty prefix leaves the name as it is, with no
// leading `::`.
std::string qualify(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "::" + name;
}

constexpr const char* kModuleExtensions[] = {".tovu", ".陀", ".토", ".拓", ".โทวู"};

void add_function(Interpreter& in, std::string key, std::string name, std::vector<std::string> params,
                  std::shared_ptr<lang::Block> body, bool is_async) {
    auto def = std::make_shared<FnDef>();
    def->name = std::move(name);
    def->params = std::move(params);
    // Resolved on the first call (or first use as a value), not here.
    def->layout.defer(body.get(), &def->params);
    // Moved only after defer has taken the raw pointer. The definition then owns that same block,
    // so the pointer stays good, and the pointer to its params holds because the FnDef is on the
    // heap and is never relocated.
    def->body = std::move(body);
    def->is_async = is_async;
    auto& slot = in.functions[std::move(key)];
    // A function replaced under the same key is kept in retired_functions instead of being
    // destroyed here, so a raw pointer to the old definition does not dangle at this moment.
    if (slot) in.retired_functions.push_back(std::move(slot));
    slot = std::move(def);
    in.names_changed();
}

// A script loaded while the program runs may give any name a new meaning;
// without a call of script_load the names stay as the program made them.
std::span<const std::string_view> script_load_names() { return builtin_row(BuiltinId::script_load).names; }

void note_script_loads(Interpreter& in, const lang::Block& body) {
    // The flag is only ever raised here. Once it is set, later bodies are not walked at all.
    if (!in.may_load_scripts && lang::names_one_of(body, script_load_names())) in.may_load_scripts = true;
}

void note_script_loads(Interpreter& in, const lang::Expr& value) {
    if (!in.may_load_scripts && lang::names_one_of(value, script_load_names())) in.may_load_scripts = true;
}

}  // namespace

void set_program_parser(ProgramParser p) { g_parser.store(p); }

std::variant<SharedProgram, std::string> program_cache_parse(const std::string& abs_path, const std::string& source) {
    {
        // The lock covers just the lookup and is let go before parsing, so a long parse does not
        // hold up other threads. Two threads may therefore parse the same text at once; the later
        // one to finish replaces the entry, and both results are usable.
        std::lock_guard<std::mutex> lock(cache_mutex());
        auto it = cache().find(abs_path);
        if (it != cache().end() && it->second.source == source) return it->second.program;
    }
    lang::ParseResult r = parse_text(source);
    // A failed parse is not stored, so the next request for that text parses it again.
    if (!r.ok()) return *r.error;
    auto prog = std::make_shared<const lang::Program>(std::move(r.items));
    std::lock_guard<std::mutex> lock(cache_mutex());
    // One entry per path: changed text replaces the old parse, while anyone still holding the old
    // SharedProgram keeps it alive.
    cache()[abs_path] = CacheEntry{source, prog};
    return SharedProgram(prog);
}

std::optional<std::string> register_item(Interpreter& in, const std::string& prefix, const lang::Item& item) {
    switch (item.kind()) {
        case lang::Item::Fn: {
            const auto& f = std::get<lang::FnItem>(item.node);
            note_script_loads(in, f.body);
            // The body is copied because the item is const and may belong to a cached program that
            // other interpreters register too. The key carries the prefix, while the definition's
            // own name stays bare.
            add_function(in, qualify(prefix, f.name), f.name, f.params, std::make_shared<lang::Block>(f.body),
                         f.is_async);
            return std::nullopt;
        }
        case lang::Item::Mod: {
            const auto& m = std::get<lang::ModItem>(item.node);
            std::string inner = qualify(prefix, m.name);
            // Stops at the first error; the items registered before it stay registered.
            for (const auto& it : m.items)
                if (auto err = register_item(in, inner, it)) return err;
            return std::nullopt;
        }
        case lang::Item::Type: return std::nullopt;
        case lang::Item::Form: {
            const auto& f = std::get<lang::FormItem>(item.node);
            // Entered under the bare name even inside a module, so a later form of the same name
            // takes that key over; the prefixed key tells them apart.
            in.struct_defs[f.name] = f.fields;
            if (!prefix.empty()) in.struct_defs[prefix + "::" + f.name] = f.fields;
            return std::nullopt;
        }
        case lang::Item::Choose: {
            const auto& c = std::get<lang::ChooseItem>(item.node);
            // In module `geo`, a variant `Circle` of `Shape` with count 1 is entered as `Circle`,
            // `Shape::Circle` and `geo::Shape::Circle`, each holding the pair (Shape, 1).
            for (const auto& [variant, count] : c.variants) {
                auto entry = std::make_pair(c.name, count);
                in.variant_defs[variant] = entry;
                in.variant_defs[c.name + "::" + variant] = entry;
                if (!prefix.empty()) in.variant_defs[prefix + "::" + c.name + "::" + variant] = entry;
            }
            return std::nullopt;
        }
        case lang::Item::Bind: {
            const auto& b = std::get<lang::BindItem>(item.node);
            note_script_loads(in, b.value);
            // Only stored: evaluate_globals works the value out after all items are registered.
            in.pending_globals.insert(qualify(prefix, b.name), b.value);
            return std::nullopt;
        }
        case lang::Item::Use: {
            const auto& u = std::get<lang::UseItem>(item.node);
            return load_use_module(in, u.path, u.alias, prefix);
        }
    }
    return std::nullopt;
}

std::optional<std::string> load_use_module(Interpreter& in, const std::string& name,
                                           const std::optional<std::string>& alias, const std::string& prefix) {
    fs::path base = in.base_dir ? fs::path(*in.base_dir) : fs::path(".");
    // The order decides which file wins: the current base folder with each extension, then the
    // bare name there, and last the same name relative to the working directory.
    std::vector<fs::path> candidates;
    for (const char* ext : kModuleExtensions) candidates.push_back(base / fs::path(name + ext));
    candidates.push_back(base / fs::path(name));
    candidates.push_back(fs::path(name + ".tovu"));
    candidates.push_back(fs::path(name));
    if (confined_to_program_folder(in)) {
        auto inside = confined_candidates(candidates);
        if (!inside) return std::string(kFsNotGranted);
        candidates = std::move(*inside);
    }

    std::optional<fs::path> found;
    for (const auto& c : candidates) {
        // The error_code form does not throw, so a candidate that cannot be examined counts as
        // absent and the search goes on.
        std::error_code ec;
        if (fs::exists(c, ec)) {
            found = c;
            break;
        }
    }
    if (!found) return "use: cannot find module '" + name + "'";

    std::error_code ec;
    // The canonical path makes different spellings of one file, symbolic links included, share a
    // key. If it cannot be worked out, the path as found serves instead.
    fs::path canon = fs::canonical(*found, ec);
    std::string key = ec ? found->string() : canon.string();
    if (in.loaded_modules.count(key)) return std::nullopt;
    // Marked before its items are registered, which ends cycles: when `a` uses `b` and `b` uses
    // `a`, the inner `use` of `a` returns at once.
    in.loaded_modules.insert(key);

    lang::SourceText source = lang::read_source_text(*found);
    if (!source.ok()) return "use: failed to read '" + found->string() + "': " + *source.error;
    std::string text = std::move(source.text);
    auto parsed = program_cache_parse(key, text);
    if (auto* err = std::get_if<std::string>(&parsed))
        return "use: parse error in '" + found->string() + "': " + *err;
    SharedProgram prog = std::get<SharedProgram>(parsed);

    // With prefix `app` and alias `m` the items go under `app::m`; with no alias they join the
    // using module's own prefix.
    std::string inner = alias ? qualify(prefix, *alias) : prefix;
    std::optional<std::string> saved = in.base_dir;
    // While the module's items are registered, its own folder is the base, so its `use` lines are
    // looked up next to it.
    fs::path parent = found->parent_path();
    if (parent.empty()) in.base_dir.reset();
    else in.base_dir = parent.string();
    std::optional<std::string> result;
    for (const auto& item : *prog) {
        // Leaves the loop instead of returning, so base_dir is put back on failure as well.
        if ((result = register_item(in, inner, item))) break;
    }
    in.base_dir = std::move(saved);
    return result;
}

namespace {

// Evaluates the registered top-level bindings into the globals. Each one
// is a global as soon as it has a value, so a function that a later one
// calls reads it; one that reads a binding written further down is tried
// again in rounds, while a round still finds new values.
void evaluate_globals(Interpreter& in) {
    auto pending = collect_pending_globals(in.pending_globals);
    in.globals.clear();
    in.failed_globals.clear();
    in.names_changed();
    // Holds positions in `pending`, so each round keeps the original order. With `a = b + 1`
    // before `b = 2`, the first round fails on `a` and sets `b`, and the second gives `a` the
    // value 3. Two bindings that need each other bring a round with no new value, which ends the
    // loop.
    std::vector<std::size_t> left(pending.size());
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
    // A global whose value fails stays undefined and the program goes on,
    // and reading it names the failure; the trace frozen by that failure
    // belongs to no reported error and would stand in for the trace of the
    // program's first real one.
    for (bool found = true; found && !left.empty();) {
        found = false;
        std::vector<std::size_t> again;
        for (std::size_t i : left) {
            Scope scope;
            auto r = eval_expr(in, pending[i].second, scope);
            in.error_trace.reset();
            if (!r) {
                again.push_back(i);
                if (r.flow().kind == Flow::Runtime) in.failed_globals[pending[i].first] = r.flow().message;
                continue;
            }
            in.globals[pending[i].first] = r.take();
            // Drops the message an earlier round left, so a binding that succeeded on a retry is
            // not reported as failed.
            in.failed_globals.erase(pending[i].first);
            in.names_changed();
            found = true;
        }
        left = std::move(again);
    }
}

}  // namespace

std::optional<std::string> interp_load_program(Interpreter& in, const lang::Program& program) {
    // An error returns before any evaluation, so the globals are left as they were.
    for (const auto& item : program)
        if (auto err = register_item(in, "", item)) return err;
    evaluate_globals(in);
    return std::nullopt;
}

std::optional<std::string> interp_load_program(Interpreter& in, lang::Program&& program) {
    // Counts top-level functions only, to size the table once; functions inside modules may still
    // make it grow.
    std::size_t functions = 0;
    for (const auto& item : program) functions += item.kind() == lang::Item::Fn;
    in.functions.reserve(in.functions.size() + functions);
    for (auto& item : program) {
        if (auto* f = std::get_if<lang::FnItem>(&item.node)) {
            // Has to read the body before the call below moves it away.
            note_script_loads(in, f->body);
            // Copied in a statement of its own: the order in which arguments are evaluated is
            // unspecified, so copying and moving the name within one call could give an empty key.
            std::string key = f->name;
            add_function(in, std::move(key), std::move(f->name), std::move(f->params),
                         std::make_shared<lang::Block>(std::move(f->body)), f->is_async);
        } else if (auto* b = std::get_if<lang::BindItem>(&item.node)) {
            note_script_loads(in, b->value);
            in.pending_globals.insert(std::move(b->name), std::move(b->value));
        } else if (auto err = register_item(in, "", item)) {
            return err;
        }
    }
    evaluate_globals(in);
    return std::nullopt;
}

}  // namespace tovu::runtime
