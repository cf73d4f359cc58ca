// A store command whose key is a text joined just before it for that call
// alone (`st_get("holder:" + book, "")`, `st_add(id + ":loans", 1)`,
// `st_set("pos:" + x + "," + y, v)`): the joins and the call become one
// call of the runtime's, which is given the key's parts and joins them
// where the store looks the key up, so no text is made for a key that is
// dropped right after. Every join taken in must have a text constant or a
// join so taken on one side: its result is then a text, the other side's
// bytes or display beside it, and it never fails, so nothing a join could
// raise moves to the call, and the key is every part's bytes (a text) or
// display (anything else) in the order written.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool is_store_command(const std::string& name) {
    return name == "st_get" || name == "st_set" || name == "st_add" || name == "st_has" ||
           name.starts_with(kStoreBumpCall);
}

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
    facts.reads = local_read_counts(f);
    facts.writes.assign(f.local_count(), 0);
    facts.text.assign(f.local_count(), std::nullopt);
    facts.copies.assign(f.local_count(), 0);
    for (const MirBlock& b : f.blocks) {
        for (const MirStatement& s : b.statements) {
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

// How far before the call the joins of its key may lie.
constexpr std::size_t kKeyWindow = 12;

// A key's parts in the order written, each with the statement that read
// it, the statements that made the key from them (to go once the call is
// given the parts), and whether it is surely a text.
struct Key {
    std::vector<MirOperand> parts;
    std::vector<std::size_t> read_at;
    std::vector<std::size_t> made_at;
    bool text = false;
};

class KeyFinder {
public:
    KeyFinder(const MirFunction& f, const std::vector<MirStatement>& st, const LocalFacts& facts, std::size_t call)
        : f_(f), st_(st), facts_(facts), call_(call) {}

    // The key local `l` holds when statement `before` reads it: the join
    // or the copy that made it, within the window, if `l` is read there
    // alone and given no other value; nothing when none did.
    std::optional<Key> key_of(LocalId l, std::size_t before) const {
        if (l == 0 || l <= f_.param_count || l >= facts_.reads.size() || facts_.reads[l] != 1 ||
            facts_.writes[l] != 1)
            return std::nullopt;
        const std::size_t lowest = call_ > kKeyWindow ? call_ - kKeyWindow : 0;
        for (std::size_t j = before; j-- > lowest;) {
            const MirStatement& s = st_[j];
            if (!assigns(s, l)) continue;
            // A key bound to a name first (`bind key = "due:" + b`): the
            // copy into that name's local.
            if (s.kind == MirStatementKind::Use && s.operands.size() == 1 && s.operands[0].reads_local()) {
                std::optional<Key> k = key_of(s.operands[0].local, j);
                if (k) k->made_at.push_back(j);
                return k;
            }
            if (s.kind != MirStatementKind::Binary || s.bin_op() != MirBinOp::Add || s.operands.size() != 2)
                return std::nullopt;
            Key key;
            key.made_at.push_back(j);
            for (const MirOperand& o : s.operands) {
                if (o.reads_local())
                    if (std::optional<Key> inner = key_of(o.local, j); inner && inner->text) {
                        key.parts.insert(key.parts.end(), inner->parts.begin(), inner->parts.end());
                        key.read_at.insert(key.read_at.end(), inner->read_at.begin(), inner->read_at.end());
                        key.made_at.insert(key.made_at.end(), inner->made_at.begin(), inner->made_at.end());
                        key.text = true;
                        continue;
                    }
                if (std::optional<MirOperand> t = text_of(o, f_, facts_)) {
                    key.parts.push_back(*t);
                    key.text = true;
                } else {
                    key.parts.push_back(o);
                }
                key.read_at.push_back(j);
            }
            return key;
        }
        return std::nullopt;
    }

    // Whether no statement between the join that read a part and the call
    // gives that part another value.
    bool parts_stay(const Key& key) const {
        for (std::size_t p = 0; p < key.parts.size(); ++p) {
            const MirOperand& o = key.parts[p];
            if (!o.reads_local()) continue;
            for (std::size_t j = key.read_at[p] + 1; j < call_; ++j)
                if (assigns(st_[j], o.local)) return false;
        }
        return true;
    }

private:
    const MirFunction& f_;
    const std::vector<MirStatement>& st_;
    const LocalFacts& facts_;
    std::size_t call_;
};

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
            for (std::size_t c = 0; c < st.size(); ++c) {
                const MirStatement& call = st[c];
                if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef ||
                    call.arg_count() < 1 || !call.arg(0).reads_local())
                    continue;
                const std::string& name = call.callee().constant.text;
                if (!is_store_command(name) || own.count(name)) continue;
                if (!facts) facts = local_facts(f);
                const KeyFinder finder(f, st, *facts, c);
                const std::optional<Key> key = finder.key_of(call.arg(0).local, c);
                if (!key || !key->text || !finder.parts_stay(*key)) continue;
                std::vector<MirOperand> operands;
                operands.reserve(key->parts.size() + call.operands.size());
                operands.push_back(MirOperand::fn_ref(std::string(kJoinedKeyCall) + std::to_string(key->parts.size()) +
                                                      ":" + name));
                operands.insert(operands.end(), key->parts.begin(), key->parts.end());
                for (std::size_t a = 1; a < call.arg_count(); ++a) operands.push_back(call.arg(a));
                st[c].operands = std::move(operands);
                std::vector<std::size_t> gone = key->made_at;
                std::sort(gone.begin(), gone.end());
                for (std::size_t k = gone.size(); k-- > 0;) st.erase(st.begin() + static_cast<std::ptrdiff_t>(gone[k]));
                c -= gone.size();
                // The counts stay right for every other local: the parts
                // are read by the call instead, and a local stood in for
                // by its constant is read once less, which only ever
                // makes fewer rewrites.
                ++joined;
            }
        }
    }
    return joined;
}

}  // namespace tovu::mir

namespace tovu::mir {

namespace {

// Whether the operands stand for one key: the same local, or the same text
// constant (each written in place, or held by a local given it alone).
bool same_key(const MirOperand& a, const MirOperand& b, const MirFunction& f, const LocalFacts& facts) {
    if (a.reads_local() && b.reads_local() && a.local == b.local) return true;
    const std::optional<MirOperand> x = text_of(a, f, facts), y = text_of(b, f, facts);
    return x && y && x->constant.text == y->constant.text;
}

// Whether the statement only copies a value into a local (or marks one
// live): it can neither fail nor be seen, so a get moved past it reads
// what it read.
bool plain_copy(const MirStatement& s) {
    return (s.kind == MirStatementKind::Use && s.operands.size() == 1) || s.kind == MirStatementKind::StorageLive;
}

// How far before the set its get may lie.
constexpr std::size_t kBumpWindow = 6;

}  // namespace

std::size_t mir_fuse_store_bumps(std::vector<MirFunction>& functions) {
    std::unordered_set<std::string> own;
    for (const MirFunction& f : functions) own.insert(f.name);
    if (own.count("st_get") || own.count("st_set")) return 0;
    std::size_t fused = 0;
    for (MirFunction& f : functions) {
        std::optional<LocalFacts> facts;
        for (MirBlock& b : f.blocks) {
            std::vector<MirStatement>& st = b.statements;
            for (std::size_t c = 0; c < st.size(); ++c) {
                const MirStatement& set = st[c];
                if (set.kind != MirStatementKind::Call || set.callee().tag != MirConstant::FnRef ||
                    set.callee().constant.text != "st_set" || set.arg_count() != 2 || !set.arg(1).reads_local())
                    continue;
                if (!facts) facts = local_facts(f);
                const LocalId sum = set.arg(1).local;
                if (sum >= facts->reads.size() || facts->reads[sum] != 1 || facts->writes[sum] != 1) continue;
                const std::size_t lowest = c > kBumpWindow ? c - kBumpWindow : 0;
                // The sum, then the get, with only copies around them.
                std::size_t a = c;
                while (a-- > lowest && !assigns(st[a], sum))
                    if (!plain_copy(st[a])) break;
                if (a + 1 == lowest || a >= c || !assigns(st[a], sum)) continue;
                const MirStatement& arith = st[a];
                const bool add = arith.kind == MirStatementKind::Binary && arith.bin_op() == MirBinOp::Add;
                const bool sub = arith.kind == MirStatementKind::Binary && arith.bin_op() == MirBinOp::Sub;
                if ((!add && !sub) || arith.operands.size() != 2 || !arith.operands[0].reads_local()) continue;
                const LocalId got = arith.operands[0].local;
                if (got >= facts->reads.size() || facts->reads[got] != 1 || facts->writes[got] != 1) continue;
                std::size_t g = a;
                while (g-- > lowest && !assigns(st[g], got))
                    if (!plain_copy(st[g])) break;
                if (g + 1 == lowest || g >= a || !assigns(st[g], got)) continue;
                const MirStatement& get = st[g];
                if (get.kind != MirStatementKind::Call || get.callee().tag != MirConstant::FnRef ||
                    get.callee().constant.text != "st_get" || get.arg_count() != 2 ||
                    !same_key(get.arg(0), set.arg(0), f, *facts) || get.frame != set.frame || arith.frame != set.frame)
                    continue;
                // The key, the default and the added value are read at the
                // set instead: nothing between may give them another value.
                const MirOperand& by = arith.operands[1];
                bool stays = true;
                for (std::size_t j = g + 1; j < c && stays; ++j) {
                    if (j == a) continue;
                    for (const MirOperand* o : {&get.arg(0), &get.arg(1), &by, &set.arg(0)})
                        if (o->reads_local() && assigns(st[j], o->local)) stays = false;
                }
                if (!stays) continue;
                std::vector<MirOperand> operands;
                operands.push_back(MirOperand::fn_ref(std::string(kStoreBumpCall) + (add ? "+" : "-")));
                operands.push_back(set.arg(0));
                operands.push_back(get.arg(1));
                operands.push_back(by);
                // A key read by copy at the get and moved at the set is read
                // once now, by the set's operand.
                st[c].operands = std::move(operands);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(a));
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(g));
                c -= 2;
                ++fused;
            }
        }
    }
    return fused;
}

}  // namespace tovu::mir
