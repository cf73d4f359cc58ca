// Item reads whose one reader is `==` or `!=`, directly or through item
// reads of the items they give (`keys[i] == key`, `bucket[j][0] == w`):
// the operator walks from the list to the item itself and, when the item
// and the other operand are texts, compares their bytes where they lie.
// No word is made for the reads, so none is stored, tested or released,
// and no view is copied into the frame. A last item that is a number, a
// truth value or unit is compared as the operator compares words. The
// last read may take a character of an all-ASCII text (`row[x] != "#"`,
// `rows[y][x] == "."`): its byte is compared with the other text's one
// byte, no text made for it. When the other operand is an item read as
// well (`chars[cand + l] == chars[pos + l]`), both are read where they lie
// at the operator, the other operand's first: two texts compare their
// bytes, two plain items their words, two characters of all-ASCII texts
// their bytes.
// A field of the last item read may be compared instead (`rows[i].key ==
// key`), and ordered by `<`, `<=`, `>` or `>=` too when it is a number:
// against a field of another item read (`ps[j - 1].rating <
// ps[j].rating`) or of a local record read just before the operator
// (`xs[j].rating < m.rating`), both records read where they lie, no word
// made, copied or released for either field (the insertion sort's test).
// Anything else (an item of another kind, an index that is no whole
// number within its list, no list on the way) makes the reads in their
// order, the first one in place as a view, a plain word or a character of
// a text, the others through the item read's helper, which fails as the
// read would have, and compares the last as the operator does.
#include <algorithm>
#include <deque>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

// A chain is taken when the reads and the operator follow one another in
// a block with nothing between but statements that cannot fail and read
// none of the chain's locals (a local made live, a constant stored into a
// local the reads do not read): the reads then run at the operator's
// place in their order, and an error comes where it came before. Each
// read's temporary is assigned by that read alone and read by the next
// one (or the operator) alone.
void FnAsm::find_compared_items() {
    compared_item_reads_.clear();
    compared_item_twins_.clear();
    compared_item_fields_.clear();
    compared_item_other_fields_.clear();
    const JitRuntime& rt = in_.runtime;
    const JitVariantLayout& layout = rt.variant_layout;
    if (!rt.list_layout.known || !layout.known || !layout.texts_known || !rt.index_get || !rt.binop) return;
    if (text_constants_.empty()) find_text_constants();
    const LocalId n = f_.local_count();
    const LocalCounts counts = local_counts();
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        const BlockStatements here = block_statements(b);
        // A statement the reads may move past, and the local it assigns.
        auto passable = [&](std::size_t k, LocalId* assigned) {
            const MirStatement& st = blk.statements[k];
            if (st.kind == MirStatementKind::StorageLive) {
                *assigned = st.local;
                return true;
            }
            if (dead_[b].count(k)) {
                *assigned = st.dest;
                return true;
            }
            // Arithmetic of numbers into a number cannot fail and reads no
            // item (`chars[cand + l] == chars[pos + l]` works out the
            // second index between the two reads).
            if (st.kind == MirStatementKind::Binary && st.op <= 4 && st.operands.size() == 2 && here.emitted(k) &&
                operand_number(st.operands[0]) && operand_number(st.operands[1])) {
                const std::optional<LocalId> d = assigned_local(b, k);
                if (!d || *d >= n || !number_[*d]) return false;
                *assigned = *d;
                return true;
            }
            if (st.kind != MirStatementKind::Use || st.operands.empty() || !st.operands[0].is_constant() ||
                st.operands[0].tag == MirConstant::FnRef || !here.emitted(k))
                return false;
            *assigned = st.dest;
            return true;
        };
        auto temporary = [&](LocalId t) {
            return t > f_.param_count && t < n && counts.defs[t] == 1 && counts.reads[t] == 1 && !number_[t] &&
                   !alias_[t] && !aliased_[t] && !split_of(t);
        };
        for (std::size_t k = 1; k < blk.statements.size(); ++k) {
            const MirStatement& op = blk.statements[k];
            if (op.kind != MirStatementKind::Binary || op.op < 5 || op.op > 10 || op.operands.size() != 2 ||
                !here.compares(k))
                continue;
            // `<`, `<=`, `>`, `>=` only of fields of listed records (the
            // insertion sort's `xs[j].rating < m.rating`): items of their
            // own are the number items' (find_number_items).
            const bool order = op.op >= 7;
            for (std::size_t side = 0; side < 2; ++side) {
                const MirOperand& o = op.operands[side];
                const MirOperand& other = op.operands[1 - side];
                if (!o.reads_local() || !temporary(o.local) || operand_number(other) ||
                    (other.reads_local() && other.local == o.local))
                    continue;
                // A text constant of more than one character compared with
                // an item read straight from its list keeps the constant's
                // own compare (text_equality).
                const bool constant_text =
                    other.tag == MirConstant::Str ||
                    (other.reads_local() && other.local < text_constants_.size() && text_constants_[other.local]);
                // The reads ending in `t`'s, the last one found before
                // statement `from` with only passable statements between:
                // into `chain` (in order), what they pass (where, and the
                // local it assigns) into `passed`.
                using Passed = std::vector<std::pair<std::size_t, LocalId>>;
                auto walk = [&](LocalId t, std::size_t from, std::deque<std::size_t>& chain, Passed& passed) {
                    bool ok = true;
                    for (;;) {
                        std::size_t j = from;
                        LocalId assigned = 0;
                        while (j-- > 0 && passable(j, &assigned)) passed.emplace_back(j, assigned);
                        if (j >= from) {
                            ok = false;
                            break;
                        }
                        const MirStatement& rd = blk.statements[j];
                        if (rd.kind != MirStatementKind::IndexGet || rd.operands.size() != 2 || rd.dest != t ||
                            !here.emitted(j) || number_items_.count({b, j}) || rows_in_place_.count({b, j})) {
                            ok = false;
                            break;
                        }
                        chain.push_front(j);
                        from = j;
                        const MirOperand& base = rd.operands[0];
                        if (!base.reads_local() || base.local >= n || base.local == t || number_[base.local] ||
                            split_of(base.local)) {
                            ok = false;
                            break;
                        }
                        // The list read from is the item of the read before
                        // when that one is a temporary read here alone.
                        std::size_t q = j;
                        LocalId ignored = 0;
                        while (q-- > 0 && passable(q, &ignored)) {}
                        if (q < j && temporary(base.local) && blk.statements[q].kind == MirStatementKind::IndexGet &&
                            blk.statements[q].dest == base.local && here.emitted(q)) {
                            t = base.local;
                            continue;
                        }
                        break;
                    }
                    return ok;
                };
                std::deque<std::size_t> chain;
                Passed passed;
                // A field read of the last item between it and the operator
                // (`rows[i].key == key`): the reads end at the record.
                bool field = false;
                std::size_t field_k = 0;
                // The other operand a field of a local read after this
                // one's (`xs[j].rating < m.rating`): it stays the last
                // read, made at the operator after the item's field.
                bool local_field = false;
                std::size_t other_field_k = 0;
                LocalId read_into = o.local;
                std::size_t reads_before = k;
                {
                    std::size_t j = k;
                    LocalId assigned = 0;
                    Passed over;
                    while (j-- > 0 && passable(j, &assigned)) over.emplace_back(j, assigned);
                    if (j < k && here.emitted(j) && other.reads_local() && temporary(other.local) &&
                        compared_field_read(b, j, other.local)) {
                        const LocalId owner = blk.statements[j].arg(0).local;
                        bool kept = owner < n && !temporary(owner) && owner != o.local;
                        for (const auto& [at, local] : over)
                            if (local == owner) kept = false;
                        if (kept) {
                            local_field = true;
                            other_field_k = j;
                            while (j-- > 0 && passable(j, &assigned)) over.emplace_back(j, assigned);
                        }
                    }
                    if (j < k && here.emitted(j) && compared_field_read(b, j, o.local) &&
                        temporary(blk.statements[j].arg(0).local)) {
                        field = true;
                        field_k = j;
                        read_into = blk.statements[j].arg(0).local;
                        reads_before = j;
                        passed = over;
                    }
                    if (!field) local_field = false;
                }
                if (order && !field) continue;
                bool ok = walk(read_into, reads_before, chain, passed);
                // A read runs after the statements passed that came after
                // it: it may read nothing they assign.
                auto reads_passed = [&](const std::deque<std::size_t>& reads, const Passed& over) {
                    for (std::size_t j : reads)
                        for (const MirOperand& r : blk.statements[j].operands)
                            for (const auto& [at, local] : over)
                                if (at > j && r.reads_local() && r.local == local) return true;
                    return false;
                };
                // (A one-character text compared with a character of a text
                // is compared as a byte, text_character_compared.)
                const bool one_character =
                    constant_text && (other.tag == MirConstant::Str ? other.constant.text.size() == 1
                                                                    : text_constants_[other.local]->size() == 1);
                if (!ok || chain.empty() || (chain.size() == 1 && constant_text && !one_character && !field)) continue;
                if (reads_passed(chain, passed)) continue;
                // The other operand an item read too, before the first of
                // these: its reads run at the operator first, so they may
                // read nothing passed on the way from them to it.
                std::deque<std::size_t> twin;
                bool twin_field = false;
                std::size_t twin_field_k = 0;
                if (!field && other.reads_local() && temporary(other.local)) {
                    Passed twin_passed = passed;
                    if (!walk(other.local, chain.front(), twin, twin_passed) || reads_passed(twin, twin_passed))
                        twin.clear();
                } else if (field && !local_field && other.reads_local() && temporary(other.local)) {
                    // A field of an item read before these as well
                    // (`ps[j - 1].rating < ps[j].rating`): both records
                    // are read where they lie.
                    std::size_t j = chain.front();
                    LocalId assigned = 0;
                    Passed twin_passed = passed;
                    while (j-- > 0 && passable(j, &assigned)) twin_passed.emplace_back(j, assigned);
                    if (j < chain.front() && here.emitted(j) && compared_field_read(b, j, other.local) &&
                        temporary(blk.statements[j].arg(0).local)) {
                        if (walk(blk.statements[j].arg(0).local, j, twin, twin_passed) &&
                            !reads_passed(twin, twin_passed)) {
                            twin_field = true;
                            twin_field_k = j;
                        } else {
                            twin.clear();
                        }
                    }
                }
                for (std::size_t j : twin) chain.push_front(j);
                for (std::size_t j : chain) {
                    const LocalId d = blk.statements[j].dest;
                    // Made by the operator, never a view of its own.
                    views_.erase({b, j});
                    text_views_.erase({b, j});
                    view_locals_.erase(d);
                    number_items_.insert({b, j});
                    // Never written, so never released (find_number_items).
                    plain_[d] = true;
                }
                for (std::size_t i = 0; i < twin.size(); ++i) chain.pop_front();
                // A field read made by the operator: no word, no view.
                auto absorb_field = [&](std::size_t fk) {
                    const LocalId d = blk.statements[fk].dest;
                    views_.erase({b, fk});
                    text_views_.erase({b, fk});
                    view_locals_.erase(d);
                    number_items_.insert({b, fk});
                    plain_[d] = true;
                };
                if (field) {
                    absorb_field(field_k);
                    compared_item_fields_.emplace(std::make_pair(b, k), field_k);
                }
                if (twin_field || local_field) {
                    const std::size_t fk = twin_field ? twin_field_k : other_field_k;
                    absorb_field(fk);
                    compared_item_other_fields_.emplace(std::make_pair(b, k), fk);
                }
                compared_item_reads_.emplace(std::make_pair(b, k), std::vector<std::size_t>(chain.begin(), chain.end()));
                if (!twin.empty())
                    compared_item_twins_.emplace(std::make_pair(b, k), std::vector<std::size_t>(twin.begin(), twin.end()));
                break;
            }
        }
    }
}

bool FnAsm::compared_items_binary(const MirStatement& s) {
    auto found = compared_item_reads_.find({block_, statement_k_});
    if (found == compared_item_reads_.end()) return false;
    const JitRuntime& rt = in_.runtime;
    const JitListLayout& lists = rt.list_layout;
    const JitVariantLayout& layout = rt.variant_layout;
    const auto& sts = f_.blocks[block_].statements;
    const std::vector<std::size_t>& chain = found->second;
    auto twin_found = compared_item_twins_.find({block_, statement_k_});
    const std::vector<std::size_t>* twin = twin_found == compared_item_twins_.end() ? nullptr : &twin_found->second;
    const MirStatement& first = sts[chain.front()];
    auto field_found = compared_item_fields_.find({block_, statement_k_});
    const bool field = field_found != compared_item_fields_.end();
    const std::size_t field_k = field ? field_found->second : 0;
    auto other_found = compared_item_other_fields_.find({block_, statement_k_});
    const bool other_field = other_found != compared_item_other_fields_.end();
    const std::size_t other_k = other_field ? other_found->second : 0;
    const bool order = s.op >= 7;
    const LocalId last = field ? sts[field_k].dest : sts[chain.back()].dest;
    const bool item_left = s.operands[0].reads_local() && s.operands[0].local == last;
    const MirOperand& other = s.operands[item_left ? 1 : 0];
    // Everything both paths read is made before the first branch: the
    // list's span, the index words, the other operand's word.
    x86::Gp base = words_[first.operands[0].local];
    ListSpan& span = list_spans_[base.id()];
    if (!span.valid) find_span(base, word_reg(), span);
    auto index_words = [&](const std::vector<std::size_t>& reads) {
        std::vector<x86::Gp> words(reads.size());
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const MirOperand& at = sts[reads[i]].operands[1];
            if (!(at.reads_local() && number_[at.local])) words[i] = word_of(at);
        }
        return words;
    };
    std::vector<x86::Gp> index = index_words(chain);
    // The other operand's reads, when an item read too, read as these.
    x86::Gp twin_base;
    std::vector<x86::Gp> twin_index;
    if (twin) {
        twin_base = words_[sts[twin->front()].operands[0].local];
        ListSpan& twin_span = list_spans_[twin_base.id()];
        if (!twin_span.valid) find_span(twin_base, word_reg(), twin_span);
        twin_index = index_words(*twin);
    }
    // A local's field read by the operator: the local's record word.
    const x86::Gp owner = other_field && !twin ? words_[sts[other_k].arg(0).local] : x86::Gp();
    x86::Gp wo = twin || other_field ? x86::Gp() : word_of(other);
    const std::string* constant = other.tag == MirConstant::Str ? &other.constant.text
                                  : other.reads_local() && other.local < text_constants_.size()
                                      ? text_constants_[other.local]
                                      : nullptr;
    x86::Gp result = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel(), first_slow = cc_.newLabel();
    {
        x86::Gp at = word_reg(), item = word_reg();
        whole_index(first.operands[1], at, first_slow);
        item_in_span(span, at, item, first_slow);
        for (std::size_t i = 1; i < chain.size(); ++i) {
            // The item is a list: its object lies in it where a list
            // record's lies in the record.
            cc_.cmp(x86::byte_ptr(item), a::Imm(lists.list_kind));
            if (i + 1 == chain.size() && !twin && !field) {
                // The last read may take a character of a text item
                // (`rows[y][x] == "."` of a list of texts).
                a::Label list = cc_.newLabel();
                cc_.je(list);
                cc_.cmp(x86::byte_ptr(item), a::Imm(layout.text_kind));
                cc_.jne(slow);
                x86::Gp c = word_reg();
                text_character(item, sts[chain[i]].operands[1], c, slow);
                text_character_compared(c, constant, wo, s.op == 5, result, done, slow);
                cc_.bind(list);
            } else {
                cc_.jne(slow);
            }
            item = item_of_list_item(item, sts[chain[i]].operands[1], slow);
        }
        if (field) {
            x86::Gp at = word_reg();
            find_item_field(item, field_read(sts[field_k], sts[field_k].callee().constant.text), at, slow);
            item = at;
        }
        if (twin) {
            twin_items_compared(s, *twin, twin_base, item, item_left, result, done, slow,
                                other_field ? &sts[other_k] : nullptr);
        } else if (other_field) {
            x86::Gp at = word_reg();
            find_field(owner, field_read(sts[other_k], sts[other_k].callee().constant.text), at, slow);
            values_compared(s, item, at, item_left, result, done, slow);
        } else {
            a::Label not_text = cc_.newLabel(), plain = cc_.newLabel();
            // (Texts ordered are read as numbers: the helper's, as any
            // value but a plain one.)
            if (!order) {
                cc_.cmp(x86::byte_ptr(item), a::Imm(layout.text_kind));
                cc_.jne(not_text);
                compare_word_tag(wo, WordTag::Text);
                cc_.jne(slow);
                x86::Gp ro = record_at_kind(wo, layout.text_kind, slow);
                x86::Gp ri = word_reg();
                cc_.lea(ri, x86::ptr(item, -lists.kind_at));
                text_records_compared(ri, ro, s.op == 5, result, done);
            }
            // A number, a truth value or unit is compared as the operator
            // compares words; it owns nothing to release.
            cc_.bind(not_text);
            x86::Gp word = word_reg();
            read_plain(item, 0, word, plain, slow);
            cc_.bind(plain);
            words_binary(s, item_left ? word : wo, item_left ? wo : word, result);
            cc_.jmp(done);
        }
    }
    cc_.bind(first_slow);
    if (twin && chain.size() == 1 && twin->size() == 1) {
        // No lists: characters of two texts (`a[i] == b[j]`).
        x86::Gp c = word_reg(), c_twin = word_reg();
        ascii_character(base, first.operands[1], c, slow);
        ascii_character(twin_base, sts[twin->front()].operands[1], c_twin, slow);
        a::Label differ = cc_.newLabel();
        cc_.cmp(c.r32(), c_twin.r32());
        cc_.jne(differ);
        cc_.mov(result, imm_word(s.op == 5 ? kTrueWord : kFalseWord));
        cc_.jmp(done);
        cc_.bind(differ);
        cc_.mov(result, imm_word(s.op == 5 ? kFalseWord : kTrueWord));
        cc_.jmp(done);
    } else if (chain.size() == 1 && !twin && !field) {
        // No list: a character of a text (`row[x] != "#"`).
        a::Label no_text = cc_.newLabel();
        x86::Gp c = word_reg();
        ascii_character(base, first.operands[1], c, no_text);
        text_character_compared(c, constant, wo, s.op == 5, result, done, no_text);
        cc_.bind(no_text);
    }
    cc_.bind(slow);
    // The other operand's reads come first, as they came.
    std::vector<x86::Gp> twin_got;
    if (twin) {
        twin_got = items_read(*twin, twin_base, twin_index);
        wo = other_field ? compared_field_called(other_k, twin_got.back()) : twin_got.back();
    }
    std::vector<x86::Gp> got = items_read(chain, base, index);
    const x86::Gp compared = field ? compared_field_called(field_k, got.back()) : got.back();
    if (other_field && !twin) wo = compared_field_called(other_k, owner);
    words_binary(s, item_left ? compared : wo, item_left ? wo : compared, result);
    if (other_field) release_word(wo);
    if (field) release_word(compared);
    for (auto g = got.rbegin(); g != got.rend(); ++g) release_word(*g);
    for (auto g = twin_got.rbegin(); g != twin_got.rend(); ++g) release_word(*g);
    cc_.bind(done);
    assign_word(s.dest, result);
    return true;
}

// The reads of `reads` as the item read makes them, in their order, each
// from the item of the one before, the first from `base` (a character of
// a text too): their words (`index`: the index words, none when a number
// local). A read that cannot be made fails there.
std::vector<x86::Gp> FnAsm::items_read(const std::vector<std::size_t>& reads, const x86::Gp& base,
                                       const std::vector<x86::Gp>& index) {
    const auto& sts = f_.blocks[block_].statements;
    std::vector<x86::Gp> got;
    {
        // Each read fails in its own statement's frame (a copied helper's).
        const FrameScope in_frame{frame_, sts[reads.front()].frame};
        x86::Gp g = word_reg();
        a::Label read = cc_.newLabel();
        const MirOperand& at = sts[reads.front()].operands[1];
        text_item(base, at, g, read);
        slow_item(at, base, index[0], g);
        cc_.bind(read);
        got.push_back(g);
    }
    for (std::size_t i = 1; i < reads.size(); ++i) {
        const FrameScope in_frame{frame_, sts[reads[i]].frame};
        const MirOperand& at = sts[reads[i]].operands[1];
        x86::Gp word = index[i].isValid() ? index[i] : double_to_word(double_of(at));
        x86::Gp g = word_reg();
        invoke(in_.runtime.index_get, kWordType, {w(got.back()), w(word)})->setRet(0, g);
        if (!index[i].isValid()) release_box(word);
        got.push_back(g);
    }
    return got;
}

// The item at `index` of the list item at `item` (its kind tested
// already), where it lies; no object or an index that is no whole number
// within the list jumps to `slow`.
x86::Gp FnAsm::item_of_list_item(const x86::Gp& item, const MirOperand& index, const a::Label& slow) {
    const JitListLayout& lists = in_.runtime.list_layout;
    x86::Gp object = word_reg(), at = word_reg(), next = word_reg();
    cc_.mov(object, x86::qword_ptr(item, lists.object_at - lists.kind_at));
    cc_.test(object, object);
    cc_.jz(slow);
    whole_index(index, at, slow);
    item_address(object, at, next, slow);
    return next;
}

// `==` or `!=` of the item at `item` and the item the other operand's
// reads `twin` end at, both where they lie in their lists: two texts
// compare their bytes, two numbers, truth values or units compare as
// words. Anything else (either read off its list, items of other kinds)
// jumps to `slow`. The answer's word into `result`, on to `done`.
void FnAsm::twin_items_compared(const MirStatement& s, const std::vector<std::size_t>& twin, const x86::Gp& twin_base,
                                const x86::Gp& item, bool item_left, const x86::Gp& result, const a::Label& done,
                                const a::Label& slow, const MirStatement* twin_field) {
    const JitListLayout& lists = in_.runtime.list_layout;
    const auto& sts = f_.blocks[block_].statements;
    x86::Gp at = word_reg(), other = word_reg();
    whole_index(sts[twin.front()].operands[1], at, slow);
    item_in_span(list_spans_[twin_base.id()], at, other, slow);
    for (std::size_t i = 1; i < twin.size(); ++i) {
        cc_.cmp(x86::byte_ptr(other), a::Imm(lists.list_kind));
        cc_.jne(slow);
        other = item_of_list_item(other, sts[twin[i]].operands[1], slow);
    }
    if (twin_field) {
        x86::Gp value_at = word_reg();
        find_item_field(other, field_read(*twin_field, twin_field->callee().constant.text), value_at, slow);
        other = value_at;
    }
    values_compared(s, item, other, item_left, result, done, slow);
}

// The operator of `s` on the values at `item` and `other` (their kind
// bytes' addresses) where they lie: two texts compare their bytes for
// `==` and `!=`, two numbers, truth values or units compare as words.
// Anything else (a text ordered, values of other kinds) jumps to `slow`.
// The answer's word into `result`, on to `done`.
void FnAsm::values_compared(const MirStatement& s, const x86::Gp& item, const x86::Gp& other, bool item_left,
                            const x86::Gp& result, const a::Label& done, const a::Label& slow) {
    const JitListLayout& lists = in_.runtime.list_layout;
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    a::Label not_text = cc_.newLabel(), plain = cc_.newLabel(), plain_other = cc_.newLabel();
    if (s.op >= 7) {
        // Two numbers ordered straight from their bits (a rating against
        // a rating): no words made of them, nor tested.
        a::Label other_kinds = cc_.newLabel();
        cc_.cmp(x86::byte_ptr(item), a::Imm(lists.number_kind));
        cc_.jne(other_kinds);
        cc_.cmp(x86::byte_ptr(other), a::Imm(lists.number_kind));
        cc_.jne(other_kinds);
        x86::Xmm di = double_reg(), dother = double_reg();
        cc_.movsd(di, x86::qword_ptr(item, lists.bits_at));
        cc_.movsd(dother, x86::qword_ptr(other, lists.bits_at));
        answer_compare(false, s.op, item_left ? di : dother, item_left ? dother : di, result, done);
        cc_.bind(other_kinds);
    }
    // (Texts ordered are read as numbers: the helper's, as any value but
    // a plain one.)
    if (s.op == 5 || s.op == 6) {
        cc_.cmp(x86::byte_ptr(item), a::Imm(layout.text_kind));
        cc_.jne(not_text);
        cc_.cmp(x86::byte_ptr(other), a::Imm(layout.text_kind));
        cc_.jne(slow);
        x86::Gp ri = word_reg(), ro = word_reg();
        cc_.lea(ri, x86::ptr(item, -lists.kind_at));
        cc_.lea(ro, x86::ptr(other, -lists.kind_at));
        text_records_compared(ri, ro, s.op == 5, result, done);
    }
    cc_.bind(not_text);
    x86::Gp word = word_reg(), other_word = word_reg();
    read_plain(item, 0, word, plain, slow);
    cc_.bind(plain);
    read_plain(other, 0, other_word, plain_other, slow);
    cc_.bind(plain_other);
    words_binary(s, item_left ? word : other_word, item_left ? other_word : word, result);
    cc_.jmp(done);
}

// The byte of the character at `index` of the all-ASCII text the word
// `word` holds, into `c`; any other word, text or index jumps to `other`.
void FnAsm::ascii_character(const x86::Gp& word, const MirOperand& index, const x86::Gp& c, const a::Label& other) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    compare_word_tag(word, WordTag::Text);
    cc_.jne(other);
    x86::Gp rec = record_at_kind(word, layout.text_kind, other);
    x86::Gp value = word_reg();
    cc_.lea(value, x86::ptr(rec, lists.kind_at));
    text_character(value, index, c, other);
}

// The character at `index` of the text value at `value` (its kind byte's
// address) when the text is all ASCII and the index a whole number within
// it: its byte, into `c`; anything else (a text not all ASCII, an index
// from the end, a fraction, past the end) jumps to `other`, where the read
// is made as ever.
void FnAsm::text_character(const x86::Gp& value, const MirOperand& index, const x86::Gp& c, const a::Label& other) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    if (layout.text_ascii_at < 0) {
        cc_.jmp(other);
        return;
    }
    // (A text nobody has looked at yet takes the read's own way, which
    // finds its bytes out where it lies for the next time: a call here
    // would make the loop around the comparison spill its registers.)
    cc_.cmp(x86::byte_ptr(value, layout.text_ascii_at), a::Imm(layout.text_ascii_yes));
    cc_.jne(other);
    x86::Gp at = word_reg(), chars = word_reg();
    whole_index(index, at, other);
    const std::int32_t object = lists.object_at - lists.kind_at;
    cc_.cmp(at, x86::qword_ptr(value, object + 8));
    cc_.jae(other);
    cc_.mov(chars, x86::qword_ptr(value, object));
    cc_.movzx(c.r32(), x86::byte_ptr(chars, at));
}

// `==` (`equal_op`) or `!=` of the one-byte text of the ASCII byte `c` and
// the other operand: a text constant (`constant`, its bytes known here)
// or the word `wo` when it holds a text, equal when that text is the same
// one byte; the answer's word into `result`, on to `done`. Any other word
// jumps to `other`.
void FnAsm::text_character_compared(const x86::Gp& c, const std::string* constant, const x86::Gp& wo, bool equal_op,
                                    const x86::Gp& result, const a::Label& done, const a::Label& other) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    a::Label same = cc_.newLabel(), differ = cc_.newLabel();
    if (constant) {
        if (constant->size() != 1) {
            cc_.jmp(differ);
        } else {
            cc_.cmp(c.r32(), a::Imm(static_cast<unsigned char>((*constant)[0])));
            cc_.jne(differ);
        }
    } else {
        compare_word_tag(wo, WordTag::Text);
        cc_.jne(other);
        x86::Gp rec = record_at_kind(wo, layout.text_kind, other);
        cc_.cmp(x86::qword_ptr(rec, lists.object_at + 8), 1);
        cc_.jne(differ);
        x86::Gp chars = word_reg();
        cc_.mov(chars, x86::qword_ptr(rec, lists.object_at));
        cc_.cmp(c.r8(), x86::byte_ptr(chars));
        cc_.jne(differ);
    }
    cc_.bind(same);
    cc_.mov(result, imm_word(equal_op ? kTrueWord : kFalseWord));
    cc_.jmp(done);
    cc_.bind(differ);
    cc_.mov(result, imm_word(equal_op ? kFalseWord : kTrueWord));
    cc_.jmp(done);
}

}  // namespace tovu::jit::asmjit_impl
