// Transferable values: the owned, self-contained form in which values cross
// threads (isolate arguments and results, channel messages, the shared
// store). Nothing in one refers to an interpreter; channel ends hold a
// counted reference to their channel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/channel_end.h"

namespace tovu::runtime {

struct TransferValue {
    enum Kind : std::uint8_t { Str, Number, Bool, Unit, List, Ok, Err, Struct, Variant, SendEnd, RecvEnd };

    Kind kind = Unit;
    std::string text;                 // Str; Struct name; Variant enum name; endpoint id
    std::string variant;              // Variant name
    double number = 0;                // Number
    bool flag = false;                // Bool
    std::vector<TransferValue> items; // List; Ok/Err inner (one item); Variant payload; Struct values
    std::vector<std::string> fields;  // Struct field names, parallel to items
    ChannelEnd end;                   // SendEnd / RecvEnd

    // Copies are deep (texts and lists duplicated); copying a channel end
    // counts one more end on its channel. Copying and dropping walk the
    // value with a work list, so nesting depth costs no native stack.
    TransferValue() = default;
    TransferValue(const TransferValue& o);
    TransferValue(TransferValue&&) noexcept = default;
    TransferValue& operator=(const TransferValue& o);
    TransferValue& operator=(TransferValue&& o) noexcept;
    ~TransferValue();

    static TransferValue str(std::string s) { TransferValue t; t.kind = Str; t.text = std::move(s); return t; }
    static TransferValue num(double d) { TransferValue t; t.kind = Number; t.number = d; return t; }
    static TransferValue boolean(bool b) { TransferValue t; t.kind = Bool; t.flag = b; return t; }
    static TransferValue list(std::vector<TransferValue> v) { TransferValue t; t.kind = List; t.items = std::move(v); return t; }
};

// Overwrites the bytes of every text inside the value with zeros (struct,
// field, enum and variant names excepted); the value keeps its shape.
void transfer_wipe(TransferValue& v) noexcept;

// Byte budget of one conversion into transferable form.
inline constexpr std::uint64_t kTransferBudget = std::uint64_t{64} << 20;
inline constexpr const char* kTooLargeMessage = "message too large (limit 64 MiB)";
inline constexpr const char* kFunctionMessage = "functions cannot be sent between threads";

}  // namespace tovu::runtime
