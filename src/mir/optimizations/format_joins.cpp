// A `format` call whose template is a text constant with only `{}` places,
// one for each value given (`format("stock:{}", item)`,
// `format("{}:{}", kind, name)`), becomes the joins it stands for:
// `"stock:" + item`, `"" + kind + ":" + name`. format shows each value as
// a join beside a text does (a text's own bytes, anything else's display),
// neither can fail, and every join made here has a text on one side, so
// the answer is the same text; what changes is that compiled code joins
// texts itself where format is a call by name that reads its template at
// every call, and that a store command's key so made is then one the
// joined-key pass (joined_keys.cpp) hands over in parts. A text of more
// than two joins is made so only as such a key: elsewhere each join would
// copy the text made so far, where format writes it once. A template with
// `{:.N}` or a brace of another kind, or fewer or more values than places,
// stays the call.
#include <optional>
#include <string>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// The text constant an operand is: the constant itself, or a local other
// than a parameter given that constant once and nothing else, or given a
// copy of such a local alone (`bind t = "slot:{}"` before the passes).
std::optional<std::string> format_template_of(const MirOperand& o, const MirFunction& f,
                                              const std::vector<std::size_t>& writes,
                                              const std::vector<std::optional<std::string>>& texts,
                                              const std::vector<LocalId>& copies) {
    if (o.tag == MirConstant::Str) return o.constant.text;
    if (!o.reads_local()) return std::nullopt;
    LocalId l = o.local;
    for (int hop = 0; hop < 3; ++hop) {
        if (l == 0 || l <= f.param_count || l >= writes.size() || writes[l] != 1) return std::nullopt;
        if (texts[l]) return texts[l];
        l = copies[l];
    }
    return std::nullopt;
}

// The template's pieces around its places, or nothing when it has a place
// of another kind or a count of places other than `values`.
std::optional<std::vector<std::string>> format_pieces(const std::string& t, std::size_t values) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '{') continue;
        if (i + 1 >= t.size() || t[i + 1] != '}') return std::nullopt;
        pieces.push_back(t.substr(from, i - from));
        from = i + 2;
        ++i;
    }
    pieces.push_back(t.substr(from));
    if (pieces.size() != values + 1) return std::nullopt;
    return pieces;
}

bool is_store_key_command(const MirStatement& s) {
    if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef || s.arg_count() < 1) return false;
    const std::string& name = s.callee().constant.text;
    return name == "st_get" || name == "st_set" || name == "st_add" || name == "st_has";
}

bool reads_of(const MirStatement& s, LocalId l) {
    for (const MirOperand& o : s.operands)
        if (o.reads_local() && o.local == l) return true;
    return false;
}

// Whether the text `at` makes into `l` is read once, as the key of a store
// command a few statements on (through copies into names of their own).
bool feeds_store_key(const std::vector<MirStatement>& st, std::size_t at, LocalId l,
                     const std::vector<std::size_t>& reads) {
    constexpr std::size_t kWindow = 12;
    for (std::size_t k = at + 1; k < st.size() && k <= at + kWindow; ++k) {
        if (l >= reads.size() || reads[l] != 1) return false;
        const MirStatement& s = st[k];
        if (!reads_of(s, l)) continue;
        if (is_store_key_command(s)) return s.arg(0).reads_local() && s.arg(0).local == l;
        if (s.kind != MirStatementKind::Use || s.operands.size() != 1) return false;
        l = s.dest;
    }
    return false;
}

std::size_t join_formats_in(MirFunction& f) {
    const std::vector<std::size_t> reads = local_read_counts(f);
    std::vector<std::size_t> writes(f.local_count(), 0);
    std::vector<std::optional<std::string>> texts(f.local_count());
    std::vector<LocalId> copies(f.local_count(), 0);
    for (const MirBlock& b : f.blocks)
        for (const MirStatement& s : b.statements)
            if (is_assign(s.kind) && s.dest < writes.size()) {
                ++writes[s.dest];
                const bool use = s.kind == MirStatementKind::Use && s.operands.size() == 1;
                if (use && s.operands[0].tag == MirConstant::Str) texts[s.dest] = s.operands[0].constant.text;
                else texts[s.dest].reset();
                copies[s.dest] = use && s.operands[0].reads_local() ? s.operands[0].local : 0;
            }
    std::size_t made = 0;
    for (MirBlock& b : f.blocks) {
        std::vector<MirStatement>& st = b.statements;
        for (std::size_t c = 0; c < st.size(); ++c) {
            const MirStatement& call = st[c];
            if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef ||
                call.callee().constant.text != "format" || call.arg_count() < 1)
                continue;
            const std::optional<std::string> t = format_template_of(call.arg(0), f, writes, texts, copies);
            if (!t) continue;
            const std::optional<std::vector<std::string>> pieces = format_pieces(*t, call.arg_count() - 1);
            if (!pieces) continue;
            // The texts and values in order, empty pieces left out; a text
            // in front when the first two would be values (or the one value
            // alone), so that every join has a text on one side.
            struct Element {
                MirOperand operand;
                bool text;
            };
            std::vector<Element> elements;
            for (std::size_t k = 0; k < pieces->size(); ++k) {
                if (k > 0) elements.push_back({call.arg(k), false});
                if (!(*pieces)[k].empty()) elements.push_back({MirOperand::str((*pieces)[k]), true});
            }
            if (elements.size() > 3 && !feeds_store_key(st, c, call.dest, reads)) continue;
            const Span span = call.span;
            const std::uint32_t frame = call.frame;
            const LocalId dest = call.dest;
            std::vector<MirStatement> joins;
            const auto put = [&](MirStatement s) {
                s.span = span;
                s.frame = frame;
                joins.push_back(std::move(s));
            };
            if (elements.empty()) {
                put(MirStatement::use(dest, MirOperand::str("")));
            } else if (elements.size() == 1 && elements[0].text) {
                put(MirStatement::use(dest, elements[0].operand));
            } else {
                if (!elements[0].text && (elements.size() == 1 || !elements[1].text))
                    elements.insert(elements.begin(), Element{MirOperand::str(""), true});
                MirOperand acc = elements[0].operand;
                for (std::size_t k = 1; k < elements.size(); ++k) {
                    const bool last = k + 1 == elements.size();
                    const LocalId to = last ? dest : f.add_local(MirLocalDecl{std::nullopt, MirType{}, false, true});
                    put(MirStatement::binary(to, MirBinOp::Add, acc, elements[k].operand));
                    acc = MirOperand::move(to);
                }
            }
            st.erase(st.begin() + static_cast<std::ptrdiff_t>(c));
            st.insert(st.begin() + static_cast<std::ptrdiff_t>(c), std::make_move_iterator(joins.begin()),
                      std::make_move_iterator(joins.end()));
            c += joins.size() - 1;
            ++made;
        }
    }
    return made;
}

}  // namespace

std::size_t mir_join_format_texts(std::vector<MirFunction>& functions) {
    for (const MirFunction& f : functions)
        if (f.name == "format") return 0;
    std::size_t made = 0;
    for (MirFunction& f : functions) made += join_formats_in(f);
    return made;
}

}  // namespace tovu::mir
