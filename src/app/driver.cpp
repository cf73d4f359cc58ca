/*
 * Runs source text on the JIT road or the interpreter road and turns the outcome into a
 * DriverResult. A source that parses and has no entry point goes straight to the interpreter.
 * Otherwise the JIT hook runs first, and the kind of its error decides between a final report and
 * a second try on the interpreter. The interpreter paths meet in run_parsed, which calls the
 * runner and words its failure.
 */
#include "app/driver.h"

#include <utility>

#include "lang/diag.h"
#include "lang/entry_point.h"
#include "lang/parser.h"
#include "platform/environment.h"
#include "platform/terminal.h"

namespace tovu::app {

namespace {

// Hooks that leave the environment null get the process one, so a test can supply its own.
const platform::Environment& env_of(const Roads& roads) {
    return roads.env != nullptr ? *roads.env : platform::process_environment();
}

bool colour_for(const Roads& roads) {
    const platform::Terminal& term = roads.terminal != nullptr ? *roads.terminal : platform::process_terminal();
    return lang::diag_use_color(env_of(roads), term);
}

// The optimisation level the driver always asks the JIT for.
constexpr std::uint8_t kOptLevel = 0;

}  // namespace

Roads default_roads() {
    Roads roads;
    roads.jit = default_jit_road(platform::process_environment());
    roads.run_program = default_program_runner();
    return roads;
}

DriverResult run_source(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name,
                        const Roads& roads) {
    const lang::DiagLang lang = lang::diag_lang_from_env(env_of(roads));
    // One parse serves both roads. A parse error is left to the JIT road,
    // which parses again and reports it.
    lang::ParseResult parsed = lang::tokenize_and_parse(source);
    // Only a clean parse can take this shortcut. With a parse error the items can't be relied on
    // to show whether there is an entry point, so the source goes on to the JIT road.
    if (parsed.ok() && !lang::find_entry_point(parsed.items))
        return run_parsed(std::move(parsed.items), module_folder, file_name, roads);

    std::optional<lang::CompileError> err;
    if (roads.jit) {
        // The pointer lends the items: `parsed` still owns them, and the fallback below needs them
        // whole if the road declines. Null tells the road to parse the source itself.
        err = roads.jit(kOptLevel, source, module_folder, parsed.ok() ? &parsed.items : nullptr);
    } else {
        // A missing hook is treated as a decline, so the program still runs on the interpreter.
        err = lang::CompileError{lang::CompileError::Kind::Codegen, "no JIT road"};
    }
    if (!err) return DriverResult::success();
    switch (err->kind) {
        case lang::CompileError::Kind::Parse:
            return DriverResult::fail(lang::report_parse_error(err->message, file_name, lang, colour_for(roads)));
        case lang::CompileError::Kind::Mir:
            // A trace marks a failure at run time, which gets the full report with file name and
            // colours. Without one the message is passed on as it stands.
            if (err->runtime_trace)
                return DriverResult::fail(lang::report_runtime_error(err->message, file_name, *err->runtime_trace, lang,
                                                                     colour_for(roads)));
            return DriverResult::fail(err->message);
        // The program starts again from the beginning here, so a road may return such a kind only
        // before any of the program's code has run; otherwise its output would appear twice.
        default:
            if (parsed.ok()) return run_parsed(std::move(parsed.items), module_folder, file_name, roads);
            // Reached when the first parse failed and the road still declined. The source is
            // parsed again there, and that parse error becomes the report.
            return run_interpreted(source, module_folder, file_name, roads);
    }
}

DriverResult run_source(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name) {
    return run_source(source, module_folder, file_name, default_roads());
}

std::optional<lang::CompileError> run_jit(std::uint8_t opt_level, std::string_view source,
                                          const ModuleFolder& module_folder, const JitBackend& backend) {
    // Imports resolve against the current directory when there is no module folder, but the back
    // end below is still handed the folder as given, empty or not.
    const std::filesystem::path base = module_folder.value_or(std::filesystem::path("."));
    lang::ProgramResult program = lang::parse_with_imports(source, base);
    // Parsing comes before the check for a back end, so an error in the source or its imports is
    // returned even when there is none.
    if (!program.ok()) return std::move(program.error);
    if (!backend) return lang::CompileError{lang::CompileError::Kind::Codegen, "no JIT back end"};
    return backend(program.items, opt_level, module_folder);
}

DriverResult run_interpreted(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name,
                             const Roads& roads) {
    lang::ParseResult parsed = lang::tokenize_and_parse(source);
    if (!parsed.ok()) {
        const lang::DiagLang lang = lang::diag_lang_from_env(env_of(roads));
        return DriverResult::fail(lang::report_parse_error(*parsed.error, file_name, lang, colour_for(roads)));
    }
    return run_parsed(std::move(parsed.items), module_folder, file_name, roads);
}

// Takes the items by value and moves them into the runner, so a caller that moves its own in must
// not use them afterwards.
DriverResult run_parsed(lang::Program items, const ModuleFolder& module_folder, const FileName& file_name,
                        const Roads& roads) {
    const lang::DiagLang lang = lang::diag_lang_from_env(env_of(roads));
    // One arm of the choice is a temporary, so the result is one too, and binding it to a const
    // reference keeps it alive to the end of the function.
    const ProgramRunner& runner = roads.run_program ? roads.run_program : default_program_runner();
    std::optional<RuntimeFailure> failure = runner(std::move(items), module_folder);
    if (!failure) return DriverResult::success();
    return DriverResult::fail(
        lang::report_runtime_error(failure->message, file_name, failure->trace, lang, colour_for(roads)));
}

DriverResult run_interpreted(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name) {
    return run_interpreted(source, module_folder, file_name, default_roads());
}

DriverResult run_interpreted_plain(std::string_view source) {
    // With neither folder nor file name, the runner gets no module folder and reports are made
    // without a name.
    return run_interpreted(source, std::nullopt, std::nullopt);
}

DriverResult run_interpreted_with_dir(std::string_view source, const ModuleFolder& module_folder) {
    return run_interpreted(source, module_folder, std::nullopt);
}

}  // namespace tovu::app
