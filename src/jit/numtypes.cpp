#include "jit/numtypes.h"

#include <map>
#include <vector>

namespace tovu::jit {

using namespace tovu::mir;

namespace {

bool is_num_const(const MirOperand& o) { return o.tag == MirConstant::Int || o.tag == MirConstant::Float; }

const std::unordered_set<LocalId>* set_of(const std::unordered_map<std::string, std::unordered_set<LocalId>>& m,
                                          const std::string& fn) {
    auto it = m.find(fn);
    return it == m.end() ? nullptr : &it->second;
}

struct CallSite {
    std::string caller;
    std::vector<MirOperand> args;
};

}  // namespace

bool NumericTypes::is_number(const std::string& fn, LocalId l) const {
    const auto* s = set_of(numbers, fn);
    return s && s->count(l);
}
bool NumericTypes::is_bool(const std::string& fn, LocalId l) const {
    const auto* s = set_of(bools, fn);
    return s && s->count(l);
}
bool NumericTypes::operand_is_number(const std::string& fn, const MirOperand& o) const {
    if (is_num_const(o)) return true;
    return o.reads_local() && is_number(fn, o.local);
}
bool NumericTypes::operand_is_bool(const std::string& fn, const MirOperand& o) const {
    if (o.tag == MirConstant::Bool) return true;
    return o.reads_local() && is_bool(fn, o.local);
}

NumericTypes infer_numeric_types(const MirProgram& program, const std::set<std::string>& compiled,
                                 const std::set<std::string>& result_maybe_unset) {
    NumericTypes out;
    std::set<std::string> escaping;
    std::map<std::string, std::vector<CallSite>> sites;
    std::map<std::string, std::map<LocalId, std::vector<const MirStatement*>>> defs;
    for (const auto& f : program.functions) {
        auto& fdefs = defs[f.name];
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements) {
                if (s.kind == MirStatementKind::Use && s.operands[0].tag == MirConstant::FnRef)
                    escaping.insert(s.operands[0].constant.text);
                if (s.kind == MirStatementKind::Call) {
                    for (std::size_t i = 0; i < s.arg_count(); ++i)
                        if (s.arg(i).tag == MirConstant::FnRef) escaping.insert(s.arg(i).constant.text);
                    if (s.callee().tag == MirConstant::FnRef)
                        sites[s.callee().constant.text].push_back(
                            {f.name, std::vector<MirOperand>(s.operands.begin() + 1, s.operands.end())});
                }
                if (is_assign(s.kind)) fdefs[s.dest].push_back(&s);
            }
        auto& nums = out.numbers[f.name];
        for (LocalId l = 0; l < f.local_count(); ++l) nums.insert(l);
    }

    auto num_operand = [&](const std::string& fn, const MirOperand& o) { return out.operand_is_number(fn, o); };
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& f : program.functions) {
            std::unordered_set<LocalId> next;
            // Parameters: numbers at every direct call site.
            auto sit = sites.find(f.name);
            const bool has_sites = sit != sites.end() && !sit->second.empty() && !escaping.count(f.name);
            for (LocalId p = 1; p <= f.param_count && has_sites; ++p) {
                bool all = true;
                for (const auto& cs : sit->second)
                    if (cs.args.size() < p || !num_operand(cs.caller, cs.args[p - 1])) all = false;
                if (all) next.insert(p);
            }
            const auto& fdefs = defs[f.name];
            for (LocalId l = 0; l < f.local_count(); ++l) {
                if (l >= 1 && l <= f.param_count) continue;
                if (l == 0 && result_maybe_unset.count(f.name)) continue;
                auto dit = fdefs.find(l);
                if (dit == fdefs.end() || dit->second.empty()) continue;
                bool all = true;
                for (const MirStatement* s : dit->second) {
                    bool num = false;
                    switch (s->kind) {
                        case MirStatementKind::Use: num = num_operand(f.name, s->operands[0]); break;
                        case MirStatementKind::Binary:
                            num = s->op < 5 && num_operand(f.name, s->operands[0]) && num_operand(f.name, s->operands[1]);
                            break;
                        case MirStatementKind::Unary:
                            num = s->op == 0 && num_operand(f.name, s->operands[0]);
                            break;
                        case MirStatementKind::Call:
                            num = s->callee().tag == MirConstant::FnRef && compiled.count(s->callee().constant.text) &&
                                  out.is_number(s->callee().constant.text, 0);
                            break;
                        default: break;
                    }
                    if (!num) {
                        all = false;
                        break;
                    }
                }
                if (all) next.insert(l);
            }
            auto& cur = out.numbers[f.name];
            if (next != cur) {
                cur = std::move(next);
                changed = true;
            }
        }
    }

    for (const auto& f : program.functions) {
        auto& bools = out.bools[f.name];
        const auto& fdefs = defs[f.name];
        bool grew = true;
        while (grew) {
            grew = false;
            for (const auto& [l, ds] : fdefs) {
                if (bools.count(l) || ds.empty() || (l >= 1 && l <= f.param_count)) continue;
                bool all = true;
                for (const MirStatement* s : ds) {
                    bool b = false;
                    if (s->kind == MirStatementKind::Unary) b = s->op == 1;
                    else if (s->kind == MirStatementKind::Binary) b = s->op >= 5 && s->op <= 12;
                    else if (s->kind == MirStatementKind::Use) b = out.operand_is_bool(f.name, s->operands[0]);
                    if (!b) {
                        all = false;
                        break;
                    }
                }
                if (all) {
                    bools.insert(l);
                    grew = true;
                }
            }
        }
    }
    return out;
}

}  // namespace tovu::jit
