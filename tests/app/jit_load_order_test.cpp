// The order of the JIT road: the checks decide before any of the program
// runs; the interpreter behind the compiled code then loads the program
// (its top-level bindings run once, there); only then is every function
// translated and the entry run.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "compiled_run.h"

namespace {

using namespace tovu;

TEST(JitLoadOrder, BindingsLoadBeforeAnythingIsTranslated) {
    struct Case {
        const char* name;
        const char* source;
        std::optional<lang::CompileError::Kind> error;  // none: finished
        const char* message_has;                        // in the error's message
        const char* out;                                // standard output
        bool translated;                                // "jit: " lines on standard error
    };
    const Case cases[] = {
        // A program the interpreter cannot load (here a module it cannot
        // find) ends the run as an error of the load: nothing is compiled
        // and nothing runs.
        {"load fails", "use \"no_such_module_here\"\nfn helper(x) { x + 1 }\n"
                       "bind start = do { print(helper(1)) }\n",
         lang::CompileError::Kind::Mir, "no_such_module_here", "", false},
        // A binding's effect happens once, at load, before the entry.
        {"binding with an effect", "bind SEEN = print(\"loaded\")\nfn helper(x) { x * 2 }\n"
                                   "bind start = do { print(helper(21)) }\n",
         std::nullopt, "", "loaded\n42\n", true},
        // A declined program has run nothing: the interpreter road then
        // runs it whole, its bindings included.
        {"declined", "fn twice() { 1 }\nfn twice() { 2 }\nbind SEEN = print(\"loaded\")\n"
                     "bind start = do { print(twice()) }\n",
         lang::CompileError::Kind::Codegen, "duplicate functions", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeEnvironment env;
        env.set("TOVU_JIT_TRACE", "1");
        const compiled_run::Outcome r = compiled_run::run(c.source, env);
        ASSERT_EQ(r.error.has_value(), c.error.has_value()) << (r.error ? r.error->message : "") << r.err;
        if (c.error) {
            EXPECT_EQ(r.error->kind, *c.error);
            EXPECT_NE(r.error->message.find(c.message_has), std::string::npos) << r.error->message;
        }
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.find("jit: helper\n") != std::string::npos, c.translated) << r.err;
    }
}

}  // namespace
