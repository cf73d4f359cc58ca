// Entries of an interpreter's handle table, and the conversions of values to
// and from their transferable form (which turn channel handles into counted
// channel ends and back).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/channel_end.h"
#include "runtime/interpreter.h"
#include "runtime/transfer.h"
#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;
class IsolateRecord;

struct ChannelHandleEntry : HandleEntry {
    explicit ChannelHandleEntry(ChannelEnd e) : end(std::move(e)) {}
    ChannelEnd end;
};

struct IsolateHandleEntry : HandleEntry {
    explicit IsolateHandleEntry(std::shared_ptr<IsolateRecord> r) : record(std::move(r)) {}
    std::shared_ptr<IsolateRecord> record;
};

// An isolate's handle once a join has answered: the answer alone, which
// every later join gives again. The record, with its lock, its cancel flag
// and its copy of the result, is let go.
struct JoinedIsolateEntry : HandleEntry {
    JoinedIsolateEntry(bool ok, Value v) : value(std::move(v)), ok(ok) {}
    Value value;  // the result, or the reason as a text
    bool ok;      // Ok(value) or Err(value)
};

// Enters a channel end under a new handle text and answers the text.
std::string add_channel_handle(Interpreter& interp, ChannelEnd end);

// Converts a value; channel handle texts become channel ends when
// `translate` is on. Every converted value and text counts against the
// shared `budget`. Nothing, or the failure text.
std::optional<std::string> to_transfer(Interpreter& interp, const Value& v, bool translate, std::uint64_t& budget,
                                       TransferValue& out);

// The value a transferable value describes; channel ends enter this
// interpreter's table under their text (an entry already there is kept).
Value from_transfer(Interpreter& interp, TransferValue tv);

}  // namespace tovu::runtime
