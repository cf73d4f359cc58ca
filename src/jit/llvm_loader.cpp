// The LLVM back end is either linked into the executable (release builds of
// tovudesk: see module/llvm_linked.cpp) or lives in a module of its own
// (tovu_jit_llvm.so), opened the first time a program is compiled: LLVM is
// by far the largest library of the process, and programs the interpreter
// runs never need it.
#include <mutex>
#include <string>

#include "jit/backend.h"
#include "platform/loadable_module.h"

namespace tovu::jit {

// Constant-initialised, so it is null before any constructor runs and the
// executable's entry can set it from a constructor of its own.
constinit LinkedBackendEntry linked_llvm_backend = nullptr;

namespace {

struct Loaded {
    Backend backend;
    std::string error;
};

const Loaded& loaded() {
    static Loaded state;
    static std::once_flag once;
    std::call_once(once, [] {
        if (linked_llvm_backend) {
            state.backend = linked_llvm_backend();
            return;
        }
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_JIT_MODULE_BUILD_FOLDER};
        void* entry = platform::open_module_symbol(TOVU_JIT_MODULE_FILE, places, "tovu_jit_llvm_backend", state.error);
        if (entry) state.backend = reinterpret_cast<Backend (*)()>(entry)();
        if (!state.backend.compile) {
            if (state.error.empty()) state.error = "the LLVM module gave no code generator";
            state.backend = Backend{"llvm", [](const TranslationInput&, int) -> CompileResult {
                                        return "LLVM back end unavailable: " + loaded().error;
                                    }};
        }
    });
    return state;
}

}  // namespace

Backend llvm_backend() { return loaded().backend; }

}  // namespace tovu::jit
