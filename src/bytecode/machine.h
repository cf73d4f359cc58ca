// The bytecode stack machine: runs a BytecodeProgram on a stack of tagged
// values and a stack of call frames. It stands on its own: values are its
// own (numbers, bools, texts, nil and lists, copied deeply), and it knows a
// handful of built-ins by name (printing, length, sine and cosine, format,
// conversion to text), each under its names in several languages. A run
// ends with success or an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bytecode/program.h"

namespace tovu::bytecode {

struct Nil {
    bool operator==(const Nil&) const = default;
};

// The alternative's index is the tag: 0 Number, 1 Bool, 2 Str, 3 Nil,
// 4 List. Copying a List copies its elements.
struct StackValue {
    enum class Tag : std::uint8_t { Number = 0, Bool = 1, Str = 2, Nil = 3, List = 4 };
    std::variant<double, bool, std::string, Nil, std::vector<StackValue>> v = Nil{};

    Tag tag() const { return static_cast<Tag>(v.index()); }
    static StackValue number(double x) { return make<0>(x); }
    static StackValue boolean(bool b) { return make<1>(b); }
    static StackValue str(std::string s) { return make<2>(std::move(s)); }
    static StackValue nil() { return {}; }
    static StackValue list(std::vector<StackValue> items) { return make<4>(std::move(items)); }

private:
    template <std::size_t I, class T>
    static StackValue make(T&& x) {
        StackValue out;
        out.v.template emplace<I>(std::forward<T>(x));
        return out;
    }
};

struct CallFrame {
    std::size_t function = 0;  // index of the executing function
    std::size_t position = 0;  // byte offset of its next instruction
    std::size_t base = 0;      // stack index of slot 0
    std::size_t locals = 0;    // slots base .. base + locals - 1
};

struct BytecodeMachine {
    std::vector<StackValue> stack;
    std::vector<CallFrame> frames;
    std::optional<BytecodeProgram> program;
};

// Nothing on success, otherwise the error text.
using MachineResult = std::optional<std::string>;

// Installs a program in place of any loaded before; the stacks stay.
void bytecode_load_program(BytecodeMachine& m, BytecodeProgram program);
// Gives the entry function a nil in every slot and runs it. Its result is
// left on top of the stack, above its slots.
MachineResult bytecode_run_loaded(BytecodeMachine& m);
// Executes instructions until no frame is left, a Halt, or an error.
MachineResult bytecode_interpret(BytecodeMachine& m);
void bytecode_push_value(BytecodeMachine& m, StackValue v);

// Equal tags and equal payloads; numbers by their 64-bit pattern, so 0 and
// -0 differ and a NaN equals the same NaN.
bool bytecode_values_equal(const StackValue& a, const StackValue& b);
// The text that printing, conversion, format and concatenation use.
std::string bytecode_value_text(const StackValue& v);

}  // namespace tovu::bytecode
