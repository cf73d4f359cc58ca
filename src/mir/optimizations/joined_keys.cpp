// A store command whose key is a text joined just before it for that call
// alone (`st_get("holder:" + book, "")`, `st_add(id + ":loans", 1)`): the
// join and the call become one call of the runtime's, which is given the
// two parts and joins them where the store looks the key up, so no text
// is made for a key that is dropped right after. One part must be a text
// constant: the join then is that text and the other part's display,
// which never fails, so nothing the join could raise moves to the call.
#include <optional>
#include <string>
#include <unordered_set>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool is_store_command(const std::string& name) {
    return name == "st_get" || name == "st_set" || name == "st_add" || name == "st_has";
}

// Statements the key's join may be taken past on its way to the call.
constexpr std::size_t kMaxBetween = 8;

struct LocalFacts {
    // Reads of each local (operands, switch tests, borrows, drops).
    std::vector<std::size_t> reads;
    // Assignments of each local, and the text constant of its one
    // assignment when that is all it is ever given.
    std::vector<std::size_t> writes;
    std::vector<std::optional<MirOperand>> text;
    // The local its one assignment copies, or 0.
    std::vector<LocalId> copies;
};

LocalFacts local_facts(const MirFunction& f) {
    LocalFacts facts;
    facts.reads.assign(f.local_count(), 0);
    facts.writes.assign(f.local_count(), 0);
    facts.text.assign(f.local_count(), std::nullopt);
    facts.copies.assign(f.local_count(), 0);
    auto read = [&](LocalId l) {
        if (l < facts.reads.size()) ++facts.reads[l];
    };
    for (const MirBlock& b : f.blocks) {
        for (const MirStatement& s : b.statements) {
            for (const MirOperand& o : s.operands)
                if (o.reads_local()) read(o.local);
            switch (s.kind) {
                case MirStatementKind::Borrow:
                case MirStatementKind::BorrowMut:
                case MirStatementKind::Drop: read(s.local); break;
                default: break;
            }
            if (is_assign(s.kind) && s.dest < facts.writes.size()) {
                ++facts.writes[s.dest];
                const bool text = s.kind == MirStatementKind::Use && s.operands.size() == 1 &&
                                  s.operands[0].tag == MirConstant::Str;
                if (text) facts.text[s.dest] = s.operands[0];
                else facts.text[s.dest].reset();
                const bool copy = s.kind == MirStatementKind::Use && s.operands.size() == 1 &&
                                  s.operands[0].reads_local();
                facts.copies[s.dest] = copy ? s.operands[0].local : 0;
            }
        }
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local())
            read(b.terminator->discr.local);
    }
    return facts;
}

// The text constant an operand stands for: the constant itself, or a local
// given that constant and nothing else, or given a copy of such a local
// alone (`bind prefix = "due:"` before the passes); nothing for anything
// else (parameters are given values by the caller).
std::optional<MirOperand> text_of(const MirOperand& o, const MirFunction& f, const LocalFacts& facts) {
    if (o.tag == MirConstant::Str) return o;
    if (!o.reads_local()) return std::nullopt;
    LocalId l = o.local;
    for (int hop = 0; hop < 2; ++hop) {
        if (l == 0 || l <= f.param_count || l >= facts.writes.size() || facts.writes[l] != 1) return std::nullopt;
        if (facts.text[l]) return facts.text[l];
        l = facts.copies[l];
    }
    return std::nullopt;
}

// Whether the statement assigns `l`.
bool assigns(const MirStatement& s, LocalId l) { return is_assign(s.kind) && s.dest == l; }

}  // namespace

std::size_t mir_join_store_keys(std::vector<MirFunction>& functions) {
    // A program function of a command's name is called as it is.
    std::unordered_set<std::string> own;
    for (const MirFunction& f : functions) own.insert(f.name);
    std::size_t joined = 0;
    for (MirFunction& f : functions) {
        std::optional<LocalFacts> facts;
        for (MirBlock& b : f.blocks) {
            std::vector<MirStatement>& st = b.statements;
            for (std::size_t i = 0; i < st.size(); ++i) {
                const MirStatement& join = st[i];
                if (join.kind != MirStatementKind::Binary || join.bin_op() != MirBinOp::Add ||
                    join.operands.size() != 2 || join.dest == 0 || join.dest <= f.param_count)
                    continue;
                // The call reading the key, a few statements on, none of
                // them giving the key or the join's parts another value
                // (the join runs no code and cannot fail: where it is done
                // is seen by nothing else). A key bound to a name first
                // (`bind key = "due:" + b`) is its copy into that name's
                // local, which the call then reads.
                LocalId key = join.dest;
                std::optional<std::size_t> copy;
                auto reads_key = [&](const MirStatement& s) {
                    return s.kind == MirStatementKind::Call && s.arg_count() >= 1 && s.arg(0).reads_local() &&
                           s.arg(0).local == key;
                };
                std::size_t c = i + 1;
                for (; c < st.size() && c <= i + kMaxBetween && !reads_key(st[c]); ++c) {
                    const MirStatement& s = st[c];
                    if (!copy && s.kind == MirStatementKind::Use && s.operands.size() == 1 &&
                        s.operands[0].reads_local() && s.operands[0].local == key && s.dest != 0 &&
                        s.dest > f.param_count) {
                        copy = c;
                        key = s.dest;
                        continue;
                    }
                    bool moves = assigns(s, join.dest) || assigns(s, key);
                    for (const MirOperand& o : join.operands)
                        if (o.reads_local() && assigns(s, o.local)) moves = true;
                    if (moves) break;
                }
                if (c >= st.size() || !reads_key(st[c])) continue;
                MirStatement& call = st[c];
                if (call.callee().tag != MirConstant::FnRef) continue;
                const std::string& name = call.callee().constant.text;
                if (!is_store_command(name) || own.count(name)) continue;
                if (!facts) facts = local_facts(f);
                auto read_once = [&](LocalId l) { return l < facts->reads.size() && facts->reads[l] == 1; };
                if (!read_once(join.dest) || (copy && (!read_once(key) || facts->writes[key] != 1))) continue;
                const std::optional<MirOperand> left = text_of(join.operands[0], f, *facts);
                const std::optional<MirOperand> right = text_of(join.operands[1], f, *facts);
                if (!left && !right) continue;
                std::vector<MirOperand> operands;
                operands.reserve(call.operands.size() + 1);
                operands.push_back(MirOperand::fn_ref(std::string(kJoinedKeyCall) + name));
                operands.push_back(left ? *left : join.operands[0]);
                operands.push_back(right ? *right : join.operands[1]);
                for (std::size_t a = 1; a < call.arg_count(); ++a) operands.push_back(call.arg(a));
                call.operands = std::move(operands);
                if (copy) st.erase(st.begin() + static_cast<std::ptrdiff_t>(*copy));
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(i));
                // The counts stay right for every other local: the parts
                // are read by the call instead, and a local stood in for
                // by its constant is read once less, which only ever
                // makes fewer rewrites.
                --i;
                ++joined;
            }
        }
    }
    return joined;
}

}  // namespace tovu::mir
