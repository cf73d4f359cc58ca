/*
 * Turns values into trees of TransferValue and back, and registers channel ends in the
 * interpreter's handle table. On the way out, `to_transfer` walks the value with a work list while
 * `transfer_node` converts one node at a time and sizes the room for its children. On the way in,
 * `from_transfer` rebuilds from the leaves up, moving texts and ends out of the tree. A channel
 * end travels as its id together with the end itself, and is registered under that same id where
 * it arrives.
 */
#include "runtime/handles.h"

#include <limits>
#include <utility>
#include <vector>

#include "runtime/channel.h"
#include "runtime/handle_id.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// Adds to what has been spent and stops at the largest number instead of wrapping, since a wrapped
// total would pass the limit test. With 5 left below the maximum, a charge of 16 gives the
// maximum.
void charge(std::uint64_t& budget, std::uint64_t n) {
    budget = n > std::numeric_limits<std::uint64_t>::max() - budget ? std::numeric_limits<std::uint64_t>::max()
                                                                    : budget + n;
}

}  // namespace

std::string add_channel_handle(Interpreter& interp, ChannelEnd end) {
    std::string id = new_handle_id();
    while (interp.handles.count(id)) id = new_handle_id();
    // The id must be unused by now: assigning through `[]` would replace another handle's entry.
    interp.handles[id] = std::make_shared<ChannelHandleEntry>(std::move(end));
    return id;
}

namespace {

// One value's own part of the conversion; its children are queued by the
// caller. Nothing, or the failure text.
std::optional<std::string> transfer_node(Interpreter& interp, const Value& v, bool translate, std::uint64_t& budget,
                                         TransferValue& out) {
    // Each node costs 16 whatever its kind, so that many small values add up too: a list of three
    // numbers costs 64, the text "abc" 19.
    charge(budget, 16);
    if (v.kind() == Value::Str) charge(budget, v.as_str().size());
    if (v.kind() == Value::Struct) charge(budget, v.as_struct().name().size());
    // Tested before the text is copied below; a total equal to the limit still passes.
    if (budget > kTransferBudget) return std::string(kTooLargeMessage);

    switch (v.kind()) {
        case Value::Str: {
            const std::string& s = v.as_str();
            // The length test spares other texts the table lookup. A text of this length that
            // names no channel end here goes on as plain text.
            if (translate && s.size() == kHandleIdLen) {
                auto it = interp.handles.find(s);
                if (it != interp.handles.end())
                    if (auto* ch = dynamic_cast<ChannelHandleEntry*>(it->second.get())) {
                        out = TransferValue();
                        out.kind = ch->end.side() == ChannelEnd::Send ? TransferValue::SendEnd : TransferValue::RecvEnd;
                        out.text = s;
                        // A copy: the sender's table keeps its entry.
                        out.end = ch->end;
                        return std::nullopt;
                    }
            }
            out = TransferValue::str(s);
            return std::nullopt;
        }
        case Value::Number: out = TransferValue::num(v.as_number()); return std::nullopt;
        case Value::Bool: out = TransferValue::boolean(v.as_bool()); return std::nullopt;
        case Value::Unit: out = TransferValue(); return std::nullopt;
        case Value::List:
            out = TransferValue();
            out.kind = TransferValue::List;
            // Sized once and not resized during the walk, because `to_transfer` holds pointers to
            // these elements.
            out.items.resize(v.as_list().size());
            return std::nullopt;
        case Value::Ok:
        case Value::Err:
            out = TransferValue();
            out.kind = v.kind() == Value::Ok ? TransferValue::Ok : TransferValue::Err;
            out.items.resize(1);
            return std::nullopt;
        case Value::Fn: return std::string(kFunctionMessage);
        case Value::Struct: {
            const StructValue& st = v.as_struct();
            out = TransferValue();
            out.kind = TransferValue::Struct;
            out.text = st.name();
            out.items.resize(st.size());
            // Runs parallel to `items`: the name at index i belongs to the child at index i.
            out.fields = st.names->fields;
            return std::nullopt;
        }
        case Value::Variant: {
            const VariantValue& va = v.as_variant();
            out = TransferValue();
            out.kind = TransferValue::Variant;
            out.text = va.enum_name;
            out.variant = va.variant;
            out.items.resize(va.payload.size());
            return std::nullopt;
        }
    }
    return std::string("cannot send this value");
}

// The value's children in order, the targets `transfer_node` sized for them.
template <class F>
void for_each_child(const Value& v, F&& f) {
    // The indexes must stay within the size `transfer_node` gave `items` for the same kind, as the
    // caller writes there unchecked.
    switch (v.kind()) {
        case Value::List: {
            const auto& items = v.as_list().items();
            for (std::size_t i = 0; i < items.size(); ++i) f(i, items[i]);
            return;
        }
        case Value::Ok: f(0, v.ok_inner()); return;
        case Value::Err: f(0, v.err_inner()); return;
        case Value::Struct: {
            const StructValue& st = v.as_struct();
            for (std::size_t i = 0; i < st.size(); ++i) f(i, st.value(i));
            return;
        }
        case Value::Variant: {
            const auto& payload = v.as_variant().payload;
            for (std::size_t i = 0; i < payload.size(); ++i) f(i, payload[i]);
            return;
        }
        default: return;
    }
}

}  // namespace

// On failure `out` is left partly converted and `budget` keeps what was charged; the caller's
// total carries on from one call to the next.
std::optional<std::string> to_transfer(Interpreter& interp, const Value& v, bool translate, std::uint64_t& budget,
                                       TransferValue& out) {
    // Depth first, children left to right (the order the budget and the
    // first failure are found in), with a work list instead of recursion so
    // that any nesting depth converts.
    std::vector<std::pair<const Value*, TransferValue*>> work{{&v, &out}};
    std::vector<std::pair<const Value*, TransferValue*>> children;
    while (!work.empty()) {
        const Value* src = work.back().first;
        TransferValue* dst = work.back().second;
        work.pop_back();
        if (auto err = transfer_node(interp, *src, translate, budget, *dst)) return err;
        children.clear();
        for_each_child(*src, [&](std::size_t i, const Value& c) { children.emplace_back(&c, &dst->items[i]); });
        // Pushed in reverse because the list is popped from its end: for [a, b], b goes in first,
        // so a and all below it are done before b.
        work.insert(work.end(), children.rbegin(), children.rend());
    }
    return std::nullopt;
}

namespace {

bool is_container(const TransferValue& t) {
    switch (t.kind) {
        case TransferValue::List:
        case TransferValue::Ok:
        case TransferValue::Err:
        case TransferValue::Struct:
        case TransferValue::Variant: return true;
        default: return false;
    }
}

// Moves the text or the end out of the node, so a node can be converted only once.
Value leaf_from_transfer(Interpreter& interp, TransferValue& tv) {
    switch (tv.kind) {
        case TransferValue::Str: return Value::str(std::move(tv.text));
        case TransferValue::Number: return Value::number(tv.number);
        case TransferValue::Bool: return Value::boolean(tv.flag);
        case TransferValue::SendEnd:
        case TransferValue::RecvEnd: {
            // An id already in the table keeps its present entry. The key is copied here, since
            // the text is still needed for the returned value.
            if (!interp.handles.count(tv.text))
                interp.handles.emplace(tv.text, std::make_shared<ChannelHandleEntry>(std::move(tv.end)));
            return Value::str(std::move(tv.text));
        }
        default: return Value::unit();
    }
}

// A container whose children are already converted, in order.
Value container_from_transfer(TransferValue& tv, std::vector<Value> children) {
    switch (tv.kind) {
        case TransferValue::List: return Value::list(std::move(children));
        case TransferValue::Ok:
        case TransferValue::Err: {
            // An Ok or Err without a child gets unit inside.
            Value inner = children.empty() ? Value::unit() : std::move(children[0]);
            return tv.kind == TransferValue::Ok ? Value::ok(std::move(inner)) : Value::err(std::move(inner));
        }
        case TransferValue::Struct: {
            std::vector<std::pair<std::string, Value>> fields;
            fields.reserve(children.size());
            for (std::size_t i = 0; i < children.size(); ++i)
                fields.emplace_back(i < tv.fields.size() ? std::move(tv.fields[i]) : std::string(),
                                    std::move(children[i]));
            return Value::make_struct(std::move(tv.text), std::move(fields));
        }
        case TransferValue::Variant:
            return Value::variant(std::move(tv.text), std::move(tv.variant), std::move(children));
        default: return Value::unit();
    }
}

}  // namespace

// Takes the tree by value because the conversion empties it.
Value from_transfer(Interpreter& interp, TransferValue tv) {
    if (!is_container(tv)) return leaf_from_transfer(interp, tv);
    // Post-order with a stack of open containers, each collecting its
    // converted children; no recursion, whatever the nesting depth.
    struct Open {
        TransferValue* t;
        std::vector<Value> done;
    };
    std::vector<Open> open;
    open.push_back({&tv, {}});
    open.back().done.reserve(tv.items.size());
    Value result;
    while (!open.empty()) {
        Open& top = open.back();
        // The count of finished children is also the index of the next one. For [1, [2]], 1 is
        // added at once, then the inner list is opened at index 1; once built, it joins the outer
        // `done`, whose size 2 closes the outer list.
        if (top.done.size() < top.t->items.size()) {
            TransferValue& child = top.t->items[top.done.size()];
            if (is_container(child)) {
                std::vector<Value> done;
                done.reserve(child.items.size());
                // May move the stack's storage and leave `top` dangling, so nothing after this
                // uses it before the loop takes it anew.
                open.push_back({&child, std::move(done)});
            } else {
                top.done.push_back(leaf_from_transfer(interp, child));
            }
            continue;
        }
        Value built = container_from_transfer(*top.t, std::move(top.done));
        // The children's own lists were cleared when they were built, so this frees one level
        // only; left to the tree's destructor, deep nesting would recurse.
        top.t->items.clear();
        open.pop_back();
        if (open.empty()) result = std::move(built);
        else open.back().done.push_back(std::move(built));
    }
    return result;
}

}  // namespace tovu::runtime
