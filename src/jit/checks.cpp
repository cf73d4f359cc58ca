#include "jit/checks.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovu::jit {

namespace {

class Bits {
public:
    explicit Bits(std::size_t n = 0, bool all = false) : n_(n), w_((n + 63) / 64, all ? ~0ull : 0ull) {}
    void set(std::size_t i) { w_[i / 64] |= 1ull << (i % 64); }
    bool get(std::size_t i) const { return (w_[i / 64] >> (i % 64)) & 1u; }
    // this &= o; true when something changed
    bool meet(const Bits& o) {
        bool ch = false;
        for (std::size_t i = 0; i < w_.size(); ++i) {
            std::uint64_t v = w_[i] & o.w_[i];
            ch |= v != w_[i];
            w_[i] = v;
        }
        return ch;
    }
    bool operator==(const Bits&) const = default;

private:
    std::size_t n_;
    std::vector<std::uint64_t> w_;
};

bool is_closure_name(const std::string& n) { return n.rfind("__closure_", 0) == 0; }

// The program's functions by name (the first of a name, as MirProgram::find).
using FunctionIndex = std::unordered_map<std::string_view, const mir::MirFunction*>;

std::optional<std::string> check_function(const FunctionIndex& functions, const mir::MirFunction& f,
                                          const std::set<std::string>& compiled, bool& result_maybe_unset) {
    const std::size_t nlocals = f.local_count();
    const std::size_t nblocks = f.blocks.size();
    // A function without blocks, a block without terminator and a branch
    // to a missing block are faults of the MIR, which its translation
    // reports (jit/asmjit_backend.cpp).
    if (nblocks == 0) return std::nullopt;

    std::vector<bool> reachable(nblocks, false);
    std::vector<mir::BlockId> work{0};
    reachable[0] = true;
    while (!work.empty()) {
        mir::BlockId b = work.back();
        work.pop_back();
        for (mir::BlockId s : mir::successors(f.blocks[b])) {
            if (s >= nblocks) continue;
            if (!reachable[s]) {
                reachable[s] = true;
                work.push_back(s);
            }
        }
    }

    for (std::size_t b = 0; b < nblocks; ++b) {
        if (!reachable[b]) continue;
        const mir::MirBlock& blk = f.blocks[b];
        for (const auto& s : blk.statements) {
            // The optimiser's mask and shifts (constant operands only,
            // folded by the passes after it) have no compiled form.
            if (s.kind == mir::MirStatementKind::Binary && s.op > 12) return "operator without a lowering in " + f.name;
            if (mir::is_assign(s.kind)) {
                if (s.dest >= nlocals) return "undeclared local in " + f.name;
                if (s.dest >= 1 && s.dest <= f.param_count) return "assignment to an argument in " + f.name;
                if (s.dest == 0 && f.name == "__main__") return "return from the top level";
            }
            for (const auto& o : s.operands) {
                if (o.reads_local() && o.local >= nlocals) return "undeclared local in " + f.name;
                // A closure's function is reached only through the values
                // "__tovu_closure" makes, never by its name.
                if (o.tag == mir::MirConstant::FnRef && is_closure_name(o.constant.text))
                    return "closure name in " + f.name;
                if (o.tag == mir::MirConstant::Name || o.tag == mir::MirOperand::kAbsent)
                    return "operand form in " + f.name;
            }
            if (s.kind == mir::MirStatementKind::Call && s.callee().tag == mir::MirConstant::FnRef &&
                s.callee().constant.text == mir::kMakeClosure) {
                // The closure's function and one value per captured name.
                const mir::MirFunction* fn = nullptr;
                if (s.arg_count() >= 1 && s.arg(0).tag == mir::MirConstant::Str)
                    if (auto it = functions.find(s.arg(0).constant.text); it != functions.end()) fn = it->second;
                if (!fn || !fn->closure || fn->captures.size() + 1 != s.arg_count() ||
                    fn->param_count != fn->params.size() + fn->captures.size())
                    return "closure form in " + f.name;
            }
            if (s.kind == mir::MirStatementKind::Call && s.callee().tag == mir::MirConstant::FnRef &&
                compiled.count(s.callee().constant.text)) {
                auto it = functions.find(s.callee().constant.text);
                const mir::MirFunction* callee = it == functions.end() ? nullptr : it->second;
                if (callee && callee->param_count != s.arg_count())
                    return "call of " + callee->name + " with another argument count";
            }
        }
        if (!blk.terminator) continue;
        const mir::MirTerminator& t = *blk.terminator;
        if (t.kind == mir::MirTerminator::Switch && t.discr.reads_local() && t.discr.local >= nlocals)
            return "undeclared local in " + f.name;
    }

    // Definite assignment: a local read before every path assigned it would
    // read unit here but an outer or undefined name in the interpreter.
    std::vector<Bits> in(nblocks, Bits(nlocals, true));
    Bits entry(nlocals, false);
    for (mir::LocalId l = 1; l <= f.param_count; ++l) entry.set(l);
    in[0] = entry;
    auto transfer = [&](mir::BlockId b) {
        Bits cur = in[b];
        for (const auto& s : f.blocks[b].statements)
            if (mir::is_assign(s.kind)) cur.set(s.dest);
        return cur;
    };
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t b = 0; b < nblocks; ++b) {
            if (!reachable[b]) continue;
            Bits out = transfer(b);
            for (mir::BlockId s : mir::successors(f.blocks[b]))
                if (s < nblocks && in[s].meet(out)) changed = true;
            if (b == 0 && !(in[0] == entry)) {
                in[0].meet(entry);
            }
        }
    }
    for (std::size_t b = 0; b < nblocks; ++b) {
        if (!reachable[b]) continue;
        Bits cur = in[b];
        auto check_read = [&](const mir::MirOperand& o) -> bool {
            return !o.reads_local() || o.local == 0 || cur.get(o.local);
        };
        for (const auto& s : f.blocks[b].statements) {
            for (const auto& o : s.operands)
                if (!check_read(o)) return "local read before it is assigned in " + f.name;
            if (mir::is_assign(s.kind)) cur.set(s.dest);
        }
        if (!f.blocks[b].terminator) continue;
        const mir::MirTerminator& t = *f.blocks[b].terminator;
        if (t.kind == mir::MirTerminator::Switch && !check_read(t.discr))
            return "local read before it is assigned in " + f.name;
        if (t.kind == mir::MirTerminator::Return && !cur.get(0)) result_maybe_unset = true;
    }
    return std::nullopt;
}

}  // namespace

ProgramCheck check_program(const mir::MirProgram& program, const std::set<std::string>& compiled) {
    ProgramCheck out;
    if (program.left_to_interpreter) {
        out.decline = *program.left_to_interpreter;
        return out;
    }
    FunctionIndex functions;
    functions.reserve(program.functions.size());
    for (const auto& f : program.functions) {
        auto [it, fresh] = functions.emplace(f.name, &f);
        // A program function named like a closure's would shadow it.
        if (!fresh && (f.closure || it->second->closure)) {
            out.decline = "function named like a closure: " + f.name;
            return out;
        }
    }
    for (const auto& f : program.functions) {
        if (!compiled.count(f.name)) continue;
        bool maybe_unset = false;
        if (auto why = check_function(functions, f, compiled, maybe_unset)) {
            // Leaving a function out only drops what the checks ask of
            // calls of it, so the others' checks stand. The entry code has
            // no interpreter's function to fall back on.
            if (f.name == "__main__") {
                out.decline = std::move(why);
                return out;
            }
            out.interpreted.emplace_back(f.name, std::move(*why));
            continue;
        }
        if (maybe_unset) out.result_maybe_unset.insert(f.name);
    }
    return out;
}

}  // namespace tovu::jit
