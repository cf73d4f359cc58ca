// Registering a parsed program's items in an interpreter, loading `use`d
// modules (through one process-wide cache of parsed sources), and
// evaluating the top-level bindings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lang/ast.h"
#include "lang/parser.h"

namespace tovu::runtime {

struct Interpreter;

using SharedProgram = std::shared_ptr<const lang::Program>;

// How module texts are parsed; the front end's tokenize_and_parse unless a
// test installs another. Passing null restores the default.
using ProgramParser = lang::ParseResult (*)(std::string_view source);
void set_program_parser(ProgramParser p);

// The parsed program of a source file, reusing the cached parse when the
// text is byte-for-byte the one cached under that path; else the parser's
// error text.
std::variant<SharedProgram, std::string> program_cache_parse(const std::string& abs_path, const std::string& source);

// Registers one item under a module prefix (empty at top level).
std::optional<std::string> register_item(Interpreter& interp, const std::string& prefix, const lang::Item& item);

// Finds, reads, parses and registers a module named by a `use` item.
std::optional<std::string> load_use_module(Interpreter& interp, const std::string& name,
                                           const std::optional<std::string>& alias, const std::string& prefix);

// Registers every item, then evaluates the top-level bindings that are not
// `do` blocks (two passes, source order) into the globals. Only a failing
// `use` stops it.
std::optional<std::string> interp_load_program(Interpreter& interp, const lang::Program& program);
// The same, taking the syntax trees of the program's functions and bindings
// instead of copying them (the items are left empty).
std::optional<std::string> interp_load_program(Interpreter& interp, lang::Program&& program);

}  // namespace tovu::runtime
