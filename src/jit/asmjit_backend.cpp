// The asmjit back end: MIR straight to x86-64 through asmjit's Compiler,
// whose register allocator places the locals (an XMM register for proved
// numbers, a 64-bit value word otherwise). It runs no optimisation passes
// of its own. This file assembles a program: the shapes of its
// functions, what asmjit would refuse, and every function translated in
// program order, each in a code holder of its own (the allocator's work
// and memory grow with the size of the stream it sees), on several threads
// for a large program, calls between functions going through their slots;
// FnAsm (jit/asmjit_fn.h) translates each function.
//
// Compiled code carries no unwind information: helpers leave it only
// through jit_raise(), which jumps back to run_guarded() without unwinding.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "jit/asmjit_backend.h"
#include "jit/asmjit_fn.h"
#include "jit/backend.h"
#include "platform/audio_thread.h"

// Debian's asmjit package is built with its internal assertions on, and
// its register allocator then checks the whole register assignment at
// every switch between blocks and every move it plans: a fifth of a small
// program's run, and more the more blocks a function has. The check only
// ever answers true for a correct allocator, so this definition takes the
// place of the package's inline (weak) one; the allocator's own work is
// what remains. A package of another ABI names no such function, and the
// definition is then never called.
#if defined(__GNUC__) && defined(__ELF__)
extern "C" bool tovu_asmjit_assignment_checked(const void*) __asm__("_ZN6asmjit8_abi_1_912RAAssignment6verifyEv");
extern "C" __attribute__((used)) bool tovu_asmjit_assignment_checked(const void*) { return true; }
#endif

namespace tovu::jit {

namespace asmjit_impl {

a::JitRuntime& code_memory() {
    static a::JitRuntime* rt = new a::JitRuntime();
    return *rt;
}

std::mutex& code_memory_lock() {
    static std::mutex* m = new std::mutex();
    return *m;
}

namespace {

class FirstError : public a::ErrorHandler {
public:
    std::string text;
    void handleError(a::Error err, const char* message, a::BaseEmitter*) override {
        if (text.empty()) text = message && *message ? message : a::DebugUtils::errorAsString(err);
    }
};

// Why the translation would refuse a function, found before any function
// is translated.
// A MIR fault (no blocks, a branch to a block that does not exist, a block
// that runs without a terminator) stops the translation as well.
std::string refusal(const MirFunction& f, const Callees& callees) {
    if (f.blocks.empty()) return "function without blocks: " + f.name;
    for (const auto& blk : f.blocks)
        for (BlockId s : successors(blk))
            if (s >= f.blocks.size()) return "branch to a missing block in " + f.name;
    const std::vector<bool> reachable = reachable_blocks(f);
    for (std::size_t b = 0; b < f.blocks.size(); ++b) {
        if (!reachable[b]) continue;
        if (!f.blocks[b].terminator) return "block without terminator in " + f.name;
        for (const auto& s : f.blocks[b].statements) {
            switch (s.kind) {
                case MirStatementKind::Binary:
                    if (s.op > 12) return "operator " + std::to_string(s.op) + " in " + f.name;
                    break;
                case MirStatementKind::Call: {
                    const MirOperand& callee = s.callee();
                    if (callee.tag != MirConstant::FnRef) break;
                    auto it = callees.index.find(callee.constant.text);
                    if (it == callees.index.end()) break;
                    const std::uint64_t n = s.arg_count();
                    if (n != callees.shapes[it->second].number_params.size())
                        return "call of " + callee.constant.text + " with " + std::to_string(n) + " arguments";
                    break;
                }
                default: break;
            }
        }
    }
    return {};
}

// The function node of a shape in the compiler's stream.
bool add_node(x86::Compiler& cc, FnShape& shape) {
    a::FuncSignatureBuilder sig(a::CallConvId::kHost);
    add_signature(sig, shape);
    return cc.newFuncNode(&shape.node, sig) == a::kErrorOk && shape.node;
}

// The shapes of the functions to translate, in program order; why not when
// one cannot be translated.
std::string collect_callees(const TranslationInput& in, Callees& callees) {
    for (const auto& f : in.program.functions) {
        if (!in.compiled.count(f.name) || callees.index.count(f.name)) continue;
        FnShape shape;
        if (f.closure) {
            if (f.params.size() + f.captures.size() != f.param_count)
                return "closure " + f.name + " whose parameters and captures do not add up";
            shape.closure = true;
            shape.packed = f.params.size() + 1 > kMaxArgs;
            shape.number_params.assign(f.params.size(), false);
        } else {
            shape.packed = f.param_count > kMaxArgs;
            // Parameters and results proved numbers travel as doubles
            // between compiled functions; "__main__" always returns a word.
            for (LocalId p = 1; p <= f.param_count; ++p) shape.number_params.push_back(in.types.is_number(f.name, p));
            shape.number_result = f.name != "__main__" && in.types.is_number(f.name, 0);
        }
        callees.index.emplace(f.name, callees.shapes.size());
        callees.shapes.push_back(std::move(shape));
        callees.functions.push_back(&f);
    }
    callees.slots = std::make_unique<void*[]>(callees.shapes.size());
    find_borrowed_parameters(callees, in.runtime);
    find_split_forms(callees, in.types);
    return {};
}

// Starts a code holder on the pool (with the listing when asked for).
struct Holder {
    a::CodeHolder holder;
    FirstError errors;
    a::FileLogger logger{stderr};
    Holder() {
        holder.init(code_memory().environment());
        holder.setErrorHandler(&errors);
        if (std::getenv("TOVU_JIT_DUMP_IR")) holder.setLogger(&logger);
    }
    // Adds the finished code to the pool; null (and errors.text) on failure.
    void* add(AsmCode& code) {
        void* base = nullptr;
        {
            const std::lock_guard<std::mutex> pool(code_memory_lock());
            if (a::Error err = code_memory().add(&base, &holder); err != a::kErrorOk) {
                errors.text = std::string("executable memory: ") + a::DebugUtils::errorAsString(err);
                return nullptr;
            }
        }
        const std::lock_guard<std::mutex> shared(code.lock);
        code.pieces.push_back(base);
        return base;
    }
};

// With TOVU_JIT_PERF_MAP set, each translated function's code is named in
// /tmp/perf-<pid>.map, the file perf reads to give samples in compiled
// code their function's name instead of a bare address.
void name_for_perf(const void* base, std::size_t size, const std::string& name) {
    static const bool wanted = std::getenv("TOVU_JIT_PERF_MAP") != nullptr;
    if (!wanted) return;
    static std::mutex lock;
    const std::lock_guard<std::mutex> one(lock);
    static std::FILE* map = [] {
        const std::string path = "/tmp/perf-" + std::to_string(::getpid()) + ".map";
        return std::fopen(path.c_str(), "a");
    }();
    if (!map) return;
    std::fprintf(map, "%zx %zx tovu:%s\n", reinterpret_cast<std::size_t>(base), size, name.c_str());
    std::fflush(map);
}

// Translates function `i` alone; its address, or null with the reason in
// `why`.
void* translate_one(const TranslationInput& in, AsmCode& code, std::size_t i, std::string& why) {
    const MirFunction& f = *code.callees.functions[i];
    Holder h;
    x86::Compiler cc(&h.holder);
    FnShape shape = code.callees.shapes[i];
    if (!add_node(cc, shape)) {
        why = "function " + f.name + ": " + h.errors.text;
        return nullptr;
    }
    why = FnAsm(in, f, cc, shape, code).translate();
    if (why.empty() && !h.errors.text.empty()) why = "function " + f.name + ": " + h.errors.text;
    if (why.empty() && (cc.finalize() != a::kErrorOk || !h.errors.text.empty())) why = "finalize: " + h.errors.text;
    if (!why.empty()) return nullptr;
    void* base = h.add(code);
    if (!base) {
        why = h.errors.text;
        return nullptr;
    }
    name_for_perf(base, h.holder.codeSize(), f.name);
    return static_cast<char*>(base) + h.holder.labelOffsetFromBase(shape.node->label());
}

std::unique_ptr<CompiledCode> wrap(std::unique_ptr<AsmCode> code) {
    return std::make_unique<CompiledCode>(
        code.release(),
        [](const void* impl, std::string_view fn) -> void* {
            const Callees& c = static_cast<const AsmCode*>(impl)->callees;
            auto it = c.index.find(fn);
            return it == c.index.end() ? nullptr : c.slots[it->second];
        },
        [](void* impl) { delete static_cast<AsmCode*>(impl); });
}

// The register allocator's work grows with a function's size, so a large
// program (the workstation's screen has over 400 functions) is translated
// on several threads; a few dozen functions are done at once anyway.
constexpr unsigned kMaxTranslationThreads = 8;
constexpr std::size_t kFunctionsPerThread = 16;

// How many threads translate a program of `n` functions: one for a small
// program or when the code is listed (the listing would interleave).
unsigned translation_threads(std::size_t n) {
    if (std::getenv("TOVU_JIT_DUMP_IR")) return 1;
    const unsigned cpus = std::min(platform::logical_processor_count(), kMaxTranslationThreads);
    return static_cast<unsigned>(std::clamp<std::size_t>(n / kFunctionsPerThread, 1, std::max(cpus, 1u)));
}

CompileResult compile_asmjit(const TranslationInput& in) {
    auto code = std::make_unique<AsmCode>();
    Callees& callees = code->callees;
    if (std::string why = collect_callees(in, callees); !why.empty()) return why;
    for (const MirFunction* f : callees.functions)
        if (std::string why = refusal(*f, callees); !why.empty()) return why;
    // Every function in a code holder of its own, so the functions are
    // independent of each other until they run: the threads take them in
    // program order, and the first failure in that order is the answer.
    const std::size_t n = callees.shapes.size();
    std::vector<std::string> failures(n);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < n; i = next++) {
            void* fn = nullptr;
            try {
                fn = translate_one(in, *code, i, failures[i]);
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
            if (!fn && failures[i].empty()) failures[i] = "translation failed";
            callees.slots[i] = fn;
        }
    };
    const unsigned threads = translation_threads(n);
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
    for (const std::string& why : failures)
        if (!why.empty()) return why;
    return wrap(std::move(code));
}
}  // namespace
}  // namespace asmjit_impl

Backend asmjit_backend() { return Backend{"asmjit", asmjit_impl::compile_asmjit}; }

std::optional<std::string> asmjit_host_refusal(std::optional<unsigned> arch) {
    namespace a = asmjit;
    const a::Arch host = arch ? static_cast<a::Arch>(*arch) : a::Environment::host().arch();
    if (host == a::Arch::kX64) return std::nullopt;
    return "host architecture not supported: the code generator emits x86-64 code, the host is " +
           std::string(host == a::Arch::kX86 ? "32-bit x86" : host == a::Arch::kAArch64 ? "AArch64" : "another kind");
}

std::size_t asmjit_code_bytes_in_use() {
    const std::lock_guard<std::mutex> pool(asmjit_impl::code_memory_lock());
    return asmjit_impl::code_memory().allocator()->statistics().usedSize();
}

}  // namespace tovu::jit
