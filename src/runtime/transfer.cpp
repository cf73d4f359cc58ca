/*
 * Copies, assigns and drops trees of values through explicit work lists, so nesting depth costs
 * heap instead of native stack. Copy assignment ends in move assignment, which, like the
 * destructor, empties the old tree through one shared routine.
 */
#include "runtime/transfer.h"

namespace tovu::runtime {

namespace {

// Takes the children out of `v` and every value below it, so that each one
// is dropped with nothing left under it.
void drop_items(std::vector<TransferValue>& items) noexcept {
    std::vector<TransferValue> pending = std::move(items);
    while (!pending.empty()) {
        TransferValue last = std::move(pending.back());
        pending.pop_back();
        // Children join the list before their parent dies, so its destructor finds no items and
        // starts no nested drop.
        for (TransferValue& child : last.items) pending.push_back(std::move(child));
        last.items.clear();
    }
}

// Leaves `items` to the caller: assigning that vector here would recurse through the copy
// constructor at each level.
void copy_shallow(TransferValue& dst, const TransferValue& src) {
    dst.kind = src.kind;
    dst.text = src.text;
    dst.variant = src.variant;
    dst.number = src.number;
    dst.flag = src.flag;
    dst.fields = src.fields;
    dst.end = src.end;
}

void copy_deep(TransferValue& dst, const TransferValue& src) {
    std::vector<std::pair<TransferValue*, const TransferValue*>> work{{&dst, &src}};
    while (!work.empty()) {
        auto [d, s] = work.back();
        work.pop_back();
        copy_shallow(*d, *s);
        // Sized once, so the addresses queued below stay valid.
        d->items.resize(s->items.size());
        for (std::size_t i = 0; i < s->items.size(); ++i) work.emplace_back(&d->items[i], &s->items[i]);
    }
}

}  // namespace

TransferValue::TransferValue(const TransferValue& o) { copy_deep(*this, o); }

TransferValue& TransferValue::operator=(const TransferValue& o) {
    if (this != &o) {
        // Built aside first: a throw while copying leaves the target unchanged, and a source
        // inside the target's own tree is read before that tree is dropped.
        TransferValue copy(o);
        *this = std::move(copy);
    }
    return *this;
}

TransferValue& TransferValue::operator=(TransferValue&& o) noexcept {
    if (this != &o) {
        drop_items(items);
        kind = o.kind;
        text = std::move(o.text);
        variant = std::move(o.variant);
        number = o.number;
        flag = o.flag;
        items = std::move(o.items);
        fields = std::move(o.fields);
        end = std::move(o.end);
    }
    return *this;
}

TransferValue::~TransferValue() {
    if (!items.empty()) drop_items(items);
}

}  // namespace tovu::runtime
