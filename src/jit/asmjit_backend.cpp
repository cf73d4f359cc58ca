// The asmjit back end: MIR straight to x86-64 through asmjit's Compiler,
// whose register allocator places the locals (an XMM register for proved
// numbers, a 64-bit value word otherwise). It runs no optimisation passes
// of its own, so a program compiles in well under a millisecond, with few
// fresh pages touched before the first line runs. This file assembles a
// program: the shapes of its functions, what asmjit would refuse, the entry
// translated before the run and every other function through a stub on its
// first call (or all at once); FnAsm (jit/asmjit_fn.h) translates each
// function.
//
// Compiled code carries no unwind information: helpers leave it only
// through jit_raise(), which jumps back to run_guarded() without unwinding.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jit/asmjit_backend.h"
#include "jit/asmjit_fn.h"
#include "jit/backend.h"

namespace tovu::jit {

namespace asmjit_impl {

a::JitRuntime& code_memory() {
    static a::JitRuntime* rt = new a::JitRuntime();
    return *rt;
}

namespace {

class FirstError : public a::ErrorHandler {
public:
    std::string text;
    void handleError(a::Error err, const char* message, a::BaseEmitter*) override {
        if (text.empty()) text = message && *message ? message : a::DebugUtils::errorAsString(err);
    }
};

// Why the translation would refuse a function, found without translating
// it, so that a program is refused whole before any of it runs even when
// its functions are translated on their first call.
std::string refusal(const MirFunction& f, const Callees& callees) {
    const std::vector<bool> reachable = reachable_blocks(f);
    for (std::size_t b = 0; b < f.blocks.size(); ++b) {
        if (!reachable[b]) continue;
        for (const auto& s : f.blocks[b].statements) {
            switch (s.kind) {
                case MirStatementKind::Use:
                case MirStatementKind::Aggregate:
                case MirStatementKind::IndexGet:
                case MirStatementKind::InlineAsm:
                case MirStatementKind::StorageLive: break;
                case MirStatementKind::Binary:
                    if (s.op > 12) return "operator " + std::to_string(s.op) + " in " + f.name;
                    break;
                case MirStatementKind::Unary:
                    if (s.op > 1) return "unary operator " + std::to_string(s.op) + " in " + f.name;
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
                default:
                    return "statement kind " + std::to_string(static_cast<int>(s.kind)) + " in " + f.name;
            }
        }
    }
    return {};
}

// The function node of a shape in the compiler's stream.
bool add_node(x86::Compiler& cc, FnShape& shape) {
    a::FuncSignatureBuilder sig(a::CallConvId::kHost);
    if (shape.packed) sig.addArg(kWordType);
    else
        for (bool number : shape.number_params) sig.addArg(number ? kDoubleType : kWordType);
    if (shape.closure) sig.addArg(kWordType);
    sig.setRet(shape.number_result ? kDoubleType : kWordType);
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
    callees.translated.assign(callees.shapes.size(), false);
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
        if (a::Error err = code_memory().add(&base, &holder); err != a::kErrorOk) {
            errors.text = std::string("executable memory: ") + a::DebugUtils::errorAsString(err);
            return nullptr;
        }
        code.pieces.push_back(base);
        return base;
    }
};

// Translates function `i` alone; its address, or null with the reason in
// `why`.
void* translate_one(AsmCode& code, std::size_t i, std::string& why) {
    const TranslationInput& in = *code.lazy;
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
    return static_cast<char*>(base) + h.holder.labelOffsetFromBase(shape.node->label());
}

// Called by a function's stub on its first call: translates it and
// returns its address, which the stub then jumps to with the caller's
// arguments. A failure ends the run as an internal error.
void* first_call(AsmCode* code, std::uint64_t i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (code->callees.translated[at]) return code->callees.slots[at];
    void* fn = nullptr;
    try {
        std::string why;
        fn = translate_one(*code, at, why);
        if (!fn) code->failure = why;
    } catch (const std::exception& e) {
        code->failure = e.what();
    } catch (...) {
        code->failure = "translation failed";
    }
    if (!fn) {
        if (auto fail = code->lazy->runtime.compile_failed) fail(code->failure.data(), code->failure.size());
        std::fprintf(stderr, "jit: %s\n", code->failure.c_str());
        std::abort();
    }
    code->callees.slots[at] = fn;
    code->callees.translated[at] = true;
    return fn;
}

// One small stub per function, each loading the function's number and
// jumping to a shared tail that keeps the argument registers, translates
// through first_call and jumps to the result. Arguments on the stack stay
// where the caller put them.
std::string add_stubs(AsmCode& code) {
    Holder h;
    x86::Assembler as(&h.holder);
    const std::size_t n = code.callees.shapes.size();
    a::Label tail = as.newLabel();
    std::vector<a::Label> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = as.newLabel();
        as.bind(entries[i]);
        as.mov(x86::r11d, a::Imm(static_cast<std::uint32_t>(i)));
        as.jmp(tail);
    }
    const x86::Gp gp[] = {x86::rdi, x86::rsi, x86::rdx, x86::rcx, x86::r8, x86::r9};
    constexpr int kGp = 6, kXmm = 8;
    // Six words and eight doubles, a multiple of 16 bytes: the call below
    // keeps the stack aligned.
    constexpr int kFrame = 8 * (kGp + kXmm);
    static_assert(kFrame % 16 == 0);
    as.bind(tail);
    as.push(x86::rbp);
    as.mov(x86::rbp, x86::rsp);
    as.sub(x86::rsp, kFrame);
    for (int k = 0; k < kGp; ++k) as.mov(x86::qword_ptr(x86::rsp, 8 * k), gp[k]);
    for (int k = 0; k < kXmm; ++k) as.movsd(x86::qword_ptr(x86::rsp, 8 * (kGp + k)), x86::xmm(k));
    as.mov(x86::rdi, a::Imm(reinterpret_cast<std::uint64_t>(&code)));
    as.mov(x86::rsi, x86::r11);
    as.mov(x86::rax, a::Imm(reinterpret_cast<std::uint64_t>(&first_call)));
    as.call(x86::rax);
    as.mov(x86::r11, x86::rax);
    for (int k = 0; k < kGp; ++k) as.mov(gp[k], x86::qword_ptr(x86::rsp, 8 * k));
    for (int k = 0; k < kXmm; ++k) as.movsd(x86::xmm(k), x86::qword_ptr(x86::rsp, 8 * (kGp + k)));
    as.mov(x86::rsp, x86::rbp);
    as.pop(x86::rbp);
    as.jmp(x86::r11);
    if (!h.errors.text.empty()) return "stubs: " + h.errors.text;
    void* base = h.add(code);
    if (!base) return h.errors.text;
    for (std::size_t i = 0; i < n; ++i)
        code.callees.slots[i] = static_cast<char*>(base) + h.holder.labelOffsetFromBase(entries[i]);
    return {};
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

// The entry now, every other function on its first call.
CompileResult compile_lazily(const TranslationInput& in, std::unique_ptr<AsmCode> code) {
    code->lazy.emplace(in);
    if (std::string why = add_stubs(*code); !why.empty()) return why;
    auto main = code->callees.index.find(std::string_view("__main__"));
    if (main != code->callees.index.end()) {
        std::string why;
        void* fn = translate_one(*code, main->second, why);
        if (!fn) return why;
        code->callees.slots[main->second] = fn;
        code->callees.translated[main->second] = true;
    }
    return wrap(std::move(code));
}

CompileResult compile_asmjit(const TranslationInput& in) {
    auto code = std::make_unique<AsmCode>();
    Callees& callees = code->callees;
    if (std::string why = collect_callees(in, callees); !why.empty()) return why;
    for (const MirFunction* f : callees.functions)
        if (std::string why = refusal(*f, callees); !why.empty()) return why;
    if (in.lazy) return compile_lazily(in, std::move(code));

    Holder h;
    x86::Compiler cc(&h.holder);
    for (std::size_t i = 0; i < callees.shapes.size(); ++i)
        if (!add_node(cc, callees.shapes[i]))
            return "function " + callees.functions[i]->name + ": " + h.errors.text;
    for (std::size_t i = 0; i < callees.shapes.size(); ++i) {
        const MirFunction& f = *callees.functions[i];
        std::string why = FnAsm(in, f, cc, callees.shapes[i], *code).translate();
        if (!why.empty()) return why;
        if (!h.errors.text.empty()) return "function " + f.name + ": " + h.errors.text;
    }
    if (cc.finalize() != a::kErrorOk || !h.errors.text.empty()) return "finalize: " + h.errors.text;
    void* base = h.add(*code);
    if (!base) return h.errors.text;
    for (std::size_t i = 0; i < callees.shapes.size(); ++i)
        callees.slots[i] = static_cast<char*>(base) + h.holder.labelOffsetFromBase(callees.shapes[i].node->label());
    return wrap(std::move(code));
}
}  // namespace
}  // namespace asmjit_impl

Backend asmjit_backend() { return Backend{"asmjit", asmjit_impl::compile_asmjit}; }

std::size_t asmjit_code_bytes_in_use() {
    return asmjit_impl::code_memory().allocator()->statistics().usedSize();
}

}  // namespace tovu::jit
