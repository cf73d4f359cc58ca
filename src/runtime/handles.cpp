#include "runtime/handles.h"

#include <limits>
#include <utility>
#include <vector>

#include "runtime/channel.h"
#include "runtime/handle_id.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

void charge(std::uint64_t& budget, std::uint64_t n) {
    budget = n > std::numeric_limits<std::uint64_t>::max() - budget ? std::numeric_limits<std::uint64_t>::max()
                                                                    : budget + n;
}

}  // namespace

std::string add_channel_handle(Interpreter& interp, ChannelEnd end) {
    std::string id = new_handle_id();
    while (interp.handles.count(id)) id = new_handle_id();
    interp.handles[id] = std::make_shared<ChannelHandleEntry>(std::move(end));
    return id;
}

std::optional<std::string> to_transfer(Interpreter& interp, const Value& v, bool translate, std::uint64_t& budget,
                                       TransferValue& out) {
    charge(budget, 16);
    if (v.kind() == Value::Str) charge(budget, v.as_str().size());
    if (v.kind() == Value::Struct) charge(budget, v.as_struct().name.size());
    if (budget > kTransferBudget) return std::string(kTooLargeMessage);

    auto convert_all = [&](const std::vector<Value>& src, std::vector<TransferValue>& dst) -> std::optional<std::string> {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i)
            if (auto err = to_transfer(interp, src[i], translate, budget, dst[i])) return err;
        return std::nullopt;
    };

    switch (v.kind()) {
        case Value::Str: {
            const std::string& s = v.as_str();
            if (translate && s.size() == kHandleIdLen) {
                auto it = interp.handles.find(s);
                if (it != interp.handles.end())
                    if (auto* ch = dynamic_cast<ChannelHandleEntry*>(it->second.get())) {
                        out = TransferValue();
                        out.kind = ch->end.side() == ChannelEnd::Send ? TransferValue::SendEnd : TransferValue::RecvEnd;
                        out.text = s;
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
            return convert_all(v.as_list().items(), out.items);
        case Value::Ok:
        case Value::Err: {
            out = TransferValue();
            out.kind = v.kind() == Value::Ok ? TransferValue::Ok : TransferValue::Err;
            out.items.resize(1);
            const Value& inner = v.kind() == Value::Ok ? v.ok_inner() : v.err_inner();
            return to_transfer(interp, inner, translate, budget, out.items[0]);
        }
        case Value::Fn: return std::string(kFunctionMessage);
        case Value::Struct: {
            const StructValue& st = v.as_struct();
            out = TransferValue();
            out.kind = TransferValue::Struct;
            out.text = st.name;
            out.items.resize(st.fields.size());
            out.fields.reserve(st.fields.size());
            for (std::size_t i = 0; i < st.fields.size(); ++i) {
                out.fields.push_back(st.fields[i].first);
                if (auto err = to_transfer(interp, st.fields[i].second, translate, budget, out.items[i])) return err;
            }
            return std::nullopt;
        }
        case Value::Variant: {
            const VariantValue& va = v.as_variant();
            out = TransferValue();
            out.kind = TransferValue::Variant;
            out.text = va.enum_name;
            out.variant = va.variant;
            return convert_all(va.payload, out.items);
        }
    }
    return std::string("cannot send this value");
}

Value from_transfer(Interpreter& interp, TransferValue tv) {
    auto convert_all = [&](std::vector<TransferValue>& src) {
        std::vector<Value> dst;
        dst.reserve(src.size());
        for (TransferValue& t : src) dst.push_back(from_transfer(interp, std::move(t)));
        return dst;
    };
    switch (tv.kind) {
        case TransferValue::Str: return Value::str(std::move(tv.text));
        case TransferValue::Number: return Value::number(tv.number);
        case TransferValue::Bool: return Value::boolean(tv.flag);
        case TransferValue::Unit: return Value::unit();
        case TransferValue::List: return Value::list(convert_all(tv.items));
        case TransferValue::Ok:
        case TransferValue::Err: {
            Value inner = tv.items.empty() ? Value::unit() : from_transfer(interp, std::move(tv.items[0]));
            return tv.kind == TransferValue::Ok ? Value::ok(std::move(inner)) : Value::err(std::move(inner));
        }
        case TransferValue::Struct: {
            std::vector<std::pair<std::string, Value>> fields;
            fields.reserve(tv.items.size());
            for (std::size_t i = 0; i < tv.items.size(); ++i)
                fields.emplace_back(i < tv.fields.size() ? std::move(tv.fields[i]) : std::string(),
                                    from_transfer(interp, std::move(tv.items[i])));
            return Value::make_struct(std::move(tv.text), std::move(fields));
        }
        case TransferValue::Variant:
            return Value::variant(std::move(tv.text), std::move(tv.variant), convert_all(tv.items));
        case TransferValue::SendEnd:
        case TransferValue::RecvEnd: {
            if (!interp.handles.count(tv.text))
                interp.handles.emplace(tv.text, std::make_shared<ChannelHandleEntry>(std::move(tv.end)));
            return Value::str(std::move(tv.text));
        }
    }
    return Value::unit();
}

}  // namespace tovu::runtime
